#pragma once
// The grid search as it is described, one candidate at a time, for checking
// the fast search against it.
#include "optimise/grid_search.h"

#include <vector>

namespace kx::testing {

// The walk as the search is described, one candidate at a time: rotations,
// six nested levels with the running remainder in single precision, strict
// acceptance. `visit` sees every candidate in walk order.
template <class Visit>
inline
void referenceWalk(const RunContext &ctx, Visit &&visit)
{
    const int n = ctx.n;
    std::vector<int> sel;
    for (int i = 0; i < 7; ++i)
        if (ctx.zidong_jisuan[i])
            sel.push_back(i);
    for (int r = 1; r <= n; ++r) {
        long long p[7] = {};
        auto level = [&](auto &self, int j, float rem) -> void {
            const double end = j < n ? ctx.bound : 0;
            const int step = j < n ? ctx.step : 1;
            for (p[j] = 0; static_cast<double>(p[j]) <= end; p[j] += step) {
                const float next = rem - static_cast<float>(p[j]);
                if (next < 0)
                    break;
                if (j < 6) {
                    self(self, j + 1, next);
                    continue;
                }
                Candidate x{};
                float v[8];
                for (int k = 1; k <= 6; ++k)
                    v[k] = static_cast<float>(p[k]);
                v[n] = next;
                for (int k = 1; k <= n; ++k)
                    x[(r + k - 2) % n] = v[k];
                visit(x);
            }
        };
        level(level, 1, ctx.bound);
    }
}

inline SearchResult referenceSearch(const RunContext &ctx)
{
    SearchResult res;
    bool failed = false;
    referenceWalk(ctx, [&](const Candidate &x) {
        if (failed)
            return;
        int failure = 0;
        const auto score = pingjia_fangan(ctx, x, &failure);
        if (!score) {
            failed = true;
            res.end = SearchResult::End::Failed;
            res.failure = failure;
            return;
        }
        ++res.evaluated;
        if (!res.bestScore || *score < *res.bestScore) {
            res.bestScore = score;
            res.best = x;
        }
    });
    return res;
}

} // namespace kx::testing
