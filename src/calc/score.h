#pragma once
// The deviation score of a recipe: how far its blend lies from the target
// gradation and from the design range. This is the single definition of the
// score; the sheet shows it and the optimisation minimises it.
//
// score = sqrt(E / 15), E = sum of k(r) * (b(r) - t(r))^2 / w(r)^2 over the 15
// sieve rows, then for each row the lower and the upper penalty
// (shortfall^2 * c) / w(r)^2 and (excess^2 * c) / w(r)^2, added in that order.
//   b(r) = (T(r,1) * P(1) + ... + T(r,7) * P(7)) / 100, never rounded;
//   w(r) = U(r) - L(r) when U(r) > L(r), else 1;
//   k(r) = 1, but 3 at row 9 (4.75 mm), 2 at row 15 (0.075 mm), and at rows
//          12 (0.6 mm) and 13 (0.3 mm) 2 when b < t, else 6 and 5.
// A blend exactly on a limit pays no penalty.
#include <array>
#include <optional>

namespace kx {

inline constexpr int kSieveRows = 15;
inline constexpr int kBinColumns = 7; // cold bins 1#..6# and the filler 7#

// The score's inputs as numbers. Index [r][j] is sieve row r + 1 (53 mm down
// to 0.075 mm) and bin column j + 1.
struct ScoreInputs {
    std::array<std::array<double, kBinColumns>, kSieveRows> passing{}; // T(r, j)
    std::array<double, kSieveRows> lower{};                            // L(r)
    std::array<double, kSieveRows> upper{};                            // U(r)
    std::array<double, kSieveRows> target{};                           // t(r)
    double factor = 0.0;                                               // over-limit factor c
};

using Proportions = std::array<double, kBinColumns>; // P(j) in percent

// The score of the given proportions. Empty when it cannot be computed: a
// value beyond the double range on the way (a blend, a width, its square, a
// term or the sum), a width whose square is 0, or a negative sum E (only a
// negative over-limit factor can cause it). Never returns NaN or infinity.
// `failure`, when given, receives 0, kErrOverflow (a value beyond the range
// or a square width of 0) or kErrInvalidCall (a negative sum).
std::optional<double> jisuanwucha(const ScoreInputs &in, const Proportions &proportions,
                                  int *failure = nullptr);

// E / 15 of the score, from the blends b(r) already divided by 100: the target
// terms, then the penalties, in the order above. V is double, or a vector of
// doubles (GCC vector extension) that scores several blends at once with the
// very same operations lane by lane. No check of its own: jisuanwucha tests
// the result; a width whose square overflows shows as a term of 0 or NaN.
namespace score_detail {
inline void addIf(double &e, bool cond, double term)
{
    if (cond)
        e += term;
}
template <class V, class M>
[[gnu::always_inline]] inline void addIf(V &e, M cond, V term)
{
    e += cond ? term : V{} + 0.0; // adding +0.0 leaves every E >= +0 unchanged
}
} // namespace score_detail

template <class V>
[[gnu::always_inline]] inline V deviationMean(const ScoreInputs &in, const V (&blend)[kSieveRows])
{
    using score_detail::addIf;
    V e = V{} + 0.0;
    for (int r = 0; r < kSieveRows; ++r) {
        const V b = blend[r];
        const double w = in.upper[r] > in.lower[r] ? in.upper[r] - in.lower[r] : 1.0;
        const double w2 = w * w;
        V k = V{} + 1.0;
        switch (r) {
        case 8: k = V{} + 3.0; break;
        case 11: k = b < in.target[r] ? V{} + 2.0 : V{} + 6.0; break;
        case 12: k = b < in.target[r] ? V{} + 2.0 : V{} + 5.0; break;
        case 14: k = V{} + 2.0; break;
        default: break;
        }
        const V d = b - in.target[r];
        e += ((d * d) / w2) * k;
    }
    const double c = in.factor;
    for (int r = 0; r < kSieveRows; ++r) {
        const V b = blend[r];
        const double w = in.upper[r] > in.lower[r] ? in.upper[r] - in.lower[r] : 1.0;
        const double w2 = w * w;
        const V s = in.lower[r] - b;
        addIf(e, b < in.lower[r], ((s * s) * c) / w2);
        const V x = b - in.upper[r];
        addIf(e, b > in.upper[r], ((x * x) * c) / w2);
    }
    return e / 15.0;
}

// Whether every width's square lies within the double range (else the score
// fails whatever the proportions).
bool widthsInRange(const ScoreInputs &in);
// The score from E / 15, or empty with the failure number as jisuanwucha gives it.
std::optional<double> scoreFromMean(double mean, bool widthsOk, int *failure = nullptr);

} // namespace kx
