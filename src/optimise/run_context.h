#pragma once
// One optimisation run's numbers: the snapshot of the recipe sheet taken when
// the run starts (every value parsed once and kept as a 32-bit float), the
// selection of the bins whose proportions are searched, the fixed sum, the
// bound and the grid step, and how the candidates are scored.
#include "calc/gradation.h"
#include "calc/score.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kx {

using Candidate = std::array<float, kBinColumns>; // x(1..7): x(k) for the k-th ticked bin

// The run snapshot `jisuan_shuru` with the values derived from it.
struct RunContext {
    float chaoxian_xishu = 0;                                           // K
    std::array<std::array<float, kBinColumns>, kSieveRows> tongguolv{}; // a(r, i)
    std::array<float, kSieveRows> xiaxian{};                            // L(r)
    std::array<float, kSieveRows> shangxian{};                          // U(r)
    std::array<float, kSieveRows> mubiao{};                             // t(r)
    std::array<std::int16_t, kBinColumns> zidong_jisuan{};              // s(i), 1 = ticked
    int n = 0;                                                          // ticked bins
    std::array<float, kBinColumns> peihebi{};                           // f(i), 0 for ticked bins
    float fixedSum = 0;                                                 // F
    float bound = 0;                                                    // B = 100 - F
    int step = 1;                                                       // grid step d

    // The score's inputs: passing percentages, limits and targets as their
    // 7-digit values, the factor as the exact value of its single.
    ScoreInputs inputs{};
    bool widthsOk = true;
};

// Step 2 of a run: K, a, L, U and t from the sheet's texts (the rest of
// SheetTexts is not read). Throws
// Failure(kErrOverflow) for a number beyond the range of a single.
void readSnapshot(RunContext &ctx, const SheetTexts &sheet);
// Steps 5 and 7 to 10: selection (ticked[i] = Check1(i + 1) holds 1), the fixed
// proportions from the proportion texts, F, B, d; then the score's inputs.
void setSelection(RunContext &ctx, const std::array<bool, kBinColumns> &ticked,
                  const std::array<std::string, kBinColumns> &proportions);

// The 7-digit value of a single: written with at most 7 significant digits
// and read back as a double ("99.6" counts as exactly 99.6).
double sevenDigitValue(float value);
// Grid step by the number of ticked bins (1..7).
int gridStep(int n);

// The score of one candidate, computed by the sheet's own score definition on
// the run's numbers: ticked bins take x(k) in column order, the others f(i).
// Empty when the score cannot be computed; `failure` gets its error number.
std::optional<double> pingjia_fangan(const RunContext &ctx, const Candidate &x, int *failure = nullptr);

// A 32-bit proportion as the grid search writes it: general form, at most
// seven significant digits, unrounded ("34", "87.5", "0.6999969").
std::string singleText(float value);

// The remaining-time line: "预计剩余时间: " minutes "分" seconds (two
// characters, a space before one digit) "秒". A negative rem counts 0.
std::string shengyu_shijian(std::int64_t rem);
// rem = floor((N - c) * (elapsed / (c + 2000))).
std::int64_t remainingSeconds(std::uint64_t total, std::uint64_t evaluated, double elapsedSeconds);

// The rounding fix of a run's finish. `texts` are Text20(1..7) as they stand,
// `ticked` the current values of Check1; S the proportion total.
struct RoundingFix {
    std::array<bool, kBinColumns> qualifies{}; // bins whose proportion + (100 - S) is not negative
    int taker = -1;                            // the first of them (0-based), -1 if none
    std::string newText;                       // its new text: the shortest text of the double
};
RoundingFix roundingFix(const std::array<std::string, kBinColumns> &texts,
                        const std::array<bool, kBinColumns> &ticked, double sum);

} // namespace kx
