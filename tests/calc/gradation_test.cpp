#include "base/colour.h"
#include "base/failure.h"
#include "calc/gradation.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

// The worked recipe of the blend and cost: proportions 35, 45, 20, 停用;
// rows 9 (4.75 mm) and 12 (0.6 mm) filled, the other rows empty.
SheetTexts costRecipe()
{
    SheetTexts s;
    s.proportion = {"35", "45", "20", "停用", "", "", ""};
    s.price = {"60", "55", "70", "", "", "", ""};
    s.asphaltRatio = "4.5";
    s.aggregateLoss = "1";
    s.asphaltLoss = "0.5";
    s.asphaltPrice = "4199";
    s.passing[8] = {"62.3", "15.7", "98.9", "0", "", "", ""};
    s.lower[8] = "40";
    s.upper[8] = "60";
    s.target[8] = s.targetLabel[8] = "50.0";
    s.passing[11] = {"8.1", "2.3", "66.4", "0", "", "", ""};
    s.lower[11] = "12";
    s.upper[11] = "17";
    s.target[11] = s.targetLabel[11] = "16.0";
    s.factor = "3";
    s.remarks = "备注";
    return s;
}

} // namespace

TEST(SheetCalculation, WorkedRecipe)
{
    const SheetResults out = calculateSheet(costRecipe());
    EXPECT_EQ(out.failure, 0);
    EXPECT_EQ(out.total, "100");
    EXPECT_EQ(out.blend[8], "48.6");
    EXPECT_EQ(out.ratio[8], "-0.14");
    EXPECT_EQ(out.blend[11], "17.2");
    EXPECT_EQ(out.ratio[11], " 1.20");
    EXPECT_EQ(out.cost, "240");
    EXPECT_EQ(out.factorCopy, "3");
    EXPECT_EQ(out.remarksCopy, "备注");
    ASSERT_TRUE(out.blendColours[8] && out.blendColours[11]);
    EXPECT_EQ(out.blendColours[8]->fore, kDarkBlue);
    EXPECT_EQ(out.blendColours[8]->back, kLightYellow);
    EXPECT_EQ(out.blendColours[11]->fore, kRed);
    EXPECT_EQ(out.blendColours[11]->back, kSalmon);
    for (int r : {8, 11}) {
        EXPECT_EQ(out.targetColours[r]->labelFore, kDarkBlue);
        EXPECT_EQ(out.targetColours[r]->boxFore, kMagenta);
        EXPECT_EQ(out.targetColours[r]->boxBack, kLavender);
        EXPECT_EQ(out.limitColours[r]->labelFore, kDarkBlue);
        EXPECT_EQ(out.limitColours[r]->boxFore, kMagenta);
        EXPECT_EQ(out.limitColours[r]->boxBack, kLavender);
    }
    // Empty rows blend to 0.0 and, with a target of 0, show no ratio.
    EXPECT_EQ(out.blend[0], "0.0");
    EXPECT_EQ(out.ratio[0], "");
    ASSERT_TRUE(out.score.has_value());
    EXPECT_FALSE(out.score->empty());
}

TEST(SheetCalculation, TotalDivisorAndBlend)
{
    struct Case {
        std::array<std::string, 7> proportion;
        std::array<std::string, 7> passing;
        const char *total;
        const char *blend;
    } cases[] = {
        {{"", "停用", "", "", "", "", ""}, {"100", "100"}, "0", "0.0"},     // D = 100
        {{"20", "30"}, {"100", "90"}, "50", "94.0"},                       // weighted mean
        {{"0.1", "0.2"}, {"100", "40"}, "0.3", "60.0"},                    // D = 0.3 as shown
        {{"100"}, {"48.65"}, "100", "48.6"},                               // 486.5 half to even
        {{"100"}, {"17.15"}, "100", "17.2"},                               // 171.5 half to even
        {{"-10", "10"}, {"50", "50"}, "0", "0.0"},                         // total 0: D = 100
    };
    for (const auto &c : cases) {
        SheetTexts s;
        s.proportion = c.proportion;
        s.passing[0] = c.passing;
        const SheetResults out = calculateSheet(s);
        EXPECT_EQ(out.total, c.total) << c.total;
        EXPECT_EQ(out.blend[0], c.blend) << c.total;
    }
}

TEST(SheetCalculation, StopSwitchIsNotReadOnlyTheProportionText)
{
    // A stopped bin whose cell still holds a number counts with it.
    SheetTexts s = costRecipe();
    s.proportion[3] = "10";
    s.passing[8][3] = "100";
    const SheetResults out = calculateSheet(s);
    EXPECT_EQ(out.total, "110");
    EXPECT_EQ(out.blend[8], "53.3"); // (4865 + 1000) / 110
}

TEST(SheetCalculation, CostText)
{
    struct Case {
        double cost;
        const char *text;
    } cases[] = {
        {0.0, ""}, {0.04, "0"}, {239.47, "240"}, {239.44, "239"}, {239.45, "239"}, {-3.6, "-4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(costText(c.cost), c.text) << c.cost;

    CostInputs onlyAsphalt;
    onlyAsphalt.asphaltRatio = 4.5;
    onlyAsphalt.asphaltPrice = 4199;
    EXPECT_EQ(costText(mixCost(onlyAsphalt)), "181"); // 4199 * 4.5 / 104.5 = 180.818...
}

TEST(SheetCalculation, CostEdgeCases)
{
    // All proportions empty: the asphalt part alone, or empty when it is 0.
    SheetTexts s = costRecipe();
    s.proportion = {"", "", "", "", "", "", ""};
    s.asphaltPrice = "";
    EXPECT_EQ(calculateSheet(s).cost, "");
    // 油石比 -100: asphalt fraction 0, the aggregate part alone.
    CostInputs in;
    in.price = {60, 55, 70, 0, 0, 0, 0};
    in.proportion = {35, 45, 20, 0, 0, 0, 0};
    in.asphaltRatio = -100;
    in.asphaltPrice = 4199;
    EXPECT_DOUBLE_EQ(mixCost(in), 59.75);
}

TEST(SheetCalculation, DeviationRatioText)
{
    struct Case {
        double blend, target, lower, upper;
        const char *text;
    } cases[] = {
        {48.6, 50.0, 40, 60, "-0.14"},
        {17.2, 16.0, 12, 17, " 1.20"},
        {45.3, 45.3, 40, 60, ""},      // equal to one decimal
        {50.0, 49.96, 40, 60, ""},     // d rounds to 0.0
        {50.1, 50.0, 0, 1000, ""},     // 0.1 / 950 shows 0.00
        {50.0, 50.1, 0, 60, ""},       // -0.1 / 50.1 shows -0.00: empty
        {39.0, 40.0, 40, 60, "超低"},   // target on the lower limit
        {61.0, 60.0, 40, 60, "超高"},   // target on the upper limit
        {39.0, 61.0, 40, 60, "-1.05"}, // below a target above the range: never 超高
        {41.0, 40.0, 30, 50, " 0.10"},
        {37.5, 50.0, 49, 60, "-12.50"},
        {50.5, 50.0, 40, 54, " 0.13"}, // 0.125 rounds away from zero
        {60.0, 50.0, 40, 60, " 1.00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(deviationRatioText(c.blend, c.target, c.lower, c.upper), c.text)
            << c.blend << " vs " << c.target;
}

TEST(SheetCalculation, RangeClassesAndColours)
{
    struct Case {
        double value, lower, upper;
        RangeClass cls;
    } cases[] = {
        {50, 40, 60, RangeClass::Inside},   {40, 40, 60, RangeClass::OnLimit},
        {60, 40, 60, RangeClass::OnLimit},  {39.9, 40, 60, RangeClass::Outside},
        {60.1, 40, 60, RangeClass::Outside}, {100, 100, 100, RangeClass::Inside},
        {99.9, 100, 100, RangeClass::Outside}, {50, 60, 40, RangeClass::Outside},
        {60, 60, 40, RangeClass::Outside},  {40, 60, 40, RangeClass::Outside},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rangeClass(c.value, c.lower, c.upper), c.cls) << c.value << " in " << c.lower << ".." << c.upper;

    EXPECT_EQ(blendColoursFor(RangeClass::OnLimit).back, kPink);
    EXPECT_EQ(targetColoursFor(RangeClass::OnLimit).labelFore, kOrange);
    EXPECT_EQ(targetColoursFor(RangeClass::OnLimit).boxFore, kMagenta);
    EXPECT_EQ(targetColoursFor(RangeClass::Outside).boxBack, kSalmon);
    EXPECT_EQ(limitColoursFor(60, 40).boxFore, kRed);
    EXPECT_EQ(limitColoursFor(40, 40).boxBack, kLavender);
}

TEST(SheetCalculation, TargetColourFollowsTheViewLabel)
{
    SheetTexts s = costRecipe();
    s.target[8] = "40";      // the ratio uses the box
    s.targetLabel[8] = "65"; // the colour uses the label: outside
    const SheetResults out = calculateSheet(s);
    EXPECT_EQ(out.ratio[8], " 0.43");
    EXPECT_EQ(out.targetColours[8]->labelFore, kRed);
    EXPECT_EQ(out.targetColours[8]->boxBack, kSalmon);
}

TEST(SheetCalculation, ReversedLimitsMarkTheWholeRow)
{
    SheetTexts s = costRecipe();
    s.lower[8] = "60";
    s.upper[8] = "40";
    const SheetResults out = calculateSheet(s);
    EXPECT_EQ(out.blendColours[8]->fore, kRed);
    EXPECT_EQ(out.targetColours[8]->boxBack, kSalmon);
    EXPECT_EQ(out.limitColours[8]->labelFore, kRed);
    EXPECT_EQ(out.limitColours[8]->boxBack, kSalmon);
}

TEST(SheetCalculation, OverflowStopsAtTheFailingStep)
{
    // Row 3's blend overflows: the total and rows 1, 2 are written, nothing after.
    SheetTexts s = costRecipe();
    s.proportion[0] = "1e300";
    s.passing[2][0] = "1e300";
    SheetResults out = calculateSheet(s);
    EXPECT_EQ(out.failure, kErrOverflow);
    EXPECT_TRUE(out.total.has_value());
    EXPECT_TRUE(out.blend[0] && out.blend[1]);
    EXPECT_FALSE(out.blend[2] || out.blend[3] || out.cost || out.ratio[0] || out.score);
    EXPECT_FALSE(out.factorCopy || out.blendColours[0]);

    // A price beyond the double range stops at the cost, after every blend.
    s = costRecipe();
    s.price[1] = "1e999";
    out = calculateSheet(s);
    EXPECT_EQ(out.failure, kErrOverflow);
    EXPECT_TRUE(out.blend[14].has_value());
    EXPECT_FALSE(out.cost || out.ratio[0]);

    // A ratio beyond the double range: the distance to the limit is tiny.
    s = costRecipe();
    s.passing[0] = {"1e300", "", "", "", "", "", ""};
    s.target[0] = "0";
    s.upper[0] = "1e-300";
    out = calculateSheet(s);
    EXPECT_EQ(out.failure, kErrOverflow);
    EXPECT_TRUE(out.cost.has_value());
    EXPECT_FALSE(out.ratio[0] || out.score);
    EXPECT_THROW(deviationRatioText(1e300, 0, 0, 1e-300), Failure);
}
