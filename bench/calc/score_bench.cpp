// The deviation score core is called once per candidate of the grid search
// (tens of millions of times); the sheet calculation once per refresh.
#include "calc/gradation.h"
#include "calc/numtext.h"
#include "calc/score.h"

#include <benchmark/benchmark.h>

using namespace kx;

namespace {

// Per sieve row, the passing percentages of the first, second and last bins; inputs() puts fixed
// 20, 30, 40 and 50 into the four bins between them.
const double kPassing[kSieveRows][3] = {
    {100, 100, 100}, {100, 100, 100}, {100, 100, 100}, {100, 100, 100}, {100, 100, 100},
    {92, 100, 100},  {70, 100, 100},  {30, 100, 100},  {4, 90, 100},    {2, 68, 100},
    {1, 48, 100},    {1, 33, 100},    {1, 22, 98},     {1, 14, 95},     {0.5, 8, 85},
};
// Per sieve row: lower limit, upper limit, target.
const double kLimits[kSieveRows][3] = {
    {100, 100, 100}, {100, 100, 100}, {100, 100, 100}, {100, 100, 100}, {100, 100, 100},
    {90, 100, 95},   {76, 92, 84},    {60, 80, 70},    {34, 62, 48},    {20, 48, 34},
    {13, 36, 24.5},  {9, 26, 17.5},   {7, 18, 12.5},   {5, 14, 9.5},    {4, 7, 6},
};

ScoreInputs inputs()
{
    ScoreInputs in;
    for (int r = 0; r < kSieveRows; ++r) {
        in.passing[r] = {kPassing[r][0], kPassing[r][1], 20, 30, 40, 50, kPassing[r][2]};
        in.lower[r] = kLimits[r][0];
        in.upper[r] = kLimits[r][1];
        in.target[r] = kLimits[r][2];
    }
    in.factor = 3;
    return in;
}

void BM_ScoreCore(benchmark::State &state)
{
    const ScoreInputs in = inputs();
    // Seven proportions summing to 100, with the third to sixth bins at zero.
    Proportions p{60, 35, 0, 0, 0, 0, 5};
    for (auto _ : state) {
        // Marking p as possibly changed before each call stops the compiler from computing the
        // score once, outside the loop.
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(jisuanwucha(in, p));
        p[0] += 1e-9; // a new candidate each time
    }
}
BENCHMARK(BM_ScoreCore);

void BM_SheetCalculation(benchmark::State &state)
{
    const ScoreInputs in = inputs();
    SheetTexts sheet;
    // Fills the sheet with the same numbers as inputs(), written as texts; the target and its
    // label share one text from format0_0.
    for (int r = 0; r < kSieveRows; ++r) {
        for (int j = 0; j < kBinColumns; ++j)
            sheet.passing[r][j] = plainText(in.passing[r][j]);
        sheet.lower[r] = plainText(in.lower[r]);
        sheet.upper[r] = plainText(in.upper[r]);
        sheet.target[r] = sheet.targetLabel[r] = format0_0(in.target[r]);
    }
    // A mix of proportion texts: numbers, the word 停用 in the third bin, and empty texts in the
    // fifth and sixth, so every repetition meets each kind.
    sheet.proportion = {"30", "25", "停用", "10", "", "", "5"};
    sheet.price = {"60", "55", "70", "65", "", "", "120"};
    sheet.asphaltRatio = "4.5";
    sheet.aggregateLoss = "1";
    sheet.asphaltLoss = "0.5";
    sheet.asphaltPrice = "4199";
    sheet.factor = "3";
    for (auto _ : state)
        benchmark::DoNotOptimize(calculateSheet(sheet));
}
BENCHMARK(BM_SheetCalculation);

} // namespace
