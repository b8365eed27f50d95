/*
 * Runs the evaluation pass of the grid search and counts its candidates. Each ticked column gets
 * one rotation in which it comes last. Each rotation's walk is cut into pieces by fixing up to two
 * outermost grid positions, and the pieces are listed in walk order. Pieces go to a kernel chosen
 * once per call, either on the calling thread or on a pool that takes piece indexes from a shared
 * counter, and each piece writes only its own slot of `done`. Once every started piece has ended,
 * the slots are merged in walk order, so the best found does not depend on how the pieces were
 * shared out.
 */
#include "optimise/grid_search.h"

#include "optimise/grid_kernel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kx {

using namespace grid;

namespace {

// The poll interval, used between pieces on one thread and as the wait timeout with several
// threads.
constexpr auto kPollEvery = std::chrono::milliseconds(4);

// Set by useGenericKernel and read once per evaluateCandidates call.
std::atomic<bool> forceGeneric{false};

std::vector<int> tickedColumns(const RunContext &ctx)
{
    std::vector<int> cols;
    for (int i = 0; i < kBinColumns; ++i)
        if (ctx.zidong_jisuan[i] != 0)
            cols.push_back(i);
    return cols;
}

// Rotation r starts at the r-th ticked column and wraps around. With ticked columns {1,3,4}, the
// rotations are 1,3,4, then 3,4,1, then 4,1,3, so each ticked column is the remainder position
// (last) exactly once.
std::vector<Rotation> rotations(const RunContext &ctx)
{
    const std::vector<int> sel = tickedColumns(ctx);
    const int n = static_cast<int>(sel.size());
    std::vector<Rotation> rots(n);
    for (int r = 0; r < n; ++r) {
        rots[r].n = n;
        for (int j = 0; j < n; ++j)
            rots[r].column[j] = sel[(r + j) % n];
    }
    return rots;
}

std::vector<Piece> pieces(const RunContext &ctx)
{
    std::vector<Piece> out;
    const int n = ctx.n;
    // The innermost grid level (position n - 1) stays inside the piece.
    const int depth = n <= 2 ? 0 : std::min(2, n - 2);
    for (int r = 0; r < n; ++r) {
        if (depth == 0) {
            out.push_back({r, 0, {}, ctx.bound});
            continue;
        }
        forGridValues(ctx, ctx.bound, [&](std::int64_t p1, float rem1) {
            if (depth == 1) {
                out.push_back({r, 1, {p1, 0}, rem1});
                return;
            }
            // Pieces are pushed by rotation, then p1, then p2 ascending: this is the walk order
            // that the merge relies on.
            forGridValues(ctx, rem1, [&](std::int64_t p2, float rem2) { out.push_back({r, 2, {p1, p2}, rem2}); });
        });
    }
    return out;
}

} // namespace

// Mirrors the kernel's walk level by level. The innermost grid level counts one candidate per
// value, because the remainder position adds no choice. With n=1 there is one candidate only when
// the bound is non-negative, the same test as the kernel's.
std::uint64_t countCandidates(const RunContext &ctx)
{
    std::uint64_t count = 0;
    const int n = ctx.n;
    if (n == 1)
        return ctx.bound >= 0.0f ? 1 : 0;
    // Every rotation walks the same grid: positions 1..n-1 by the same step.
    auto level = [&](auto &self, int j, float rem) -> void {
        if (j == n - 1) {
            forGridValues(ctx, rem, [&](std::int64_t, float) { ++count; });
            return;
        }
        forGridValues(ctx, rem, [&](std::int64_t, float next) { self(self, j + 1, next); });
    };
    for (int r = 0; r < n; ++r)
        level(level, 1, ctx.bound);
    return count;
}

SearchResult evaluateCandidates(const RunContext &ctx, int threads, const SearchPoll &poll)
{
    SearchResult result;
    if (ctx.n < 1)
        return result;
    const std::vector<Rotation> rots = rotations(ctx);
    const std::vector<Piece> work = pieces(ctx);
    std::vector<PieceResult> done(work.size());
    const auto walk = __builtin_cpu_supports("avx2") && !forceGeneric ? walkPieceAvx2 : walkPieceGeneric;

    auto runPiece = [&](std::size_t i) {
        walk(ctx, rots[work[i].rotation], work[i], done[i]);
    };

    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> evaluated{0};
    // Clamped to 1..pieces. With no pieces at all, threads becomes 1.
    threads = std::max(1, std::min<int>(threads, static_cast<int>(work.size())));
    if (threads == 1) {
        auto lastPoll = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < work.size(); ++i) {
            runPiece(i);
            result.evaluated += done[i].count;
            if (done[i].failure != 0)
                break;
            const auto now = std::chrono::steady_clock::now();
            // Polling happens only between pieces and never after the last one, so one piece's run
            // time bounds how late a stop is seen.
            if (now - lastPoll >= kPollEvery && i + 1 < work.size()) {
                lastPoll = now;
                if (poll && !poll(result.evaluated)) {
                    // A stopped search reports the count so far but no best.
                    result.end = SearchResult::End::Stopped;
                    return result;
                }
            }
        }
    } else {
        // Pieces are handed out in walk order, so when one fails every piece
        // before it is already taken and still ends: the merge meets the first
        // failure in walk order, and no piece after it need run.
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::mutex mutex;
        std::condition_variable finished;
        // Counts live workers and is guarded by mutex. The last worker to leave notifies the
        // waiting caller.
        int running = threads;
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                for (;;) {
                    // A worker that sees stop or a failure quits without running the index it
                    // drew.
                    const std::size_t i = next.fetch_add(1);
                    if (i >= work.size() || stop.load(std::memory_order_relaxed) ||
                        failed.load(std::memory_order_relaxed))
                        break;
                    runPiece(i);
                    evaluated.fetch_add(done[i].count, std::memory_order_relaxed);
                    if (done[i].failure != 0)
                        failed.store(true, std::memory_order_relaxed);
                }
                // Decremented under the mutex so that the wait's predicate cannot miss the last
                // notify.
                std::lock_guard lock(mutex);
                if (--running == 0)
                    finished.notify_all();
            });
        }
        {
            std::unique_lock lock(mutex);
            while (!finished.wait_for(lock, kPollEvery, [&] { return running == 0; })) {
                // The lock is released while the caller's poll runs, so that finishing workers are
                // not held up.
                lock.unlock();
                const bool go = !poll || poll(evaluated.load());
                lock.lock();
                if (!go) {
                    stop = true;
                    break;
                }
            }
        }
        // Joining before reading `done` makes every worker's writes visible to the merge.
        for (auto &t : pool)
            t.join();
        result.evaluated = evaluated.load();
        if (stop) {
            result.end = SearchResult::End::Stopped;
            return result;
        }
    }

    // Merge in walk order: a later piece replaces the best only with a
    // strictly lower score; the first failing piece ends the search.
    for (const PieceResult &d : done) {
        // Pieces after the first failure may never have run, but the merge returns before reaching
        // them.
        if (d.failure != 0) {
            result.end = SearchResult::End::Failed;
            result.failure = d.failure;
            return result;
        }
        // Strictly lower keeps the earlier piece on a tie, as the sequential walk would.
        if (d.has && (!result.bestScore || d.score < *result.bestScore)) {
            result.bestScore = d.score;
            result.best = d.x;
        }
    }
    return result;
}

void useGenericKernel(bool generic)
{
    // Takes effect from the next evaluateCandidates call.
    forceGeneric = generic;
}

} // namespace kx
