#pragma once
// The proportion model of our solver library: read from its text file and
// solved exactly as a convex quadratic programme (score_qp.h).
#include <array>
#include <functional>
#include <optional>
#include <string>

namespace kx::solver {

struct Model {
    int sieves = 15;
    int bins = 7;
    int passing = 0; // first entry of each table, counted from 1
    int limits = 0;
    int fixed = 0;
    int factor = 0;
    int result = 0;
    std::array<std::array<double, 2>, 15> weight{}; // [r] = {below, on or above}
    int lastEntry() const;
};

// What the library takes. Every handed value must be finite; passing
// percentages, limits, targets and fixed proportions lie within +-1e6, the
// over-limit factor and the row weights within 0..1e6, and a design range
// (upper - lower, where positive) is at least 1e-6 wide. Within these the
// score's squares stay far inside double precision (at most about 1e31 per
// row); anything beyond is refused before the solve.
inline constexpr double kMaxValue = 1e6;
inline constexpr double kMaxWeight = 1e6; // the factor and the weights
inline constexpr double kMinWidth = 1e-6;
// How far a sum of proportions may lie from 100, the same in the check of the
// fixed ones before the solve and in the check of the answer: the difference
// sum - 100, in double arithmetic, is at most this in size.
inline constexpr double kSumTolerance = 1e-9;

// Bytes of the model file or the script as a message quotes them: printable
// ASCII as it is, any other byte (and the backslash) as \xNN, so that the log
// stays text whatever a file holds.
std::string printable(const std::string &bytes);

// Reads the model text; empty with the reason when it is not a model.
std::optional<Model> parseModel(const std::string &text, std::string *why);

struct Solution {
    std::array<double, 7> proportions{}; // checked: finite, >= 0, the fixed ones as handed, adding up to 100
    double objective = 0;                // the sum before the division by 15, worked out from them
    double score = 0;                    // its square root of the mean
    int steps = 0;                       // of the exact method
    double gap = 0;                      // the objective lies at most this far above the minimum
};

// Solves the model on the entries (entry(k) is entry k). Empty with the
// reason when an entry is refused, the model is infeasible or not convex, or
// the solve reaches its caps (200 steps, 2 seconds) or ends without an
// optimum confirmed within 1e-9 of its objective (score_qp.h).
std::optional<Solution> solve(const Model &m, const std::function<double(int)> &entry, std::string *why);

} // namespace kx::solver
