// The floating panels' cores: the sieve calculator, its data file, the drag
// step and the table of aggregate grades.
#include "analysis/aggregate_grades.h"
#include "analysis/panel_drag.h"
#include "analysis/sieve_calc.h"
#include "analysis/sieve_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace kx;

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed at its end.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("kx_panels_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char *name) const { return (dir_ / name).string(); }
    static void writeBytes(const std::string &p, const std::string &bytes)
    {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string readBytes(const std::string &p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    fs::path dir_;
};

SieveGroupInput group(const std::string &m0, std::initializer_list<std::pair<int, std::string>> m1 = {})
{
    SieveGroupInput g;
    g.m0 = m0;
    for (const auto &[row, text] : m1)
        g.m1[row] = text;
    return g;
}

bool allEmpty(const SieveGroupResult &r)
{
    auto empty = [](const auto &a) {
        for (const auto &s : a)
            if (!s.empty())
                return false;
        return true;
    };
    return empty(r.fenji) && empty(r.leiji) && empty(r.tongguo) && empty(r.zong);
}

} // namespace

// ---------------------------------------------------------------- calculator

TEST(SieveCalc, MassWithoutRetainedMassesPassesEverything)
{
    const auto r = computeSieveGroup(group("500"));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(r.fenji[i], "0.0");
        EXPECT_EQ(r.leiji[i], "0.0");
    }
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(r.tongguo[i], "100.0");
    EXPECT_EQ(r.zong[0], "0.0");
    EXPECT_EQ(r.zong[1], "500.0");
    EXPECT_EQ(r.zong[2], "100.0");
    EXPECT_EQ(r.fenji[16], "0.0");
}

TEST(SieveCalc, RetainedMassOnOneSieve)
{
    const auto r = computeSieveGroup(group("500", {{4, "25"}})); // row 4: 19 mm
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::tie(r.fenji[i], r.leiji[i], r.tongguo[i]), std::make_tuple("0.0", "0.0", "100.0")) << i;
    EXPECT_EQ(std::tie(r.fenji[4], r.leiji[4], r.tongguo[4]), std::make_tuple("5.0", "5.0", "95.0"));
    EXPECT_EQ(r.leiji[15], "5.0");
    EXPECT_EQ(r.tongguo[14], "95.0");
}

TEST(SieveCalc, LossComesFromTheShownTotal)
{
    // 999.96 in all: shown as 1000.0, so the loss and its rate read 0.0.
    auto g = group("1000", {{0, "100"}, {5, "299.96"}, {9, "400"}, {15, "200"}});
    const auto r = computeSieveGroup(g);
    EXPECT_EQ(r.zong[0], "1000.0");
    EXPECT_EQ(r.zong[1], "0.0");
    EXPECT_EQ(r.zong[2], "0.0");
    EXPECT_EQ(r.leiji[15], "100.0");
    EXPECT_EQ(r.fenji[16], "100.0");
    // The pan row has a partial and a cumulative value but no passing one.
    EXPECT_EQ(r.fenji[15], "20.0");
    EXPECT_EQ(r.tongguo[14], "20.0");
}

TEST(SieveCalc, MassTexts)
{
    struct Case {
        const char *m1;
        const char *partial;
    } cases[] = {{"abc", "0.0"}, {"12abc", "2.4"}, {"", "0.0"}, {" 12.5", "2.5"}, {"1e2", "20.0"}};
    for (const auto &c : cases)
        EXPECT_EQ(computeSieveGroup(group("500", {{0, c.m1}})).fenji[0], c.partial) << c.m1;
}

TEST(SieveCalc, MassNotAboveZeroBlanksTheGroup)
{
    for (const char *m0 : {"", "0", "-5", "abc", "1e400"})
        EXPECT_TRUE(allEmpty(computeSieveGroup(group(m0, {{0, "10"}})))) << m0;
}

TEST(SieveCalc, RetainedAboveMassGivesSignedValues)
{
    const auto r = computeSieveGroup(group("100", {{2, "150"}}));
    EXPECT_EQ(r.tongguo[2], "-50.0");
    EXPECT_EQ(r.zong[1], "-50.0");
    EXPECT_EQ(r.zong[2], "-50.0");
}

TEST(SieveCalc, HugeMassesLeaveLabelsEmptyInsteadOfInfinity)
{
    const auto r = computeSieveGroup(group("1e308", {{0, "1e308"}, {1, "1e308"}}));
    EXPECT_EQ(r.fenji[0], "100.0");
    EXPECT_EQ(r.fenji[1], "100.0");
    EXPECT_EQ(r.leiji[0], "100.0");
    EXPECT_EQ(r.leiji[1], "");   // the sum overflows
    EXPECT_EQ(r.tongguo[1], "");
    EXPECT_EQ(r.zong[0], "");
    EXPECT_EQ(r.zong[1], "");
    EXPECT_EQ(r.zong[2], "");
    EXPECT_EQ(r.fenji[16], "");
    const auto tiny = computeSieveGroup(group("1e-308", {{0, "1e10"}})); // m1 / m0 overflows
    EXPECT_EQ(tiny.fenji[0], "");
    const auto beyond = computeSieveGroup(group("100", {{3, "1e999"}})); // beyond the double range
    EXPECT_EQ(beyond.fenji[3], "");
    EXPECT_EQ(beyond.fenji[2], "0.0");
    for (const auto &r2 : {r, tiny, beyond})
        for (const auto &t : r2.leiji)
            EXPECT_TRUE(t.find("inf") == std::string::npos && t.find("nan") == std::string::npos) << t;
}

TEST(SieveCalc, ATextBeyondTheRangeEmptiesOnlyWhatIsComputedFromIt)
{
    // Group 2 retains "1e400" on 31.5 mm (row 2): its partial value there, its
    // cumulative and passing values from there down, its totals and the means
    // from there down are empty; everything else is computed.
    const auto r = computeSieve({group("1000", {{0, "10"}, {5, "20"}}), group("1000", {{0, "10"}, {2, "1e400"}, {5, "30"}})});
    const SieveGroupResult &g = r.group[1];
    EXPECT_EQ(g.fenji[0], "1.0");
    EXPECT_EQ(g.fenji[2], "");
    EXPECT_EQ(g.fenji[5], "3.0");
    EXPECT_EQ(g.leiji[1], "1.0");
    EXPECT_EQ(g.tongguo[1], "99.0");
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ(g.leiji[i], "") << i;
    for (int i = 2; i < 15; ++i)
        EXPECT_EQ(g.tongguo[i], "") << i;
    for (const auto &t : g.zong)
        EXPECT_EQ(t, "");
    EXPECT_EQ(g.fenji[16], "");
    EXPECT_EQ(r.group[0].tongguo[14], "97.0");
    EXPECT_EQ(r.pingjun[0], "99.0");
    EXPECT_EQ(r.pingjun[1], "99.0");
    for (int i = 2; i < 15; ++i)
        EXPECT_EQ(r.pingjun[i], "") << i; // never group 1's value halved
}

TEST(SieveCalc, MeanOfTheShownPassingValues)
{
    // Group 1 passes 95.0, group 2 96.0 at 53 mm.
    const auto r = computeSieve({group("100", {{0, "5"}}), group("100", {{0, "4"}})});
    EXPECT_EQ(r.group[0].tongguo[0], "95.0");
    EXPECT_EQ(r.group[1].tongguo[0], "96.0");
    EXPECT_EQ(r.pingjun[0], "95.5");
    EXPECT_EQ(r.pingjun[14], "95.5");
    // Shown values are rounded first: 1/3 -> 66.7 and 2/3 -> 33.3 give 50.0.
    const auto rounded = computeSieve({group("3", {{0, "1"}}), group("3", {{0, "2"}})});
    EXPECT_EQ(rounded.pingjun[0], "50.0");
}

TEST(SieveCalc, OneBlankGroupBlanksTheMean)
{
    const auto r = computeSieve({group(""), group("1000", {{0, "100"}})});
    EXPECT_TRUE(allEmpty(r.group[0]));
    EXPECT_EQ(r.group[1].tongguo[0], "90.0");
    for (const auto &m : r.pingjun)
        EXPECT_EQ(m, "");
}

// ---------------------------------------------------------------- data file

using SieveFile = TempFolder;

TEST_F(SieveFile, EmptyBoxesGiveThirtyFourEmptyLines)
{
    const auto file = path("shaifen.qsd");
    ASSERT_TRUE(writeSieveFile(file, SieveFileLines{}));
    std::string expected;
    for (int k = 0; k < 34; ++k)
        expected += "\r\n";
    EXPECT_EQ(readBytes(file), expected);
    EXPECT_EQ(readBytes(file).size(), 68u);
}

TEST_F(SieveFile, LineOrderAndTextsRoundTripUnchanged)
{
    std::array<SieveGroupInput, 2> in;
    in[0] = group(" 12.5", {{0, "1"}, {15, "筛底 pan"}});
    in[1] = group("1000", {{0, "2"}, {7, "12abc  "}});
    const auto lines = sieveFileLines(in);
    EXPECT_EQ(lines[0], " 12.5");
    EXPECT_EQ(lines[1], "1000");
    EXPECT_EQ(lines[2], "1");   // 53 mm, group 1
    EXPECT_EQ(lines[3], "2");   // 53 mm, group 2
    EXPECT_EQ(lines[17], "12abc  "); // 9.5 mm, group 2
    EXPECT_EQ(lines[32], "筛底 pan"); // the pan, group 1

    const auto file = path("shaifen.qsd");
    ASSERT_TRUE(writeSieveFile(file, lines));
    EXPECT_EQ(readBytes(file).substr(0, 13), " 12.5\r\n1000\r\n");
    const auto back = sieveInputsFromLines(readSieveFile(file));
    EXPECT_EQ(back[0].m0, " 12.5");
    EXPECT_EQ(back[0].m1, in[0].m1);
    EXPECT_EQ(back[1].m1, in[1].m1);
}

// Every text a box can hold comes back from a save as it was: texts whose
// GB18030 bytes are valid UTF-8 too, or begin like a UTF-8 byte order mark,
// texts up to the limit; what a line cannot keep is refused before anything
// is written.
TEST_F(SieveFile, WhatASaveWritesReadsBackTheSame)
{
    const std::string atLimit = [] {
        std::string s;
        for (std::size_t k = 0; k < kSieveFileMaxLineBytes / 4; ++k)
            s += "À"; // four bytes in GB18030
        return s;
    }();
    const struct {
        const char *what;
        std::string text;
        SieveLineFault fault;
    } cases[] = {
        {"ASCII", " 12.5 ", SieveLineFault::None},
        {"GB18030 that is UTF-8 too", "专业", SieveLineFault::None},
        {"one such character", "一", SieveLineFault::None},
        {"GB18030 that is not UTF-8", "业主", SieveLineFault::None},
        {"GB18030 that begins like a byte order mark", "锘緻", SieveLineFault::None},
        {"mixed, with a character beyond the BMP", "12.5 专业 À € 𠀀", SieveLineFault::None},
        {"the limit in GB18030", atLimit, SieveLineFault::None},
        {"over the limit in GB18030", atLimit + "1", SieveLineFault::TooLong},
        {"a line end", "12\r\n5", SieveLineFault::NotOneLine},
        {"a NUL", std::string("12\0" "5", 4), SieveLineFault::NotOneLine},
        {"a character without a GB18030 code here", "\xEE\x9E\x8D", SieveLineFault::NoCode}, // U+E78D
    };
    const auto file = path("shaifen.qsd");
    SieveFileLines old{};
    old[0] = "500";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeSieveFile(file, old));
        SieveFileLines lines{};
        lines[0] = c.text; // the first line, where a byte order mark would stand
        lines[33] = c.text;
        const SieveFileWrite written = writeSieveFile(file, lines);
        EXPECT_EQ(written.fault, c.fault);
        EXPECT_EQ(bool(written), c.fault == SieveLineFault::None);
        EXPECT_EQ(written.line, c.fault == SieveLineFault::None ? -1 : 0);
        // Compared whole; a difference would print the long texts.
        EXPECT_TRUE(readSieveFile(file) == (written ? lines : old));
    }
}

// Files from elsewhere: each line that can be read is, and what is read is
// saved and read again unchanged.
TEST_F(SieveFile, DamagedFilesFillWhatTheyCan)
{
    const auto file = path("shaifen.qsd");
    struct Case {
        const char *what;
        std::string bytes;
        SieveFileLines expected;
    };
    SieveFileLines shortOne{};
    shortOne[0] = "500";
    shortOne[1] = "600";
    SieveFileLines withNul{};
    withNul[0] = "1";
    withNul[2] = "3";
    SieveFileLines invalid{};
    invalid[1] = "2";
    SieveFileLines gb{};
    gb[0] = "筛底";
    SieveFileLines lf{};
    lf[0] = "1";
    lf[1] = "2";
    SieveFileLines cr{};
    cr[0] = "1";
    cr[1] = "";
    cr[2] = "3";
    cr[3] = "4";
    SieveFileLines utf8{};
    utf8[0] = "筛底 pan";
    utf8[1] = "12.5";
    SieveFileLines utf8AsGb{};
    utf8AsGb[0] = "绛涘簳 pan"; // 筛底 in UTF-8 is GB18030 as well
    utf8AsGb[1] = "12.5";
    SieveFileLines utf8Damaged = utf8;
    utf8Damaged[3] = "第2组";
    std::string wide;
    for (int k = 0; k < 16385; ++k)
        wide += "À"; // 32 770 bytes in UTF-8, 65 540 in GB18030
    SieveFileLines utf8Wide{};
    utf8Wide[0] = "12.5";
    utf8Wide[2] = "1";
    SieveFileLines longer{};
    for (int k = 0; k < 34; ++k)
        longer[k] = std::to_string(k);
    std::string longerBytes;
    for (int k = 0; k < 40; ++k)
        longerBytes += std::to_string(k) + "\r\n";
    const Case cases[] = {
        {"empty", "", SieveFileLines{}},
        {"two lines", "500\r\n600\r\n", shortOne},
        {"NUL byte", std::string("1\r\n2\0x\r\n3\r\n", 11), withNul},
        {"invalid bytes", "\x81\x30\r\n2\r\n\xFF\xFF", invalid},
        {"GB18030", "\xC9\xB8\xB5\xD7", gb},
        {"LF only", "1\n2", lf},
        {"CR only", "1\r\r3\r4\r", cr},
        {"CR, LF and CR LF mixed", "1\r\n\n3\r4", cr},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF筛底 pan\r\n12.5\r\n", utf8},
        {"UTF-8 without a mark, GB18030 as well", "筛底 pan\n12.5\n", utf8AsGb},
        {"UTF-8 with one damaged line", "筛底 pan\n12.5\n\xC9\xB8\xB5\xD7\n第2组\n", utf8Damaged},
        {"UTF-8 with a line over the limit in GB18030", "\xEF\xBB\xBF" "12.5\r\n" + wide + "\r\n1\r\n", utf8Wide},
        {"more than 34 lines", longerBytes, longer},
    };
    const auto again = path("again.qsd");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(file, c.bytes);
        EXPECT_EQ(readSieveFile(file), c.expected);
        ASSERT_TRUE(writeSieveFile(again, readSieveFile(file)));
        EXPECT_EQ(readSieveFile(again), c.expected);
    }
    EXPECT_EQ(readSieveFile(path("missing.qsd")), SieveFileLines{});
}

TEST_F(SieveFile, ALineOverTheLimitCostsOnlyThatLine)
{
    const auto file = path("shaifen.qsd");
    // A first line of 100 000 characters: the other lines are read.
    writeBytes(file, std::string(100000, '7') + "\r\n2\r\n3\r\n");
    SieveFileLines expected{};
    expected[1] = "2";
    expected[2] = "3";
    EXPECT_EQ(readSieveFile(file), expected);
    // Within the lines, and as the last line without a line end; a line of
    // exactly the limit is read.
    const std::string limit(kSieveFileMaxLineBytes, '5');
    writeBytes(file, "1\r\n" + std::string(70000, '9') + "\r\n" + limit + "\r\n4\r\n" + std::string(70000, '8'));
    expected = {};
    expected[0] = "1";
    expected[2] = limit;
    expected[3] = "4";
    EXPECT_EQ(readSieveFile(file), expected);
}

TEST_F(SieveFile, FailedWriteKeepsTheOldFileAndSaysSo)
{
    const auto file = path("shaifen.qsd");
    SieveFileLines old{};
    old[0] = "500";
    ASSERT_TRUE(writeSieveFile(file, old));
    // A folder of the temporary file's name makes the write fail.
    fs::create_directory(file + ".tmp~");
    SieveFileLines changed{};
    changed[0] = "600";
    EXPECT_FALSE(writeSieveFile(file, changed));
    EXPECT_EQ(readSieveFile(file), old);
    EXPECT_FALSE(writeSieveFile(path("no such folder/shaifen.qsd"), changed));
}

// ---------------------------------------------------------------- drag step

TEST(PanelDrag, GrabRoundsTheVerticalOffsetHalfToEven)
{
    EXPECT_EQ(grabAt(12.5, 12.5).gy, 12);
    EXPECT_EQ(grabAt(12.5, 13.5).gy, 14);
    EXPECT_EQ(grabAt(12.5, -0.5).gy, 0);
    EXPECT_FLOAT_EQ(grabAt(12.5, 0).gx, 12.5f);
}

TEST(PanelDrag, LimitsTable)
{
    // A panel of 1000 x 500 at (2000, 3000) in a window of 10000 x 8000, grabbed at (100, 50).
    const PanelRect p{2000, 3000, 1000, 500};
    const DragGrip g{100, 50};
    struct Case {
        const char *what;
        double x, y;
        double left, top;
        float gx;
        int32_t gy;
    } cases[] = {
        {"free move", 600, 450, 2500, 3400, 100, 50},
        {"right edge exactly at 800 is kept", -2100, 50, -200, 3000, 100, 50},
        {"right edge below 800 is set to 900", -2101, 50, -100, 3000, -1, 50},
        {"left edge exactly at FW - 800", 7300, 50, 9200, 3000, 100, 50},
        {"left edge beyond FW - 800 is set to FW - 900", 7301, 50, 9100, 3000, 201, 50},
        {"bottom edge exactly at 800", 100, -2650, 2000, 300, 100, 50},
        {"bottom edge above 800 is set to 900", 100, -2651, 2000, 400, 100, -51},
        {"top exactly at FH - 1800", 100, 3250, 2000, 6200, 100, 50},
        {"top beyond FH - 1800 is set to FH - 1900", 100, 3251, 2000, 6100, 100, 151},
        {"both limits at once", 7301, 3251, 9100, 6100, 201, 151},
        {"half twips round to even, up", 100, 3251.5, 2000, 6099.5, 100, 152},
        {"half twips round to even, down", 100, 3252.5, 2000, 6100.5, 100, 152},
    };
    for (const auto &c : cases) {
        const auto s = dragStep(p, 10000, 8000, g, c.x, c.y);
        EXPECT_DOUBLE_EQ(s.left, c.left) << c.what;
        EXPECT_DOUBLE_EQ(s.top, c.top) << c.what;
        EXPECT_FLOAT_EQ(s.grip.gx, c.gx) << c.what;
        EXPECT_EQ(s.grip.gy, c.gy) << c.what;
    }
}

TEST(PanelDrag, PointerTurningBackCarriesThePanelAtOnce)
{
    PanelRect p{2000, 3000, 1000, 500};
    DragGrip g{100, 50};
    // Far to the left: the right edge stops at 900, the grab point slides.
    auto s = dragStep(p, 10000, 8000, g, -5000, 50);
    EXPECT_DOUBLE_EQ(s.left + p.width, 900);
    p.left = s.left;
    // Back to the right by 300: the panel follows 300 at once.
    s = dragStep(p, 10000, 8000, s.grip, s.grip.gx + 300, 50);
    EXPECT_DOUBLE_EQ(s.left, -100 + 300);
}

TEST(PanelDrag, WindowSmallerThanThePanelTriesTheTestsInOrder)
{
    // 3000 wide in a window of 2000: a move right passes FW - 800 and is set to FW - 900.
    const PanelRect p{500, 500, 3000, 3000};
    auto s = dragStep(p, 2000, 2000, DragGrip{0, 0}, 1000, 1000);
    EXPECT_DOUBLE_EQ(s.left, 1100);
    EXPECT_DOUBLE_EQ(s.top, 100);
    // A move left past the 800 limit: that test comes first.
    s = dragStep(p, 2000, 2000, DragGrip{0, 0}, -2800, -2800);
    EXPECT_DOUBLE_EQ(s.left + p.width, 900);
    EXPECT_DOUBLE_EQ(s.top + p.height, 900);
}

// ---------------------------------------------------------------- aggregate grades

TEST(AggregateGrades, ShippedTableHasEveryGrade)
{
    std::string error;
    const auto t = readAggregateTable(std::string(KX_SOURCE_DIR) + "/data/" + aggregateTableFileName(), &error);
    ASSERT_TRUE(t) << error;
    ASSERT_EQ(t->sieves.size(), 17u);
    EXPECT_EQ(t->sieves.front(), "106");
    EXPECT_EQ(t->sieves.back(), "0.075");
    ASSERT_EQ(t->grades.size(), 16u);
    for (size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(t->grades[k].name, "S" + std::to_string(k + 1));
        EXPECT_EQ(t->grades[k].fine, k >= 14);
        // Each grade passes whole through one sieve and the next one down holds 90~100 (or 80~100).
        const auto &p = t->grades[k].passing;
        const auto top = std::find(p.begin(), p.end(), "100");
        ASSERT_NE(top, p.end()) << k;
        EXPECT_TRUE(top[1] == "90~100" || top[1] == "80~100") << k;
    }
    EXPECT_EQ(t->grades[14].passing.back(), "0~10");
    EXPECT_EQ(t->grades[15].passing.back(), "0~15");
}

using GradeTableFile = TempFolder;

TEST_F(GradeTableFile, OverOneMebibyteIsRefusedUnread)
{
    // A valid table grown by comment lines: at the limit it is read, one byte more is refused.
    std::string table = "sieves 10 5\r\ncoarse S1 5~10 100 90~100\r\n";
    const std::string comment = "# " + std::string(1022, 'x') + "\r\n";
    while (table.size() + comment.size() <= kAggregateTableMaxBytes)
        table += comment;
    table += std::string(kAggregateTableMaxBytes - table.size() - 2, '#') + "\r\n";
    ASSERT_EQ(table.size(), kAggregateTableMaxBytes);
    const auto file = path(aggregateTableFileName());
    writeBytes(file, table);
    std::string error;
    EXPECT_TRUE(readAggregateTable(file, &error)) << error;
    writeBytes(file, table + "#");
    EXPECT_FALSE(readAggregateTable(file, &error));
    EXPECT_EQ(error, "larger than 1 MiB (1048577 bytes): " + file);
}

TEST(AggregateGrades, FaultsAreReportedWithTheirLine)
{
    struct Case {
        std::vector<std::string> lines;
        const char *error;
    } cases[] = {
        {{"coarse S1 1~2 100"}, "line 1: a grade before the sieve line"},
        {{"sieves 10 5", "coarse S1 5~10 100"}, "line 2: expected 2 cells"},
        {{"sieves 10 5", "coarse S1 5~10 100 90~80"}, "line 2: not a percentage or range: 90~80"},
        {{"sieves 10 5", "coarse S1 5~10 100 abc"}, "line 2: not a percentage or range: abc"},
        {{"sieves 10 5", "coarse S1 5~10 101 -"}, "line 2: not a percentage or range: 101"},
        {{"sieves 10 x"}, "line 1: not a sieve size: x"},
        {{"# only", "sieves 10"}, "line 2: no grades"},
        {{"medium S1"}, "line 1: neither sieves, coarse nor fine: medium"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(parseAggregateTable(c.lines, &error));
        EXPECT_EQ(error, c.error);
    }
    const auto ok = parseAggregateTable({"sieves 10 5", "", "fine S16 0~3 - 0~15.5"});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->grades[0].passing, (std::vector<std::string>{"", "0~15.5"}));
}
