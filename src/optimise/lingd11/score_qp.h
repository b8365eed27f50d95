#pragma once
// The deviation score as a function of the unknown proportions alone. Each
// sieve row adds a convex piecewise quadratic of its blend: the target term
// (one weight below the target, another on or above it) and the over-limit
// penalties below the lower and above the upper limit, all over the squared
// width. The sum is minimised over the proportions p >= 0 that add up to a
// given total by an exact method of our own:
//   - at the current point each row's piece is known, which makes the score a
//     quadratic there; its minimum over the proportions is found exactly by
//     trying every set of non-zero proportions (at most 127 for seven bins)
//     and keeping the best point;
//   - the step towards that point is cut exactly where the score along the
//     segment stops falling (the score is piecewise quadratic on a line, so
//     its slope is piecewise linear and its zero is found from the breaks);
//   - this repeats until the step gains nothing; the point is then confirmed
//     optimal by its duality gap, which bounds how far its score lies above
//     the true minimum.
#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace kx::solver {

inline constexpr int kRows = 15;
inline constexpr int kBins = 7;

struct ScoreRows {
    int n = 0;        // unknown proportions, 0..7
    double total = 0; // what they add up to, >= 0
    // blend(r) = base[r] + sum over j of coef[r][j] * x[j]
    std::array<std::array<double, kBins>, kRows> coef{};
    std::array<double, kRows> base{};
    std::array<double, kRows> target{}, lower{}, upper{};
    std::array<double, kRows> invWidth2{};      // 1 / width(r)^2
    std::array<double, kRows> below{}, above{}; // target weight when blend < target, >= target
    double factor = 0;                          // K >= 0
};

// The score (the sum before the division by 15) at x.
double scoreAt(const ScoreRows &rows, const std::array<double, kBins> &x);

struct Minimum {
    std::array<double, kBins> x{}; // >= 0, adding up to total
    double value = 0;              // the score there
    double gap = 0;                // value - minimum <= gap
    int steps = 0;
};

struct Caps {
    int steps = 200;
    std::chrono::steady_clock::duration time = std::chrono::seconds(2);
};

// Empty with the reason when a cap is reached or the optimum cannot be
// confirmed within the precision of the arithmetic.
std::optional<Minimum> minimiseScore(const ScoreRows &rows, const Caps &caps, std::string *why);

} // namespace kx::solver
