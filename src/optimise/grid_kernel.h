#pragma once
// The inner walk of the grid search: one piece of the walk, scored four
// candidates at a time. Built twice, for processors with and without AVX2;
// both give the same bits.
#include "optimise/run_context.h"

#include <array>
#include <cstdint>

namespace kx::grid {

// One rotation: the bin column that each position of the walk stands for.
struct Rotation {
    int n = 0;
    std::array<int, kBinColumns> column{}; // [j] = column (0-based) of position j + 1
};

// A piece of the walk: one rotation with its outermost `depth` positions set.
struct Piece {
    int rotation = 0;
    int depth = 0;
    std::array<std::int64_t, 2> p{};
    float rem = 0; // running remainder after those positions
};

struct PieceResult {
    std::uint64_t count = 0;
    int failure = 0;
    bool has = false;
    double score = 0;
    Candidate x{};
};

// Positions 1..n-1 take grid values 0, d, 2d, ... up to B while the running
// remainder, subtracted in level order in single precision, stays >= 0.
template <class F>
inline void forGridValues(const RunContext &ctx, float rem, F &&each)
{
    const double end = ctx.bound;
    for (std::int64_t p = 0; static_cast<double>(p) <= end; p += ctx.step) {
        const float next = rem - static_cast<float>(p);
        if (next < 0.0f)
            break;
        each(p, next);
    }
}

void walkPieceAvx2(const RunContext &ctx, const Rotation &rot, const Piece &piece, PieceResult &out);
void walkPieceGeneric(const RunContext &ctx, const Rotation &rot, const Piece &piece, PieceResult &out);

} // namespace kx::grid
