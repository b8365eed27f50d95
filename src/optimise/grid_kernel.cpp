// Compiled once per instruction set; KX_GRID_KERNEL names the entry point.
#include "optimise/grid_kernel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx::grid {

namespace {

// Several candidates of the innermost level scored at once, lane by lane with
// the same double operations as one at a time.
constexpr int kLanes = 4;
typedef double Lanes __attribute__((vector_size(kLanes * sizeof(double))));
typedef long long LaneMask __attribute__((vector_size(kLanes * sizeof(long long))));

class PieceWalker {
public:
    PieceWalker(const RunContext &ctx, const Rotation &rot, PieceResult &out)
        : ctx_(ctx), rot_(rot), out_(out)
    {
        for (int i = 0; i < kBinColumns; ++i)
            value_[i] = ctx.peihebi[i];
        int k = 0;
        for (int i = 0; i < kBinColumns; ++i)
            if (ctx.zidong_jisuan[i] != 0)
                slot_[i] = k++;
    }

    void walk(const Piece &piece)
    {
        const int n = rot_.n;
        if (n == 1) {
            // No grid level: the single candidate is the remainder itself.
            if (piece.rem >= 0.0f) {
                value_[rot_.column[0]] = piece.rem;
                const Lanes last = Lanes{} + double(piece.rem);
                scoreBatch(rot_.column[0], rot_.column[0], last, last, 1);
            }
            return;
        }
        for (int j = 0; j < piece.depth; ++j)
            value_[rot_.column[j]] = static_cast<float>(piece.p[j]);
        outer(piece.depth, piece.rem);
    }

private:
    // Levels between the piece's own positions and the innermost one.
    bool outer(int level, float rem)
    {
        if (level == rot_.n - 2)
            return inner(rem);
        bool go = true;
        forGridValues(ctx_, rem, [&](std::int64_t p, float next) {
            if (!go)
                return;
            value_[rot_.column[level]] = static_cast<float>(p);
            go = outer(level + 1, next);
        });
        return go;
    }

    // The innermost grid level with the remainder position after it.
    bool inner(float rem)
    {
        const int cGrid = rot_.column[rot_.n - 2];
        const int cRem = rot_.column[rot_.n - 1];
        first_ = std::min(cGrid, cRem);
        // The products of the columns before the first changing one are the
        // same for every candidate of this level: a left-to-right sum's prefix.
        const auto &a = ctx_.inputs.passing;
        for (int r = 0; r < kSieveRows; ++r) {
            double s = 0;
            for (int i = 0; i < first_; ++i)
                s = i == 0 ? a[r][0] * double(value_[0]) : s + a[r][i] * double(value_[i]);
            prefix_[r] = s;
        }
        Lanes grid{}, remv{};
        int filled = 0;
        bool go = true;
        forGridValues(ctx_, rem, [&](std::int64_t p, float r) {
            if (!go)
                return;
            grid[filled] = static_cast<float>(p);
            remv[filled] = r;
            if (++filled == kLanes) {
                go = scoreBatch(cGrid, cRem, grid, remv, filled);
                filled = 0;
            }
        });
        if (go && filled > 0) {
            for (int l = filled; l < kLanes; ++l) {
                grid[l] = grid[filled - 1];
                remv[l] = remv[filled - 1];
            }
            go = scoreBatch(cGrid, cRem, grid, remv, filled);
        }
        return go;
    }

    bool scoreBatch(int cGrid, int cRem, const Lanes &grid, const Lanes &remv, int count)
    {
        Lanes p[kBinColumns];
        for (int i = 0; i < kBinColumns; ++i)
            p[i] = Lanes{} + double(value_[i]);
        p[cGrid] = grid;
        p[cRem] = remv; // for one ticked bin both name the same column

        const auto &a = ctx_.inputs.passing;
        const int m = rot_.n == 1 ? 0 : first_;
        Lanes blend[kSieveRows];
        for (int r = 0; r < kSieveRows; ++r) {
            Lanes s = m == 0 ? a[r][0] * p[0] : prefix_[r] + a[r][m] * p[m];
            for (int i = m + 1; i < kBinColumns; ++i)
                s += a[r][i] * p[i];
            blend[r] = s / 100.0;
        }
        const Lanes mean = deviationMean<Lanes>(ctx_.inputs, blend);

        constexpr double kMax = std::numeric_limits<double>::max();
        const LaneMask ok = (mean >= 0.0) & (mean <= kMax);
        const LaneMask better = mean < bestMean_;
        bool quiet = ctx_.widthsOk;
        for (int l = 0; l < kLanes; ++l)
            quiet &= ok[l] != 0 && better[l] == 0;
        out_.count += count;
        if (quiet)
            return true;

        for (int l = 0; l < count; ++l) {
            int failure = 0;
            const std::optional<double> score = scoreFromMean(mean[l], ctx_.widthsOk, &failure);
            if (!score) {
                out_.count -= count - l - 1;
                out_.failure = failure;
                return false;
            }
            // sqrt never decreases: only a lower mean can give a lower score.
            if (mean[l] < bestMean_ && (!out_.has || *score < out_.score)) {
                out_.has = true;
                out_.score = *score;
                bestMean_ = mean[l];
                for (int i = 0; i < kBinColumns; ++i)
                    if (ctx_.zidong_jisuan[i] != 0)
                        out_.x[slot_[i]] = i == cGrid ? float(grid[l]) : i == cRem ? float(remv[l]) : value_[i];
            }
        }
        return true;
    }

    const RunContext &ctx_;
    const Rotation &rot_;
    PieceResult &out_;
    std::array<float, kBinColumns> value_{};
    std::array<int, kBinColumns> slot_{};
    double prefix_[kSieveRows]{};
    int first_ = 0;
    double bestMean_ = std::numeric_limits<double>::infinity();
};

} // namespace

void KX_GRID_KERNEL(const RunContext &ctx, const Rotation &rot, const Piece &piece, PieceResult &out)
{
    PieceWalker walker(ctx, rot, out);
    walker.walk(piece);
}

} // namespace kx::grid
