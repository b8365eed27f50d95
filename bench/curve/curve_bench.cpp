// One chart refresh's worth of curve work: four curves of 15 control points
// each, through the interface of an object created once by class identifier.
#include "curve/splinora_ids.h"
#include "platform/com/com.h"
#include "support/com_test_support.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace kx::com;
using namespace splinora;

namespace {

// The four curves of a typical chart (target, upper, lower, blend) on a
// 1000 x 600 pixel chart with the Taylor sieve axis.
std::vector<std::vector<Point>> chartCurves()
{
    // The 15 sieve sizes, largest first; 53 is also the top of the axis in the x formula below.
    const double sieves[15] = {53, 37.5, 31.5, 26.5, 19, 16, 13.2, 9.5, 4.75, 2.36, 1.18, 0.6, 0.3, 0.15, 0.075};
    const double passing[4][15] = {
        {100, 100, 100, 100, 95, 84, 70, 55, 38, 28, 20, 14, 10, 7, 5},
        {100, 100, 100, 100, 100, 90, 80, 66, 48, 36, 26, 18, 14, 10, 7},
        {100, 100, 100, 100, 90, 76, 60, 44, 28, 20, 14, 10, 6, 4, 3},
        {100, 100, 100, 99, 93, 82, 69, 54, 37, 27, 19, 13, 9, 6, 4.6},
    };
    std::vector<std::vector<Point>> curves;
    for (const auto &row : passing) {
        std::vector<Point> pts;
        for (int s = 0; s < 15; ++s) {
            // Places the sieve size on a power-0.45 scale in pixels. For example, 53 gives 0.955 *
            // 1000 * 1 + 2 = 957.
            const double x = 0.955 * 1000 * std::pow(sieves[s], 0.45) / std::pow(53.0, 0.45) + 2;
            // y falls as the passing percentage rises. The full span is 571 - 64.26 + 29 = 535.74
            // pixels, so 100 % gives 35.26, rounded to 35, and 0 % gives 571.
            const double y = 571 - row[s] * (571 - 0.1071 * 600 + 29) / 100;
            pts.push_back({static_cast<std::int32_t>(std::nearbyint(x)), static_cast<std::int32_t>(std::nearbyint(y))});
        }
        curves.push_back(pts);
    }
    return curves;
}

void BM_ChartRefreshFourCurves(benchmark::State &state)
{
    // Registration and object creation stay outside the timed loop. If either fails, the benchmark
    // is skipped with the reason, and the rest of the program still runs.
    kxtest::useTemporaryRegistry();
    if (kxtest::runProgram(REGSVR32_PATH, {"/s", SPLINORA_PATH}) != 0) {
        state.SkipWithError("registration failed");
        return;
    }
    ISplinoraMath *math = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SplinoraMath, nullptr, CLSCTX_INPROC_SERVER, IID_ISplinoraMath,
                                reinterpret_cast<void **>(&math)))) {
        state.SkipWithError("the curve object cannot be created");
        return;
    }
    std::vector<std::vector<Point>> curves = chartCurves();
    std::int64_t points = 0;
    for (auto _ : state) {
        // Each curve follows the component's call order: control points in, Generate, then the
        // point count, then GetCurve filling a buffer of exactly that size.
        for (auto &control : curves) {
            math->InputCtlPoints(15, control.data());
            math->Generate();
            std::int32_t n = 0;
            math->GetCurveCount(&n);
            std::vector<Point> buffer(static_cast<std::size_t>(n));
            math->GetCurve(n, buffer.data());
            benchmark::DoNotOptimize(buffer.data());
            points += n;
        }
    }
    // Dividing the points summed over all repetitions by the repetition count gives the curve
    // points produced per refresh of four curves.
    state.counters["points/refresh"] = benchmark::Counter(static_cast<double>(points) / state.iterations());
    math->Release();
}
BENCHMARK(BM_ChartRefreshFourCurves)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
