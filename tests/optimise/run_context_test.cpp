/*
 * Checks how a RunContext is built from sheet texts and used. readSnapshot takes the sheet's
 * numbers both as singles and as seven-digit doubles and refuses values beyond a single's range.
 * setSelection then fixes the unticked bins, counts the ticked ones and sets the search bound and
 * step. Evaluation through pingjia_fangan is compared bit for bit with jisuanwucha, and the text
 * helpers for proportions, remaining time and the rounding fix are checked case by case.
 */
#include "optimise/run_context.h"

#include "base/failure.h"
#include "sheets.h"

#include <gtest/gtest.h>

using namespace kx;

TEST(RunContext, SnapshotKeepsSinglesAndTheirSevenDigitValues)
{
    SheetTexts sheet = kx::testing::sevenBinSheet("2.9");
    sheet.passing[8][4] = "99.6";
    sheet.lower[3] = "70.123456789";
    // Unticked texts are read by their leading number: "7.5x" gives 7.5, while texts with no
    // leading number give 0.
    sheet.proportion = {"", "12.3", "停用", "abc", "7.5x", "", ""};
    RunContext ctx;
    readSnapshot(ctx, sheet);
    setSelection(ctx, {true, false, false, false, false, true, true}, sheet.proportion);
    EXPECT_EQ(99.6f, ctx.tongguolv[8][4]);
    EXPECT_EQ(99.6, ctx.inputs.passing[8][4]) << "the 7-digit value, not the single's own";
    // "70.123456789" is cut to seven significant digits.
    EXPECT_EQ(70.12346, ctx.inputs.lower[3]);
    EXPECT_EQ(static_cast<double>(2.9f), ctx.inputs.factor) << "the factor enters as its exact single";
    // Bins 0, 5 and 6 are ticked, so three proportions are searched.
    EXPECT_EQ(3, ctx.n);
    EXPECT_EQ((std::array<float, 7>{0, 12.3f, 0, 0, 7.5f, 0, 0}), ctx.peihebi);
    EXPECT_EQ(12.3f + 7.5f, ctx.fixedSum);
    // With 19.8 fixed, the searched proportions share about 80.2, held as a single.
    EXPECT_EQ(100.0f - (12.3f + 7.5f), ctx.bound);
    EXPECT_EQ(1, ctx.step);

}

TEST(RunContext, NumbersBeyondASingleAreAnOverflow)
{
    SheetTexts sheet = kx::testing::sevenBinSheet();
    // 1e39 lies above the largest float, about 3.4e38.
    sheet.target[5] = "1e39";
    RunContext ctx;
    try {
        readSnapshot(ctx, sheet);
        FAIL();
    } catch (const Failure &f) {
        EXPECT_EQ(kErrOverflow, f.number());
    }
}

TEST(RunContext, EvaluationIsTheSheetScoreOnTheRunsNumbers)
{
    // Proportions that are exact singles on a sheet of 7-digit values give the
    // sheet's own score to the last bit.
    const SheetTexts sheet = kx::testing::randomSheet(11);
    RunContext ctx;
    readSnapshot(ctx, sheet);
    setSelection(ctx, {true, false, true, false, false, true, false},
                 {"", "12.5", "", "30", "8", "", "0.25"});
    SheetTexts same = sheet;
    // The candidate fills the ticked bins 0, 2 and 5 in order, and the row sums to 20 + 12.5 +
    // 17.75 + 30 + 8 + 11.5 + 0.25 = 100.
    same.proportion = {"20", "12.5", "17.75", "30", "8", "11.5", "0.25"};
    const auto want = jisuanwucha(same);
    const auto got = pingjia_fangan(ctx, {20, 17.75f, 11.5f});
    ASSERT_TRUE(want && got);
    EXPECT_EQ(*want, *got);
}

TEST(RunContext, WriteBackTexts)
{
    struct Case {
        float value;
        const char *text;
    } cases[] = {
        {34, "34"}, {87.5f, "87.5"}, {0, "0"}, {(100.0f - 12.3f) - 87.0f, "0.6999969"},
        {1.0f / 3.0f, "0.3333333"}, {33.33333f, "33.33333"}, {100, "100"},
    };
    // Each text has at most seven significant digits with trailing zeros dropped, so the single's
    // error shows in 0.6999969.
    for (const Case &c : cases)
        EXPECT_EQ(c.text, singleText(c.value));
}

TEST(RunContext, RemainingTimeTexts)
{
    struct Case {
        std::int64_t rem;
        const char *text;
    } cases[] = {
        {0, "预计剩余时间: 0分 0秒"},   {59, "预计剩余时间: 0分59秒"},   {185, "预计剩余时间: 3分 5秒"},
        {600, "预计剩余时间: 10分 0秒"}, {8817, "预计剩余时间: 146分57秒"}, {-4, "预计剩余时间: 0分 0秒"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.text, shengyu_shijian(c.rem));
    // 8817 seconds is 146 * 60 + 57, the time shown in the case above.
    EXPECT_EQ(8817, remainingSeconds(707404, 2000, 50.0));
    EXPECT_EQ(0, remainingSeconds(2000, 4000, 10.0));
}

TEST(RunContext, RoundingFix)
{
    using Texts = std::array<std::string, 7>;
    struct Case {
        Texts texts;
        std::array<bool, 7> ticked;
        double sum;
        int taker;
        const char *text;
    } cases[] = {
        // 34/34/33 from the solver: the first ticked bin takes the difference.
        {{"34", "34", "33", "0", "0", "0", "0"}, {true, true, true}, 101, 0, "33"},
        // 99 with the first ticked bin at 0: it qualifies (0 + 1 is not negative).
        {{"0", "20", "79", "", "", "", ""}, {true, true}, 99, 0, "1"},
        // 101 with the first ticked bin at 0: the second takes it.
        {{"0", "20", "81", "", "", "", ""}, {true, true}, 101, 1, "19"},
        // Fixed bins never take it; nothing qualifies: the row stays.
        {{"0", "0", "120", "", "", "", ""}, {true, true}, 120, -1, ""},
        // The shortest text of the double.
        {{"30", "40", "30.000002", "", "", "", ""}, {true, false, false}, 100.000002, 0, "29.999998"},
    };
    for (const Case &c : cases) {
        const RoundingFix fix = roundingFix(c.texts, c.ticked, c.sum);
        EXPECT_EQ(c.taker, fix.taker);
        EXPECT_EQ(c.text, fix.newText);
    }
    // Bin 0 would become -1, so only bin 1 qualifies; qualifies marks each bin that could take the
    // difference, not just the taker.
    const RoundingFix fix = roundingFix({"0", "20", "81"}, {true, true, false}, 101);
    EXPECT_EQ((std::array<bool, 7>{false, true}), fix.qualifies);
}
