// The hot-bin screen analysis: range parsing, weights, shares, the detail matrix.
#include "analysis/hot_bins.h"
#include "calc/failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kx::HotBinInputs;
using kx::HotBinResult;
using kx::ScreenRange;

// Fills column m (0-based) with 100 for the first `full` rows, then `rest`.
void column(HotBinInputs &in, int m, int full, const std::vector<std::string> &rest)
{
    // The rest values must cover every row after the first full ones, or at() throws
    // std::out_of_range; surplus values are never read. Each call in workedExample gives fifteen
    // values in all.
    for (int r = 0; r < kx::kSieveRows; ++r)
        in.passing[r][m] = r < full ? "100" : rest.at(static_cast<size_t>(r - full));
}

// The plant of the worked example: four cold bins and the filler in use, hot
// screen 6 stopped without a range.
HotBinInputs workedExample()
{
    HotBinInputs in;
    // Columns 0 to 3 are the cold bins, columns 4 and 5 pass whole and take no proportion, and
    // column 6 is the filler; the proportions add to 30 + 15 + 20 + 30 + 5 = 100.
    column(in, 0, 9, {"88", "62", "42", "27", "16", "9.5"});
    column(in, 1, 8, {"92", "12", "4", "3", "2", "1.5", "1"});
    column(in, 2, 7, {"96", "18", "3", "1.5", "1", "1", "0.8", "0.6"});
    column(in, 3, 4, {"95", "78", "52", "14", "2", "1", "1", "1", "1", "0.8", "0.5"});
    column(in, 4, 15, {});
    column(in, 5, 15, {});
    column(in, 6, 12, {"99", "96", "88"});
    in.proportion = {"30", "15", "20", "30", "0", "0", "5"};
    // A cold bin counts as stopped through its label, not through its proportion box, so the label
    // copy matters to the detail columns.
    in.proportionLabel = in.proportion;
    // The third range uses "*" as its separator; screen 6 has no range, which is allowed because
    // index 5 is marked stopped.
    in.ranges = {"0-3", "3-6", "6*10", "10-16", "16-22", ""};
    in.binNames = {"20-25", "15-20", "10-15", "5-10", "3-5", "0-3"};
    in.screenStopped[5] = true;
    return in;
}

std::vector<std::string> captions(const HotBinResult &r)
{
    std::vector<std::string> out;
    // An unset caption reads "<kept>": the analysis leaves whatever the display held before.
    for (const auto &b : r.bins)
        out.push_back(b.caption.value_or("<kept>"));
    return out;
}

std::vector<std::string> tooltips(const HotBinResult &r)
{
    std::vector<std::string> out;
    for (const auto &b : r.bins)
        out.push_back(b.tooltip.value_or("<kept>"));
    return out;
}

TEST(HotBins, ScreenRangeTexts)
{
    struct Case {
        const char *text;
        ScreenRange::Kind kind;
        double lo, hi;
    };
    // A lower bound is raised to 0.075 and an upper bound cut to 53 ("0-3" gives 0.075, "16-60"
    // gives 53), while a missing upper bound stays 0 and a huge lower bound stays as read. Curly
    // quotes are dropped but straight ones are not, only the first two parts count, and a
    // full-width hyphen is no separator. A number beyond the double range makes the range
    // Unreadable instead of Bounds.
    const Case cases[] = {
        {"3-6", ScreenRange::Kind::Bounds, 3, 6},
        {" 3 - 6 ", ScreenRange::Kind::Bounds, 3, 6},
        {"\u201C3-6\u201D", ScreenRange::Kind::Bounds, 3, 6},
        {"3*6", ScreenRange::Kind::Bounds, 3, 6},
        {"0-3", ScreenRange::Kind::Bounds, 0.075, 3},
        {"16-60", ScreenRange::Kind::Bounds, 16, 53},
        {"\"3-6\"", ScreenRange::Kind::Bounds, 0.075, 6}, // straight quotes stay: "\"3" reads 0
        {"6-", ScreenRange::Kind::Bounds, 6, 0},
        {"-6", ScreenRange::Kind::Bounds, 0.075, 6},
        {"6-3", ScreenRange::Kind::Bounds, 6, 3},
        {"3-6-9", ScreenRange::Kind::Bounds, 3, 6},
        {"3-6*9", ScreenRange::Kind::Bounds, 3, 6}, // "-" wins over "*"
        {"abc-", ScreenRange::Kind::Bounds, 0.075, 0},
        {"3\uFF0D6", ScreenRange::Kind::NoSeparator, 0, 0}, // full-width hyphen
        {"", ScreenRange::Kind::NoSeparator, 0, 0},
        {"1e300-6", ScreenRange::Kind::Bounds, 1e300, 6},
        {"1e999-6", ScreenRange::Kind::Unreadable, 0, 0},
        {"3-1e999", ScreenRange::Kind::Unreadable, 0, 0},
    };
    for (const Case &c : cases) {
        const ScreenRange r = kx::parseScreenRange(c.text);
        EXPECT_EQ(r.kind, c.kind) << c.text;
        // Bounds are compared exactly, so the clamped values must come out as exactly 0.075 and
        // 53.
        EXPECT_EQ(r.lo, c.lo) << c.text;
        EXPECT_EQ(r.hi, c.hi) << c.text;
    }
}

TEST(HotBins, WorkedExample)
{
    const HotBinResult r = kx::analyseHotBins(workedExample());
    EXPECT_EQ(r.failure, 0);
    EXPECT_EQ(r.warningVisible, false);
    // The weights add to 3149 + 1921 + 1668 + 1835 + 570 + 767 = 9910. Rounded shares would be 32,
    // 19, 17, 19, 6 and 8, adding to 101, so the largest, hot bin 1, drops to 31 and the captions
    // add to 100. Stopped hot bin 6 shows the stop caption instead of a share.
    EXPECT_EQ(captions(r), (std::vector<std::string>{"31", "19", "17", "19", "6", "停用", "8"}));
    // The filler's bin shows its weight with one decimal, the others with none.
    EXPECT_EQ(tooltips(r), (std::vector<std::string>{"区间重量：3149", "区间重量：1921", "区间重量：1668",
                                                     "区间重量：1835", "区间重量：570", "区间重量：0",
                                                     "区间重量：767.0"}));
    EXPECT_EQ(r.sum.caption, "100");
    EXPECT_EQ(r.sum.tooltip, "有效总重量：9910.0");
    // Range and name texts are copied back unchanged, the "*" separator included.
    EXPECT_EQ(r.rangeCopies[2], "6*10");
    EXPECT_EQ(r.nameCopies[5], "0-3");

    ASSERT_TRUE(r.detail);
    const kx::HotBinDetail &d = *r.detail;
    // Purple cells in brackets.
    const std::vector<std::vector<std::string>> matrix = {
        {"[77.8]", "15.4", "4.1", "0.7", "", "", "1.9"},
        {"13.7", "[47.4]", "32.8", "6.1", "", "", ""},
        {"", "5.3", "[69.6]", "25.1", "", "", ""},
        {"", "", "3.8", "[96.2]", "", "", ""},
        {"", "", "", "[100.0]", "", "", ""},
        {"", "", "", "", "", "", ""},
        {"37.2", "2.0", "1.6", "2.0", "", "", "[57.4]"},
    };
    // Each cell is a cold bin's share of a hot bin's weight in percent with one decimal. Brackets
    // mark the purple cells, the largest of each row, and every cell of stopped row 6 is disabled.
    for (int k = 0; k < kx::kHotBins; ++k) {
        for (int m = 0; m < kx::kBinColumns; ++m) {
            const kx::DetailCell &c = d.cells[k][m];
            const std::string shown = c.fore == kx::kPurple ? "[" + *c.caption + "]" : *c.caption;
            EXPECT_EQ(shown, matrix[k][m]) << "cell " << k + 1 << "," << m + 1;
            EXPECT_TRUE(c.fore == kx::kPurple || c.fore == 0);
            EXPECT_EQ(c.enabled, k != 5) << "cell " << k + 1 << "," << m + 1;
        }
        EXPECT_EQ(d.rowEnabled[k], k != 5);
        EXPECT_TRUE(d.columnEnabled[k]);
        EXPECT_EQ(d.proportionCopies[k], workedExample().proportion[k]);
    }
    // The tooltip gives the cold bin's part over the hot bin's weight: 2451.4 / 3149.0 is 77.8
    // percent, the bracketed cell of row 1.
    EXPECT_EQ(d.cells[0][0].tooltip, "2451.4/3149.0");
    EXPECT_EQ(d.cells[2][0].tooltip, "0.0/1668.0");
    EXPECT_EQ(d.cells[5][0].tooltip, "0.0/0.0");
    // Index 7 of a weight row holds the same weight the tooltip shows.
    EXPECT_EQ(r.weights[0][7], 3149);
    EXPECT_EQ(r.weights[6][7], 767);
}

TEST(HotBins, RejectedRangeKeepsTheEarlierWeightsAndShowsTheWarning)
{
    // Each text is refused on running screen 3: no separator, a full-width hyphen, a missing upper
    // bound, a lower bound above the upper one, or a number beyond the double range.
    for (const char *bad : {"abc", "3\uFF0D6", "6-", "6-3", "1e300-5", "3-1e999"}) {
        HotBinInputs in = workedExample();
        in.ranges[2] = bad;
        const HotBinResult r = kx::analyseHotBins(in);
        EXPECT_EQ(r.warningVisible, true) << bad;
        EXPECT_EQ(r.rejectedScreen, 3) << bad;
        // Screens before the rejected one show their rounded weights, since there is no total to
        // share. From the rejected screen on, every caption keeps its earlier text, and neither a
        // sum nor a detail is produced.
        EXPECT_EQ(captions(r), (std::vector<std::string>{"3149", "1921", "<kept>", "<kept>", "<kept>", "<kept>",
                                                         "<kept>"}))
            << bad;
        EXPECT_FALSE(r.sum.caption);
        EXPECT_FALSE(r.sum.tooltip);
        EXPECT_FALSE(r.detail);
        EXPECT_EQ(r.rangeCopies[2], bad);
    }
}

TEST(HotBins, StoppedScreensWithoutUsableBoundsWeighNothing)
{
    // Reversed, unreadable, huge or missing bounds on a stopped screen: weight 0, no warning.
    for (const char *range : {"6-3", "1e999-3", "3-1e999", "1e300-6", "", "3\uFF0D6"}) {
        HotBinInputs in = workedExample();
        in.ranges[1] = range;
        in.screenStopped[1] = true;
        const HotBinResult r = kx::analyseHotBins(in);
        EXPECT_EQ(r.warningVisible, false) << range;
        EXPECT_EQ(r.bins[1].caption, "停用");
        EXPECT_EQ(r.bins[1].tooltip, "区间重量：0") << range;
        for (int m = 0; m < kx::kBinColumns; ++m)
            EXPECT_EQ(r.weights[1][m], 0.0) << range;
        ASSERT_TRUE(r.detail);
        EXPECT_EQ(r.sum.tooltip, "有效总重量：7989.0") << range; // 9910 - 1921
    }
}

TEST(HotBins, StoppedScreenWithARangeKeepsItsWeightInTheTooltips)
{
    HotBinInputs in = workedExample();
    // A stopped screen with a usable range still reports its weight in the tooltip but leaves the
    // total: 9910 - 1921 - 767 = 7222, and the remaining shares still add to 100. Its detail row
    // is blank and disabled, yet the cell tooltips keep the parts, such as 910.2 of 1921.0.
    in.screenStopped[1] = true; // 3-6
    in.screenStopped[6] = true; // the filler's hot bin
    const HotBinResult r = kx::analyseHotBins(in);
    EXPECT_EQ(captions(r)[1], "停用");
    EXPECT_EQ(captions(r)[6], "停用");
    EXPECT_EQ(r.bins[1].tooltip, "区间重量：1921");
    EXPECT_EQ(r.sum.tooltip, "有效总重量：7222.0"); // 9910 - 1921 - 767
    EXPECT_EQ(r.sum.caption, "100");
    const kx::HotBinDetail &d = *r.detail;
    for (int k : {1, 6}) {
        EXPECT_FALSE(d.rowEnabled[k]);
        for (const kx::DetailCell &c : d.cells[k]) {
            EXPECT_EQ(c.caption, "");
            EXPECT_FALSE(c.enabled);
        }
    }
    EXPECT_EQ(d.cells[1][1].tooltip, "910.2/1921.0");
}

TEST(HotBins, StoppedColdBinBlanksItsColumn)
{
    HotBinInputs in = workedExample();
    // Only the label marks cold bin 2 as stopped. Its whole detail column is blanked and disabled,
    // and row 2's purple mark moves to the next largest cell, 32.8 in column 3.
    in.proportionLabel[1] = "停用"; // the view label already shows the stop; the box still reads 15
    const HotBinResult r = kx::analyseHotBins(in);
    const kx::HotBinDetail &d = *r.detail;
    EXPECT_FALSE(d.columnEnabled[1]);
    for (int k = 0; k < kx::kHotBins; ++k) {
        EXPECT_EQ(d.cells[k][1].caption, "");
        EXPECT_FALSE(d.cells[k][1].enabled);
    }
    EXPECT_EQ(d.cells[1][2].fore, kx::kPurple); // row 2's largest is now column 3 (32.8)
    EXPECT_EQ(d.cells[1][2].caption, "32.8");
}

TEST(HotBins, NothingToShareWhenAllProportionsAreZero)
{
    HotBinInputs in = workedExample();
    // With no proportions every weight is 0, so the captions and the sum read 0. The detail cells
    // of the running rows are empty but stay enabled and uncoloured.
    in.proportion = {"0", "0", "0", "0", "0", "0", "0"};
    const HotBinResult r = kx::analyseHotBins(in);
    EXPECT_EQ(captions(r), (std::vector<std::string>{"0", "0", "0", "0", "0", "停用", "0"}));
    EXPECT_EQ(r.sum.caption, "0");
    EXPECT_EQ(r.sum.tooltip, "有效总重量：0.0");
    for (int k : {0, 1, 2, 3, 4, 6})
        for (const kx::DetailCell &c : r.detail->cells[k]) {
            EXPECT_EQ(c.caption, "");
            EXPECT_TRUE(c.enabled);
            EXPECT_EQ(c.fore, 0u);
        }
}

TEST(HotBins, LowestOfEqualLargestSharesTakesTheRoundingAndEqualMaximaAreAllPurple)
{
    // Two identical cold bins, half each; three screens of a third each, the rest unused.
    HotBinInputs in;
    for (int m : {0, 1})
        column(in, m, 5, {"70", "40", "10", "10", "10", "10", "10", "10", "10", "10"});
    for (int m : {2, 3, 4, 5, 6})
        column(in, m, 15, {});
    in.proportion = {"50", "50", "0", "0", "0", "0", "0"};
    in.proportionLabel = in.proportion;
    // Cold bins 0 and 1 have the same grading and half the proportion each; the three running
    // screens receive a third each, and screens 4 and 5 receive nothing.
    in.ranges = {"16-19", "13.2-16", "9.5-13.2", "19-26.5", "26.5-53", ""};
    in.screenStopped[5] = true;
    in.screenStopped[6] = true;
    const HotBinResult r = kx::analyseHotBins(in);
    // Each third rounds to 33, which adds up to 99, so the lowest-numbered of the equal largest
    // shares takes the missing point and shows 34. Both cold bins give 50.0 in every row, and both
    // equal maxima are purple.
    EXPECT_EQ(captions(r), (std::vector<std::string>{"34", "33", "33", "0", "0", "停用", "停用"}));
    EXPECT_EQ(r.sum.caption, "100");
    for (int k : {0, 1, 2}) {
        EXPECT_EQ(r.detail->cells[k][0].caption, "50.0");
        EXPECT_EQ(r.detail->cells[k][0].fore, kx::kPurple);
        EXPECT_EQ(r.detail->cells[k][1].fore, kx::kPurple);
    }
}

using Strings = std::vector<std::string>;

TEST(HotBins, ANumberBeyondTheDoubleRangeCostsOnlyWhatDependsOnIt)
{
    const HotBinResult whole = kx::analyseHotBins(workedExample());
    // 1.18 mm of cold bin 1: only hot bin 1 (0-3) receives material from that sieve.
    HotBinInputs in = workedExample();
    // Row 10 is cold bin 1's 1.18 mm sieve, which feeds only hot bin 1. The overflow is reported
    // without a warning and leaves that bin's caption and detail row unset; with no total, the
    // other bins show their rounded weights instead of shares.
    in.passing[10][0] = "1e400";
    HotBinResult r = kx::analyseHotBins(in);
    EXPECT_EQ(r.failure, kx::kErrOverflow);
    EXPECT_EQ(r.warningVisible, false);
    EXPECT_EQ(r.rangeCopies[0], "0-3");
    // Without a total there are no shares: the others show their rounded weights.
    EXPECT_EQ(captions(r), (Strings{"<kept>", "1921", "1668", "1835", "570", "停用", "767"}));
    EXPECT_EQ(tooltips(r), (Strings{"<kept>", "区间重量：1921", "区间重量：1668", "区间重量：1835", "区间重量：570",
                                    "区间重量：0", "区间重量：767.0"}));
    EXPECT_FALSE(r.sum.caption);
    EXPECT_FALSE(r.sum.tooltip);
    ASSERT_TRUE(r.detail);
    const kx::HotBinDetail &d = *r.detail;
    for (int m = 0; m < kx::kBinColumns; ++m) {
        const kx::DetailCell &c = d.cells[0][m];
        EXPECT_FALSE(c.caption || c.tooltip || c.fore) << m;
        EXPECT_TRUE(c.enabled);
        // The other rows match the complete run, so the overflow reaches no row that does not
        // depend on it.
        for (int k = 1; k < kx::kHotBins; ++k) { // the other rows as in the whole run
            EXPECT_EQ(d.cells[k][m].caption, whole.detail->cells[k][m].caption) << k << "," << m;
            EXPECT_EQ(d.cells[k][m].tooltip, whole.detail->cells[k][m].tooltip) << k << "," << m;
            EXPECT_EQ(d.cells[k][m].fore, whole.detail->cells[k][m].fore) << k << "," << m;
        }
    }
    EXPECT_EQ(d.proportionCopies, in.proportion);

    // The same hot bin stopped: it adds nothing to the total, so the shares are computed.
    in.screenStopped[0] = true;
    r = kx::analyseHotBins(in);
    // Once stopped, hot bin 1 is left out of the total of 6761, so shares return. The rest round
    // to 28, 25, 27, 8 and 11, adding to 99, and the largest, hot bin 2, gets 29. The stopped
    // bin's tooltip stays unset because its weight could not be computed.
    EXPECT_EQ(captions(r), (Strings{"停用", "29", "25", "27", "8", "停用", "11"})); // 28 + 1: the shares add up to 99
    EXPECT_EQ(tooltips(r)[0], "<kept>");
    EXPECT_EQ(r.sum.caption, "100");
    EXPECT_EQ(r.sum.tooltip, "有效总重量：6761.0"); // 9910 - 3149
    EXPECT_EQ(r.detail->cells[0][0].caption, "");
    EXPECT_FALSE(r.detail->cells[0][0].enabled);

    // A proportion enters every hot bin: only the stopped screen's caption and the copies are written.
    in = workedExample();
    // A proportion beyond the double range enters every hot bin. Only the stopped screen's caption
    // and the proportion copies are written.
    in.proportion[1] = "1e400";
    r = kx::analyseHotBins(in);
    EXPECT_EQ(captions(r), (Strings{"<kept>", "<kept>", "<kept>", "<kept>", "<kept>", "停用", "<kept>"}));
    EXPECT_EQ(r.detail->proportionCopies[1], "1e400");
    EXPECT_FALSE(r.detail->cells[0][0].caption);
    EXPECT_EQ(r.detail->cells[5][0].caption, "");

    // Weights that leave the double range: hot bins 1 and 2 share the 2.36 mm sieve
    // of cold bin 2; hot bin 5 (16-22) lies where bin 2 passes whole.
    in = workedExample();
    // Passing 1e300 times proportion 1e300 leaves the double range at cold bin 2's 2.36 mm sieve
    // and fails hot bins 1 and 2. Hot bin 5 at 16-22 still gets its weight of 570 and its detail
    // cells.
    in.passing[9][1] = "1e300";
    in.proportion[1] = "1e300";
    r = kx::analyseHotBins(in);
    EXPECT_EQ(r.failure, kx::kErrOverflow);
    EXPECT_EQ(captions(r)[0], "<kept>");
    EXPECT_EQ(captions(r)[1], "<kept>");
    EXPECT_EQ(captions(r)[4], "570");
    EXPECT_FALSE(r.sum.caption);
    EXPECT_EQ(r.detail->cells[4][3].caption, "100.0");
}

} // namespace
