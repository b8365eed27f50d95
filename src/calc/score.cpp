#include "score.h"

#include "base/failure.h"

#include <cmath>
#include <limits>

namespace kx {

std::optional<double> jisuanwucha(const ScoreInputs &in, const Proportions &p, int *failure)
{
    double blend[kSieveRows];
    // Products added from bin 1 to bin 7, then divided by 100.
    for (int r = 0; r < kSieveRows; ++r) {
        const auto &t = in.passing[r];
        double s = t[0] * p[0];
        s += t[1] * p[1];
        s += t[2] * p[2];
        s += t[3] * p[3];
        s += t[4] * p[4];
        s += t[5] * p[5];
        s += t[6] * p[6];
        blend[r] = s / 100.0;
    }
    return scoreFromMean(deviationMean<double>(in, blend), widthsInRange(in), failure);
}

bool widthsInRange(const ScoreInputs &in)
{
    // A width or its square beyond the double range would turn the terms
    // into 0 instead of failing; every other overflow reaches E.
    for (int r = 0; r < kSieveRows; ++r) {
        const double w = in.upper[r] > in.lower[r] ? in.upper[r] - in.lower[r] : 1.0;
        if (!(w * w <= std::numeric_limits<double>::max()))
            return false;
    }
    return true;
}

std::optional<double> scoreFromMean(double mean, bool widthsOk, int *failure)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    // NaN fails both tests, so 0/0 and inf - inf are caught here too.
    if (!widthsOk || !(mean >= 0.0) || !(mean <= kMax)) {
        if (failure)
            *failure = widthsOk && mean < 0.0 && mean >= -kMax ? kErrInvalidCall : kErrOverflow;
        return std::nullopt;
    }
    if (failure)
        *failure = 0;
    return std::sqrt(mean);
}

} // namespace kx
