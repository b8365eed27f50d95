// Report files and workbooks: round trips, files that must be refused, saves
// that fail, the time stamp.
#include "print/recipe_report.h"
#include "print/report_file.h"
#include "print/stamp.h"
#include "print/xlsx_package.h"
#include "recipe_fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace kx::print;
using kx::test::TempDir;

namespace {

ReportSheet report()
{
    ReportSheet s;
    layOutRecipeReport(s, kx::test::fixtureRecipe());
    return s;
}

void writeBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of a workbook of the laid-out report whose part `name` has
// every `from` replaced by `to`.
std::string workbookWith(const TempDir &dir, const std::string &name, const std::string &from, const std::string &to)
{
    // Every call saves to the same name and removes that file at the end, so only the returned
    // bytes remain.
    const std::string path = dir.file("edited.xlsx");
    EXPECT_EQ(saveWorkbook(report(), path, "w"), FileError::None);
    {
        ZipArchive zip;
        // The second argument opens the archive for changing, which replace() below needs.
        EXPECT_TRUE(zip.openFile(path, true));
        std::string xml = zip.read(name).value_or("");
        // Checking that `from` is present keeps a case from passing with nothing replaced.
        EXPECT_NE(xml.find(from), std::string::npos) << from;
        // The search resumes at `at + to.size()`, past the text just inserted. For example, with
        // "width=\"" replaced by "width=\"1e10", the new text itself contains `from` and is not
        // matched again.
        for (auto at = xml.find(from); at != std::string::npos; at = xml.find(from, at + to.size()))
            xml.replace(at, from.size(), to);
        EXPECT_TRUE(zip.replace(name, xml));
        // The archive is closed before its bytes are read, and the end of the scope releases it.
        EXPECT_TRUE(zip.close());
    }
    const std::string bytes = readBytes(path);
    std::filesystem::remove(path);
    return bytes;
}

TEST(ReportFile, RoundTripKeepsEverything)
{
    TempDir dir;
    ReportSheet s = report();
    // The sheet gets a script, frozen panes, a current cell, a selection, and a text with a quote,
    // a backslash and a tab, all of which must survive the report format's escaping.
    s.setScript(3, 27, "cell(2,5) + '!'");
    s.freezeColumns(1);
    s.freezeRows(4);
    s.setCurrent(4, 6);
    s.setSelection({2, 5, 4, 9});
    s.setText(12, 29, "引号\"与\\反斜杠\t");
    const std::string path = dir.file("r.rpxe");
    ASSERT_EQ(saveReport(s, path), FileError::None);
    FileError err;
    const auto back = openReport(path, &err);
    ASSERT_TRUE(back);
    EXPECT_EQ(err, FileError::None);
    // The whole sheet is compared first, then single fields, so a failure points at what differs.
    EXPECT_EQ(*back, s);
    EXPECT_EQ(back->cell(3, 27).script, "cell(2,5) + '!'");
    EXPECT_EQ(back->currentColumn(), 4);
    EXPECT_EQ(back->currentRow(), 6);
    EXPECT_EQ(back->selection(), (Range{2, 5, 4, 9}));
}

TEST(ReportFile, WorkbookRoundTripKeepsCellsMergesAndFormats)
{
    TempDir dir;
    ReportSheet s = report();
    s.freezeColumns(1);
    s.freezeRows(4);
    s.setColumnWidth(5, 7);   // narrower than a character
    s.setColumnWidth(6, 200);
    s.setRowHeight(27, 17);
    const std::string path = dir.file("r.xlsx");
    // The title is checked below both as the workbook's document title and as the name of its
    // sheet.
    ASSERT_EQ(saveWorkbook(s, path, "沥青级配2026-12-14 9-05-01"), FileError::None);
    FileError err;
    const auto back = openReport(path, &err);
    ASSERT_TRUE(back) << int(err);
    // Comparing cell by cell first makes a failure name the cell before the whole-sheet comparison
    // runs.
    for (int r = 1; r <= s.rows(); ++r)
        for (int c = 1; c <= s.columns(); ++c)
            ASSERT_EQ(back->cell(c, r), s.cell(c, r)) << c << "," << r;
    EXPECT_EQ(back->merges(), s.merges());
    EXPECT_EQ(*back, s); // widths, heights, frozen panes, page settings
    // The leading space and the CR inside the text come back unchanged.
    EXPECT_EQ(back->cell(1, 3).text, " 筛孔\r(%)");

    ZipArchive zip;
    const std::string bytes = readBytes(path);
    ASSERT_TRUE(zip.openBytes(bytes));
    EXPECT_NE(zip.read("docProps/core.xml")->find("<dc:title>沥青级配2026-12-14 9-05-01</dc:title>"), std::string::npos);
    EXPECT_TRUE(sheetPart(zip, "沥青级配2026-12-14 9-05-01"));
}

TEST(ReportFile, WorkbookTakesTheShownTextsOfScriptCells)
{
    TempDir dir;
    ReportSheet s(2, 1);
    s.setScript(1, 1, "1+1");
    const std::string path = dir.file("s.xlsx");
    // The callback gives the shown text for each cell: "2" for column 1 and empty for the rest. It
    // is this shown text, not the script, that reads back from the workbook.
    ASSERT_EQ(saveWorkbook(s, path, "t", [](int c, int) { return c == 1 ? std::string("2") : std::string(); }),
              FileError::None);
    FileError err;
    EXPECT_EQ(openReport(path, &err)->cell(1, 1).text, "2");
}

TEST(ReportFile, ReplacedEntryReadsBackBeforeAndAfterClose)
{
    TempDir dir;
    const std::string path = dir.file("r.xlsx");
    ASSERT_EQ(saveWorkbook(report(), path, "r"), FileError::None);
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.openFile(path, true));
        // Replacing an entry that does not exist fails. Replacing an existing one twice makes
        // read() return the latest text both before close() and after the file is reopened
        // read-only.
        EXPECT_FALSE(zip.replace("no/such.xml", "x"));
        ASSERT_TRUE(zip.replace("docProps/app.xml", "first"));
        EXPECT_EQ(zip.read("docProps/app.xml"), "first");
        ASSERT_TRUE(zip.replace("docProps/app.xml", "second"));
        EXPECT_EQ(zip.read("docProps/app.xml"), "second");
        EXPECT_FALSE(zip.read("no/such.xml"));
        ASSERT_TRUE(zip.close());
    }
    ZipArchive zip;
    ASSERT_TRUE(zip.openFile(path, false));
    EXPECT_EQ(zip.read("docProps/app.xml"), "second");
}

TEST(ReportFile, DamagedForeignAndHugeFilesAreRefused)
{
    TempDir dir;
    // `good` is the report format's text for the laid-out recipe. Each case below changes one
    // value in it.
    const std::string good = reportToJson(report());
    std::string workbook;
    {
        ASSERT_EQ(saveWorkbook(report(), dir.file("w.xlsx"), "w"), FileError::None);
        workbook = readBytes(dir.file("w.xlsx"));
    }
    // This helper expects `from` to appear in `good` exactly as written, including the spacing and
    // the indentation of the merge arrays.
    auto replaced = [&](std::string from, std::string to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        const char *what;
        std::string bytes;
        FileError error;
    };
    // Every malformed case is refused as NotReport, whether it is broken JSON, JSON of a different
    // shape, a value out of range, a wrong type or a broken workbook.
    const Case cases[] = {
        {"empty", "", FileError::NotReport},
        {"truncated report", good.substr(0, good.size() / 2), FileError::NotReport},
        {"other JSON", "{\"columns\": 3}", FileError::NotReport},
        {"newer version", replaced("\"version\": 1", "\"version\": 2"), FileError::NotReport},
        {"no columns", replaced("\"columns\": 12", "\"columns\": 0"), FileError::NotReport},
        {"too many rows", replaced("\"rows\": 29", "\"rows\": 9999999"), FileError::NotReport},
        {"widths not matching", replaced("\"columns\": 12", "\"columns\": 11"), FileError::NotReport},
        {"cell outside", replaced("\"col\": 1,", "\"col\": 13,"), FileError::NotReport},
        {"font size", replaced("\"size\": 20", "\"size\": -3"), FileError::NotReport},
        {"text not a string", replaced("\"text\": \"AC-13矿料级配\"", "\"text\": 5"), FileError::NotReport},
        {"merge outside", replaced("[\n            1,\n            1,\n            12,", "[\n            1,\n            1,\n            14,"), FileError::NotReport},
        {"plain text", "型号 AC-13\n", FileError::NotReport},
        {"truncated workbook", workbook.substr(0, workbook.size() / 2), FileError::NotReport},
        {"columns past any integer", replaced("\"columns\": 12", "\"columns\": 1e300"), FileError::NotReport},
        {"font size past any integer", replaced("\"size\": 20", "\"size\": -1e300"), FileError::NotReport},
        {"fill colour not hexadecimal", workbookWith(dir, "xl/styles.xml", "rgb=\"FFFFFF80\"", "rgb=\"FFZZZZZZ\""),
         FileError::NotReport},
        {"fill colour with a sign", workbookWith(dir, "xl/styles.xml", "rgb=\"FFFFFF80\"", "rgb=\"FF-FFF80\""),
         FileError::NotReport},
        {"damaged workbook", [&] { std::string w = workbook; for (std::size_t i = 200; i < w.size() - 200; i += 97) w[i] ^= 0x5A; return w; }(), FileError::NotReport},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Each case rewrites the same file "bad", which is used again below for the size limit.
        const std::string path = dir.file("bad");
        writeBytes(path, k.bytes);
        FileError err = FileError::None;
        EXPECT_FALSE(openReport(path, &err));
        EXPECT_EQ(err, k.error);
    }
    FileError err = FileError::None;
    EXPECT_FALSE(openReport(dir.file("missing.rpxe"), &err));
    EXPECT_EQ(err, FileError::CannotRead);
    // The file is extended to one byte past the limit. It is then refused as TooLarge, not as
    // NotReport, even though its content is not a report.
    std::filesystem::resize_file(dir.file("bad"), kMaxReportFileBytes + 1);
    EXPECT_FALSE(openReport(dir.file("bad"), &err));
    EXPECT_EQ(err, FileError::TooLarge);
    EXPECT_EQ(fileErrorText(FileError::NotReport, "/x/a.rpxe"), "文件已损坏或不是本程序的报表:\n/x/a.rpxe");
}

TEST(ReportFile, MeasuresPastTheLimitsOfAWorkbookAreClamped)
{
    TempDir dir;
    struct Case {
        const char *what, *part, *from, *to;
        std::function<int(const ReportSheet &)> got;
        int want;
    };
    // workbookWith puts each `to` text in front of every existing value, making them huge,
    // negative or not a number. On opening, each is clamped into its limit, with a negative or NaN
    // value read as 0.
    const Case cases[] = {
        {"column width", "xl/worksheets/sheet1.xml", "width=\"", "width=\"1e10", [](auto &s) { return s.columnWidth(2); },
         kMaxPixels},
        {"negative column width", "xl/worksheets/sheet1.xml", "width=\"", "width=\"-1e300",
         [](auto &s) { return s.columnWidth(2); }, 0},
        {"row height", "xl/worksheets/sheet1.xml", "ht=\"", "ht=\"1e300", [](auto &s) { return s.rowHeight(5); },
         kMaxPixels},
        {"row height not a number", "xl/worksheets/sheet1.xml", "ht=\"", "ht=\"nan", [](auto &s) { return s.rowHeight(5); },
         0},
        {"font size", "xl/styles.xml", "<sz val=\"", "<sz val=\"1e300", [](auto &s) { return s.cell(2, 5).fontSize; },
         kMaxFontSize},
        {"margin", "xl/worksheets/sheet1.xml", "left=\"", "left=\"1e300", [](auto &s) { return s.page.marginLeft; },
         kMaxMargin},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const std::string path = dir.file("m.xlsx");
        writeBytes(path, workbookWith(dir, k.part, k.from, k.to));
        FileError err = FileError::None;
        const auto s = openReport(path, &err);
        ASSERT_TRUE(s) << int(err);
        EXPECT_EQ(k.got(*s), k.want);
    }
}

TEST(ReportFile, FailedSaveSaysSoAndLeavesNothing)
{
    TempDir dir;
    const std::string missingFolder = dir.file("no/such/r");
    // A missing folder makes both save formats report CannotWrite.
    EXPECT_EQ(saveReport(report(), missingFolder), FileError::CannotWrite);
    EXPECT_EQ(saveWorkbook(report(), missingFolder, "t"), FileError::CannotWrite);
    // A name taken by a folder: the folder stays, no part file is left.
    std::filesystem::create_directory(dir.file("taken"));
    writeBytes(dir.file("taken/keep"), "x");
    // The target name belongs to a folder. Both saves fail, the folder's file is untouched, and
    // the count of one entry shows no leftover file beside it.
    EXPECT_EQ(saveWorkbook(report(), dir.file("taken"), "t"), FileError::CannotWrite);
    EXPECT_EQ(saveReport(report(), dir.file("taken")), FileError::CannotWrite);
    EXPECT_EQ(readBytes(dir.file("taken/keep")), "x");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // A good save replaces an earlier file whole.
    writeBytes(dir.file("r.rpxe"), std::string(100000, 'x'));
    ASSERT_EQ(saveReport(ReportSheet(1, 1), dir.file("r.rpxe")), FileError::None);
    FileError err;
    EXPECT_TRUE(openReport(dir.file("r.rpxe"), &err));
}

TEST(TimeStamp, GeneralFormWithoutColonsOrSlashes)
{
    struct Case {
        int y, mo, d, h, mi, s;
        const char *want;
    };
    const Case cases[] = {
        {2026, 12, 14, 17, 9, 14, "2026-12-14 17-09-14"},
        {2026, 1, 4, 7, 5, 9, "2026-1-4 7-05-09"},
        {2026, 1, 4, 0, 0, 1, "2026-1-4 0-00-01"},
        {2026, 1, 4, 0, 0, 0, "2026-1-4"}, // midnight: the date alone
    };
    for (const Case &k : cases) {
        std::tm t{};
        t.tm_year = k.y - 1900;
        t.tm_mon = k.mo - 1;
        t.tm_mday = k.d;
        t.tm_hour = k.h;
        t.tm_min = k.mi;
        t.tm_sec = k.s;
        EXPECT_EQ(timeStampText(t), k.want);
    }
    // The current stamp holds no colon or slash, so it can be part of a file name.
    const std::string now = timeStampText();
    EXPECT_EQ(now.find_first_of(":/"), std::string::npos);
}

TEST(CellRef, BothWays)
{
    EXPECT_EQ(cellRef(1, 1), "A1");
    EXPECT_EQ(cellRef(26, 3), "Z3");
    // After column 26 ("Z") the letters go to two, so column 27 is "AA".
    EXPECT_EQ(cellRef(27, 19), "AA19");
    EXPECT_EQ(parseCellRef("AA19"), (std::pair<int, int>(27, 19)));
    // Refused are an empty text, letters only, digits only, lowercase letters, row zero, letters
    // after the row, and "XFE1", which lies past XFD, the last column a workbook allows.
    for (const char *bad : {"", "A", "19", "a1", "A0", "A1B", "XFE1"})
        EXPECT_FALSE(parseCellRef(bad)) << bad;
}

} // namespace
