// The optimisation run driven on the main window offscreen: the grid search,
// the solver path with our library, a missing and a failing library, and every
// way out of a run. Stop requests come from the run's pump hook.
#include "calc/numtext.h"
#include "optimise/grid_search.h"
#include "platform/busy.h"
#include "platform/files.h"
#include "shell/form1.h"
#include "shell/panels/busy_panel.h"
#include "sheets.h"
#include "support/fixture_db.h"
#include "support/scripted_dialogs.h"
#include "window_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

using namespace kx;
using namespace kx::test;
namespace fs = std::filesystem;

namespace {

// What the hook sees while a run is busy.
struct Seen {
    // Counts every pump, whether a run method is set or not.
    int pumps = 0;
    bool busyEveryTime = true; // hourglass, panel shown, Timer1 off
    // Run method names seen at busy pumps, in order.
    QStringList methods;
};

class OptimiseWindow : public ::testing::Test {
protected:
    // Fills the 15 rows from the seven-bin sheet. Columns 1 to 7 take the passing values, columns
    // 11 and 12 the lower and upper limits, and mubiao the target. Combo1, the over-limit factor,
    // is set to 3. Timer1 is started so its restore can be checked.
    void SetUp() override
    {
        // Busy pauses end after a couple of readings of this clock.
        setTimeOfDayClock([this] { return clock_ += 0.06; });
        f_.nengfoubianji(true);
        const SheetTexts sheet = kx::testing::sevenBinSheet();
        for (int r = 1; r <= 15; ++r) {
            for (int i = 1; i <= 7; ++i)
                setBoxText(f_.sheet().Text[r][i], QString::fromStdString(sheet.passing[r - 1][i - 1]));
            setBoxText(f_.sheet().Text[r][11], QString::fromStdString(sheet.lower[r - 1]));
            setBoxText(f_.sheet().Text[r][12], QString::fromStdString(sheet.upper[r - 1]));
            setBoxText(f_.sheet().mubiao[r], QString::fromStdString(sheet.target[r - 1]));
        }
        setBoxText(f_.sheet().Combo1, "3");
        f_.timer("Timer1")->start();
        // Records state only while a run method is set, then calls hook_, through which tests
        // click stop, press Esc or try a second start mid-run.
        f_.onRunPump = [this] {
            ++seen_.pumps;
            if (!f_.runMethod().isEmpty()) {
                seen_.methods << f_.runMethod();
                // Turns false if any such pump sees the normal pointer, a hidden busy panel or an
                // active Timer1.
                seen_.busyEveryTime &= f_.cursor().shape() == Qt::WaitCursor &&
                                       !f_.busyPanel().isHidden() && !f_.timer("Timer1")->isActive();
            }
            if (hook_)
                hook_();
        };
    }
    void TearDown() override { setTimeOfDayClock({}); }

    // Sets the seven boxes and ticks exactly the listed bins, numbered from 1.
    void proportions(const QStringList &texts, const QList<int> &ticked)
    {
        for (int i = 1; i <= 7; ++i) {
            setBoxText(f_.sheet().Text20[i], texts[i - 1]);
            f_.sheet().Check1[i]->setChecked(ticked.contains(i));
        }
    }
    QStringList proportions() const
    {
        QStringList out;
        for (int i = 1; i <= 7; ++i)
            out << f_.sheet().Text20[i]->text();
        return out;
    }
    // The grid search's own answer on the sheet as it stands.
    QStringList gridAnswer()
    {
        // Runs the window's search itself on one thread. Each ticked bin's best value, in tick
        // order, is written into a copy of the boxes, and unticked boxes stay as typed.
        RunContext ctx;
        readSnapshot(ctx, f_.sheet().read());
        std::array<bool, 7> ticked{};
        std::array<std::string, 7> texts;
        for (int i = 0; i < 7; ++i) {
            ticked[i] = f_.sheet().Check1[i + 1]->isChecked();
            texts[i] = f_.sheet().Text20[i + 1]->text().toStdString();
        }
        setSelection(ctx, ticked, texts);
        const SearchResult res = evaluateCandidates(ctx, 1, {});
        QStringList out = proportions();
        for (int i = 0, k = 0; i < 7; ++i)
            if (ticked[i])
                out[i] = QString::fromStdString(singleText(res.best[k++]));
        return out;
    }
    // Every way out leaves the window as it was.
    void expectRestored(bool busyAtEveryPump = true)
    {
        EXPECT_EQ(Qt::ArrowCursor, f_.cursor().shape()) << "pointer back to the default";
        EXPECT_TRUE(f_.busyPanel().isHidden());
        EXPECT_TRUE(f_.timer("Timer1")->isActive());
        EXPECT_TRUE(f_.runMethod().isEmpty());
        // Pass false only for a run expected to pump without the busy state while a method is set.
        EXPECT_EQ(busyAtEveryPump, seen_.busyEveryTime);
    }
    // A program folder holding `library` as LINGD11.so and the model file.
    void solverFolder(const fs::path &library)
    {
        // An empty path leaves the folder without LINGD11.so, for the missing-library case. The
        // model file is copied either way, and Check5 is ticked for the solver tests.
        if (!library.empty())
            fs::copy_file(library, folder_.dir / "LINGD11.so");
        fs::copy_file(KX_MODEL_FILE, folder_.dir / "lng_jipei.lng");
        f_.sheet().Check5->setChecked(true);
    }

    double clock_ = 1000;
    ProgramFolder folder_{"optimise_window"};
    ScriptedDialogs dialogs_;
    Form1 f_;
    Seen seen_;
    std::function<void()> hook_;
};

} // namespace

TEST_F(OptimiseWindow, GridSearchWritesTheBestCandidate)
{
    proportions({"", "", "", "20", "15", "15", "5"}, {1, 2, 3});
    const QStringList want = gridAnswer();
    // After the restore, the panel keeps the finished text and an enabled stop button.
    f_.Command3_Click();
    EXPECT_EQ(want, proportions());
    EXPECT_EQ("计算完毕", f_.busyPanel().Label1_jisuan[1]->text());
    EXPECT_EQ("正在计算，请等待...(按Esc键停止计算)", f_.busyPanel().Label1_jisuan[0]->text());
    EXPECT_TRUE(f_.busyPanel().Command1_jisuan->isEnabled());
    EXPECT_TRUE(seen_.methods.contains("旧版"));
    expectRestored();
    EXPECT_TRUE(dialogs_.shown().isEmpty());
}

TEST_F(OptimiseWindow, SevenBinsShowTheRemainingTimeAndStopOnRequest)
{
    // Seven ticked bins run long enough for the estimate; the request is made
    // through the stop button once it shows, or by Esc.
    for (bool byButton : {true, false}) {
        seen_ = {};
        const QStringList before = {"14", "15", "20", "20", "15", "15", "1"};
        proportions(before, {1, 2, 3, 4, 5, 6, 7});
        // Stops only once the remaining-time estimate shows, so the estimate path runs before the
        // stop.
        hook_ = [&] {
            if (f_.busyPanel().Label1_jisuan[1]->text().startsWith("预计剩余时间: ")) {
                if (byButton)
                    f_.busyPanel().Command1_jisuan->click();
                else
                    f_.Form_KeyPress(27);
            }
        };
        dialogs_.expectMessage("配方计算被停止！");
        f_.jisuanpeifang_Click();
        EXPECT_EQ(before, proportions());
        expectRestored();
        EXPECT_TRUE(dialogs_.allAnswered());
        EXPECT_EQ("停止", f_.stopRequest()) << "kept until the next run";
    }
}

TEST_F(OptimiseWindow, StopAndSecondStartDuringARun)
{
    proportions({"", "", "", "20", "15", "15", "5"}, {1, 2, 3});
    const QStringList before = proportions();
    // A request left from an earlier Esc is cleared when the run starts.
    f_.Form_KeyPress(27);
    int nested = 0;
    hook_ = [&] {
        // At the second pump the nested start must return at once, so nested still reads 2. Esc
        // then stops the outer run.
        if (seen_.pumps == 2) {
            f_.jisuanpeifang_Click(); // refused: no second run inside the first
            nested = seen_.pumps;
            f_.Form_KeyPress(27);
        }
    };
    dialogs_.expectMessage("配方计算被停止！");
    f_.jisuanpeifang_Click();
    EXPECT_EQ(2, nested);
    EXPECT_EQ(before, proportions());
    expectRestored();
}

TEST_F(OptimiseWindow, NoTickedBinChangesNothing)
{
    proportions({"10", "15", "20", "20", "15", "15", "5"}, {});
    f_.jisuanpeifang_Click();
    EXPECT_EQ(QStringList({"10", "15", "20", "20", "15", "15", "5"}), proportions());
    EXPECT_EQ("正在计算预计剩余时间...", f_.busyPanel().Label1_jisuan[1]->text()) << "no 计算完毕";
    EXPECT_EQ(2, seen_.pumps) << "before the method, and the single evaluation after the restore";
    expectRestored(false);
    EXPECT_TRUE(dialogs_.shown().isEmpty());
}

TEST_F(OptimiseWindow, OneTickedBinAndFixedSumsAtAndAbove100)
{
    // One ticked bin takes 100 minus the fixed proportions, ignoring the stopped bin:
    // 10+20+20+15+5 = 70 leaves 30. When the fixed proportions reach 100 or exceed it (120.5), the
    // ticked bins get 0.
    struct Case {
        QStringList before;
        QList<int> ticked;
        QStringList after;
    } cases[] = {
        {{"10", "", "20", "20", "停用", "15", "5"}, {2}, {"10", "30", "20", "20", "停用", "15", "5"}},
        {{"", "", "60", "40", "", "", ""}, {1, 2, 5}, {"0", "0", "60", "40", "0", "", ""}},
        {{"", "70", "", "50.5", "", "", ""}, {1, 3}, {"0", "70", "0", "50.5", "", "", ""}},
    };
    for (const Case &c : cases) {
        proportions(c.before, c.ticked);
        f_.jisuanpeifang_Click();
        EXPECT_EQ(c.after, proportions());
        expectRestored();
    }
    EXPECT_TRUE(dialogs_.shown().isEmpty());
}

TEST_F(OptimiseWindow, RefusedAndFailingRunsTakeTheErrorPath)
{
    // Negative fixed proportions are refused before the walk.
    proportions({"", "", "-30", "20", "", "", ""}, {1, 2});
    // Error 5 with the refusal text, and the boxes stay untouched.
    dialogs_.expectMessage("计算_出现错误!错误号:5\n固定配合比之和小于0，无法计算配方。");
    f_.jisuanpeifang_Click();
    EXPECT_EQ(QStringList({"", "", "-30", "20", "", "", ""}), proportions());
    expectRestored();

    // A negative over-limit factor makes the score's sum negative: an arithmetic error.
    setBoxText(f_.sheet().Combo1, "-1000");
    proportions({"", "", "", "20", "15", "15", "5"}, {1, 2, 3});
    // Here the message carries the error number alone.
    dialogs_.expectMessage("计算_出现错误!错误号:5");
    f_.jisuanpeifang_Click();
    EXPECT_EQ(QStringList({"", "", "", "20", "15", "15", "5"}), proportions());
    expectRestored();
    EXPECT_TRUE(dialogs_.allAnswered());
}

TEST_F(OptimiseWindow, SolverPathWithOurLibrary)
{
    solverFolder(KX_PROGRAM_LINGO);
    proportions({"", "", "", "20", "15", "停用", "5"}, {1, 2, 3});
    // The stop button stays disabled throughout a solver run.
    hook_ = [&] { EXPECT_FALSE(f_.busyPanel().Command1_jisuan->isEnabled()); };
    f_.jisuanpeifang_Click();
    const QStringList got = proportions();
    double sum = 0;
    for (const QString &p : got) {
        // Every box must hold a whole number, and together they must sum to 100.
        EXPECT_EQ(plainText(roundHalfEven(val(p.toStdString()))), p.toStdString()) << "whole numbers";
        sum += val(p.toStdString());
    }
    EXPECT_EQ(100, sum);
    EXPECT_EQ("0", got[5]) << "a stopped bin gets the solver's whole number";
    EXPECT_TRUE(seen_.methods.contains("新版养分"));
    EXPECT_TRUE(fs::exists(folder_.dir / "lingo.log"));
    expectRestored();
    EXPECT_TRUE(dialogs_.shown().isEmpty());
}

TEST_F(OptimiseWindow, SolverRefusingTheSheetShowsItsMessage)
{
    solverFolder(KX_PROGRAM_LINGO);
    const QStringList before = {"", "", "", "20", "15", "15", "5"};
    proportions(before, {1, 2, 3});
    // The solver refuses a 1e30 factor. The dialog shows the generic solver message, and the
    // detail goes to lingo.log in the program folder.
    setBoxText(f_.sheet().Combo1, "1e30");
    dialogs_.expectMessage("Lingo计算模块出现错误！请联系作者处理或者使用旧版！");
    f_.jisuanpeifang_Click();
    EXPECT_EQ(before, proportions());
    expectRestored();
    EXPECT_TRUE(dialogs_.allAnswered());
    std::ifstream in(folder_.dir / "lingo.log");
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(std::string::npos, log.find("Error: the over-limit factor 1e+30 is beyond")) << log;
}

TEST_F(OptimiseWindow, SolverPathWithAMissingOrFailingLibrary)
{
    const QStringList before = {"", "", "", "20", "15", "15", "5"};
    proportions(before, {1, 2, 3});
    solverFolder({});
    // With no library file, the run reports error 53.
    dialogs_.expectMessage("计算_出现错误!错误号:53");
    f_.jisuanpeifang_Click();
    EXPECT_EQ(before, proportions());
    expectRestored();

    // A library whose script fails: the solver's message, nothing written.
    fs::copy_file(KX_FAKE_LINGO, folder_.dir / "LINGD11.so");
    const std::string path = (folder_.dir / "LINGD11.so").string();
    // Opened before the run and closed only after it, so the execute failure set through this
    // handle is in place when the window uses the same file.
    void *fake = dlopen(path.c_str(), RTLD_NOW);
    ASSERT_TRUE(fake);
    reinterpret_cast<void (*)(const char *, int)>(dlsym(fake, "fake_lingo_configure"))("execute", 0);
    dialogs_.expectMessage("Lingo计算模块出现错误！请联系作者处理或者使用旧版！");
    // Check4 sends the run down the 新版价格 method, as checked below.
    f_.sheet().Check4->setChecked(true);
    f_.jisuanpeifang_Click();
    EXPECT_EQ(before, proportions());
    EXPECT_TRUE(seen_.methods.contains("新版价格"));
    expectRestored();
    dlclose(fake);
    EXPECT_TRUE(dialogs_.allAnswered());
}
