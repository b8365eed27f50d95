#include "base/failure.h"
#include "calc/gradation.h"
#include "calc/score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using namespace kx;

namespace {

std::string sig7(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

// The worked recipe of the score: proportions 60, 35, -, -, 停用, 停用, 5.
SheetTexts workedRecipe(const std::string &factor)
{
    struct Row {
        const char *t1, *t2, *t7, *lower, *upper, *target;
    } rows[kSieveRows] = {
        {"100", "100", "100", "100", "100", "100"}, {"100", "100", "100", "100", "100", "100"},
        {"100", "100", "100", "100", "100", "100"}, {"100", "100", "100", "100", "100", "100"},
        {"100", "100", "100", "100", "100", "100"}, {"92", "100", "100", "90", "100", "95"},
        {"70", "100", "100", "76", "92", "84"},     {"30", "100", "100", "60", "80", "70"},
        {"4", "90", "100", "34", "62", "48"},       {"2", "68", "100", "20", "48", "34"},
        {"1", "48", "100", "13", "36", "24.5"},     {"1", "33", "100", "9", "26", "17.5"},
        {"1", "22", "98", "7", "18", "12.5"},       {"1", "14", "95", "5", "14", "9.5"},
        {"0.5", "8", "85", "4", "7", "6"},
    };
    SheetTexts s;
    for (int r = 0; r < kSieveRows; ++r) {
        s.passing[r][0] = rows[r].t1;
        s.passing[r][1] = rows[r].t2;
        s.passing[r][6] = rows[r].t7;
        s.lower[r] = rows[r].lower;
        s.upper[r] = rows[r].upper;
        s.target[r] = rows[r].target;
        s.targetLabel[r] = rows[r].target;
    }
    s.proportion = {"60", "35", "", "", "停用", "停用", "5"};
    s.factor = factor;
    return s;
}

// A one-row recipe: bin 1 at 100 % passes `passing` on every row, limits and
// targets chosen per test; the other rows match exactly.
ScoreInputs flatInputs(double factor)
{
    ScoreInputs in;
    for (int r = 0; r < kSieveRows; ++r) {
        in.passing[r][0] = 50.0;
        in.lower[r] = 40.0;
        in.upper[r] = 60.0;
        in.target[r] = 50.0;
    }
    in.factor = factor;
    return in;
}

const Proportions kBin1Only{100, 0, 0, 0, 0, 0, 0};

double scoreOf(const ScoreInputs &in, const Proportions &p = kBin1Only)
{
    const std::optional<double> s = jisuanwucha(in, p);
    EXPECT_TRUE(s.has_value());
    return s.value_or(-1.0);
}

} // namespace

TEST(DeviationScore, WorkedRecipeForEachFactorText)
{
    struct Case {
        const char *factor;
        const char *score;
        const char *shown;
    } cases[] = {
        {"3", "0.2858342", "0.29"},  {"0", "0.2774509", "0.28"},  {"", "0.2774509", "0.28"},
        {"abc", "0.2774509", "0.28"}, {"10", "0.3044991", "0.30"},
    };
    for (const auto &c : cases) {
        const SheetTexts sheet = workedRecipe(c.factor);
        const std::optional<double> score = jisuanwucha(sheet);
        ASSERT_TRUE(score.has_value()) << c.factor;
        EXPECT_EQ(sig7(*score), c.score) << c.factor;
        EXPECT_EQ(calculateSheet(sheet).score, c.shown) << c.factor;
    }
}

TEST(DeviationScore, WorkedRecipeVariants)
{
    // All proportions empty or stopped: every blend is 0.
    SheetTexts empty = workedRecipe("3");
    empty.proportion = {"", "停用", "", "", "", "停用", ""};
    EXPECT_EQ(sig7(jisuanwucha(empty).value()), "115.6167");

    // Proportions adding up to 95: the score divides by 100 all the same.
    SheetTexts short95 = workedRecipe("3");
    short95.proportion[0] = "55";
    EXPECT_EQ(sig7(jisuanwucha(short95).value()), "5.783138");
}

TEST(DeviationScore, ZeroWhenBlendEqualsTargetInsideRanges)
{
    EXPECT_EQ(scoreOf(flatInputs(3.0)), 0.0);
}

TEST(DeviationScore, RowWeightsAndPenalties)
{
    // Each case moves the blend of one row and names E; the score is sqrt(E / 15).
    struct Case {
        int row;          // 1-based
        double passing;   // blend of that row (bin 1 at 100 %)
        double lower, upper, target, factor;
        double e;
    } cases[] = {
        {1, 51, 40, 60, 50, 3, 1.0 / 400},                // weight 1
        {9, 51, 40, 60, 50, 3, 3.0 / 400},                // 4.75 mm weighs 3
        {12, 49, 40, 60, 50, 3, 2.0 / 400},               // 0.6 mm below the target: 2
        {12, 51, 40, 60, 50, 3, 6.0 / 400},               // 0.6 mm above: 6
        {13, 49, 40, 60, 50, 3, 2.0 / 400},               // 0.3 mm below: 2
        {13, 51, 40, 60, 50, 3, 5.0 / 400},               // 0.3 mm above: 5
        {15, 51, 40, 60, 50, 3, 2.0 / 400},               // 0.075 mm weighs 2
        {1, 40, 40, 60, 50, 3, 100.0 / 400},              // on the lower limit: no penalty
        {1, 60, 40, 60, 50, 3, 100.0 / 400},              // on the upper limit: no penalty
        {3, 19, 20, 30, 25, 4, 36.0 / 100 + 4.0 / 100},   // 1 below the lower limit: K / 100
        {15, 1.5, 2, 8, 5, 6, 2 * 12.25 / 36 + 0.25 * 6 / 36}, // 0.5 below: 0.25 K / 36
        {1, 99.5, 100, 100, 100, 3, 0.25 + 0.75},         // equal limits: width 1
        {2, 50, 60, 40, 50, 2, 2 * 100.0 + 2 * 100.0},    // reversed: width 1, both penalties
        {4, 70, 40, 60, 50, 0, 400.0 / 400},              // factor 0: no penalty
    };
    for (const auto &c : cases) {
        ScoreInputs in = flatInputs(c.factor);
        const int r = c.row - 1;
        in.passing[r][0] = c.passing;
        in.lower[r] = c.lower;
        in.upper[r] = c.upper;
        in.target[r] = c.target;
        EXPECT_DOUBLE_EQ(scoreOf(in), std::sqrt(c.e / 15)) << "row " << c.row << " blend " << c.passing;
    }
}

TEST(DeviationScore, BlendDividesByHundredWhateverTheTotal)
{
    ScoreInputs in = flatInputs(0.0);
    // Two bins at 50 % and 45 %: blend 47.5 on every row.
    for (int r = 0; r < kSieveRows; ++r)
        in.passing[r][1] = 50.0;
    const Proportions p{50, 45, 0, 0, 0, 0, 0};
    double e = 0;
    for (int r = 0; r < kSieveRows; ++r) {
        const double k = r == 8 ? 3 : r == 11 ? 2 : r == 12 ? 2 : r == 14 ? 2 : 1;
        e += (2.5 * 2.5 / 400) * k;
    }
    EXPECT_DOUBLE_EQ(jisuanwucha(in, p).value(), std::sqrt(e / 15));
}

TEST(DeviationScore, UncomputableScoreIsReportedNotNaN)
{
    const double big = 1e300;
    struct Case {
        const char *what;
        int row;
        double passing, lower, upper, target, factor;
        int failure;
    } cases[] = {
        {"negative factor makes E negative", 1, 70, 40, 60, 50, -100, kErrInvalidCall},
        {"blend beyond the double range", 1, big * 1e8, 40, 60, 50, 3, kErrOverflow},
        {"target term overflows", 1, big, 40, 60, -big, 3, kErrOverflow},
        {"width beyond the double range", 1, 50, -1.5e308, 1.5e308, 50, 3, kErrOverflow},
        {"square of the width overflows", 1, 50, -1e200, 1e200, 50, 3, kErrOverflow},
        {"square of the width is 0", 15, 50, 0, 1e-200, 50, 3, kErrOverflow},
        {"penalty with factor 0 on an infinite shortfall", 1, -big * 1e8, 40, 60, 50, 0, kErrOverflow},
        {"huge negative penalty", 1, 1e150, 40, 60, 1e150, -1e100, kErrOverflow},
    };
    for (const auto &c : cases) {
        ScoreInputs in = flatInputs(c.factor);
        in.passing[c.row - 1][0] = c.passing;
        in.lower[c.row - 1] = c.lower;
        in.upper[c.row - 1] = c.upper;
        in.target[c.row - 1] = c.target;
        int failure = 0;
        EXPECT_FALSE(jisuanwucha(in, kBin1Only, &failure).has_value()) << c.what;
        EXPECT_EQ(failure, c.failure) << c.what;
    }
    // A negative factor that leaves E positive only lowers the score.
    ScoreInputs mild = flatInputs(-1);
    mild.passing[0][0] = 61; // 1 above the upper limit, 11 above the target
    EXPECT_DOUBLE_EQ(scoreOf(mild), std::sqrt((121.0 / 400 - 1.0 / 400) / 15));
}

TEST(DeviationScore, SheetScoreFailureEmptiesOnlyTheScoreLabel)
{
    // Negative over-limit factor typed in edit mode: row 8 lies below its limit.
    SheetTexts sheet = workedRecipe("-1000");
    int failure = 0;
    EXPECT_FALSE(jisuanwucha(sheet, &failure).has_value());
    EXPECT_EQ(failure, kErrInvalidCall);
    const SheetResults out = calculateSheet(sheet);
    EXPECT_EQ(out.failure, 0);
    EXPECT_EQ(out.score, "");
    EXPECT_NE(out.scoreFailure, 0);
    EXPECT_EQ(out.factorCopy, "-1000");
    for (int r = 0; r < kSieveRows; ++r) {
        EXPECT_TRUE(out.blendColours[r].has_value()) << r;
        EXPECT_TRUE(out.targetColours[r].has_value()) << r;
        EXPECT_TRUE(out.limitColours[r].has_value()) << r;
    }

    // A factor text beyond the double range: the same.
    sheet.factor = "1e999";
    const SheetResults huge = calculateSheet(sheet);
    EXPECT_EQ(huge.failure, 0);
    EXPECT_EQ(huge.score, "");
    EXPECT_EQ(huge.scoreFailure, kErrOverflow);
    EXPECT_TRUE(huge.limitColours[14].has_value());
}
