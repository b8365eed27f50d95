// The solver path on realistic sheets and on three at the solver library's
// limits, and the grid search on seven distinct bins with all seven ticked: 22,838,361
// candidates, counted and evaluated, on one thread and on every core. Every
// repetition of the grid search checks its result against the sequential walk.
#include "optimise/grid_search.h"
#include "optimise/lingo.h"
#include "inlimit_sheets.h"
#include "reference_walk.h"
#include "sheets.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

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
// script (model file read, echoed, solved, solution logged), close, delete;
// once for each of the sheets' entries in a repetition.
void solverPath(benchmark::State &state, const std::vector<std::array<double, kLingoInputs>> &sheets)
{
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/kx_solver_bench_XXXXXX";
    const std::string folder = mkdtemp(tmpl);
    fs::copy_file(KX_MODEL_FILE, fs::path(folder) / "lng_jipei.lng");
    LingoLibrary lib(KX_PROGRAM_LINGO);
    for (auto _ : state) {
        for (const auto &entries : sheets) {
            LingoTables tables;
            tables.lingo_shuru = entries;
            if (!lingo_qiujie(lib, folder, tables, {})) {
                state.SkipWithError("the solver failed");
                break;
            }
            benchmark::DoNotOptimize(tables.lingo_jieguo);
        }
    }
    fs::remove_all(folder);
}

void solverPath(benchmark::State &state, const SheetTexts &sheet, const std::array<bool, 7> &ticked)
{
    solverPath(state, {lingoInputs(sheet, ticked)});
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

// The three sheets at the library's limits of inlimit_sheets.h, one after
// the other: the walk in double precision, then on in double-double.
void BM_SolverPathInLimitSheets(benchmark::State &state)
{
    std::vector<std::array<double, kLingoInputs>> sheets;
    for (const auto &sheet : testing::kInLimitSheets) {
        std::array<double, kLingoInputs> entries{};
        std::copy(sheet.entries.begin(), sheet.entries.end(), entries.begin());
        sheets.push_back(entries);
    }
    solverPath(state, sheets);
}

} // namespace

BENCHMARK(BM_SolverPathSevenBins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolverPathStarterFixed52)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolverPathInLimitSheets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSearchSevenBins)
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
