/*
 * Tests the conversions that turn a grid of passing-percentage texts into lists of cell writes:
 * fines removal, top-waste removal, proportion rescaling, mean targets and the written number
 * form. The helpers build a PassingTexts grid from bin columns, apply the returned CellWrite list
 * to a copy and read one bin back, so each case compares what a bin would show after the writes.
 * CellWrite rows and bins are 1-based and the grid is indexed from 0. Index 14 of a column is the
 * 0.075 mm row that fines removal reads.
 */
#include "calc/conversions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kx;

namespace {

using Column = std::array<const char *, kSieveRows>;

// Fills only the given 1-based bin from column. Every other cell keeps its value-initialised text,
// which the tests treat as an empty bin.
PassingTexts withColumn(int bin, const Column &column)
{
    PassingTexts cells;
    for (int r = 0; r < kSieveRows; ++r)
        cells[r][bin - 1] = column[r];
    return cells;
}

// Same fill as withColumn but onto an existing grid, so several bins can be set up side by side.
void setColumn(PassingTexts &cells, int bin, const Column &column)
{
    for (int r = 0; r < kSieveRows; ++r)
        cells[r][bin - 1] = column[r];
}

// Applies the writes and returns one bin's column.
std::vector<std::string> columnAfter(PassingTexts cells, const std::vector<CellWrite> &writes, int bin)
{
    // Both indices are 1-based, hence the -1. A later write to the same cell overwrites an earlier
    // one.
    for (const CellWrite &w : writes)
        cells[w.row - 1][w.bin - 1] = w.text;
    std::vector<std::string> out;
    for (int r = 0; r < kSieveRows; ++r)
        out.push_back(cells[r][bin - 1]);
    return out;
}

// Converts an expected Column to strings so it compares directly with columnAfter's result.
std::vector<std::string> texts(const Column &column) { return {column.begin(), column.end()}; }

// Shared sample bin: passing falls from 100 in the top rows to 5 at the 0.075 mm row.
const Column kFinesBin = {"100", "100", "100", "100", "100", "90", "80", "65",
                          "45",  "30",  "20",  "14",  "10",  "7",  "5"};

} // namespace

// The expected values fit 100 − (100 − v) · 100 / (100 − fraction · p), where p is the 0.075 mm
// value. For fraction 0.3, p = 5 and the divisor is 98.5, so 90 gives 100 − 1000/98.5 ≈ 89.85,
// written "89.8". At fraction 1.0 the 0.075 mm row itself becomes 0.
TEST(FinesRemoval, WorkedBin)
{
    struct Case {
        double fraction;
        Column expected;
    } cases[] = {
        {0.3, {"100", "100", "100", "100", "100", "89.8", "79.7", "64.5", "44.2", "28.9", "18.8", "12.7",
               "8.6", "5.6", "3.6"}},
        {1.0, {"100", "100", "100", "100", "100", "89.5", "78.9", "63.2", "42.1", "26.3", "15.8", "9.5",
               "5.3", "2.1", "0"}},
    };
    for (const auto &c : cases) {
        const PassingTexts cells = withColumn(2, kFinesBin);
        // Bins from and to are both 2, so only that bin is converted.
        const auto writes = removeFines(cells, 2, 2, c.fraction);
        EXPECT_EQ(columnAfter(cells, writes, 2), texts(c.expected)) << c.fraction;
    }
}

TEST(FinesRemoval, RowsInOrderWithBinsAscending)
{
    PassingTexts cells = withColumn(1, kFinesBin);
    setColumn(cells, 3, kFinesBin);
    // Range 1..6 with only bins 1 and 3 filled. Writes come ordered by row, then by bin, so index
    // 6 is row 2, bin 1, and cells of empty bins are written as "0".
    const auto writes = removeFines(cells, 1, 6, 0.3);
    ASSERT_EQ(writes.size(), 6u * kSieveRows); // empty bins are written too
    EXPECT_EQ(writes[0], (CellWrite{1, 1, "100"}));
    EXPECT_EQ(writes[1], (CellWrite{1, 2, "0"}));
    EXPECT_EQ(writes[6], (CellWrite{2, 1, "100"}));
    EXPECT_EQ(writes.back(), (CellWrite{15, 6, "0"}));
    // Bin 7 lies outside the requested range and is never written.
    for (const CellWrite &w : writes)
        EXPECT_NE(w.bin, 7);
}

TEST(FinesRemoval, EdgeCases)
{
    // 0.075 mm reads 0: numbers kept, rewritten in the written form.
    Column zeroFines = kFinesBin;
    zeroFines[5] = "89.75";
    zeroFines[7] = "65.0";
    zeroFines[14] = "";
    PassingTexts cells = withColumn(1, zeroFines);
    // With a 0.075 mm value of 0 the divisor is 100, so the values pass through and only their
    // text form is normalised.
    auto after = columnAfter(cells, removeFines(cells, 1, 1, 0.5), 1);
    EXPECT_EQ(after[5], "89.8");
    EXPECT_EQ(after[7], "65");
    EXPECT_EQ(after[14], "0");

    // 100 % on a bin passing 0.075 mm entirely: that bin unchanged, the others converted.
    Column allFines;
    allFines.fill("100");
    cells = withColumn(1, allFines);
    setColumn(cells, 2, kFinesBin);
    // A 0.075 mm value of 100 at fraction 1.0 makes the divisor 100 − 100 = 0. Bin 1 gets no
    // writes, while bin 2 in the same range still converts.
    const auto writes = removeFines(cells, 1, 6, 1.0);
    for (const CellWrite &w : writes)
        EXPECT_NE(w.bin, 1);
    EXPECT_EQ(columnAfter(cells, writes, 2)[14], "0");

    // Above 100 becomes 100; below 0 (non-monotone data) becomes 0.
    Column odd = kFinesBin;
    odd[0] = "120";
    odd[6] = "2";
    odd[14] = "10";
    // Here p = 10 at fraction 0.5, so the divisor is 95. For row 1, 120 gives about 121.05, which
    // is capped at 100.
    cells = withColumn(4, odd);
    after = columnAfter(cells, removeFines(cells, 4, 4, 0.5), 4);
    EXPECT_EQ(after[0], "100");
    EXPECT_EQ(after[6], "0"); // 100 - 98 * 100 / 95 < 0
}

TEST(FinesRemoval, UncomputableValuesLeaveCellsUnchanged)
{
    Column column = kFinesBin;
    column[2] = "1e999";   // cannot be read
    column[3] = "-1e307";  // (100 - v) * 100 overflows
    PassingTexts cells = withColumn(1, column);
    // Cells that cannot be read or computed keep their original text while the rest of the bin
    // converts.
    auto after = columnAfter(cells, removeFines(cells, 1, 1, 0.3), 1);
    EXPECT_EQ(after[2], "1e999");
    EXPECT_EQ(after[3], "-1e307");
    EXPECT_EQ(after[5], "89.8");
    for (const std::string &text : after)
        EXPECT_EQ(text.find_first_of("nN"), std::string::npos) << text; // no inf, nan

    // The 0.075 mm value cannot be read: the whole bin stays.
    column = kFinesBin;
    // An unreadable 0.075 mm value leaves no divisor, so bin 1 is skipped and only bin 2's fifteen
    // writes remain.
    column[14] = "1e999";
    cells = withColumn(1, column);
    setColumn(cells, 2, kFinesBin);
    const auto writes = removeFines(cells, 1, 2, 0.3);
    for (const CellWrite &w : writes)
        EXPECT_EQ(w.bin, 2);
    EXPECT_EQ(writes.size(), static_cast<size_t>(kSieveRows));
}

TEST(FinesRemoval, MenuPercentAndAnswer)
{
    EXPECT_EQ(finesItemPercent(2), 30);
    EXPECT_EQ(finesItemFraction(2), 0.3);
    EXPECT_EQ(finesItemFraction(9), 1.0);
    // Selector 0 names the whole range 1#-6#, and a nonzero selector names that single bin. The
    // percent is printed without trailing zeros.
    EXPECT_EQ(finesConfirmText(0, finesItemPercent(2)), "确实要_将1#-6#修改为除粉30%后通过量_吗?");
    EXPECT_EQ(finesConfirmText(4, 12.5), "确实要_将4#修改为除粉12.5%后通过量_吗?");

    struct Case {
        const char *answer;
        FinesAnswer::Kind kind;
        double percent;
    } cases[] = {
        {"25%", FinesAnswer::Accepted, 25}, {"12.5", FinesAnswer::Accepted, 12.5},
        {"%1%00%", FinesAnswer::Accepted, 100}, {"0", FinesAnswer::Nothing, 0},
        {"", FinesAnswer::Nothing, 0},      {"abc", FinesAnswer::Nothing, 0},
        {"-1", FinesAnswer::Invalid, -1},   {"101", FinesAnswer::Invalid, 101},
        {"1e999", FinesAnswer::Invalid, 0},
    };
    // Every '%' is dropped wherever it sits. A value of 0, an empty answer or non-numeric text is
    // Nothing. Values outside 0..100, or beyond the double range, are Invalid. The percent is
    // checked only for Accepted answers.
    for (const auto &c : cases) {
        const FinesAnswer a = parseFinesPercent(c.answer);
        EXPECT_EQ(a.kind, c.kind) << c.answer;
        if (c.kind == FinesAnswer::Accepted) {
            EXPECT_EQ(a.percent, c.percent) << c.answer;
        }
    }
}

TEST(TopWasteRemoval, WorkedBinAndEdgeCases)
{
    const Column bin = {"100", "100", "100", "95", "80", "60", "50", "40",
                        "30",  "20",  "15",  "10",  "7",  "5",  "3"};
    PassingTexts cells = withColumn(3, bin);
    // The first value below 100 (95 in row 4) is the top. From that row down, each value is scaled
    // by 100/95, so 80 becomes 84.21, written "84.2". Rows above the top get no writes.
    auto writes = removeTopWaste(cells, 1, 6);
    EXPECT_EQ(columnAfter(cells, writes, 3),
              texts({"100", "100", "100", "100", "84.2", "63.2", "52.6", "42.1", "31.6", "21.1", "15.8",
                     "10.5", "7.4", "5.3", "3.2"}));
    for (const CellWrite &w : writes)
        EXPECT_TRUE(w.bin == 3 && w.row >= 4) << w.bin << "," << w.row; // empty bins and rows 1..3 untouched

    // Every row 100: unchanged. Rows above the top stay even above 100;
    // a value above the top value further down becomes 100.
    Column full;
    full.fill("100");
    // A column with no value below 100 has no top, so nothing is written.
    EXPECT_TRUE(removeTopWaste(withColumn(1, full), 1, 1).empty());
    Column odd = bin;
    odd[0] = "120";
    odd[6] = "99";
    cells = withColumn(1, odd);
    const auto after = columnAfter(cells, removeTopWaste(cells, 1, 1), 1);
    EXPECT_EQ(after[0], "120");
    EXPECT_EQ(after[6], "100");

    // Selector 0 covers bins 1 to 6 and selector 7 maps to bin 6 alone. The confirm text for
    // selector 4 names 3#, so a selector is not simply a bin number.
    EXPECT_EQ(topWasteBins(0), (std::array<int, 2>{1, 6}));
    EXPECT_EQ(topWasteBins(7), (std::array<int, 2>{6, 6}));
    EXPECT_EQ(topWasteConfirmText(4), "确实要_将3#修改为除顶层废料后通过量_吗?");
    EXPECT_EQ(topWasteConfirmText(0), "确实要_将1#-6#修改为除顶层废料后通过量_吗?");
}

TEST(TopWasteRemoval, UncomputableValues)
{
    // An unreadable huge value above the top is passed over; a cell below
    // that cannot be read or scaled stays.
    Column column = {"1e999", "100", "50", "1e999", "1e307", "25", "", "", "", "", "", "", "", "", ""};
    PassingTexts cells = withColumn(1, column);
    // The top is 50 in row 3, giving a scale of 2. So 25 becomes 50, and 1e307 doubles to a finite
    // value that is capped at 100.
    auto after = columnAfter(cells, removeTopWaste(cells, 1, 1), 1);
    EXPECT_EQ(after[0], "1e999");
    EXPECT_EQ(after[2], "100");
    EXPECT_EQ(after[3], "1e999");
    EXPECT_EQ(after[4], "100"); // 1e307 / 50 * 100 is large but finite: capped
    EXPECT_EQ(after[5], "50");

    // A top value that cannot be read (below 100 by its sign): the bin stays.
    column = {"-1e999", "50", "", "", "", "", "", "", "", "", "", "", "", "", ""};
    EXPECT_TRUE(removeTopWaste(withColumn(1, column), 1, 1).empty());

    // A tiny top value makes the quotient overflow: those cells stay.
    column = {"1e-300", "1e10", "5e-301", "", "", "", "", "", "", "", "", "", "", "", ""};
    cells = withColumn(1, column);
    after = columnAfter(cells, removeTopWaste(cells, 1, 1), 1);
    EXPECT_EQ(after[0], "100");
    EXPECT_EQ(after[1], "1e10");
    EXPECT_EQ(after[2], "50");
}

// Results are whole numbers. Where the sum is nonzero, bin 1 takes 100 minus the other written
// bins: in the first case 100 − (31 + 31 + 5 + 0 + 3) = 30. A flagged stopped bin gets nullopt. An
// unflagged "停用" reads as 0. An empty or unreadable total writes nothing at all.
TEST(Rescale, Examples)
{
    using Row = std::array<std::string, kBinColumns>;
    using Out = std::array<std::optional<std::string>, kBinColumns>;
    const std::array<bool, kBinColumns> none{};
    struct Case {
        Row cells;
        std::array<bool, kBinColumns> stopped;
        const char *total;
        Out expected;
    } cases[] = {
        {{"30", "30", "30", "5", "停用", "", "3"}, {false, false, false, false, true, false, false}, "98",
         {"30", "31", "31", "5", std::nullopt, "0", "3"}},
        {{"12.5", "37.5", "50", "", "", "", ""}, none, "100", {"12", "38", "50", "0", "0", "0", "0"}},
        {{"33.3", "33.3", "33.4", "", "", "", ""}, none, "100", {"34", "33", "33", "0", "0", "0", "0"}},
        {{"25", "25", "25", "25", "0", "0", "0"}, none, "100", {"25", "25", "25", "25", "0", "0", "0"}},
        // A stopped bin holding a number stays and still counts in the shown total.
        {{"40", "40", "20", "", "", "", ""}, {false, false, true, false, false, false, false}, "100",
         {"60", "40", std::nullopt, "0", "0", "0", "0"}},
        {{"0", "", "停用", "", "", "", ""}, none, "50", {"0", "0", "0", "0", "0", "0", "0"}},
        {{"30", "70", "", "", "", "", ""}, none, "", {}},
        {{"30", "70", "", "", "", "", ""}, none, "1e999", {}},
        {{"1e999", "60", "40", "", "", "", ""}, none, "100", {std::nullopt, "60", "40", "0", "0", "0", "0"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rescaleProportions(c.cells, c.stopped, c.total), c.expected) << c.cells[0] << " / " << c.total;
}

// The mean is printed with one decimal from the decimal text, so (3.1 + 4) / 2 gives "3.6".
// Reversed limits are still averaged, and unreadable text reads as 0. An overflowing sum or an
// out-of-range limit gives nullopt.
TEST(Targets, MeanOfTheLimits)
{
    struct Case {
        const char *lower, *upper;
        std::optional<std::string> mean;
    } cases[] = {
        {"35", "60", "47.5"}, {"100", "100", "100.0"}, {"", "", "0.0"}, {"3.1", "4", "3.6"},
        {"60", "40", "50.0"}, {"abc", "5", "2.5"},     {"1e308", "1e308", std::nullopt},
        {"1e999", "5", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(meanTargetText(c.lower, c.upper), c.mean) << c.lower << "-" << c.upper;

    // Any non-empty entry, even "0.0", makes the copied buffer non-empty.
    std::array<std::string, kSieveRows> buffer{};
    EXPECT_TRUE(copiedBlendIsEmpty(buffer));
    buffer[14] = "0.0";
    EXPECT_FALSE(copiedBlendIsEmpty(buffer));
}

// Whole values drop the decimal, and -0 prints as "0". Other values keep one decimal, even when it
// is 0, as in "3.0".
TEST(Conversions, WrittenValueText)
{
    struct Case {
        double value;
        const char *text;
    } cases[] = {{100, "100"}, {0, "0"}, {-0.0, "0"}, {89.75, "89.8"}, {3.04, "3.0"}, {12.5, "12.5"}};
    for (const auto &c : cases)
        EXPECT_EQ(writtenValueText(c.value), c.text) << c.value;
}
