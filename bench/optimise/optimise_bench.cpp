// The solver path, and the grid search on seven distinct bins with all seven ticked: 22,838,361
// candidates, counted and evaluated, on one thread and on every core. Every
// repetition checks its result against the sequential walk.
#include "optimise/grid_search.h"
#include "optimise/lingo.h"
#include "reference_walk.h"
#include "sheets.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

using namespace kx;

namespace {

RunContext sevenTicked()
{
    SheetTexts sheet = testing::sevenBinSheet();
    RunContext ctx;
    readSnapshot(ctx, sheet);
    setSelection(ctx, {true, true, true, true, true, true, true}, sheet.proportion);
    return ctx;
}

const SearchResult &sequentialWalk()
{
    static const SearchResult want = testing::referenceSearch(sevenTicked());
    return want;
}

void BM_GridSearchSevenBins(benchmark::State &state)
{
    const RunContext ctx = sevenTicked();
    const SearchResult &want = sequentialWalk();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const std::uint64_t total = countCandidates(ctx);
        const SearchResult got = evaluateCandidates(ctx, threads, [](std::uint64_t) { return true; });
        if (total != 22838361u || got.evaluated != total || got.best != want.best ||
            std::memcmp(&*got.bestScore, &*want.bestScore, sizeof(double)) != 0) {
            state.SkipWithError("result differs from the sequential walk");
            break;
        }
    }
    state.counters["candidates"] = 22838361;
}

// The solver path with our LINGD11.so: environment, log, 194 addresses, the
// script (model file read, echoed, solved, solution logged), close, delete.
void solverPath(benchmark::State &state, const SheetTexts &sheet, const std::array<bool, 7> &ticked)
{
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/kx_solver_bench_XXXXXX";
    const std::string folder = mkdtemp(tmpl);
    fs::copy_file(KX_MODEL_FILE, fs::path(folder) / "lng_jipei.lng");
    LingoLibrary lib(KX_PROGRAM_LINGO);
    for (auto _ : state) {
        LingoTables tables;
        tables.lingo_shuru = lingoInputs(sheet, ticked);
        if (!lingo_qiujie(lib, folder, tables, {})) {
            state.SkipWithError("the solver failed");
            break;
        }
        benchmark::DoNotOptimize(tables.lingo_jieguo);
    }
    fs::remove_all(folder);
}

void BM_SolverPathSevenBins(benchmark::State &state)
{
    solverPath(state, testing::sevenBinSheet(), {true, true, true, true, true, true, true});
}

// The starter recipe with its coarsest bin fixed at 52 and the factor 100:
// most rows out of range, the penalties on.
void BM_SolverPathStarterFixed52(benchmark::State &state)
{
    SheetTexts sheet = testing::starterSheet("100");
    sheet.proportion[0] = "52";
    solverPath(state, sheet, {false, true, true, true, true, true, true});
}

} // namespace

BENCHMARK(BM_SolverPathSevenBins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolverPathStarterFixed52)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSearchSevenBins)
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
