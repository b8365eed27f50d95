/*
 * Tests the platform layer: joining paths, reading and writing text lines as GB18030 with CRLF
 * endings, listing a folder's files, starting detached programs, the busy pause and its
 * replaceable time-of-day clock, installing Qt's own translations, and dialogs answered from a
 * script. All tests share one QApplication, built on first use by app(), and one temporary folder,
 * made once by tempDir(). Tests that need Qt's event loop, processes or translations call app()
 * first, so the application exists before any of those calls.
 */
#include "platform/busy.h"
#include "platform/files.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kx;

namespace {

// QApplication keeps argc and argv for its whole lifetime, so both have static storage and outlive
// it.
int argc = 1;
char arg0[] = "test_platform";
char *argv[] = {arg0, nullptr};

// The function-local static builds the single QApplication on the first call and keeps it for the
// rest of the run. Later calls return the same object.
QApplication &app()
{
    static QApplication a(argc, argv);
    return a;
}

// The folder is made on the first call and shared by every test. Each test keeps apart from the
// others by using its own file names inside it.
std::filesystem::path tempDir()
{
    static const std::filesystem::path p = kx::test::freshDir("platform");
    return p;
}

// Binary mode writes the bytes with no newline translation. The temporary stream flushes and
// closes at the end of the statement, so the file is complete before the next line reads it.
void writeBytes(const std::filesystem::path &p, const std::string &bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

} // namespace

TEST(Paths, JoinWithSlash)
{
    EXPECT_EQ(joinPath("/opt/k", "数据库/沥青配方表"), "/opt/k/数据库/沥青配方表");
    // A base that already ends in a slash gets no second one.
    EXPECT_EQ(joinPath("/opt/k/", "型号"), "/opt/k/型号");
}

TEST(AnsiText, RoundTripsChineseInGb18030WithCrLf)
{
    auto file = tempDir() / "t.txt";
    // The empty middle line still gets its own CRLF in the bytes checked below.
    ASSERT_TRUE(writeAnsiLines(file.string(), {"筛底", "", "3-6"}));
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes, "\xC9\xB8\xB5\xD7\r\n\r\n3-6\r\n"); // 筛底 in GB18030
    auto lines = readAnsiLines(file.string());
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{"筛底", "", "3-6"}));
}

TEST(AnsiText, ReadsLfAndUnterminatedLastLine)
{
    auto file = tempDir() / "lf.txt";
    // Mixed LF and CRLF endings and a last line with no ending all read as three lines, with no CR
    // left on any of them.
    writeBytes(file, "90-100\n55-75\r\n35-55");
    auto lines = readAnsiLines(file.string());
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{"90-100", "55-75", "35-55"}));
}

TEST(AnsiText, MissingOrInvalidFileReadsNothing)
{
    EXPECT_FALSE(readAnsiLines((tempDir() / "none.txt").string()));
    auto file = tempDir() / "bad.txt";
    writeBytes(file, std::string("\x81\x20", 2)); // a lead byte without its trail
    // A decoding error yields no lines at all, not the part read so far.
    EXPECT_FALSE(readAnsiLines(file.string()));
}

TEST(AnsiText, FailedWriteKeepsOldFile)
{
    auto file = tempDir() / "keep.txt";
    writeBytes(file, "old\r\n");
    // The first write fails because its text is not UTF-8, and the second fails because its folder
    // does not exist. The check below shows the first failure left the old bytes in place.
    EXPECT_FALSE(writeAnsiLines(file.string(), {std::string("\xff", 1)})); // not UTF-8
    EXPECT_FALSE(writeAnsiLines((tempDir() / "no/such/dir.txt").string(), {"x"}));
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "old\r\n");
}

TEST(Files, ListsRegularFilesSorted)
{
    auto dir = tempDir() / "list";
    std::filesystem::create_directories(dir / "sub");
    for (const char *n : {"SMA-13.txt", "AC-20.txt", "AC-13.txt"})
        writeBytes(dir / n, "");
    EXPECT_EQ(listFiles(dir.string()), (std::vector<std::string>{"AC-13.txt", "AC-20.txt", "SMA-13.txt"}));
    EXPECT_TRUE(listFiles((dir / "missing").string()).empty());
}

TEST(Process, StartsOnlyByAbsolutePath)
{
    app();
    // A bare name and a relative path are both refused. Arguments containing a space or a
    // semicolon do not stop an absolute path from starting.
    EXPECT_FALSE(startDetached("true", {}));
    EXPECT_FALSE(startDetached("./true", {}));
    EXPECT_TRUE(startDetached("/bin/true", {"a b", ";echo"}));
    EXPECT_FALSE(startDetached("/no/such/program", {}));
}

TEST(BusyPause, EndsAfterTheTimeAndAcrossMidnight)
{
    app();
    double now = 100.0;
    // The lambda captures `now` by reference, so each turn's change to it is the time busyPause
    // sees next.
    setTimeOfDayClock([&] { return now; });
    int turns = 0;
    busyPause(0.1, [&] {
        ++turns;
        now += 0.03;
    });
    EXPECT_EQ(turns, 4); // 0.12 > 0.1 after the fourth turn

    now = 86399.95; // a pause started just before midnight ends at once
    turns = 0;
    busyPause(0.2, [&] {
        ++turns;
        // The clock goes back to 0.01, below the start of 86399.95, and the pause ends after this
        // first turn instead of waiting.
        now = 0.01;
    });
    EXPECT_EQ(turns, 1);
    // An empty function puts the clock back, so later tests do not keep reading this test's `now`.
    setTimeOfDayClock({});
}

TEST(BusyPause, PumpsTimers)
{
    app();
    bool timerRan = false;
    // A zero-delay single-shot timer fires only while events are processed, so `timerRan` proves
    // that busyPause pumps the event loop.
    QTimer::singleShot(0, [&] { timerRan = true; });
    busyPause(0.05);
    EXPECT_TRUE(timerRan);
}

TEST(QtTranslations, QtsOwnDialogsSpeakTheUsersLanguage)
{
    app();
    // These are the texts before any translation is installed. They are printed only when a check
    // below fails.
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    const QString saveAs = QCoreApplication::translate("QFileDialog", "Save As");
    ASSERT_TRUE(kx::installQtTranslations(QLocale(QLocale::Chinese, QLocale::China)))
        << "Qt's translations (qt6-translations-l10n) are installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消")) << cancel.toStdString();
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("另存为")) << saveAs.toStdString();
    EXPECT_FALSE(kx::installQtTranslations(QLocale(QLocale::Zulu, QLocale::SouthAfrica))) << "a language Qt has none for";
}

TEST(ScriptedDialogsTest, AnswersInOrder)
{
    test::ScriptedDialogs d;
    // The expectations are queued and each dialog call takes the next one in order. The input
    // answered with nullopt is a cancel, so input() returns an empty optional.
    d.expectYesNo("确实要_保存_吗?", true).expectInput("\r\r请输入_配方编号:", std::nullopt).expectMessage("ok");
    EXPECT_TRUE(dialogs().yesNo("确实要_保存_吗?"));
    EXPECT_FALSE(dialogs().input("\r\r请输入_配方编号:"));
    dialogs().message("ok");
    EXPECT_TRUE(d.allAnswered());
}
