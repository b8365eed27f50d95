#pragma once
// The proportion model of our solver library: read from its text file and
// solved as a convex quadratic programme.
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

// Reads the model text; empty with the reason when it is not a model.
std::optional<Model> parseModel(const std::string &text, std::string *why);

struct Solution {
    std::array<double, 7> proportions{};
    double objective = 0; // the sum before the division by 15
    double score = 0;     // its square root of the mean
};

// Solves the model on the entries (entry(k) is entry k). Empty with the
// reason when the model is infeasible, not convex or the solver fails.
std::optional<Solution> solve(const Model &m, const std::function<double(int)> &entry, std::string *why);

} // namespace kx::solver
