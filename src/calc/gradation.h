#pragma once
// The calculation of the recipe sheet: proportion total, blended gradation,
// mix cost, deviation ratios, deviation score and the range colours.
//
// What the window handlers call (the handlers only read the controls into
// these structs and write the results back):
//   Command1.Click            calculateSheet(SheetTexts) -> SheetResults; write every
//                             result that is present (hecheng(20), hecheng(1..15),
//                             zongjiage, chazhi, wuchazhi, Label7, Label8, colours via
//                             toRgb); a non-zero `failure` goes to the caller.
//   jisuanwucha (sheet)       jisuanwucha(SheetTexts) -> optional score (calc/score.h
//                             holds the core over plain doubles for the optimiser).
//   chu0..chu6.Click          finesItemPercent / parseFinesPercent (item 11, the input
//                             box; Invalid -> "输入除粉百分比错误！"), finesConfirmText,
//                             removeFines -> cell writes            (calc/conversions.h)
//   chufeiliao1.Click         topWasteBins, topWasteConfirmText, removeTopWaste
//   kuangzhuanhuan1.Click     rescaleProportions(Text20 texts, Check2 ticks, hecheng(20))
//   fuzhi_mubiao.Click        copy hecheng(1..15) captions into the buffer as they are
//   shiyong_fuzhi_mubiao.Click  copiedBlendIsEmpty(buffer) -> "复制的“合成级配”数值为空！"
//   pingjun_mubiao.Click      meanTargets(lower texts, upper texts)
//   quzheng.Click             presetNameFromCaption, presetKeepsTargets(Label9, caption),
//                             applyPreset(file lines, limits, keepTargets)  (calc/preset.h)
//   Check2.Click              stopSwitchProportion(editMode, ticked, Text20 text) (calc/menus.h)
//   Check1.Click / Label5.Click  plain enabling, nothing to compute
//   *.MouseUp                 popupForPlain / popupForHecheng / popupForLabel2 /
//                             popupForCheck2, then fuzhicangCaptions(bin)   (calc/menus.h)
#include "base/colour.h"
#include "calc/score.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

// Sieve rows 1..15: size in mm and Taylor coordinate (size^0.45, three decimals).
inline constexpr std::array<const char *, kSieveRows> kSieveSizes = {
    "53", "37.5", "31.5", "26.5", "19", "16", "13.2", "9.5", "4.75", "2.36", "1.18", "0.6", "0.3", "0.15", "0.075"};
inline constexpr std::array<const char *, kSieveRows> kTaylorTexts = {
    "5.969", "5.109", "4.723", "4.370", "3.762", "3.482", "3.193", "2.754",
    "2.016", "1.472", "1.077", "0.795", "0.582", "0.426", "0.312"};

// The sheet's texts as the controls hold them. Index [r] is sieve row r + 1,
// [j] is bin column j + 1 (1#..6#, 7 = filler).
struct SheetTexts {
    std::array<std::array<std::string, kBinColumns>, kSieveRows> passing; // Text<r>(1..7)
    std::array<std::string, kSieveRows> lower;       // Text<r>(11)
    std::array<std::string, kSieveRows> upper;       // Text<r>(12)
    std::array<std::string, kSieveRows> target;      // mubiao(r)
    std::array<std::string, kSieveRows> targetLabel; // Lab_mubiao(r) caption
    std::array<std::string, kBinColumns> proportion; // Text20(1..7)
    std::array<std::string, kBinColumns> price;      // jiage(1..7)
    std::string asphaltRatio;  // youshibi
    std::string aggregateLoss; // kuangliaosunhao
    std::string asphaltLoss;   // liqingsunhao
    std::string asphaltPrice;  // liqingjiage
    std::string factor;        // Combo1 text
    std::string remarks;       // shuoming
};

// Where a value lies against its design range. Limits out of order make
// every value of the row outside.
enum class RangeClass { Inside, OnLimit, Outside };

struct BlendColours {
    BgrColour fore;      // hecheng(r)
    BgrColour back;      // hecheng(r) and Shape1(r)
};
struct TargetColours {
    BgrColour labelFore; // Lab_mubiao(r)
    BgrColour boxFore;   // mubiao(r)
    BgrColour boxBack;
};
struct LimitColours {
    BgrColour labelFore; // Lab_Text<r>(11) and (12)
    BgrColour boxFore;   // Text<r>(11) and (12)
    BgrColour boxBack;
};

// What the calculation writes. A result that is absent was not reached
// because an earlier step failed (`failure` holds that step's error number);
// the handler leaves those labels and colours as they were.
struct SheetResults {
    std::optional<std::string> total;                         // hecheng(20)
    std::array<std::optional<std::string>, kSieveRows> blend; // hecheng(r)
    std::optional<std::string> cost;                          // zongjiage
    std::array<std::optional<std::string>, kSieveRows> ratio; // chazhi(r)
    std::optional<std::string> score;                         // wuchazhi; "" when not computable
    int scoreFailure = 0;                  // error number when the score could not be computed
    std::optional<std::string> factorCopy;  // Label7
    std::optional<std::string> remarksCopy; // Label8
    std::array<std::optional<BlendColours>, kSieveRows> blendColours;
    std::array<std::optional<TargetColours>, kSieveRows> targetColours;
    std::array<std::optional<LimitColours>, kSieveRows> limitColours;
    int failure = 0; // 0 when every step ran to its end
};

// The whole calculation, in the order of its steps. A failing score only
// empties the score label; any other failure (a number beyond the double
// range) stops the calculation at that step.
SheetResults calculateSheet(const SheetTexts &sheet);

// The steps, each on its own. Functions that take numbers throw
// Failure(kErrOverflow) when a value leaves the double range.

// Sum of the seven proportions, stopped bins included (they read 0).
double proportionTotal(const std::array<double, kBinColumns> &proportions);
// The divisor from the total as shown: the shown number, or 100 for 0.
double divisorFromTotalText(std::string_view totalText);
// The blend of one row as shown: the weighted sum / D * 10, rounded half to
// even to a whole number, / 10, written "0.0".
std::string blendText(const std::array<double, kBinColumns> &passing,
                      const std::array<double, kBinColumns> &proportions, double divisor);

struct CostInputs {
    std::array<double, kBinColumns> price{};
    std::array<double, kBinColumns> proportion{};
    double divisor = 100.0;
    double asphaltRatio = 0.0;  // y, %
    double aggregateLoss = 0.0; // g_a, %
    double asphaltLoss = 0.0;   // g_b, %
    double asphaltPrice = 0.0;  // P_b
};
// The unrounded mix cost C.
double mixCost(const CostInputs &in);
// "" for a cost of exactly 0; else rounded to one decimal half to even and
// then written "0" (half away from zero).
std::string costText(double cost);

// The deviation ratio text of one row: "" (blend equals target to one
// decimal, or the ratio shows 0.00), "超低", "超高", or the ratio "0.00"
// padded with blanks in front to 5 characters.
std::string deviationRatioText(double blend, double target, double lower, double upper);

RangeClass rangeClass(double value, double lower, double upper);
BlendColours blendColoursFor(RangeClass cls);
TargetColours targetColoursFor(RangeClass cls);
LimitColours limitColoursFor(double lower, double upper);

// The deviation score from the sheet's texts. Empty when it cannot be
// computed; `failure`, when given, receives the error number then.
std::optional<double> jisuanwucha(const SheetTexts &sheet, int *failure = nullptr);
// The score inputs read from the sheet's texts; throws Failure(kErrOverflow)
// for a text beyond the double range.
ScoreInputs scoreInputsFrom(const SheetTexts &sheet);

} // namespace kx
