/*
 * Turns a ReportSheet into indented JSON and back, and saves and opens report files on disk.
 * reportToJson writes a fixed header (format name and version), the sheet's sizes and view state,
 * its merges, and only the cells that differ from an empty Cell. reportFromJson checks each of
 * these fields before it changes the new sheet, and gives no sheet at all on the first bad value.
 * saveReport goes through QSaveFile. openReport reads at most kMaxReportFileBytes, then sends
 * content that starts as a zip package to workbookFromBytes and anything else to reportFromJson.
 */
#include "print/report_file.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace kx::print {

namespace {

// reportFromJson accepts a file only when its "format" equals this text and its "version" equals
// kFormatVersion exactly.
constexpr const char *kFormatName = "Kormix report";
constexpr int kFormatVersion = 1;

// Builds the short fixed-length arrays the format uses for pairs and rectangles, keeping the order
// given.
QJsonArray intArray(std::initializer_list<int> values)
{
    QJsonArray a;
    for (int v : values)
        a.append(v);
    return a;
}

// A whole number of the JSON value inside [lo, hi].
std::optional<int> wholeIn(const QJsonValue &v, long long lo, long long hi)
{
    if (!v.isDouble())
        return std::nullopt;
    // In range first: turning a number past it (1e300) into an integer is undefined.
    const double d = v.toDouble();
    // With lo 1 and hi 10, 7.0 gives 7, 7.5 fails the trunc test and 11 fails the range test; a
    // JSON number is read as a double, so this is how whole numbers are told apart.
    if (!(d >= double(lo) && d <= double(hi)) || d != std::trunc(d))
        return std::nullopt;
    return int(d);
}

// Accepts only an array of exactly n entries, each whole and inside [lo, hi]; one bad entry
// rejects the whole list, so the widths array, for example, must hold one entry per column.
std::optional<std::vector<int>> intList(const QJsonValue &v, std::size_t n, long long lo, long long hi)
{
    if (!v.isArray() || std::size_t(v.toArray().size()) != n)
        return std::nullopt;
    std::vector<int> out;
    for (const QJsonValue &e : v.toArray()) {
        auto x = wholeIn(e, lo, hi);
        if (!x)
            return std::nullopt;
        out.push_back(*x);
    }
    return out;
}

} // namespace

std::string fileErrorText(FileError error, const std::string &path)
{
    // The messages go to the user as they are; None gives an empty string, and the final return
    // covers a value outside the enumerators.
    switch (error) {
    case FileError::None:
        return {};
    case FileError::CannotRead:
        return "无法读取文件:\n" + path;
    case FileError::TooLarge:
        return "文件太大,不是本程序的报表:\n" + path;
    case FileError::NotReport:
        return "文件已损坏或不是本程序的报表:\n" + path;
    case FileError::CannotWrite:
        return "保存失败,文件没有写入:\n" + path;
    }
    return {};
}

std::string reportToJson(const ReportSheet &s)
{
    QJsonObject o;
    o["format"] = kFormatName;
    o["version"] = kFormatVersion;
    // Columns and rows count from 1 here and in every index the file holds, matching the loops
    // below.
    o["columns"] = s.columns();
    o["rows"] = s.rows();
    QJsonArray widths, heights;
    for (int c = 1; c <= s.columns(); ++c)
        widths.append(s.columnWidth(c));
    for (int r = 1; r <= s.rows(); ++r)
        heights.append(s.rowHeight(r));
    o["widths"] = widths;
    o["heights"] = heights;
    // Pairs are stored column first, then row; rectangles as col1, row1, col2, row2.
    o["frozen"] = intArray({s.frozenColumns(), s.frozenRows()});
    o["current"] = intArray({s.currentColumn(), s.currentRow()});
    const Range &sel = s.selection();
    o["selection"] = intArray({sel.col1, sel.row1, sel.col2, sel.row2});
    QJsonObject page;
    page["fitToWidth"] = s.page.fitToWidth;
    page["centreOnPage"] = s.page.centreOnPage;
    page["margins"] = intArray({s.page.marginLeft, s.page.marginTop, s.page.marginRight, s.page.marginBottom});
    o["page"] = page;
    QJsonArray merges;
    for (const Range &m : s.merges())
        merges.append(intArray({m.col1, m.row1, m.col2, m.row2}));
    o["merges"] = merges;
    QJsonArray cells;
    // A default-constructed Cell is the reference: cells equal to it are left out, and in a
    // written cell the text, bold, align, back, borders and script appear only when they differ
    // from it, while size is always written.
    const Cell empty;
    // Cells are written row by row, left to right.
    for (int r = 1; r <= s.rows(); ++r)
        for (int c = 1; c <= s.columns(); ++c) {
            const Cell &x = s.cell(c, r);
            if (x == empty)
                continue;
            QJsonObject j;
            j["col"] = c;
            j["row"] = r;
            if (!x.text.empty())
                j["text"] = QString::fromStdString(x.text);
            j["size"] = x.fontSize;
            if (x.bold)
                j["bold"] = true;
            if (x.align != Align::Default)
                j["align"] = int(x.align);
            // The colour is stored as a plain number, and reportFromJson accepts it only in 0 to
            // 0xFFFFFF.
            if (x.back)
                j["back"] = qint64(*x.back);
            if (x.borders != empty.borders)
                j["borders"] = intArray({x.borders[0], x.borders[1], x.borders[2], x.borders[3]});
            if (!x.script.empty())
                j["script"] = QString::fromStdString(x.script);
            cells.append(j);
        }
    o["cells"] = cells;
    return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
}

std::optional<ReportSheet> reportFromJson(const std::string &bytes)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &err);
    // Any parse error, or a top level that is not an object, rejects the file.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // toInt(-1) makes a missing or non-integer version compare unequal to kFormatVersion.
    if (o["format"].toString() != QLatin1String(kFormatName) || o["version"].toInt(-1) != kFormatVersion)
        return std::nullopt;
    const auto cols = wholeIn(o["columns"], 1, ReportSheet::kMaxColumns);
    const auto rows = wholeIn(o["rows"], 1, ReportSheet::kMaxRows);
    // Both counts are checked, then their product is bounded by kMaxCells before the sheet is
    // built.
    if (!cols || !rows || long(*cols) * *rows > ReportSheet::kMaxCells)
        return std::nullopt;
    ReportSheet s(*cols, *rows);
    // Every list is read and checked here before anything is set on the sheet, so a bad value
    // rejects the file before any of it is applied.
    const auto widths = intList(o["widths"], *cols, 0, kMaxPixels);
    const auto heights = intList(o["heights"], *rows, 0, kMaxPixels);
    const auto frozen = intList(o["frozen"], 2, 0, std::numeric_limits<int>::max());
    const auto current = intList(o["current"], 2, 1, std::numeric_limits<int>::max());
    const auto sel = intList(o["selection"], 4, 1, std::numeric_limits<int>::max());
    const QJsonObject page = o["page"].toObject();
    const auto margins = intList(page["margins"], 4, 0, kMaxMargin);
    if (!widths || !heights || !frozen || !current || !sel || !margins || !page["fitToWidth"].isBool() ||
        !page["centreOnPage"].isBool() || !o["merges"].isArray() || !o["cells"].isArray())
        return std::nullopt;
    // A freeze must leave at least one column and one row unfrozen: with 5 columns, frozen columns
    // may be 0 to 4.
    if ((*frozen)[0] >= *cols || (*frozen)[1] >= *rows)
        return std::nullopt;
    for (int c = 1; c <= *cols; ++c)
        s.setColumnWidth(c, (*widths)[c - 1]);
    for (int r = 1; r <= *rows; ++r)
        s.setRowHeight(r, (*heights)[r - 1]);
    s.freezeColumns((*frozen)[0]);
    s.freezeRows((*frozen)[1]);
    s.page.fitToWidth = page["fitToWidth"].toBool();
    s.page.centreOnPage = page["centreOnPage"].toBool();
    s.page.marginLeft = (*margins)[0];
    s.page.marginTop = (*margins)[1];
    s.page.marginRight = (*margins)[2];
    s.page.marginBottom = (*margins)[3];
    // Each merge is handed to ReportSheet::merge, and the file is rejected unless that call added
    // exactly this range at the end.
    for (const QJsonValue &m : o["merges"].toArray()) {
        const auto r = intList(m, 4, 1, std::numeric_limits<int>::max());
        if (!r)
            return std::nullopt;
        const Range range{(*r)[0], (*r)[1], (*r)[2], (*r)[3]};
        const std::size_t before = s.merges().size();
        s.merge(range);
        if (s.merges().size() != before + 1 || !(s.merges().back() == range))
            return std::nullopt; // outside the sheet, one cell or overlapping
    }
    for (const QJsonValue &v : o["cells"].toArray()) {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject j = v.toObject();
        // Column and row must lie inside the sheet read above, so s.at below reaches an existing
        // cell.
        const auto c = wholeIn(j["col"], 1, *cols);
        const auto r = wholeIn(j["row"], 1, *rows);
        const auto size = wholeIn(j["size"], 1, kMaxFontSize);
        // Missing optional keys fall back to empty-cell values: align 0 and no borders; a missing
        // back leaves the cell without a colour, since it is set only when the key is present.
        const auto align = j.contains("align") ? wholeIn(j["align"], 0, 2) : std::optional<int>(0);
        const auto back = j.contains("back") ? wholeIn(j["back"], 0, 0xFFFFFF) : std::optional<int>(0);
        const auto borders = j.contains("borders") ? intList(j["borders"], 4, 0, 2) : std::vector<int>(4, 0);
        if (!c || !r || !size || !align || !back || !borders || (j.contains("text") && !j["text"].isString()) ||
            (j.contains("script") && !j["script"].isString()) || (j.contains("bold") && !j["bold"].isBool()))
            return std::nullopt;
        Cell &x = *s.at(*c, *r);
        // A missing text or script key reads as an empty string, and a missing bold as false.
        x.text = j["text"].toString().toStdString();
        x.script = j["script"].toString().toStdString();
        x.fontSize = *size;
        x.bold = j["bold"].toBool();
        // The values 0 to 2 convert back through the same numbers reportToJson wrote with
        // int(x.align).
        x.align = Align(*align);
        if (j.contains("back"))
            x.back = std::uint32_t(*back);
        for (int k = 0; k < 4; ++k)
            x.borders[k] = std::uint8_t((*borders)[k]);
    }
    // The current cell and selection are set last, after the sheet has its final shape.
    s.setCurrent((*current)[0], (*current)[1]);
    s.setSelection({(*sel)[0], (*sel)[1], (*sel)[2], (*sel)[3]});
    return s;
}

FileError saveReport(const ReportSheet &sheet, const std::string &path)
{
    // QSaveFile writes to a separate file and only commit() replaces path; without a commit the
    // destination stays as it was.
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly))
        return FileError::CannotWrite;
    const std::string bytes = reportToJson(sheet);
    // A short write and a failed commit both count as CannotWrite.
    if (f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !f.commit())
        return FileError::CannotWrite;
    return FileError::None;
}

std::optional<std::string> readWholeFile(const std::string &path, long long maxBytes, FileError *error)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = FileError::CannotRead;
        return std::nullopt;
    }
    // Size is checked first, so an oversized file is refused without being read.
    if (f.size() > maxBytes) {
        *error = FileError::TooLarge;
        return std::nullopt;
    }
    // Reading one byte past the limit catches content that turns out larger than size() reported.
    const QByteArray bytes = f.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        *error = FileError::TooLarge;
        return std::nullopt;
    }
    *error = FileError::None;
    return bytes.toStdString();
}

std::optional<ReportSheet> openReport(const std::string &path, FileError *error)
{
    // readWholeFile has already set *error when it fails.
    auto bytes = readWholeFile(path, kMaxReportFileBytes, error);
    if (!bytes)
        return std::nullopt;
    // Content that starts with the zip signature is taken as a workbook package; anything else is
    // tried as the JSON format.
    if (bytes->rfind("PK\x03\x04", 0) == 0)
        return workbookFromBytes(*bytes, error);
    auto sheet = reportFromJson(*bytes);
    *error = sheet ? FileError::None : FileError::NotReport;
    return sheet;
}

} // namespace kx::print
