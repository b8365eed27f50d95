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

} // namespace kx
