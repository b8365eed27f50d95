// The recipe report laid out on a fixture recipe: sizes, fonts, every text,
// merges, back colours and borders.
#include "print/recipe_report.h"
#include "recipe_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace kx::print;

namespace {

// Starts from a 30 by 100 sheet, larger than the report needs, so the size checks show that layout
// cuts the sheet down to 12 columns and 29 rows.
ReportSheet laidOut(const RecipeTexts &t)
{
    ReportSheet s(30, 100);
    layOutRecipeReport(s, t);
    return s;
}

// Every text the report holds, by (column, row); cells not listed are empty.
std::map<std::pair<int, int>, std::string> expectedTexts(const RecipeTexts &t)
{
    std::map<std::pair<int, int>, std::string> e;
    e[{1, 1}] = t.type + "矿料级配";
    e[{1, 2}] = "型号:";
    e[{2, 2}] = t.type;
    e[{9, 2}] = "编号:";
    e[{11, 2}] = t.number;
    e[{1, 3}] = " 筛孔\r(%)";
    for (int j = 1; j <= 6; ++j) {
        e[{1 + j, 3}] = std::to_string(j) + "#";
        e[{1 + j, 4}] = t.binNames[j - 1];
    }
    e[{8, 3}] = "矿粉";
    e[{9, 3}] = "合成级配";
    e[{10, 3}] = "设计级配范围";
    e[{12, 3}] = "目标级配";
    e[{10, 4}] = "下限";
    e[{11, 4}] = "上限";
    // Sieve s goes on row 4 + s, so the 15 sieves fill rows 5 to 19, and the passing text for bin
    // i goes in column 1 + i, which covers columns 2 to 8.
    for (int s = 1; s <= 15; ++s) {
        e[{1, 4 + s}] = t.sieves[s - 1];
        for (int i = 1; i <= 7; ++i)
            e[{1 + i, 4 + s}] = t.passing[s - 1][i - 1];
        e[{9, 4 + s}] = t.blend[s - 1];
        e[{10, 4 + s}] = t.lower[s - 1];
        e[{11, 4 + s}] = t.upper[s - 1];
        e[{12, 4 + s}] = t.target[s - 1];
    }
    e[{1, 20}] = "产地";
    e[{1, 21}] = "化验单号";
    e[{1, 22}] = "矿料配合比";
    for (int i = 1; i <= 7; ++i) {
        e[{1 + i, 20}] = t.origin[i - 1];
        e[{1 + i, 21}] = t.labReport[i - 1];
    }
    e[{1, 23}] = "备注";
    e[{2, 23}] = t.remarks;
    e[{1, 24}] = "审 核:";
    // The preparer is added to the end of the label in the same cell, not given a cell of its own.
    e[{8, 24}] = "制 表:" + t.preparer;
    return e;
}

TEST(RecipeReport, SizesAndFonts)
{
    const ReportSheet s = laidOut(kx::test::fixtureRecipe());
    ASSERT_EQ(s.columns(), 12);
    ASSERT_EQ(s.rows(), 29);
    const int widths[12] = {78, 55, 55, 55, 55, 55, 55, 55, 67, 48, 48, 62};
    for (int c = 1; c <= 12; ++c)
        EXPECT_EQ(s.columnWidth(c), widths[c - 1]) << c;
    // Row heights are 65 for the title, 40 for rows 2 and 3 and 30 below that. Fonts are 20 for
    // the title, 12 on row 2 and rows 28 to 29 and 10 elsewhere, and only rows 1 and 2 are bold.
    for (int r = 1; r <= 29; ++r) {
        EXPECT_EQ(s.rowHeight(r), r == 1 ? 65 : r <= 3 ? 40 : 30) << r;
        for (int c = 1; c <= 12; ++c) {
            EXPECT_EQ(s.cell(c, r).fontSize, r == 1 ? 20 : r == 2 || r >= 28 ? 12 : 10) << c << "," << r;
            EXPECT_EQ(s.cell(c, r).bold, r <= 2) << c << "," << r;
        }
    }
    EXPECT_TRUE(s.page.fitToWidth);
    EXPECT_TRUE(s.page.centreOnPage);
    EXPECT_EQ(s.page.marginTop, 200);
    EXPECT_EQ(s.page.marginBottom, 100);
    EXPECT_EQ(s.page.marginLeft, 170);
    EXPECT_EQ(s.page.marginRight, 100);
}

TEST(RecipeReport, EveryTextAndAlignment)
{
    const RecipeTexts t = kx::test::fixtureRecipe();
    const ReportSheet s = laidOut(t);
    auto e = expectedTexts(t);
    // Stopped bin alone, empty proportion "%" alone, the total with "%".
    e[{2, 22}] = "10%";
    e[{3, 22}] = "11%";
    e[{4, 22}] = "停用";
    e[{5, 22}] = "13%";
    e[{6, 22}] = "14%";
    e[{7, 22}] = "%";
    e[{8, 22}] = "34%";
    e[{9, 22}] = "100.0%";
    // The date joins the year, month and day texts, each followed by its own unit character.
    e[{8, 25}] = "2026 年12 月14 日";
    for (int r = 1; r <= 29; ++r)
        for (int c = 1; c <= 12; ++c) {
            auto it = e.find({c, r});
            EXPECT_EQ(s.cell(c, r).text, it == e.end() ? "" : it->second) << c << "," << r;
        }
    // Alignment: none on the four value cells of the title and remarks, right
    // on the three labels, centre on everything else written.
    const std::set<std::pair<int, int>> plain = {{2, 2}, {11, 2}, {2, 23}, {3, 24}};
    const std::set<std::pair<int, int>> rightAligned = {{1, 2}, {9, 2}, {1, 24}};
    for (int r = 1; r <= 29; ++r)
        for (int c = 1; c <= 12; ++c) {
            // Cell (3, 24) counts as written even though it has no text, but it is also in plain,
            // so it keeps Default.
            const bool written = e.count({c, r}) || (c == 3 && r == 24);
            const Align want = !written || plain.count({c, r}) ? Align::Default
                               : rightAligned.count({c, r})   ? Align::Right
                                                              : Align::Centre;
            EXPECT_EQ(s.cell(c, r).align, want) << c << "," << r;
        }
}

TEST(RecipeReport, EmptyRecipeKeepsFixedTexts)
{
    const ReportSheet s = laidOut(RecipeTexts{});
    // With every text empty, the fixed labels stay, each proportion cell and the total show "%"
    // alone, and the merges match those of a full recipe.
    EXPECT_EQ(s.cell(1, 1).text, "矿料级配");
    EXPECT_EQ(s.cell(2, 5).text, "");
    for (int c = 2; c <= 8; ++c)
        EXPECT_EQ(s.cell(c, 22).text, "%");
    EXPECT_EQ(s.cell(9, 22).text, "%");
    EXPECT_EQ(s.cell(8, 24).text, "制 表:");
    EXPECT_EQ(s.cell(8, 25).text, " 年 月 日");
    EXPECT_EQ(s.merges(), laidOut(kx::test::fixtureRecipe()).merges());
}

TEST(RecipeReport, MergesAndBackColours)
{
    const ReportSheet s = laidOut(kx::test::fixtureRecipe());
    // Each Range reads as first column, first row, last column, last row, so {1, 3, 1, 4} joins
    // rows 3 and 4 of column 1. The order of the ranges is compared as well.
    const std::vector<Range> want = {{1, 1, 12, 1},  {2, 2, 5, 2},   {9, 2, 10, 2},  {11, 2, 12, 2},
                                     {1, 3, 1, 4},   {8, 3, 8, 4},   {9, 3, 9, 4},   {10, 3, 11, 3},
                                     {12, 3, 12, 4}, {2, 23, 12, 23}, {1, 24, 2, 24}, {3, 24, 4, 24},
                                     {8, 24, 11, 24}, {8, 25, 11, 25}};
    EXPECT_EQ(s.merges(), want);
    for (int r = 1; r <= 29; ++r)
        for (int c = 1; c <= 12; ++c) {
            // Only the blend column has a back colour, from its header on row 3 down to the last
            // sieve row, 19.
            const bool blend = c == 9 && r >= 3 && r <= 19;
            EXPECT_EQ(s.cell(c, r).back, blend ? std::optional<std::uint32_t>(0x80FFFF) : std::nullopt) << c << "," << r;
        }
}

TEST(RecipeReport, Borders)
{
    const ReportSheet s = laidOut(kx::test::fixtureRecipe());
    using B = std::array<std::uint8_t, 4>; // left, top, right, bottom
    for (int r = 1; r <= 29; ++r)
        for (int c = 1; c <= 12; ++c) {
            B want{};
            // Rows 3 to 23 are boxed. Columns 1 and 12 get only top and bottom borders, rows 3 and
            // 23 get a top code of 2, and cell (1, 23) also gets a right border, giving {0, 2, 1,
            // 1}.
            if (r >= 3 && r <= 23) {
                want = (c == 1 || c == 12) ? B{0, 1, 0, 1} : B{1, 1, 1, 1};
                if (r == 3 || r == 23)
                    want[Top] = 2;
                if (c == 1 && r == 23)
                    want[Right] = 1;
            }
            EXPECT_EQ(s.cell(c, r).borders, want) << c << "," << r;
        }
}

TEST(RecipeReport, SecondLayoutReplacesUserChanges)
{
    const RecipeTexts t = kx::test::fixtureRecipe();
    ReportSheet s = laidOut(t);
    // The copy is taken before the text, merges, rows, columns and frozen rows are changed, and
    // the second layout must undo every one of those changes.
    const ReportSheet first = s;
    s.setText(5, 27, "typed");
    s.split({1, 1, 12, 1});
    s.insertRows(3, 2);
    s.appendColumns(3);
    s.freezeRows(4);
    layOutRecipeReport(s, t);
    EXPECT_EQ(s, first);
}

} // namespace
