#pragma once
// The sieve-analysis calculator: from the dry mass m0 and the retained masses
// m1 of two test groups to the partial, cumulative and passing percentages,
// the total after sieving, the loss, the loss rate and the mean passing
// percentage. Inputs and outputs are the texts of the panel's boxes and labels.
#include <array>
#include <string>

namespace kx {

// Rows 0..14 are the sieves 53 .. 0.075 mm, row 15 the pan.
constexpr int kSieveCalcRows = 16;
constexpr int kSieveCalcSieves = 15;

struct SieveGroupInput {
    std::string m0;                                // dry sample mass, g
    std::array<std::string, kSieveCalcRows> m1{};  // mass retained on each row, g
};

struct SieveGroupResult {
    std::array<std::string, kSieveCalcRows + 1> fenji{}; // partial retained %; [16]: total as % of m0
    std::array<std::string, kSieveCalcRows> leiji{};     // cumulative retained %
    std::array<std::string, kSieveCalcSieves> tongguo{}; // passing %
    std::array<std::string, 3> zong{};                   // total g, loss g, loss rate %
};

struct SieveResult {
    std::array<SieveGroupResult, 2> group;
    std::array<std::string, kSieveCalcSieves> pingjun{}; // mean passing % of the two groups
};

// One-decimal text, half away from zero; empty for an infinite or undefined value.
std::string sieveText(double value);

// One group. A group whose m0 does not read above 0 gives empty texts throughout.
SieveGroupResult computeSieveGroup(const SieveGroupInput &in);

// Both groups and their mean; the mean is taken from the shown passing texts
// and is empty unless both groups have an m0 above 0 and show both values.
// A text beyond the double range, or a result that leaves it, empties only
// the outputs computed from it.
SieveResult computeSieve(const std::array<SieveGroupInput, 2> &in);

} // namespace kx
