#pragma once
// Editing tools that rewrite numbers of the recipe: fines removal and
// top-waste removal of the cold bins' passing percentages, the rescale of the
// proportions to 100, and the targets set from the limits or a copied blend.
// Each returns the cells to write; a cell that is absent stays as it is.
#include "calc/score.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// Passing texts, [r][j] = Text<r + 1>(j + 1).
using PassingTexts = std::array<std::array<std::string, kBinColumns>, kSieveRows>;

// One passing cell to write, with 1-based row (1..15) and bin (1..7).
struct CellWrite {
    int row = 0;
    int bin = 0;
    std::string text;
    friend bool operator==(const CellWrite &, const CellWrite &) = default;
};

// A converted value as written into a cell: "0.0" when it has a fraction,
// else "0".
std::string writtenValueText(double value);

// --- Fines removal (除底层粉料) ---

// Menu items 0..9 of chu0..chu6: the percentage (Index + 1) * 10.
double finesItemPercent(int index);
// Menu items 0..9: the removal fraction (Index + 1) / 10.
double finesItemFraction(int index);

// The answer of the input box of item 11 ("自定义").
struct FinesAnswer {
    enum Kind {
        Accepted, // percent holds the percentage, 0 < percent <= 100
        Invalid,  // below 0 or above 100: "输入除粉百分比错误！"
        Nothing,  // 0, empty, Cancel or no number: stop silently
    } kind = Nothing;
    double percent = 0.0;
};
// Removes every "%" and reads the leading number. A number beyond the double
// range is out of 0..100 and so Invalid.
FinesAnswer parseFinesPercent(std::string_view answer);

// The confirmation text: `bin` 0 for bins 1#..6# (chu0), else that bin.
std::string finesConfirmText(int bin, double percent);

// Converts bins firstBin..lastBin (1..6) for removal fraction f, rows 1..15,
// bins ascending within a row. A bin whose remaining share
// R = 100 - f * (its 0.075 mm value) is not above 0, or whose 0.075 mm value
// cannot be read, stays unchanged; a cell whose value cannot be computed
// stays unchanged.
std::vector<CellWrite> removeFines(const PassingTexts &cells, int firstBin, int lastBin,
                                   double fraction);

// --- Top-waste removal (除顶层废料) ---

// The bins of chufeiliao1 item Index: 0 gives 1..6, 2..7 give Index - 1.
// Returns {first, last}; {0, 0} for any other index.
std::array<int, 2> topWasteBins(int index);
std::string topWasteConfirmText(int index);

// Scales each bin's rows from its top row (the first below 100) so that the
// top row becomes 100; rows above it are not touched. A bin without a row
// below 100, with a top value of 0, or whose top value cannot be read stays
// unchanged; a cell whose value cannot be computed stays unchanged.
std::vector<CellWrite> removeTopWaste(const PassingTexts &cells, int firstBin, int lastBin);

// --- Rescale of proportions to 100 ---

// New texts of Text20(1..7) for the running bins (stop switch not ticked),
// from the total as shown in hecheng(20); stopped bins and a total of 0 are
// left out. The residue of the rounding goes to the first largest bin. A cell
// or a total beyond the double range is left out like a stopped bin or a 0
// total.
std::array<std::optional<std::string>, kBinColumns>
rescaleProportions(const std::array<std::string, kBinColumns> &proportions,
                   const std::array<bool, kBinColumns> &stopped, std::string_view totalCaption);

// --- Targets ---

// (L + U) / 2 written "0.0"; empty when a limit or the sum is beyond the
// double range (the target then stays as it is).
std::optional<std::string> meanTargetText(std::string_view lower, std::string_view upper);
std::array<std::optional<std::string>, kSieveRows>
meanTargets(const std::array<std::string, kSieveRows> &lower,
            const std::array<std::string, kSieveRows> &upper);

// The copied-blend buffer counts as empty when none of its entries holds text.
bool copiedBlendIsEmpty(const std::array<std::string, kSieveRows> &buffer);

} // namespace kx
