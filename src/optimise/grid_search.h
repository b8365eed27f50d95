#pragma once
// The grid search `wangge_sousuo`: every combination of grid values for the
// ticked bins whose sum fits the bound, the last position of each walk taking
// the remainder; one walk per rotation, so that every ticked bin is the
// remainder bin once. The best candidate is the first one that reaches the
// lowest score in walk order.
//
// The evaluation pass may run on several threads: the walk is cut into short
// pieces in walk order, each piece keeps its own first best, and the pieces
// are merged in walk order by strictly lower score, so the result is the one
// the sequential walk gives.
#include "optimise/run_context.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace kx {

// The counting pass: the number of candidates over all rotations.
std::uint64_t countCandidates(const RunContext &ctx);

struct SearchResult {
    enum class End { Done, Stopped, Failed };
    End end = End::Done;
    int failure = 0;                 // error number when Failed
    Candidate best{};                // b(1..7), all 0 when nothing was evaluated
    std::optional<double> bestScore; // none when nothing was evaluated
    std::uint64_t evaluated = 0;     // c
};

// Called on the calling thread every few milliseconds while the evaluation
// pass runs, with the number of candidates evaluated so far; returns false to
// stop the search there.
using SearchPoll = std::function<bool(std::uint64_t evaluated)>;

// The evaluation pass on `threads` threads (1: on the calling thread alone).
// A candidate whose score cannot be computed ends the search as Failed with
// the number of the first such candidate in walk order.
SearchResult evaluateCandidates(const RunContext &ctx, int threads, const SearchPoll &poll);

// The inner walk runs on AVX2 where the processor has it; tests force the
// build for any x86-64 processor with true (both give the same bits).
void useGenericKernel(bool generic);

} // namespace kx
