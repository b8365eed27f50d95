#pragma once
// The recipe report: the shown recipe laid out as a one-page report sheet,
// and the texts of the recipe sheet that the print commands read.
#include "base/colour.h"
#include "print/report_sheet.h"

#include <array>
#include <string>

namespace kx::print {

// The recipe sheet's texts as they stand on screen; [i - 1] is element i,
// [s - 1] sieve row s (53 mm down to 0.075 mm).
struct RecipeTexts {
    std::string type;   // fuhefeimingcheng
    std::string number; // peifangbianhao
    std::array<std::string, 6> binNames;  // cang(1..6)
    std::array<std::string, 15> sieves;   // shaikong(1..15)
    std::array<std::array<std::string, 7>, 15> passing; // elements 1..7 of Text1..Text15
    std::array<std::string, 15> lower, upper;           // elements 11 and 12
    std::array<std::string, 15> blend;  // hecheng(1..15)
    std::string total;                  // hecheng(20)
    std::array<std::string, 15> target; // mubiao(1..15)
    std::array<std::string, 7> origin, labReport, proportion; // chandi, huayandanhao, Text20
    std::string remarks, preparer; // shuoming, zhibiao
    std::string year, month, day;  // nian, yue, ri
};

// The back colour of the blend column, 0x00BBGGRR.
constexpr std::uint32_t kBlendBack = kx::kLightYellow;

// Lays the recipe out on the sheet, replacing whatever it held.
void layOutRecipeReport(ReportSheet &sheet, const RecipeTexts &recipe);

} // namespace kx::print
