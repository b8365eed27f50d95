/*
 * Tests the exhaustive proportion search. It covers candidate counts per number of ticked bins and
 * how fixed proportions shrink or empty the search. It also covers where a fractional remainder
 * lands and that the first of equal scores wins. Threaded and generic-kernel runs must reproduce
 * the sequential reference walk bit for bit, a negative score term must fail the run, and the poll
 * callback must stop it. Each sheet passes through readSnapshot and then setSelection into a
 * RunContext before it is counted, searched or walked.
 */
#include "optimise/grid_search.h"

#include "base/failure.h"
#include "reference_walk.h"
#include "sheets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <thread>

using namespace kx;
using kx::testing::randomSheet;
using kx::testing::referenceSearch;
using kx::testing::referenceWalk;
using kx::testing::sevenBinSheet;

namespace {

// Reads the sheet first, then applies the ticks together with the sheet's own proportion texts.
RunContext contextFor(const SheetTexts &sheet, const std::array<bool, 7> &ticked)
{
    RunContext ctx;
    readSnapshot(ctx, sheet);
    setSelection(ctx, ticked, sheet.proportion);
    return ctx;
}

// Ticks bins 1 to n; n = 3 gives three true values followed by four false.
std::array<bool, 7> firstTicked(int n)
{
    std::array<bool, 7> t{};
    for (int i = 0; i < n; ++i)
        t[i] = true;
    return t;
}

// Scores are compared with memcmp, so they must match bit for bit. Evaluated counts must match
// only when the reference finished.
void expectSame(const SearchResult &want, const SearchResult &got)
{
    EXPECT_EQ(want.end, got.end);
    EXPECT_EQ(want.failure, got.failure);
    ASSERT_EQ(want.bestScore.has_value(), got.bestScore.has_value());
    if (want.bestScore) {
        EXPECT_EQ(0, std::memcmp(&*want.bestScore, &*got.bestScore, sizeof(double)));
    }
    EXPECT_EQ(want.best, got.best);
    if (want.end == SearchResult::End::Done) {
        EXPECT_EQ(want.evaluated, got.evaluated);
    }
}

} // namespace

TEST(GridSearch, CandidateCountsByTickedBins)
{
    // want[n] is the candidate count for n ticked bins, with index 0 unused. gridStep is 1 up to
    // four bins, 2 for five, and 3 for six or seven.
    const std::uint64_t want[8] = {0, 1, 202, 15453, 707404, 1581255, 3011652, 22838361};
    SheetTexts sheet = sevenBinSheet();
    sheet.proportion = {"0", "0", "0", "0", "0", "0", "0"};
    for (int n = 1; n <= 7; ++n) {
        const RunContext ctx = contextFor(sheet, firstTicked(n));
        EXPECT_EQ(gridStep(n), n <= 4 ? 1 : n == 5 ? 2 : 3);
        EXPECT_EQ(want[n], countCandidates(ctx)) << n << " ticked";
    }
}

TEST(GridSearch, FixedSumsSetTheBound)
{
    struct Case {
        std::array<bool, 7> ticked;
        std::array<const char *, 7> proportion;
        std::uint64_t count;
    } cases[] = {
        // 12.5 fixed: 88 candidates in each of two rotations.
        {{true, true, false, false, false, false, false}, {"", "", "12.5", "", "停用", "", ""}, 176},
        // 30 fixed: one candidate.
        {{false, false, true, false, false, false, false}, {"10", "20", "x", "", "", "", ""}, 1},
        // 100 fixed: the all-zero candidate in each rotation.
        {{true, true, true, false, false, false, false}, {"", "", "", "50", "50", "", ""}, 3},
        // Above 100: nothing at all.
        {{true, true, true, true, false, false, false}, {"", "", "", "", "60", "40.5", ""}, 0},
        {{false, false, false, false, false, false, true}, {"60", "40.5", "", "", "", "", ""}, 0},
    };
    // For each case the counted total, the number evaluated and the reference result must all
    // agree.
    for (const Case &c : cases) {
        SheetTexts sheet = sevenBinSheet();
        for (int i = 0; i < 7; ++i)
            sheet.proportion[i] = c.proportion[i];
        const RunContext ctx = contextFor(sheet, c.ticked);
        EXPECT_EQ(c.count, countCandidates(ctx));
        const SearchResult res = evaluateCandidates(ctx, 1, {});
        EXPECT_EQ(c.count, res.evaluated);
        expectSame(referenceSearch(ctx), res);
    }
}

TEST(GridSearch, FractionLandsInTheRemainderBin)
{
    SheetTexts sheet = sevenBinSheet();
    sheet.proportion = {"", "", "12.5", "", "", "", ""};
    const RunContext ctx = contextFor(sheet, {true, true, false, false, false, false, false});
    std::vector<Candidate> seen;
    referenceWalk(ctx, [&](const Candidate &x) { seen.push_back(x); });
    ASSERT_EQ(176u, seen.size());
    // The two free bins share 87.5. In rotation 1 the second bin carries the .5, e.g. (87, 0.5) at
    // index 87; rotation 2 swaps roles, starting at (87.5, 0).
    EXPECT_EQ((Candidate{0, 87.5f}), seen[0]);
    EXPECT_EQ((Candidate{87, 0.5f}), seen[87]);
    EXPECT_EQ((Candidate{87.5f, 0}), seen[88]);
    EXPECT_EQ((Candidate{0.5f, 87}), seen[175]);
    const SearchResult res = evaluateCandidates(ctx, 2, {});
    EXPECT_NE(res.best[0] == std::floor(res.best[0]), res.best[1] == std::floor(res.best[1]))
        << "one of the two carries the fraction";
}

TEST(GridSearch, FirstOfEqualScoresWins)
{
    // Two identical bins: every split scores the same, so the very first
    // candidate of rotation 1 stays, (0, 100), although rotation 2 starts at (100, 0).
    SheetTexts sheet = sevenBinSheet();
    for (int r = 0; r < 15; ++r)
        sheet.passing[r][0] = sheet.passing[r][1] = r < 8 ? "100" : "50";
    sheet.proportion = {};
    const RunContext ctx = contextFor(sheet, firstTicked(2));
    for (int threads : {1, 3}) {
        const SearchResult res = evaluateCandidates(ctx, threads, {});
        EXPECT_EQ((Candidate{0, 100}), res.best);
    }
    // A score that is lowest at 40/60 and 41/59 alike: a blend symmetric
    // about 40.5 % of bin 1. Bin 2 at 0 and bin 1 at 100 % everywhere, with a
    // target of 40.5 on one row and nothing else scoring.
    SheetTexts flat = sevenBinSheet("0");
    for (int r = 0; r < 15; ++r) {
        flat.passing[r] = {"100", "0", "0", "0", "0", "0", "0"};
        flat.lower[r] = "0";
        flat.upper[r] = "0";
        flat.target[r] = "40.5";
    }
    flat.proportion = {};
    const RunContext tie = contextFor(flat, firstTicked(2));
    const SearchResult want = referenceSearch(tie);
    // Of the equally scored 40/60 and 41/59, the reference keeps 40/60 because the walk meets it
    // first. Single and threaded runs must agree.
    EXPECT_EQ((Candidate{40, 60}), want.best);
    expectSame(want, evaluateCandidates(tie, 1, {}));
    expectSame(want, evaluateCandidates(tie, 4, {}));
}

TEST(GridSearch, SameResultAsTheSequentialWalk)
{
    // At least two threads, even where hardware_concurrency reports 0 or 1, so the parallel path
    // always runs.
    const unsigned hw = std::max(2u, std::thread::hardware_concurrency());
    struct Case {
        unsigned seed;
        std::array<bool, 7> ticked;
        std::array<const char *, 7> proportion;
    } cases[] = {
        {1, {true, false, false, false, false, false, false}, {"", "20", "", "", "", "", "5"}},
        {2, {false, true, false, true, false, false, false}, {"33.3", "", "7", "", "", "停用", "4.2"}},
        {3, {true, true, true, false, false, false, false}, {"", "", "", "10", "", "", ""}},
        {4, {false, true, true, true, false, true, false}, {"12.25", "", "", "", "0", "", "3"}},
        {5, {true, true, true, true, true, false, false}, {"", "", "", "", "", "8", "2"}},
        {6, {true, false, true, true, true, true, true}, {"", "17.5", "", "", "", "", ""}},
        {7, {true, true, true, true, true, true, false}, {"", "", "", "", "", "", "4"}},
    };
    for (const Case &c : cases) {
        SheetTexts sheet = randomSheet(c.seed);
        for (int i = 0; i < 7; ++i)
            sheet.proportion[i] = c.proportion[i];
        const RunContext ctx = contextFor(sheet, c.ticked);
        const SearchResult want = referenceSearch(ctx);
        SCOPED_TRACE(c.seed);
        expectSame(want, evaluateCandidates(ctx, 1, {}));
        expectSame(want, evaluateCandidates(ctx, hw, {}));
        // The same bits without AVX2.
        useGenericKernel(true);
        expectSame(want, evaluateCandidates(ctx, hw, {}));
        // The kernel switch is global, so it is reset before the next case.
        useGenericKernel(false);
    }
}

TEST(GridSearch, NegativeFactorIsAnArithmeticError)
{
    // Penalties below zero make E negative somewhere in the walk: the first
    // such candidate in walk order fails the search; no score is ever NaN.
    SheetTexts sheet = sevenBinSheet("-500");
    const RunContext ctx = contextFor(sheet, firstTicked(3));
    const SearchResult want = referenceSearch(ctx);
    // The failure is reported as kErrInvalidCall, and every thread count must fail identically.
    ASSERT_EQ(SearchResult::End::Failed, want.end);
    EXPECT_EQ(kErrInvalidCall, want.failure);
    expectSame(want, evaluateCandidates(ctx, 1, {}));
    expectSame(want, evaluateCandidates(ctx, 4, {}));
}

TEST(GridSearch, PollStopsTheSearch)
{
    const RunContext ctx = contextFor(sevenBinSheet(), firstTicked(7));
    for (int threads : {1, 4}) {
        int polls = 0;
        // The poll returns false on its first call, so each run stops after exactly one poll, well
        // short of the 22838361 seven-bin candidates.
        const SearchResult res = evaluateCandidates(ctx, threads, [&](std::uint64_t) { return ++polls < 1; });
        EXPECT_EQ(SearchResult::End::Stopped, res.end);
        EXPECT_EQ(1, polls);
        EXPECT_LT(res.evaluated, 22838361u);
        // A stopped search reports no best score.
        EXPECT_FALSE(res.bestScore);
    }
}
