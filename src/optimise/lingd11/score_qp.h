#pragma once
// The deviation score as a function of the unknown proportions alone. Each
// sieve row adds a convex piecewise quadratic of its blend: the target term
// (one weight below the target, another on or above it) and the over-limit
// penalties below the lower and above the upper limit, all over the squared
// width. The sum is minimised over the proportions p >= 0 that add up to 100
// with the fixed ones by an exact method of our own:
//   - at the current point each row's piece is known, which makes the score a
//     quadratic there; its minimum over the proportions is found exactly by
//     trying every set of non-zero proportions (at most 127 for seven bins)
//     and keeping the best point;
//   - the step towards that point is cut exactly where the score along the
//     segment stops falling (the score is piecewise quadratic on a line, so
//     its slope is piecewise linear and its zero is found from the breaks);
//   - this repeats until the step gains nothing.
// The walk runs in double precision, then goes on in double-double
// (double_double.h) from where it stopped: first on the non-zero proportions
// it found, then, where that is not enough, over every set again. The answer,
// rounded to doubles, is confirmed by a certificate: its score in
// double-double against a lower bound of the minimum from the dual of the
// model, taken at the rows' slopes of the walk's last point moved on to its
// Newton point (lowerBound in score_qp.cpp). Blends of widely different terms
// over design ranges down to 1e-6 lose all their digits in double precision,
// and the score's curvature at the limits makes even the rounding of a
// double-double point count; the dual point takes neither up.
#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace kx::solver {

inline constexpr int kRows = 15;
inline constexpr int kBins = 7;

// The sheet as the model reads it: blend(r) = sum over the bins i of
// passing[r][i] * p(i) / 100, where p(i) is fixed[i] for the bins not to be
// found.
struct ScoreRows {
    std::array<std::array<double, kBins>, kRows> passing{};
    std::array<bool, kBins> found{};    // whether p(i) is to be found
    std::array<double, kBins> fixed{};  // p(i) of the others, >= 0
    std::array<double, kRows> target{}, lower{}, upper{};
    std::array<double, kRows> below{}, above{}; // target weight when blend < target, >= target
    double factor = 0;                          // K >= 0
};

struct Minimum {
    std::array<double, kBins> p{}; // every bin: the fixed ones as handed, the others >= 0
    double value = 0;              // the objective (the sum before the division by 15) at p, in double-double, rounded
    double gap = 0;                // value - minimum <= gap
    int steps = 0;
};

struct Caps {
    int steps = 200;
    std::chrono::steady_clock::duration time = std::chrono::seconds(2);
};

// The confirmed minimum: its objective lies at most 1e-9 of itself (of 1e-3
// where it is smaller) above the true minimum. Empty with the reason when a
// cap is reached or the certificate does not reach that.
std::optional<Minimum> minimiseScore(const ScoreRows &rows, const Caps &caps, std::string *why);

} // namespace kx::solver
