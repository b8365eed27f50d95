// The template workbooks and the filling of a copy: only the mapped cells
// change, every other part and cell stays as the template has it.
#include "calc/gradation.h"
#include "calc/numtext.h"
#include "print/templates.h"
#include "print/xlsx_package.h"
#include "recipe_fixture.h"
#include "temp_dir.h"

#include <pugixml.hpp>

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

using namespace kx::print;
using kx::test::TempDir;

namespace {

// One <c> element as stored: its t attribute, its value (the inline text or the <v> text), its s
// style and its formula text; the defaulted == compares all four.
struct CellXml {
    std::string type, value, style, formula;
    bool operator==(const CellXml &) const = default;
};
using Cells = std::map<std::pair<int, int>, CellXml>; // (row, col)

// Reads the sheet named "级配" of a workbook and keys each stored cell by (row, column); a missing
// sheet or part fails the test through the EXPECTs before the dereference.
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
            // parseCellRef gives the column first and the row second, so the key swaps them to
            // (row, column).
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
    // Both templates go through the same checks; the fixture recipe fills the mapped cells, and
    // the template file is read in full before the fill so it can be compared byte for byte
    // afterwards.
    for (auto kind : {TemplateKind::Target, TemplateKind::Production}) {
        SCOPED_TRACE(templateName(kind));
        const std::string tpl = dir.file(templateName(kind) + ".xlsx");
        ASSERT_TRUE(writeTemplate(kind, tpl));
        const std::string before = [&] { std::ifstream in(tpl, std::ios::binary); return std::string(std::istreambuf_iterator<char>(in), {}); }();
        // The copy's name starts with a date and time; the cell (32, 10) is expected to show the
        // date in that name, 2026年12月14日.
        const std::string copy = dir.file("2026-12-14 17-09-14_" + templateName(kind) + ".xlsx");
        const auto cells = templateCells(recipe, kind);
        ASSERT_EQ(fillTemplateCopy(tpl, copy, cells, templateResults(recipe)), FillError::None);

        // The expected values, written out from the map.
        std::map<std::pair<int, int>, std::string> want;
        // Keys are (row, column): row 1 column 2 is the title, row 3 columns 3 to 8 the bin
        // labels, rows 4 to 18 the fifteen sieve rows.
        want[{1, 2}] = "AC-13级配";
        for (int j = 1; j <= 6; ++j)
            want[{3, 2 + j}] = "B" + std::to_string(j);
        for (int s = 1; s <= 15; ++s) {
            for (int i = 1; i <= 7; ++i) {
                want[{3 + s, 2 + i}] = recipe.passing[s - 1][i - 1];
                // The hidden cells of the blend formulas: the text again
                // (P to V) and the number the window reads from it (W to AC).
                want[{3 + s, 15 + i}] = recipe.passing[s - 1][i - 1];
                want[{3 + s, 22 + i}] = "0"; // "p1.1" has no leading number
            }
            // Columns 11 and 12 of each sieve row hold the fixture's two other values for that
            // row, e.g. "1.5" and "60" for row 4; only the production template also fills column
            // 13.
            want[{3 + s, 11}] = std::to_string(s) + ".5";
            want[{3 + s, 12}] = std::to_string(s + 59);
            if (kind == TemplateKind::Production)
                want[{3 + s, 13}] = "0"; // "t1" has no leading number
        }
        // Row 19 holds each proportion as a share of 100; with the stopped or empty bins at 0,
        // they add to 0.82, the 82 the total cell keeps.
        const char *shares[7] = {"0.1", "0.11", "0", "0.13", "0.14", "0", "0.34"};
        for (int i = 1; i <= 7; ++i)
            want[{19, 2 + i}] = shares[i - 1];
        want[{32, 10}] = "2026年12月14日";

        const Cells a = sheetCells(tpl), b = sheetCells(copy);
        // Every stored cell of the copy falls into one of three cases: an unmapped formula cell
        // keeps formula and style but gets the window's value and loses its type; any other
        // unmapped cell is unchanged; a mapped cell gets the mapped value and keeps its style.
        for (const auto &[at, c] : b) {
            auto w = want.find(at);
            if (w == want.end() && !a.at(at).formula.empty()) {
                // The blend and the total keep what the window shows: the
                // passing texts read 0, the proportions add up to 82.
                const std::string kept = at == std::pair(19, 10) ? "82" : "0";
                EXPECT_EQ(c, (CellXml{"", kept, a.at(at).style, a.at(at).formula})) << at.first << "," << at.second;
            } else if (w == want.end()) {
                EXPECT_EQ(c, a.at(at)) << at.first << "," << at.second;
            } else {
                EXPECT_EQ(c.value, w->second) << at.first << "," << at.second;
                // Mapped cells are inline text in the visible passing columns 3 to 9 (but not in
                // the number row 19), in the hidden text columns 16 to 22, and in the title and
                // date rows; the rest are plain numbers.
                const bool text = (at.second <= 9 && at.first != 19) || (at.second >= 16 && at.second <= 22) ||
                                  at.first == 1 || at.first == 32;
                EXPECT_EQ(c.type, text ? "inlineStr" : "");
                EXPECT_EQ(c.style, a.count(at) ? a.at(at).style : "") << "the cell keeps its format";
            }
        }
        for (const auto &[at, v] : want)
            EXPECT_TRUE(b.count(at)) << at.first << "," << at.second;
        // The only cells added are the 2 × 15 × 7 = 210 hidden ones; every other mapped cell
        // already stands in the template.
        EXPECT_EQ(a.size() + 2 * 15 * 7, b.size()) << "the template has no cells where the hidden ones go";
        // The target template has no cell in column 13, and filling adds none.
        EXPECT_FALSE(b.count({4, 13}) && kind == TemplateKind::Target);
        EXPECT_EQ(parts(copy), parts(tpl)) << "every other part byte for byte";
        {
            // The date has the room of J32 to L32, beside its label.
            ZipArchive zip;
            zip.openFile(copy, false);
            EXPECT_NE(zip.read(*sheetPart(zip, "级配"))->find("<mergeCell ref=\"J32:L32\"/>"), std::string::npos);
        }
        // A written template starts with the ZIP local file header, so the later comparison is
        // between real workbooks.
        EXPECT_EQ(str(before.substr(0, 4)), "PK\x03\x04");
        const std::string after = [&] { std::ifstream in(tpl, std::ios::binary); return std::string(std::istreambuf_iterator<char>(in), {}); }();
        EXPECT_EQ(after, before) << "the template itself is untouched";
    }
}

// A template edited outside the program is filled; the fill must still ask for a full calculation
// on load and must keep a value only for formulas it knows.
TEST(Templates, FormulasKeepOnlyTheWindowsValues)
{
    TempDir dir;
    const std::string tpl = dir.file("t.xlsx");
    ASSERT_TRUE(writeTemplate(TemplateKind::Production, tpl));
    // A template changed elsewhere: its workbook does not ask to be worked out
    // on load, and the blend of row 5 is another formula, with a kept value.
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.openFile(tpl, true));
        const std::string part = *sheetPart(zip, "级配");
        std::string wb = *zip.read("xl/workbook.xml"), sheet = *zip.read(part);
        // Removes the self-closing calcPr element, from "<calcPr" through its "/>".
        const auto at = wb.find("<calcPr");
        wb.erase(at, wb.find("/>", at) + 2 - at);
        // Replaces everything from J5's <f> up to its </c> with another formula and a kept value
        // of 7.
        const auto j5 = sheet.find("<f>", sheet.find("<c r=\"J5\""));
        sheet.replace(j5, sheet.find("</c>", j5) - j5, "<f>SUM(C5:I5)</f><v>7</v>");
        ASSERT_TRUE(zip.replace("xl/workbook.xml", wb) && zip.replace(part, sheet));
        ASSERT_TRUE(zip.close());
    }
    kx::print::RecipeTexts recipe = kx::test::fixtureRecipe(); // proportions adding up to 82
    // Row 4 reads 100 in every bin, so its blend is 100 × 82 / 82 = 100, and row 4's J cell keeps
    // "100".
    recipe.passing[0].fill("100");
    const std::string copy = dir.file("c.xlsx");
    ASSERT_EQ(fillTemplateCopy(tpl, copy, templateCells(recipe, TemplateKind::Production), templateResults(recipe)),
              FillError::None);
    // The blend and the total keep what the window shows (the other rows'
    // texts read 0); the changed formula keeps nothing.
    const Cells b = sheetCells(copy);
    for (int row = 4; row <= 19; ++row) {
        const CellXml &c = b.at({row, 10});
        EXPECT_EQ(c.type, "");
        // J5 holds the changed formula, whose kept value is dropped because it is not the
        // template's own blend.
        EXPECT_EQ(c.value, row == 4 ? "100" : row == 5 ? "" : row == 19 ? "82" : "0") << row;
        EXPECT_EQ(c.formula == "SUM(C5:I5)", row == 5);
    }
    ZipArchive zip;
    ASSERT_TRUE(zip.openFile(copy, false));
    const std::string wb = *zip.read("xl/workbook.xml");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(wb.data(), wb.size()));
    const pugi::xml_node calc = doc.child("workbook").child("calcPr");
    // The fill puts calcPr back with fullCalcOnLoad="1", right after definedNames.
    EXPECT_STREQ(calc.attribute("fullCalcOnLoad").value(), "1");
    EXPECT_STREQ(calc.previous_sibling().name(), "definedNames") << "where the schema puts it";
    EXPECT_EQ(wb.rfind("<?xml", 0), 0u) << "the declaration stays";
}

TEST(Templates, TheCopyReplacesALinkAndNeverWritesThroughIt)
{
    TempDir dir;
    const std::string tpl = dir.file("t.xlsx");
    ASSERT_TRUE(writeTemplate(TemplateKind::Target, tpl));
    std::ofstream(dir.file("precious.txt")) << "keep me";
    const std::string copy = dir.file("2026-12-14 17-09-14_目标级配.xlsx");
    // The copy's path is a symbolic link to a file outside the fill; filling must replace the link
    // with a new file and leave the file it points to as it was.
    std::filesystem::create_symlink(dir.file("precious.txt"), copy);
    ASSERT_EQ(fillTemplateCopy(tpl, copy, {{1, 2, std::string("x")}}), FillError::None);
    std::ifstream in(dir.file("precious.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(copy));
    EXPECT_EQ(sheetCells(copy).at({1, 2}).value, "x");
    // A second fill under the same name replaces the first copy; no part file stays.
    ASSERT_EQ(fillTemplateCopy(tpl, copy, {{1, 2, std::string("y")}}), FillError::None);
    EXPECT_EQ(sheetCells(copy).at({1, 2}).value, "y");
    // The folder then holds exactly the template, precious.txt and the copy, with no leftover
    // working file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

TEST(Templates, CellsMissingFromTheSheetAreAddedInOrder)
{
    TempDir dir;
    const std::string tpl = dir.file("t.xlsx");
    ASSERT_TRUE(writeTemplate(TemplateKind::Target, tpl));
    // None of these cells is in the template: a row past the last one, a column past the row's end
    // and a column before its first cell.
    const std::vector<TemplateCell> cells = {{40, 3, 1.5}, {2, 20, std::string("x")}, {2, 1, std::string("a")}};
    ASSERT_EQ(fillTemplateCopy(tpl, dir.file("c.xlsx"), cells), FillError::None);
    const Cells b = sheetCells(dir.file("c.xlsx"));
    EXPECT_EQ(b.at({40, 3}).value, "1.5");
    EXPECT_EQ(b.at({2, 20}).value, "x");
    EXPECT_EQ(b.at({2, 1}).value, "a");
    // A number is written as its plain decimal text, and a text as an inline string.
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

TEST(Templates, NumbersAsTheWindowReadsThem)
{
    kx::print::RecipeTexts t;
    // Proportions as the window reads them: "34" gives a share of 0.34, "停用", the empty text and
    // "abc" give 0, " 7 " gives 0.07 once trimmed, and "1e999", past the double range, gives no
    // cell at all.
    t.proportion = {"34", "停用", "", "12.5", " 7 ", "1e999", "abc"};
    t.passing[0] = {"12abc", "1e999", "停用", "", "7 5", "-1/2", "1e1"};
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
    // A row's first value goes to column 11, and its second value to column 13, only in the
    // production template, which has one more cell for each of the 15 rows.
    EXPECT_EQ(find(target, 4, 11)->value, (std::variant<std::string, double>(2.5)));
    EXPECT_FALSE(find(target, 4, 13));
    EXPECT_EQ(find(production, 4, 13)->value, (std::variant<std::string, double>(50.0)));
    EXPECT_EQ(production.size(), target.size() + 15);
    EXPECT_EQ(target.front(), (TemplateCell{1, 2, std::string("级配")}));
    EXPECT_EQ(*find(target, 32, 10), (TemplateCell{32, 10, std::string("年月日")}));
    // The passing texts stay texts; the hidden cells beside them hold each
    // text again and the number the window reads from it, none for a text
    // past the double range.
    const double read[7] = {12, 0, 0, 0, 75, -1, 10};
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(t.passing[0][i - 1]);
        EXPECT_EQ(find(target, 4, 2 + i)->value, (std::variant<std::string, double>(t.passing[0][i - 1])));
        if (i == 2) {
            EXPECT_FALSE(find(target, 4, 15 + i) || find(target, 4, 22 + i));
            continue;
        }
        EXPECT_EQ(find(target, 4, 15 + i)->value, (std::variant<std::string, double>(t.passing[0][i - 1])));
        EXPECT_EQ(find(target, 4, 22 + i)->value, (std::variant<std::string, double>(read[i - 1])));
    }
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
    // A missing file, a file that is not a ZIP workbook and a workbook without the sheet "级配" each
    // give their own error, and none of them leaves a copy behind.
    for (const Case &k : {Case{"missing.xlsx", FillError::TemplateMissing}, Case{"text.xlsx", FillError::NotWorkbook},
                          Case{"other.xlsx", FillError::NoSheet}}) {
        SCOPED_TRACE(k.tpl);
        EXPECT_EQ(fillTemplateCopy(dir.file(k.tpl), dir.file("copy.xlsx"), {}), k.error);
        EXPECT_FALSE(std::filesystem::exists(dir.file("copy.xlsx")));
    }
    EXPECT_EQ(fillErrorText(FillError::NoSheet, "/p/t.xlsx"), "模板中没有工作表“级配”:\n/p/t.xlsx");
}

// The formulas of a filled copy worked out with plain double arithmetic, the
// way a spreadsheet program works out the operators and functions they use.
class SheetFormulas {
public:
    // One worked-out value; blank marks a cell that is not stored in the sheet, which reads as 0
    // or as an empty text.
    struct Value {
        enum Kind { Number, Text, Error } kind = Number;
        double number = 0.0;
        std::string text;
        bool blank = false; // reads 0, or "" as a text
    };

    // Formula cells are kept by their formula text and their kept values are ignored; inline
    // strings become texts and other <v> cells numbers. Keys here are (column, row), the other way
    // round from Cells.
    explicit SheetFormulas(const std::string &path)
    {
        ZipArchive zip;
        EXPECT_TRUE(zip.openFile(path, false));
        const auto sheet = zip.read(*sheetPart(zip, "级配")), book = zip.read("xl/workbook.xml");
        pugi::xml_document doc, wb;
        EXPECT_TRUE(doc.load_buffer(sheet->data(), sheet->size()) && wb.load_buffer(book->data(), book->size()));
        for (auto row : doc.child("worksheet").child("sheetData").children("row"))
            for (auto c : row.children("c")) {
                const auto at = *parseCellRef(c.attribute("r").value());
                if (c.child("f"))
                    formulas_[at] = c.child("f").text().get();
                else if (std::string(c.attribute("t").value()) == "inlineStr")
                    values_[at] = {Value::Text, 0.0, c.child("is").child("t").text().get()};
                else if (c.child("v"))
                    values_[at] = {Value::Number, std::strtod(c.child("v").text().get(), nullptr), {}};
            }
        for (auto n : wb.child("workbook").child("definedNames").children("definedName"))
            names_[n.attribute("name").value()] = n.text().get();
    }

    // A formula cell is worked out anew on each read, following its references.
    Value cell(int col, int row)
    {
        if (auto f = formulas_.find({col, row}); f != formulas_.end())
            return evaluate(f->second);
        auto v = values_.find({col, row});
        return v == values_.end() ? Value{Value::Number, 0.0, {}, true} : v->second;
    }

private:
    // The whole formula must be consumed; text left over after the top-level comparison fails the
    // test.
    Value evaluate(const std::string &formula)
    {
        Parser p{*this, formula};
        const Value v = p.comparison(true);
        EXPECT_EQ(p.at, formula.size()) << formula;
        return v;
    }

    // A recursive descent over the formula text, with at as the cursor; each level calls the next
    // tighter one, down to primary.
    struct Parser {
        SheetFormulas &book;
        std::string_view s;
        size_t at = 0;

        static Value number(double v) { return {Value::Number, v, {}}; }
        static Value error() { return {Value::Error, 0.0, {}}; }
        bool eat(std::string_view token)
        {
            if (s.substr(at, token.size()) != token)
                return false;
            at += token.size();
            return true;
        }
        void expect(std::string_view token) { EXPECT_TRUE(eat(token)) << "at " << at << " of " << s; }

        // Operators by precedence; `live` false only reads a branch not taken.
        Value comparison(bool live)
        {
            Value a = additive(live);
            // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
            // One comparison at most is taken, and it compares the number fields, giving 1 or 0.
            for (const char *op : {"<=", ">=", "<>", "=", "<", ">"})
                if (eat(op)) {
                    const Value b = additive(live);
                    if (a.kind == Value::Error || b.kind == Value::Error)
                        return error();
                    const std::string o = op;
                    const double x = a.number, y = b.number;
                    return number(o == "<=" ? x <= y : o == ">=" ? x >= y : o == "<>" ? x != y : o == "=" ? x == y
                                                                              : o == "<" ? x < y : x > y);
                }
            return a;
        }
        Value additive(bool live) { return binary(live, &Parser::term, "+-"); }
        Value term(bool live) { return binary(live, &Parser::unary, "*/"); }
        // Left-associative: "8/2*2" gives 8. Any operand that is not a number, or a division by
        // zero, turns the result into an error.
        Value binary(bool live, Value (Parser::*operand)(bool), std::string_view ops)
        {
            Value a = (this->*operand)(live);
            while (at < s.size() && ops.find(s[at]) != std::string_view::npos) {
                const char op = s[at++];
                const Value b = (this->*operand)(live);
                if (a.kind != Value::Number || b.kind != Value::Number || (op == '/' && b.number == 0.0))
                    a = error();
                else
                    a = number(op == '+' ? a.number + b.number : op == '-' ? a.number - b.number
                                                               : op == '*' ? a.number * b.number : a.number / b.number);
            }
            return a;
        }
        // Minus binds tighter than * and /, so "-2*3" reads as (-2)*3; it may repeat, as in "--1".
        Value unary(bool live)
        {
            if (eat("-")) {
                const Value v = unary(live);
                return v.kind == Value::Number ? number(-v.number) : error();
            }
            return primary(live);
        }
        Value primary(bool live)
        {
            // Without this check the digit and name tests below would read past the end.
            if (at >= s.size()) {
                ADD_FAILURE() << "the formula ends early: " << s;
                return error();
            }
            if (eat("(")) {
                const Value v = comparison(live);
                expect(")");
                return v;
            }
            // A number literal is read by from_chars up to the first character it cannot take.
            if (std::isdigit(static_cast<unsigned char>(s[at])) || s[at] == '.') {
                double v = 0.0;
                at = std::from_chars(s.data() + at, s.data() + s.size(), v).ptr - s.data();
                return number(v);
            }
            std::string sheet;
            // A quoted sheet name runs to the next quote and must be followed by "!"; the cursor
            // is clamped to the end if no closing quote comes.
            if (eat("'")) {
                sheet = std::string(s.substr(at, s.find('\'', at) - at));
                at = std::min(s.size(), at + sheet.size() + 1);
                expect("!");
            }
            const size_t from = at;
            // A name takes letters, digits, $, _ and any byte of 0x80 or above, so UTF-8 names
            // fit; a "(" right after it makes it a function call.
            while (at < s.size() && (std::isalnum(static_cast<unsigned char>(s[at])) || s[at] == '$' || s[at] == '_' ||
                                     static_cast<unsigned char>(s[at]) >= 0x80))
                ++at;
            std::string name(s.substr(from, at - from));
            EXPECT_FALSE(name.empty()) << "at " << at << " of " << s;
            if (eat("("))
                return call(name, live);
            // Dollar signs are dropped so "$C$4" reads as C4. In a branch not taken, the name is
            // only skipped and nothing is looked up.
            std::erase(name, '$');
            if (!live)
                return {};
            // A cell reference is read from this sheet; any other name must be a defined name of
            // the workbook and is worked out as a formula of its own.
            if (const auto ref = parseCellRef(name)) {
                EXPECT_TRUE(sheet.empty() || sheet == "级配");
                return book.cell(ref->first, ref->second);
            }
            EXPECT_TRUE(book.names_.count(name)) << name;
            return book.evaluate(book.names_[name]);
        }
        Value call(const std::string &fn, bool live)
        {
            const auto truth = [](const Value &v) { return v.kind == Value::Number && v.number != 0.0; };
            // IF, IFERROR and CHOOSE parse every argument to move the cursor, but work out only
            // the branch they pick; an error in IF's test gives an error.
            if (fn == "IF") {
                const Value test = comparison(live);
                expect(",");
                const Value a = comparison(live && truth(test));
                expect(",");
                const Value b = comparison(live && !truth(test));
                expect(")");
                return test.kind == Value::Error ? error() : truth(test) ? a : b;
            }
            if (fn == "IFERROR") {
                const Value a = comparison(live);
                expect(",");
                const Value b = comparison(live && a.kind == Value::Error);
                expect(")");
                return a.kind == Value::Error ? b : a;
            }
            // The index picks the k-th later argument; an index that is not a number or matches
            // none gives an error.
            if (fn == "CHOOSE") {
                const Value index = comparison(live);
                Value chosen = error();
                for (int k = 1; eat(","); ++k) {
                    const Value v = comparison(live && index.number == k);
                    if (index.kind == Value::Number && index.number == k)
                        chosen = v;
                }
                expect(")");
                return chosen;
            }
            // Other functions work out all their arguments first; a call in a branch not taken
            // gives an empty value after parsing.
            std::vector<Value> args;
            do
                args.push_back(comparison(live));
            while (eat(","));
            expect(")");
            if (!live)
                return {};
            if (fn == "EXACT") {
                // EXACT compares texts; a number becomes text through kx::plainText and a blank
                // becomes the empty text.
                const auto textOf = [](const Value &v) {
                    return v.blank ? std::string() : v.kind == Value::Text ? v.text : kx::plainText(v.number);
                };
                if (args[0].kind == Value::Error || args[1].kind == Value::Error)
                    return error();
                return number(textOf(args[0]) == textOf(args[1]));
            }
            if (fn == "VALUE") {
                if (args[0].kind != Value::Text)
                    return args[0];
                // Text is trimmed and must parse whole, so " 9.5" gives 9.5 while "12abc" and the
                // empty text give an error; a number passes through unchanged.
                const std::string t = kx::trim(args[0].text);
                double v = 0.0;
                const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
                return t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size() ? error() : number(v);
            }
            // Every remaining function takes only numbers; any other argument gives an error.
            for (const Value &a : args)
                if (a.kind != Value::Number)
                    return error();
            const double x = args[0].number;
            if (fn == "INT")
                return number(std::floor(x));
            if (fn == "ABS")
                return number(std::fabs(x));
            if (fn == "SIGN")
                return number(x > 0 ? 1 : x < 0 ? -1 : 0);
            if (fn == "LOG10")
                return x > 0 ? number(std::log10(x)) : error();
            if (fn == "MOD")
                return number(x - args[1].number * std::floor(x / args[1].number));
            if (fn == "ROUND") {
                // Half away from zero, on the decimal digits asked for.
                const int digits = static_cast<int>(args[1].number);
                // Negative digits round to tens and beyond: ROUND(1250, -2) is round(12.5) × 100 =
                // 1300.
                const double scale = std::pow(10.0, std::abs(digits));
                return number(digits >= 0 ? std::round(x * scale) / scale : std::round(x / scale) * scale);
            }
            ADD_FAILURE() << "no function " << fn;
            return error();
        }
    };

    std::map<std::pair<int, int>, std::string> formulas_; // (column, row)
    std::map<std::pair<int, int>, Value> values_;
    std::map<std::string, std::string> names_;
};

// Recipes whose blend the spreadsheet's own rounding would show otherwise:
// each row's passing percentages of bins 1# to 7 and the blend text the main
// window shows for it; the rows not listed hold 0 and blend to 0.0.
struct BlendRow {
    // Bins past those listed are null pointers in the std::array, which blendRecipe reads as "0".
    std::array<const char *, 7> passing;
    const char *blend;
};
struct BlendCase {
    const char *what;
    std::array<const char *, 7> proportions;
    const char *total;
    std::vector<BlendRow> rows;
};
// The trailing comments give ten times the blend. In the first case 62.3 × 35 + 15.7 × 45 + 98.9 ×
// 20 = 4865 over the total 100 is 48.65, shown 48.6, while the next row's 17.15 is shown 17.2.
// With proportions 0.1 and 0.2, (10 × 0.1 + 20 × 0.2) / 0.3 = 16.67 shows as 16.7.
const BlendCase kBlendCases[] = {
    {"proportions adding up to 100, rows on an exact half",
     {"35", "45", "20", "停用", "", "", ""},
     "100",
     {{{"62.3", "15.7", "98.9"}, "48.6"}, // 486.5
      {{"8.1", "2.3", "66.4"}, "17.2"},   // 171.5
      {{"4.25", "4.25", "4.25"}, "4.2"},
      {{"100", "100", "100"}, "100.0"}}},
    {"proportions adding up to 98.5",
     {"28", "25", "20.5", "22", "停用", "", "3"},
     "98.5",
     {{{"100", "100", "100", "100", "100", "100", "100"}, "100.0"},
      {{"92.1", "100", "100", "100", "100", "100", "100"}, "97.8"},
      {{"35.2", "93.5", "100", "100", "100", "100", "100"}, "79.9"},
      {{"0.8", "3.2", "20.6", "98.1", "100", "100", "100"}, "30.3"},
      {{"0.2", "0.4", "0.6", "8.3", "100", "100", "85.6"}, "4.7"}}},
    {"a weighted sum a unit in the last place below a half", // 621.4999999999999
     {"0", "0", "30", "35", "22", "30", "15"},
     "132",
     {{{"74.3", "84.3", "74.8", "54.8", "74.9", "35.1", "89.4"}, "62.1"}}},
    {"a weighted sum a unit in the last place above a half", // 244.50000000000003
     {"45", "18.5", "5", "10", "0", "3", "7.5"},
     "89",
     {{{"12.3", "47.7", "48.0", "21.9", "16.5", "71.2", "9.0"}, "24.5"}}},
    {"a proportion that row 19 does not give back times 100 (0.28 * 100 is not 28)",
     {"33", "28", "17", "", "", "", ""},
     "78",
     {{{"55.5", "75", "67.2"}, "65.0"}}}, // 650.5
    {"a stopped bin counts 0, a half at zero",
     {"50", "停用", "50", "", "", "", ""},
     "100",
     {{{"10", "90", "30"}, "20.0"}, {{"0.05", "77", "0.05"}, "0.0"}}},
    {"proportions 0.1 and 0.2 divide by the total shown", {"0.1", "0.2", "", "", "", "", ""}, "0.3",
     {{{"10", "20"}, "16.7"}, {{"100", "100"}, "100.0"}}},
    {"no proportions divide by 100", {"", "", "", "", "", "", ""}, "0", {{{"50", "50", "50"}, "0.0"}}},
    {"texts read by their leading number, typed into bin 3 of a starter recipe",
     {"0", "0", "32", "22", "13", "29", "4"},
     "100",
     {{{"0.9", "3.2", "12abc", "96.8", "100", "100", "100"}, "71.1"},
      {{"0.6", "0.8", "7 5", "12.5", "88.4", "100", "100"}, "71.2"}, // blanks are skipped
      {{"0.5", "0.6", "3,5", "1.6", "6.2", "84.7", "100"}, "30.7"},
      {{"0.5", "0.5", "45%", "1.1", "2.1", "58.3", "100"}, "35.8"},
      {{"0.4", "0.5", "1/2", "0.9", "1.5", "40.1", "100"}, "16.3"}, // not a date
      {{"0.4", "0.4", "1e1", "0.8", "1.2", "26.5", "99.5"}, "15.2"},
      {{"0.3", "0.4", " 9.5", "0.7", "1", "17.8", "96.2"}, "12.3"},
      {{"0.3", "0.3", "停用", "0.5", "0.8", "11.2", "85.3"}, "6.9"},
      {{"2.1", "21.4", "", "100", "100", "100", "100"}, "68.0"}}},
};

kx::print::RecipeTexts blendRecipe(const BlendCase &k)
{
    // Starts from the fixture so that every field the case does not name is set, then zeroes all
    // passing texts before writing the rows listed.
    kx::print::RecipeTexts t = kx::test::fixtureRecipe();
    for (auto &row : t.passing)
        row.fill("0");
    for (size_t r = 0; r < k.rows.size(); ++r)
        for (int i = 0; i < 7; ++i)
            t.passing[r][i] = k.rows[r].passing[i] ? k.rows[r].passing[i] : "0";
    for (int i = 0; i < 7; ++i)
        t.proportion[i] = k.proportions[i];
    return t;
}

// What the main window shows for the case, row 1 to 15 and the total; checked
// against the texts of the table first.
std::vector<std::string> windowTexts(const BlendCase &k)
{
    kx::SheetTexts sheet;
    const kx::print::RecipeTexts t = blendRecipe(k);
    sheet.passing = t.passing;
    sheet.proportion = t.proportion;
    const kx::SheetResults shown = kx::calculateSheet(sheet);
    std::vector<std::string> out;
    for (int r = 0; r < 15; ++r) {
        out.push_back(shown.blend[r].value_or("<none>"));
        EXPECT_EQ(out.back(), r < int(k.rows.size()) ? k.rows[r].blend : "0.0") << "row " << r + 1;
    }
    out.push_back(shown.total.value_or("<none>"));
    EXPECT_EQ(out.back(), k.total);
    return out;
}

// Fills both templates for every case into `dir`: (case, kind, copy).
std::vector<std::tuple<const BlendCase *, TemplateKind, std::string>> fillBlendCases(const TempDir &dir)
{
    std::vector<std::tuple<const BlendCase *, TemplateKind, std::string>> out;
    for (auto kind : {TemplateKind::Target, TemplateKind::Production}) {
        const std::string tpl = dir.file(templateName(kind) + ".xlsx");
        EXPECT_TRUE(writeTemplate(kind, tpl));
        for (const BlendCase &k : kBlendCases) {
            // The case's index, from its place in kBlendCases, keeps each copy's name apart within
            // the one folder.
            const std::string copy = dir.file("case" + std::to_string(&k - kBlendCases) + "_" + templateName(kind) + ".xlsx");
            const auto recipe = blendRecipe(k);
            EXPECT_EQ(fillTemplateCopy(tpl, copy, templateCells(recipe, kind), templateResults(recipe)), FillError::None);
            out.emplace_back(&k, kind, copy);
        }
    }
    return out;
}

TEST(Templates, BlendAndTotalShowWhatTheWindowShows)
{
    TempDir dir;
    for (const auto &[k, kind, copy] : fillBlendCases(dir)) {
        SCOPED_TRACE(std::string(k->what) + " in " + templateName(kind));
        const std::vector<std::string> window = windowTexts(*k);
        // Worked out anew from the formulas, and as kept in the file.
        SheetFormulas formulas(copy);
        const Cells kept = sheetCells(copy);
        for (int row = 4; row <= 19; ++row) {
            // Rows 4 to 18 are compared as the window formats a blend, with one decimal; row 19,
            // the total, as plain number text.
            const auto text = [row](double v) { return row == 19 ? kx::plainText(v) : kx::format0_0(v); };
            const SheetFormulas::Value v = formulas.cell(10, row);
            ASSERT_EQ(v.kind, SheetFormulas::Value::Number) << "J" << row;
            EXPECT_EQ(text(v.number), window[row - 4]) << "J" << row << " worked out";
            // The value kept in the file is checked as well, since a program that does not
            // recalculate shows that one.
            EXPECT_EQ(text(kx::val(kept.at({row, 10}).value)), window[row - 4]) << "J" << row << " kept";
        }
    }
}

TEST(Templates, APassingTextTypedIntoTheCopyIsReadByTheSpreadsheet)
{
    TempDir dir;
    const std::string tpl = dir.file("t.xlsx"), copy = dir.file("c.xlsx"), typed = dir.file("typed.xlsx");
    ASSERT_TRUE(writeTemplate(TemplateKind::Target, tpl));
    kx::print::RecipeTexts recipe = blendRecipe(kBlendCases[0]); // proportions 35, 45, 20
    // The first row's texts read as 62.3 and 15.7 through their leading numbers, so the copy's
    // blend is still 48.6.
    recipe.passing[0] = {"62.3abc", "15.7x", "98.9", "0", "0", "0", "0"};
    ASSERT_EQ(fillTemplateCopy(tpl, copy, templateCells(recipe, TemplateKind::Target), templateResults(recipe)),
              FillError::None);
    EXPECT_EQ(kx::format0_0(SheetFormulas(copy).cell(10, 4).number), "48.6");
    // Typing 60 over "62.3abc" in the copy, as a user may: that cell is read
    // by the spreadsheet, the others still as the window read them.
    ASSERT_EQ(fillTemplateCopy(copy, typed, {{4, 3, std::string("60")}}), FillError::None);
    EXPECT_EQ(kx::format0_0(SheetFormulas(typed).cell(10, 4).number), "47.8"); // 60, 15.7, 98.9
}

// A line of comma-separated values, where a value holding a comma or a quote
// stands in quotes.
QStringList csvFields(const QString &line)
{
    // Starts with one empty field, so an empty line gives one empty field and a trailing comma
    // adds another; a doubled quote inside quotes gives one quote.
    QStringList out(QString{});
    bool quoted = false;
    for (qsizetype k = 0; k < line.size(); ++k) {
        const QChar c = line[k];
        if (quoted && c == QLatin1Char('"') && k + 1 < line.size() && line[k + 1] == QLatin1Char('"'))
            out.back() += line[++k];
        else if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted)
            out << QString{};
        else
            out.back() += c;
    }
    return out;
}

// LibreOffice shows a workbook's kept values unless told to work every
// formula out on load; told so, it shows what the formulas give. Run only
// where it is installed.
TEST(Templates, LibreOfficeShowsTheWindowsBlend)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    const auto copies = fillBlendCases(dir);
    // A fresh user profile inside the test folder carries the Calc load setting written below, so
    // no existing profile is used or changed.
    std::filesystem::create_directories(dir.file("profile/user"));
    std::ofstream(dir.file("profile/user/registrymodifications.xcu"))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\">"
           "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" "
           "oor:op=\"fuse\"><value>0</value></prop></item></oor:items>\n";
    QStringList args = {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(QString::fromStdString(dir.file("profile"))).toString(),
                        QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                        // Comma separated, UTF-8, each cell as shown.
                        QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"),
                        QStringLiteral("--outdir"), QString::fromStdString(dir.file("csv"))};
    // Every copy is converted in one run of LibreOffice, given three minutes in all.
    for (const auto &c : copies)
        args << QString::fromStdString(std::get<2>(c));
    QProcess run;
    run.start(office, args);
    ASSERT_TRUE(run.waitForFinished(180000)) << "LibreOffice did not finish";
    for (const auto &[k, kind, copy] : copies) {
        SCOPED_TRACE(std::string(k->what) + " in " + templateName(kind));
        // LibreOffice names each output after the copy's stem, with .csv, in the csv folder.
        QFile csv(QString::fromStdString(dir.file("csv/" + std::filesystem::path(copy).stem().string() + ".csv")));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << csv.fileName().toStdString();
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'));
        const std::vector<std::string> window = windowTexts(*k);
        for (int row = 4; row <= 19; ++row)
            EXPECT_EQ(csvFields(lines.value(row - 1)).value(9).toStdString(), window[row - 4]) << "J" << row;
    }
}

} // namespace
