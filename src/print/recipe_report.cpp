/*
 * Lays a recipe out as a fixed 12-column by 29-row report, first resetting the sheet so nothing
 * from before remains. The steps set column widths, row heights and fonts, then write the title,
 * the table head, one row per sieve, material rows, remarks and signatures, and finally the blend
 * colour, borders and page margins. Merges are made before text is written into their top-left
 * cells.
 */
#include "print/recipe_report.h"

namespace kx::print {

void layOutRecipeReport(ReportSheet &sheet, const RecipeTexts &t)
{
    ReportSheet &g = sheet;
    // The run starts from an empty sheet, so that a second print shows the
    // same report whatever the user had changed.
    g.reset(12, 29);
    g.page.fitToWidth = true;
    g.page.centreOnPage = true;

    const int widths[12] = {78, 55, 55, 55, 55, 55, 55, 55, 67, 48, 48, 62};
    for (int c = 1; c <= 12; ++c)
        g.setColumnWidth(c, widths[c - 1]);
    g.setRowHeight(1, 65);
    g.setRowHeight(2, 40);
    g.setRowHeight(3, 40);
    // All rows from 4 through 29 get height 30.
    for (int r = 4; r <= g.rows(); ++r)
        g.setRowHeight(r, 30);

    for (int c = 1; c <= g.columns(); ++c) {
        g.setFontSize(c, 1, 20);
        g.setBold(c, 1, true);
        g.setFontSize(c, 2, 12);
        g.setBold(c, 2, true);
        for (int r = 3; r <= g.rows(); ++r)
            g.setFontSize(c, r, 10);
        // Rows 28 and 29 were set to 10 by the loop above and are raised to 12 here, so this must
        // come after it.
        g.setFontSize(c, 28, 12);
        g.setFontSize(c, 29, 12);
    }

    auto put = [&](int c, int r, Align mode, const std::string &text) {
        // Default leaves the cell's alignment as it is.
        if (mode != Align::Default)
            g.setAlign(c, r, mode);
        g.setText(c, r, text);
    };
    auto merged = [&](int c1, int r1, int c2, int r2, Align mode, const std::string &text) {
        // The range is merged first, and the text then goes into its top-left cell.
        g.merge({c1, r1, c2, r2});
        put(c1, r1, mode, text);
    };
    const Align centre = Align::Centre, right = Align::Right, none = Align::Default;

    // The title.
    merged(1, 1, g.columns(), 1, centre, t.type + "矿料级配");
    put(1, 2, right, "型号:");
    merged(2, 2, 5, 2, none, t.type);
    merged(9, 2, 10, 2, right, "编号:");
    merged(11, 2, 12, 2, none, t.number);

    // The table head.
    merged(1, 3, 1, 4, centre, " 筛孔\r(%)");
    for (int j = 1; j <= 6; ++j)
        put(1 + j, 3, centre, std::to_string(j) + "#");
    merged(8, 3, 8, 4, centre, "矿粉");
    merged(9, 3, 9, 4, centre, "合成级配");
    merged(10, 3, 11, 3, centre, "设计级配范围");
    merged(12, 3, 12, 4, centre, "目标级配");
    for (int j = 1; j <= 6; ++j)
        put(1 + j, 4, centre, t.binNames[j - 1]);
    put(10, 4, centre, "下限");
    put(11, 4, centre, "上限");

    // One row per sieve.
    for (int s = 1; s <= 15; ++s) {
        // Sieve s goes to row 4 + s, so s = 1 is row 5 and s = 15 is row 19.
        const int r = 4 + s;
        put(1, r, centre, t.sieves[s - 1]);
        // Passing element i goes to column 1 + i, which fills columns 2 to 8.
        for (int i = 1; i <= 7; ++i)
            put(1 + i, r, centre, t.passing[s - 1][i - 1]);
        put(9, r, centre, t.blend[s - 1]);
        put(10, r, centre, t.lower[s - 1]);
        put(11, r, centre, t.upper[s - 1]);
        put(12, r, centre, t.target[s - 1]);
    }

    // Per material.
    put(1, 20, centre, "产地");
    for (int i = 1; i <= 7; ++i)
        put(1 + i, 20, centre, t.origin[i - 1]);
    put(1, 21, centre, "化验单号");
    for (int i = 1; i <= 7; ++i)
        put(1 + i, 21, centre, t.labReport[i - 1]);
    put(1, 22, centre, "矿料配合比");
    for (int i = 1; i <= 7; ++i) {
        const std::string &p = t.proportion[i - 1];
        // A proportion equal to the literal "停用" is shown unchanged, and any other gets "%": "35"
        // becomes "35%".
        put(1 + i, 22, centre, p == "停用" ? p : p + "%");
    }
    put(9, 22, centre, t.total + "%");

    // Remarks and signatures.
    put(1, 23, centre, "备注");
    merged(2, 23, 12, 23, none, t.remarks);
    merged(1, 24, 2, 24, right, "审 核:");
    merged(3, 24, 4, 24, none, "");
    merged(8, 24, 11, 24, centre, "制 表:" + t.preparer);
    merged(8, 25, 11, 25, centre, t.year + " 年" + t.month + " 月" + t.day + " 日");

    // Rows 3 to 19 cover the head and all sieve rows of column 9.
    for (int r = 3; r <= 19; ++r)
        g.setBackColour(9, r, kBlendBack);

    // Rows 3 to 23 make up the bordered table. Columns 1 and 12 get two settings per cell and the
    // others one, and rows 3 and 23 get one more per column.
    for (int c = 1; c <= 12; ++c) {
        for (int r = 3; r <= 23; ++r) {
            if (c == 1 || c == 12) {
                g.setBorder(c, r, 2, 1, 0);
                g.setBorder(c, r, 4, 1, 0);
            } else {
                g.setBorder(c, r, 0, 1, 0);
            }
        }
        g.setBorder(c, 3, 2, 2, 0);
        g.setBorder(c, 23, 2, 2, 0);
    }
    g.setBorder(1, 23, 3, 1, 0);

    // Page margins, tenths of a millimetre.
    g.page.marginTop = 200;
    g.page.marginBottom = 100;
    g.page.marginLeft = 170;
    g.page.marginRight = 100;
}

} // namespace kx::print
