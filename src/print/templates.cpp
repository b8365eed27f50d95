#include "print/templates.h"
#include "print/xlsx_package.h"

#include "calc/gradation.h"
#include "calc/numtext.h"

#include <pugixml.hpp>
#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryFile>

#include <charconv>
#include <cstdio>
#include <filesystem>

namespace kx::print {

namespace {

constexpr const char *kSheet = "级配";
constexpr int kBlendCol = 10; // J: the blend of rows 4 to 18, the total in J19
constexpr int kShareRow = 19; // the proportions / 100 in C19:I19
// Hidden columns of our own beside each passing percentage of bin i (column
// 2 + i): its text as written in column kCopyCol + i (P to V), and in column
// kReadCol + i (W to AC) the number the main window reads from that text by
// its leading-number rule. A spreadsheet's VALUE reads many texts otherwise
// ("7 5", "3,5", "45%", "1/2" as a date) or not at all ("12abc").
constexpr int kCopyCol = 15;
constexpr int kReadCol = 22;

// The template works the blend out as the main window does: each passing
// percentage times its bin's proportion, added up in bin order, divided by
// the total as shown (100 when that is 0), times 10, rounded to a whole
// number with halves to the even neighbour, divided by 10. The workbook's
// names hold what every row shares:
//   配比1..配比7  the proportions in %. Row 19 holds each / 100, which times 100
//               may miss it by a unit in the last place; rounded to the 15
//               significant digits of the window's proportion text it is the
//               proportion again.
//   合计         their sum, in bin order.
//   除数         the divisor: the total as J19 shows it, or 100 for 0.
// J19 shows the total as the window's plain number text does, to 15
// significant digits.
constexpr const char *kSumName = "合计";
constexpr const char *kDivisorName = "除数";

std::string proportionName(int i) { return "配比" + std::to_string(i); }

// An absolute reference to a cell of the sheet, usable in a name.
std::string sheetCell(int col, int row)
{
    return "'" + std::string(kSheet) + "'!$" + columnName(col) + "$" + std::to_string(row);
}

// A value rounded to 15 significant digits (0 stays 0).
std::string fifteenDigits(const std::string &v)
{
    return "IF(" + v + "=0,0,ROUND(" + v + ",14-INT(LOG10(ABS(" + v + ")))))";
}

std::string proportionFormula(int i) { return fifteenDigits(sheetCell(2 + i, kShareRow) + "*100"); }

std::string sumFormula()
{
    std::string f;
    for (int i = 1; i <= 7; ++i)
        f += (i > 1 ? "+" : "") + proportionName(i);
    return f;
}

std::string divisorFormula()
{
    const std::string total = sheetCell(kBlendCol, kShareRow);
    return "IF(" + total + "=0,100," + total + ")";
}

std::string totalFormula() { return fifteenDigits(kSumName); }

// A spreadsheet's ROUND goes half away from zero and takes a value a few
// units in the last place off a half for the half, so the rounding is spelled
// out. With x the row's weighted sum / 除数 * 10 and n = INT(x), the sign of
// (x - n - (0.5 - 2^-20)) - 2^-20 says whether x lies below, on or above
// n + 0.5. Both subtractions are exact, and where x is not on the half, the
// first leaves a number that differs from 2^-20 by at least 2^-33 of it, far
// more than the tolerance with which spreadsheets take numbers for equal.
//
// A passing percentage counts with the number the window read from it while
// the cell still holds the text that was written; a text typed into the copy
// afterwards is read by VALUE, 0 where VALUE cannot read it.
std::string blendFormula(int row)
{
    std::string sum;
    for (int i = 1; i <= 7; ++i) {
        const std::string r = std::to_string(row), passing = columnName(2 + i) + r;
        sum += (i > 1 ? "+" : "") + std::string("IF(EXACT(") + passing + "," + columnName(kCopyCol + i) + r + ")," +
               columnName(kReadCol + i) + r + ",IFERROR(VALUE(" + passing + "),0))*" + proportionName(i);
    }
    const std::string x = "(" + sum + ")/" + kDivisorName + "*10";
    return "(INT(" + x + ")+CHOOSE(SIGN(" + x + "-INT(" + x + ")-(0.5-1/1048576)-1/1048576)+2,0,MOD(INT(" + x +
           "),2),1))/10";
}

// The number of a text by the leading-number rule; none past the double range.
std::optional<double> numberOf(const std::string &text)
{
    try {
        return kx::val(text);
    } catch (...) {
        return std::nullopt;
    }
}

std::string numberText(double v)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Sets the value of one cell in sheetData, adding the row or cell where the
// sheet has none, in their order; the cell keeps its style.
void writeCell(pugi::xml_node sheetData, const TemplateCell &tc)
{
    pugi::xml_node row;
    for (pugi::xml_node r : sheetData.children("row")) {
        const int n = r.attribute("r").as_int();
        if (n == tc.row) {
            row = r;
            break;
        }
        if (n > tc.row) {
            row = sheetData.insert_child_before("row", r);
            break;
        }
    }
    if (!row)
        row = sheetData.append_child("row");
    if (!row.attribute("r"))
        row.append_attribute("r") = tc.row;
    const std::string ref = cellRef(tc.col, tc.row);
    pugi::xml_node cell;
    for (pugi::xml_node c : row.children("c")) {
        const auto at = parseCellRef(c.attribute("r").value());
        if (at && at->first == tc.col) {
            cell = c;
            break;
        }
        if (at && at->first > tc.col) {
            cell = row.insert_child_before("c", c);
            break;
        }
    }
    if (!cell) {
        cell = row.append_child("c");
        row.remove_attribute("spans"); // the row's cell span may have grown
    }
    if (!cell.attribute("r"))
        cell.append_attribute("r") = ref.c_str();
    while (cell.first_child())
        cell.remove_child(cell.first_child());
    cell.remove_attribute("t");
    if (const auto *text = std::get_if<std::string>(&tc.value)) {
        cell.append_attribute("t") = "inlineStr";
        pugi::xml_node t = cell.append_child("is").append_child("t");
        t.append_attribute("xml:space") = "preserve";
        t.text().set(text->c_str());
    } else {
        cell.append_child("v").text().set(numberText(std::get<double>(tc.value)).c_str());
    }
}

// Keeps each result's value with its formula, where the cell still holds that
// formula (a template changed by hand may hold another one there).
void keepResults(pugi::xml_node sheetData, const std::vector<TemplateResult> &results)
{
    for (const TemplateResult &res : results)
        for (pugi::xml_node row : sheetData.children("row"))
            if (row.attribute("r").as_int() == res.row)
                for (pugi::xml_node c : row.children("c")) {
                    const auto at = parseCellRef(c.attribute("r").value());
                    if (at && at->first == res.col && c.child("f").text().get() == res.formula)
                        c.append_child("v").text().set(numberText(res.value).c_str());
                }
}

// Parse options that change nothing of what is read.
constexpr unsigned kAsWritten = pugi::parse_declaration | pugi::parse_cdata | pugi::parse_escapes |
                                pugi::parse_ws_pcdata | pugi::parse_pi | pugi::parse_comments | pugi::parse_doctype;

// The document as it was read (its own declaration, if any, is a node of it).
std::string xmlBytes(const pugi::xml_document &doc)
{
    struct Out : pugi::xml_writer {
        std::string bytes;
        void write(const void *data, std::size_t size) override { bytes.append(static_cast<const char *>(data), size); }
    } out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.bytes;
}

// A formula's value kept in the file was worked out from the template's
// empty cells: it goes, so that a spreadsheet program works it out anew.
void dropCachedValues(pugi::xml_node sheetData)
{
    for (pugi::xml_node row : sheetData.children("row"))
        for (pugi::xml_node c : row.children("c"))
            if (c.child("f")) {
                while (pugi::xml_node v = c.child("v"))
                    c.remove_child(v);
                c.remove_attribute("t");
            }
}

// Asks every spreadsheet program to work out all formulas when it opens the
// workbook; false when the workbook already does.
bool setFullCalcOnLoad(pugi::xml_node workbook)
{
    pugi::xml_node calc = workbook.child("calcPr");
    if (!calc) {
        // calcPr follows these in a workbook, where it has them.
        pugi::xml_node after;
        for (const char *name : {"fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews",
                                 "sheets", "functionGroups", "externalReferences", "definedNames"})
            if (pugi::xml_node n = workbook.child(name))
                after = n;
        calc = after ? workbook.insert_child_after("calcPr", after) : workbook.prepend_child("calcPr");
    }
    pugi::xml_attribute full = calc.attribute("fullCalcOnLoad");
    if (full && (std::string(full.value()) == "1" || std::string(full.value()) == "true"))
        return false;
    (full ? full : calc.append_attribute("fullCalcOnLoad")) = "1";
    return true;
}

// Writes the cells into the sheet 级配 of the workbook at `path`, in place.
FillError fillWorkbook(const std::string &path, const std::vector<TemplateCell> &cells,
                       const std::vector<TemplateResult> &results)
{
    ZipArchive zip;
    if (!zip.openFile(path, true))
        return FillError::NotWorkbook;
    const auto part = sheetPart(zip, kSheet);
    if (!part)
        return FillError::NoSheet;
    const auto xml = zip.read(*part);
    const auto workbookXml = zip.read("xl/workbook.xml");
    pugi::xml_document doc, workbook;
    if (!xml || !doc.load_buffer(xml->data(), xml->size(), kAsWritten) || !workbookXml ||
        !workbook.load_buffer(workbookXml->data(), workbookXml->size(), kAsWritten))
        return FillError::NotWorkbook;
    pugi::xml_node sheetData = doc.child("worksheet").child("sheetData");
    if (!sheetData || !workbook.child("workbook"))
        return FillError::NotWorkbook;
    for (const TemplateCell &c : cells)
        writeCell(sheetData, c);
    dropCachedValues(sheetData);
    keepResults(sheetData, results);
    if (!zip.replace(*part, xmlBytes(doc)))
        return FillError::CannotWrite;
    if (setFullCalcOnLoad(workbook.child("workbook")) && !zip.replace("xl/workbook.xml", xmlBytes(workbook)))
        return FillError::CannotWrite;
    return zip.close() ? FillError::None : FillError::CannotWrite;
}

} // namespace

std::string templateName(TemplateKind kind) { return kind == TemplateKind::Target ? "目标级配" : "生产级配"; }

std::vector<TemplateCell> templateCells(const RecipeTexts &t, TemplateKind kind)
{
    std::vector<TemplateCell> out;
    out.emplace_back(1, 2, t.type + "级配");
    for (int j = 1; j <= 6; ++j)
        out.emplace_back(3, 2 + j, t.binNames[j - 1]);
    for (int s = 1; s <= 15; ++s)
        for (int i = 1; i <= 7; ++i)
            out.emplace_back(3 + s, 2 + i, t.passing[s - 1][i - 1]);
    for (int s = 1; s <= 15; ++s) {
        if (auto v = numberOf(t.lower[s - 1]))
            out.emplace_back(3 + s, 11, *v);
        if (auto v = numberOf(t.upper[s - 1]))
            out.emplace_back(3 + s, 12, *v);
        if (kind == TemplateKind::Production)
            if (auto v = numberOf(t.target[s - 1]))
                out.emplace_back(3 + s, 13, *v);
    }
    for (int i = 1; i <= 7; ++i)
        if (auto v = numberOf(t.proportion[i - 1]))
            out.emplace_back(19, 2 + i, *v / 100);
    out.emplace_back(32, 10, t.year + "年" + t.month + "月" + t.day + "日");
    // The blend formulas' own cells: each passing text again with the number
    // the window reads from it; none for a text past the double range, which
    // the formulas then read with VALUE.
    for (int s = 1; s <= 15; ++s)
        for (int i = 1; i <= 7; ++i)
            if (auto v = numberOf(t.passing[s - 1][i - 1])) {
                out.emplace_back(3 + s, kCopyCol + i, t.passing[s - 1][i - 1]);
                out.emplace_back(3 + s, kReadCol + i, *v);
            }
    return out;
}

std::vector<TemplateResult> templateResults(const RecipeTexts &t)
{
    kx::SheetTexts sheet;
    sheet.passing = t.passing;
    sheet.proportion = t.proportion;
    const kx::SheetResults shown = kx::calculateSheet(sheet);
    std::vector<TemplateResult> out;
    for (int s = 1; s <= 15; ++s)
        if (shown.blend[s - 1])
            out.push_back({3 + s, kBlendCol, blendFormula(3 + s), kx::val(*shown.blend[s - 1])});
    if (shown.total)
        out.push_back({kShareRow, kBlendCol, totalFormula(), kx::val(*shown.total)});
    return out;
}

std::string fillErrorText(FillError error, const std::string &path)
{
    switch (error) {
    case FillError::None:
        return {};
    case FillError::TemplateMissing:
        return "找不到模板文件:\n" + path;
    case FillError::NotWorkbook:
        return "模板文件已损坏或不是工作簿:\n" + path;
    case FillError::NoSheet:
        return "模板中没有工作表“级配”:\n" + path;
    case FillError::CannotCopy:
        return "无法复制模板到:\n" + path;
    case FillError::CannotWrite:
        return "无法写入模板副本:\n" + path;
    }
    return {};
}

FillError fillTemplateCopy(const std::string &templatePath, const std::string &copyPath,
                           const std::vector<TemplateCell> &cells, const std::vector<TemplateResult> &results)
{
    {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(templatePath, ec))
            return FillError::TemplateMissing;
        ZipArchive zip;
        if (!zip.openFile(templatePath, false))
            return FillError::NotWorkbook;
        if (!zip.read("xl/workbook.xml"))
            return FillError::NotWorkbook;
        const auto part = sheetPart(zip, kSheet);
        if (!part)
            return FillError::NoSheet;
        if (!zip.read(*part))
            return FillError::NotWorkbook;
    }
    // The copy is made and filled under a new name of its own and then renamed
    // into place: whatever stands under the copy's name (an earlier copy, a
    // link) is replaced, and nothing is ever written through it.
    QTemporaryFile part(QString::fromStdString(copyPath) + QStringLiteral(".XXXXXX.part"));
    QFile from(QString::fromStdString(templatePath));
    if (!part.open() || !from.open(QIODevice::ReadOnly))
        return FillError::CannotCopy;
    while (!from.atEnd()) {
        const QByteArray chunk = from.read(1 << 16);
        if (chunk.isEmpty() || part.write(chunk) != chunk.size())
            return FillError::CannotCopy;
    }
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (!part.flush())
        return FillError::CannotCopy;
    part.close();
    const std::string partPath = QFile::encodeName(part.fileName()).toStdString();
    if (const FillError e = fillWorkbook(partPath, cells, results); e != FillError::None)
        return e;
    if (std::rename(partPath.c_str(), copyPath.c_str()) != 0)
        return FillError::CannotWrite;
    part.setAutoRemove(false); // it is the copy now
    return FillError::None;
}

bool writeTemplate(TemplateKind kind, const std::string &path)
{
    const bool targets = kind == TemplateKind::Production;
    lxw_workbook *wb = workbook_new(path.c_str());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, kSheet);
    auto fmt = [&](bool bold, int size, bool border, const char *numFormat = nullptr) {
        lxw_format *f = workbook_add_format(wb);
        format_set_font_name(f, "宋体");
        format_set_font_size(f, size);
        if (bold)
            format_set_bold(f);
        format_set_align(f, LXW_ALIGN_CENTER);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (border)
            format_set_border(f, LXW_BORDER_THIN);
        if (numFormat)
            format_set_num_format(f, numFormat);
        return f;
    };
    lxw_format *title = fmt(true, 18, false), *head = fmt(true, 10, true), *cell = fmt(false, 10, true),
               *number = fmt(false, 10, true, "0.0"), *share = fmt(false, 10, true, "0.0%"),
               *label = fmt(false, 10, false);
    const int lastCol = targets ? 13 : 12;
    worksheet_set_column(ws, 0, 0, 12, nullptr);
    worksheet_set_column(ws, 1, 1, 10, nullptr);
    worksheet_set_column(ws, 2, lastCol - 1, 9, nullptr);
    lxw_row_col_options hidden = {};
    hidden.hidden = 1;
    worksheet_set_column_opt(ws, kCopyCol, kReadCol + 6, LXW_DEF_COL_WIDTH, nullptr, &hidden);
    worksheet_set_row(ws, 0, 36, nullptr);

    // Row 1: the title, filled with the mix type.
    worksheet_write_string(ws, 0, 0, "级配名称", label);
    worksheet_merge_range(ws, 0, 1, 0, lastCol - 1, "", title);
    // Row 2: the column heads; row 3: the cold bins' size ranges.
    worksheet_write_string(ws, 1, 0, "筛孔(mm)", head);
    worksheet_write_string(ws, 1, 1, "材料", head);
    for (int j = 1; j <= 6; ++j)
        worksheet_write_string(ws, 1, 1 + j, (std::to_string(j) + "#仓").c_str(), head);
    worksheet_write_string(ws, 1, 8, "矿粉", head);
    worksheet_write_string(ws, 1, 9, "合成级配", head);
    worksheet_write_string(ws, 1, 10, "级配下限", head);
    worksheet_write_string(ws, 1, 11, "级配上限", head);
    if (targets)
        worksheet_write_string(ws, 1, 12, "目标级配", head);
    worksheet_write_string(ws, 2, 0, "", head);
    worksheet_write_string(ws, 2, 1, "规格(mm)", head);
    for (int col = 3; col <= 9; ++col)
        worksheet_write_blank(ws, 2, col - 1, cell);
    for (int col = 10; col <= lastCol; ++col)
        worksheet_write_blank(ws, 2, col - 1, head);
    // Rows 4 to 18: passing percentages per sieve, the blend worked out from
    // them and the proportions in row 19, the limits and the targets.
    for (int s = 1; s <= 15; ++s) {
        const int r = 3 + s; // 1-based row
        worksheet_write_string(ws, r - 1, 0, kSieveSizes[s - 1], head);
        worksheet_write_string(ws, r - 1, 1, "通过率(%)", cell);
        for (int col = 3; col <= 9; ++col)
            worksheet_write_blank(ws, r - 1, col - 1, cell);
        worksheet_write_formula(ws, r - 1, kBlendCol - 1, ("=" + blendFormula(r)).c_str(), number);
        for (int col = 11; col <= lastCol; ++col)
            worksheet_write_blank(ws, r - 1, col - 1, number);
    }
    worksheet_write_string(ws, 18, 0, "矿料配合比", head);
    worksheet_write_string(ws, 18, 1, "比例", cell);
    for (int col = 3; col <= 9; ++col)
        worksheet_write_blank(ws, 18, col - 1, share);
    worksheet_write_formula(ws, kShareRow - 1, kBlendCol - 1, ("=" + totalFormula()).c_str(), cell);
    for (int i = 1; i <= 7; ++i)
        workbook_define_name(wb, proportionName(i).c_str(), ("=" + proportionFormula(i)).c_str());
    workbook_define_name(wb, kSumName, ("=" + sumFormula()).c_str());
    workbook_define_name(wb, kDivisorName, ("=" + divisorFormula()).c_str());
    // Row 32: the date in J32, with room to its right for the whole of it.
    lxw_format *dateLabel = fmt(false, 10, false), *date = fmt(false, 10, false);
    format_set_align(dateLabel, LXW_ALIGN_RIGHT);
    format_set_align(date, LXW_ALIGN_LEFT);
    worksheet_write_string(ws, 31, 8, "日期:", dateLabel);
    worksheet_merge_range(ws, 31, 9, 31, 11, "", date);
    worksheet_set_paper(ws, 9);
    worksheet_fit_to_pages(ws, 1, 1);
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace kx::print
