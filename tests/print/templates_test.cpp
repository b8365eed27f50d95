// The template workbooks and the filling of a copy: only the mapped cells
// change, every other part and cell stays as the template has it.
#include "print/templates.h"
#include "print/xlsx_package.h"
#include "recipe_fixture.h"
#include "temp_dir.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace kx::print;
using kx::test::TempDir;

namespace {

struct CellXml {
    std::string type, value, style, formula;
    bool operator==(const CellXml &) const = default;
};
using Cells = std::map<std::pair<int, int>, CellXml>; // (row, col)

Cells sheetCells(const std::string &path)
{
    ZipArchive zip;
    EXPECT_TRUE(zip.openFile(path, false));
    const auto part = sheetPart(zip, "级配");
    EXPECT_TRUE(part);
    const auto xml = zip.read(*part);
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(xml->data(), xml->size()));
    Cells cells;
    for (auto row : doc.child("worksheet").child("sheetData").children("row"))
        for (auto c : row.children("c")) {
            const auto at = parseCellRef(c.attribute("r").value());
            const std::string t = c.attribute("t").value();
            const std::string v = t == "inlineStr" ? c.child("is").child("t").text().get() : c.child("v").text().get();
            cells[{at->second, at->first}] = {t, v, c.attribute("s").value(), c.child("f").text().get()};
        }
    return cells;
}

std::map<std::string, std::string> parts(const std::string &path)
{
    std::map<std::string, std::string> out;
    for (const char *name : {"[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "docProps/core.xml",
                             "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/theme/theme1.xml",
                             "xl/sharedStrings.xml"}) {
        ZipArchive zip;
        zip.openFile(path, false);
        out[name] = zip.read(name).value_or("<none>");
    }
    return out;
}

std::string str(const std::string &s) { return s; }

TEST(Templates, FilledCopyHoldsExactlyTheMappedCells)
{
    TempDir dir;
    const kx::print::RecipeTexts recipe = kx::test::fixtureRecipe();
    for (auto kind : {TemplateKind::Target, TemplateKind::Production}) {
        SCOPED_TRACE(templateName(kind));
        const std::string tpl = dir.file(templateName(kind) + ".xlsx");
        ASSERT_TRUE(writeTemplate(kind, tpl));
        const std::string before = [&] { std::ifstream in(tpl, std::ios::binary); return std::string(std::istreambuf_iterator<char>(in), {}); }();
        const std::string copy = dir.file("2026-12-14 17-09-14_" + templateName(kind) + ".xlsx");
        const auto cells = templateCells(recipe, kind);
        ASSERT_EQ(fillTemplateCopy(tpl, copy, cells), FillError::None);

        // The expected values, written out from the map.
        std::map<std::pair<int, int>, std::string> want;
        want[{1, 2}] = "AC-13级配";
        for (int j = 1; j <= 6; ++j)
            want[{3, 2 + j}] = "B" + std::to_string(j);
        for (int s = 1; s <= 15; ++s) {
            for (int i = 1; i <= 7; ++i)
                want[{3 + s, 2 + i}] = recipe.passing[s - 1][i - 1];
            want[{3 + s, 11}] = std::to_string(s) + ".5";
            want[{3 + s, 12}] = std::to_string(s + 59);
            if (kind == TemplateKind::Production)
                want[{3 + s, 13}] = "0"; // "t1" has no leading number
        }
        const char *shares[7] = {"0.1", "0.11", "0", "0.13", "0.14", "0", "0.34"};
        for (int i = 1; i <= 7; ++i)
            want[{19, 2 + i}] = shares[i - 1];
        want[{32, 10}] = "2026年12月14日";

        const Cells a = sheetCells(tpl), b = sheetCells(copy);
        for (const auto &[at, c] : b) {
            auto w = want.find(at);
            if (w == want.end() && !a.at(at).formula.empty()) {
                // A formula keeps no value worked out from the empty template.
                EXPECT_EQ(c, (CellXml{"", "", a.at(at).style, a.at(at).formula})) << at.first << "," << at.second;
            } else if (w == want.end()) {
                EXPECT_EQ(c, a.at(at)) << at.first << "," << at.second;
            } else {
                EXPECT_EQ(c.value, w->second) << at.first << "," << at.second;
                EXPECT_EQ(c.type, (at.second <= 9 && at.first != 19) || at.first == 1 || at.first == 32 ? "inlineStr" : "");
                EXPECT_EQ(c.style, a.count(at) ? a.at(at).style : "") << "the cell keeps its format";
            }
        }
        for (const auto &[at, v] : want)
            EXPECT_TRUE(b.count(at)) << at.first << "," << at.second;
        EXPECT_EQ(a.size(), b.size());
        EXPECT_FALSE(b.count({4, 13}) && kind == TemplateKind::Target);
        EXPECT_EQ(parts(copy), parts(tpl)) << "every other part byte for byte";
        {
            // The date has the room of J32 to L32, beside its label.
            ZipArchive zip;
            zip.openFile(copy, false);
            EXPECT_NE(zip.read(*sheetPart(zip, "级配"))->find("<mergeCell ref=\"J32:L32\"/>"), std::string::npos);
        }
        EXPECT_EQ(str(before.substr(0, 4)), "PK\x03\x04");
        const std::string after = [&] { std::ifstream in(tpl, std::ios::binary); return std::string(std::istreambuf_iterator<char>(in), {}); }();
        EXPECT_EQ(after, before) << "the template itself is untouched";
    }
}

TEST(Templates, FormulasAreWorkedOutAnewOnLoad)
{
    TempDir dir;
    const std::string tpl = dir.file("t.xlsx");
    ASSERT_TRUE(writeTemplate(TemplateKind::Production, tpl));
    // The templates hold the blend and the total as formulas whose kept values
    // are those of the empty template.
    const Cells empty = sheetCells(tpl);
    ASSERT_FALSE(empty.at({4, 10}).formula.empty());
    ASSERT_EQ(empty.at({4, 10}).value, "0");
    ASSERT_EQ(empty.at({19, 10}).formula, "SUM(C19:I19)");

    // A workbook made elsewhere may not ask for it: the copy does, with calcPr
    // where the schema puts it.
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.openFile(tpl, true));
        std::string wb = *zip.read("xl/workbook.xml");
        const auto at = wb.find("<calcPr");
        wb.erase(at, wb.find("/>", at) + 2 - at);
        wb.replace(wb.find("</sheets>"), 9, "</sheets><definedNames/>");
        ASSERT_TRUE(zip.replace("xl/workbook.xml", wb));
        ASSERT_TRUE(zip.close());
    }
    const std::string copy = dir.file("c.xlsx");
    ASSERT_EQ(fillTemplateCopy(tpl, copy, templateCells(kx::test::fixtureRecipe(), TemplateKind::Production)),
              FillError::None);
    int formulas = 0;
    for (const auto &[at, c] : sheetCells(copy))
        if (!c.formula.empty()) {
            ++formulas;
            EXPECT_EQ(c.value, "") << at.first << "," << at.second << ": no stale value";
            EXPECT_EQ(c.type, "");
        }
    EXPECT_EQ(formulas, 16);
    ZipArchive zip;
    ASSERT_TRUE(zip.openFile(copy, false));
    const std::string wb = *zip.read("xl/workbook.xml");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(wb.data(), wb.size()));
    const pugi::xml_node calc = doc.child("workbook").child("calcPr");
    EXPECT_STREQ(calc.attribute("fullCalcOnLoad").value(), "1");
    EXPECT_STREQ(calc.previous_sibling().name(), "definedNames");
    EXPECT_EQ(wb.rfind("<?xml", 0), 0u) << "the declaration stays";
}

TEST(Templates, TheCopyReplacesALinkAndNeverWritesThroughIt)
{
    TempDir dir;
    const std::string tpl = dir.file("t.xlsx");
    ASSERT_TRUE(writeTemplate(TemplateKind::Target, tpl));
    std::ofstream(dir.file("precious.txt")) << "keep me";
    const std::string copy = dir.file("2026-12-14 17-09-14_目标级配.xlsx");
    std::filesystem::create_symlink(dir.file("precious.txt"), copy);
    ASSERT_EQ(fillTemplateCopy(tpl, copy, {{1, 2, std::string("x")}}), FillError::None);
    std::ifstream in(dir.file("precious.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(copy));
    EXPECT_EQ(sheetCells(copy).at({1, 2}).value, "x");
    // A second fill under the same name replaces the first copy; no part file stays.
    ASSERT_EQ(fillTemplateCopy(tpl, copy, {{1, 2, std::string("y")}}), FillError::None);
    EXPECT_EQ(sheetCells(copy).at({1, 2}).value, "y");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

TEST(Templates, CellsMissingFromTheSheetAreAddedInOrder)
{
    TempDir dir;
    const std::string tpl = dir.file("t.xlsx");
    ASSERT_TRUE(writeTemplate(TemplateKind::Target, tpl));
    const std::vector<TemplateCell> cells = {{40, 3, 1.5}, {2, 20, std::string("x")}, {2, 1, std::string("a")}};
    ASSERT_EQ(fillTemplateCopy(tpl, dir.file("c.xlsx"), cells), FillError::None);
    const Cells b = sheetCells(dir.file("c.xlsx"));
    EXPECT_EQ(b.at({40, 3}).value, "1.5");
    EXPECT_EQ(b.at({2, 20}).value, "x");
    EXPECT_EQ(b.at({2, 1}).value, "a");
    EXPECT_EQ(b.at({2, 1}).type, "inlineStr");
    // Rows and cells stand in order, as spreadsheet programs require.
    ZipArchive zip;
    zip.openFile(dir.file("c.xlsx"), false);
    const auto xml = zip.read(*sheetPart(zip, "级配"));
    pugi::xml_document doc;
    doc.load_buffer(xml->data(), xml->size());
    int lastRow = 0;
    for (auto row : doc.child("worksheet").child("sheetData").children("row")) {
        EXPECT_GT(row.attribute("r").as_int(), lastRow);
        lastRow = row.attribute("r").as_int();
        int lastCol = 0;
        for (auto c : row.children("c")) {
            EXPECT_GT(parseCellRef(c.attribute("r").value())->first, lastCol);
            lastCol = parseCellRef(c.attribute("r").value())->first;
        }
    }
}

TEST(Templates, ProportionsAndLimitsAsNumbers)
{
    kx::print::RecipeTexts t;
    t.proportion = {"34", "停用", "", "12.5", " 7 ", "1e999", "abc"};
    t.lower[0] = "2.5";
    t.target[0] = "50";
    const auto target = templateCells(t, TemplateKind::Target);
    const auto production = templateCells(t, TemplateKind::Production);
    auto find = [](const std::vector<TemplateCell> &v, int row, int col) -> std::optional<TemplateCell> {
        for (const auto &c : v)
            if (c.row == row && c.col == col)
                return c;
        return std::nullopt;
    };
    EXPECT_EQ(find(target, 19, 3)->value, (std::variant<std::string, double>(0.34)));
    EXPECT_EQ(find(target, 19, 4)->value, (std::variant<std::string, double>(0.0)));
    EXPECT_EQ(find(target, 19, 5)->value, (std::variant<std::string, double>(0.0)));
    EXPECT_EQ(find(target, 19, 6)->value, (std::variant<std::string, double>(0.125)));
    EXPECT_EQ(find(target, 19, 7)->value, (std::variant<std::string, double>(0.07)));
    EXPECT_FALSE(find(target, 19, 8)) << "a number past the range is left as the template has it";
    EXPECT_EQ(find(target, 19, 9)->value, (std::variant<std::string, double>(0.0)));
    EXPECT_EQ(find(target, 4, 11)->value, (std::variant<std::string, double>(2.5)));
    EXPECT_FALSE(find(target, 4, 13));
    EXPECT_EQ(find(production, 4, 13)->value, (std::variant<std::string, double>(50.0)));
    EXPECT_EQ(production.size(), target.size() + 15);
    EXPECT_EQ(target.front(), (TemplateCell{1, 2, std::string("级配")}));
    EXPECT_EQ(target.back(), (TemplateCell{32, 10, std::string("年月日")}));
}

TEST(Templates, BadTemplatesAreReportedAndNoCopyIsMade)
{
    TempDir dir;
    std::ofstream(dir.file("text.xlsx")) << "not a workbook";
    ASSERT_TRUE(writeTemplate(TemplateKind::Target, dir.file("good.xlsx")));
    {
        // A workbook whose only sheet has another name.
        ZipArchive zip;
        std::filesystem::copy_file(dir.file("good.xlsx"), dir.file("other.xlsx"));
        ASSERT_TRUE(zip.openFile(dir.file("other.xlsx"), true));
        std::string wb = *zip.read("xl/workbook.xml");
        wb.replace(wb.find("name=\"级配\""), std::string("name=\"级配\"").size(), "name=\"Sheet1\"");
        ASSERT_TRUE(zip.replace("xl/workbook.xml", wb));
        ASSERT_TRUE(zip.close());
    }
    struct Case {
        const char *tpl;
        FillError error;
    };
    for (const Case &k : {Case{"missing.xlsx", FillError::TemplateMissing}, Case{"text.xlsx", FillError::NotWorkbook},
                          Case{"other.xlsx", FillError::NoSheet}}) {
        SCOPED_TRACE(k.tpl);
        EXPECT_EQ(fillTemplateCopy(dir.file(k.tpl), dir.file("copy.xlsx"), {}), k.error);
        EXPECT_FALSE(std::filesystem::exists(dir.file("copy.xlsx")));
    }
    EXPECT_EQ(fillErrorText(FillError::NoSheet, "/p/t.xlsx"), "模板中没有工作表“级配”:\n/p/t.xlsx");
}

} // namespace
