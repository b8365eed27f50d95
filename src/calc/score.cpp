#include "score.h"

#include "calc/failure.h"

#include <cmath>
#include <limits>

namespace kx {

std::optional<double> jisuanwucha(const ScoreInputs &in, const Proportions &p, int *failure)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    double blend[kSieveRows];
    double width2[kSieveRows];
    bool widthOverflow = false;
    double e = 0.0;

    // Target terms, rows in order; every value is a double and the products
    // are added from bin 1 to bin 7.
    for (int r = 0; r < kSieveRows; ++r) {
        const auto &t = in.passing[r];
        double s = t[0] * p[0];
        s += t[1] * p[1];
        s += t[2] * p[2];
        s += t[3] * p[3];
        s += t[4] * p[4];
        s += t[5] * p[5];
        s += t[6] * p[6];
        const double b = s / 100.0;
        blend[r] = b;

        const double w = in.upper[r] > in.lower[r] ? in.upper[r] - in.lower[r] : 1.0;
        const double w2 = w * w;
        width2[r] = w2;
        // A width or its square beyond the double range would turn the terms
        // into 0 instead of failing; every other overflow reaches E.
        widthOverflow |= !(w2 <= kMax);

        double k = 1.0;
        switch (r) {
        case 8: k = 3.0; break;
        case 11: k = b < in.target[r] ? 2.0 : 6.0; break;
        case 12: k = b < in.target[r] ? 2.0 : 5.0; break;
        case 14: k = 2.0; break;
        default: break;
        }
        const double d = b - in.target[r];
        e += ((d * d) / w2) * k;
    }

    // Limit penalties after all target terms, lower before upper.
    const double c = in.factor;
    for (int r = 0; r < kSieveRows; ++r) {
        const double b = blend[r];
        if (b < in.lower[r]) {
            const double s = in.lower[r] - b;
            e += ((s * s) * c) / width2[r];
        }
        if (b > in.upper[r]) {
            const double x = b - in.upper[r];
            e += ((x * x) * c) / width2[r];
        }
    }

    const double mean = e / 15.0;
    // NaN fails both tests, so 0/0 and inf - inf are caught here too.
    if (widthOverflow || !(mean >= 0.0) || !(mean <= kMax)) {
        if (failure)
            *failure = !widthOverflow && mean < 0.0 && mean >= -kMax ? kErrInvalidCall : kErrOverflow;
        return std::nullopt;
    }
    if (failure)
        *failure = 0;
    return std::sqrt(mean);
}

} // namespace kx
