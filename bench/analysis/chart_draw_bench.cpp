// The chart's drawing on its own: the grid, and the discs and curves through
// the built curve component, into the chart's picture.
#include "../../tests/curve/support/com_test_support.h"
#include "analysis/chart.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace kx;

namespace {

// Builds the chart's inputs the way the sheet hands them over, as texts, then converts them with
// chartValuesFrom; each table holds 15 entries, read for s below kSieveRows.
ChartValues values()
{
    static const char *taylor[] = {"5.969", "5.109", "4.723", "4.370", "3.762", "3.482", "3.193", "2.754",
                                   "2.016", "1.472", "1.077", "0.795", "0.582", "0.426", "0.312"};
    static const double lower[] = {100, 100, 100, 100, 100, 100, 90, 68, 38, 24, 15, 10, 7, 5, 4};
    static const double upper[] = {100, 100, 100, 100, 100, 100, 100, 85, 68, 50, 38, 28, 20, 15, 8};
    static const double blend[] = {100, 100, 100, 100, 100, 100, 95.4, 74.5, 47.8, 30, 21.7, 16.2, 12.2, 9.5, 7};
    ChartTexts t;
    for (int s = 0; s < kSieveRows; ++s) {
        t.taylor[s] = taylor[s];
        t.lower[s] = std::to_string(lower[s]);
        t.upper[s] = std::to_string(upper[s]);
        // The target is the midpoint of the two limits, e.g. s = 7: (68 + 85) / 2 = 76.5, which
        // std::to_string writes as "76.500000".
        t.target[s] = std::to_string((lower[s] + upper[s]) / 2);
        t.blend[s] = std::to_string(blend[s]);
    }
    return chartValuesFrom(t);
}

void BM_ChartGrid(benchmark::State &state)
{
    GradationChart chart(351, 555);
    const ChartValues v = values();
    const ChartScale s = chartScale(351, 555);
    for (auto _ : state) {
        // Clearing first means each repetition draws the grid onto an empty picture, not over the
        // previous grid.
        chart.clear();
        chart.drawGrid(s, v);
    }
}
BENCHMARK(BM_ChartGrid)->Unit(benchmark::kMicrosecond);

void BM_ChartCurves(benchmark::State &state)
{
    GradationChart chart(351, 555);
    CurveClient client;
    const ChartValues v = values();
    const ChartScale s = chartScale(351, 555);
    // No clear here: each repetition draws over the previous curves, so the time holds the curve
    // work and its drawing but no clearing.
    for (auto _ : state)
        chart.drawCurves(s, v, client);
}
BENCHMARK(BM_ChartCurves)->Unit(benchmark::kMicrosecond);

void BM_CurveComponentOnly(benchmark::State &state)
{
    CurveClient client;
    const ChartValues v = values();
    const ChartScale s = chartScale(351, 555);
    // Samples the control points of each of the kChartCurves curves through the component without
    // drawing; DoNotOptimize keeps the results from being discarded.
    for (auto _ : state)
        for (int c = 0; c < kChartCurves; ++c)
            benchmark::DoNotOptimize(client.sample(controlPoints(s, v, ChartCurve(c))));
}
BENCHMARK(BM_CurveComponentOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform must be set before QGuiApplication is constructed. Registration runs
    // silently into a temporary registry, and if it fails the program returns 1 before any
    // benchmark runs.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kxtest::useTemporaryRegistry();
    if (kxtest::runProgram(REGSVR32_PATH, {"/s", SPLINORA_PATH}) != 0)
        return 1;
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
