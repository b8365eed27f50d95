// Report sheets as workbooks: written with libxlsxwriter, read back from the
// package with libzip and pugixml.
#include "print/report_file.h"
#include "print/xlsx_package.h"

#include "calc/colour.h"

#include <pugixml.hpp>
#include <xlsxwriter.h>

#include <QString>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <unistd.h>

namespace kx::print {

namespace {

// Every format the writer makes uses this one font name, whatever the cell holds.
constexpr const char *kFontName = "宋体";

// Sheet names may not hold these nor be longer than 31 characters.
bool validSheetName(const std::string &name)
{
    // An empty name, or one holding any of these characters, is refused; the caller then passes
    // nullptr and the library picks its default sheet name.
    if (name.empty() || name.find_first_of("[]:*?/\\") != std::string::npos)
        return false;
    // The length is counted in UTF-16 units through QString, not in UTF-8 bytes, so a title of 20
    // Chinese characters (60 bytes) still passes.
    return QString::fromStdString(name).size() <= 31;
}

// Repacks the channels that toRgb gives as 0xRRGGBB, the layout the library's colour setters take.
std::uint32_t bgrToRgb(std::uint32_t bgr)
{
    const Rgb c = toRgb(bgr);
    return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | std::uint32_t(c.b);
}

std::uint8_t borderStyle(std::uint8_t weight)
{
    // Weight 0 is no border, 1 thin, and any larger weight medium; the reader turns medium, thick
    // and double back into 2, so weights 0 to 2 survive a save and a load.
    return weight == 0 ? LXW_BORDER_NONE : weight == 1 ? LXW_BORDER_THIN : LXW_BORDER_MEDIUM;
}

// Hands out one lxw_format per distinct look, so cells that look alike share a format instead of
// each adding one to the workbook; the formats belong to wb_ and stay valid until it is closed.
class Formats {
public:
    explicit Formats(lxw_workbook *wb) : wb_(wb) {}
    lxw_format *of(const Cell &c, bool wrap)
    {
        // The key holds every property the format below is built from, with -1 standing for no
        // fill so it cannot collide with a real colour; two cells equal in these get the same
        // cached pointer.
        auto key = std::make_tuple(c.fontSize, c.bold, int(c.align), c.back ? long(*c.back) : -1L, c.borders, wrap);
        auto it = cache_.find(key);
        if (it != cache_.end())
            return it->second;
        lxw_format *f = workbook_add_format(wb_);
        format_set_font_name(f, kFontName);
        format_set_font_size(f, c.fontSize);
        if (c.bold)
            format_set_bold(f);
        if (c.align == Align::Centre)
            format_set_align(f, LXW_ALIGN_CENTER);
        else if (c.align == Align::Right)
            format_set_align(f, LXW_ALIGN_RIGHT);
        // Vertical centring is added on top of any horizontal alignment, so every written cell is
        // vertically centred.
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (wrap)
            format_set_text_wrap(f);
        if (c.back) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, bgrToRgb(*c.back));
        }
        format_set_left(f, borderStyle(c.borders[Left]));
        format_set_top(f, borderStyle(c.borders[Top]));
        format_set_right(f, borderStyle(c.borders[Right]));
        format_set_bottom(f, borderStyle(c.borders[Bottom]));
        cache_.emplace(key, f);
        return f;
    }

private:
    lxw_workbook *wb_;
    std::map<std::tuple<int, bool, int, long, std::array<std::uint8_t, 4>, bool>, lxw_format *> cache_;
};

// Writes the sheet as a one-sheet workbook and reports whether every step and the final close
// succeeded; ok stops each later step once one fails, but the workbook is still closed.
bool writeWorkbookFile(const ReportSheet &s, const std::string &path, const std::string &title, const ShownText &shown)
{
    lxw_workbook *wb = workbook_new(path.c_str());
    if (!wb)
        return false;
    lxw_doc_properties props{};
    props.title = const_cast<char *>(title.c_str());
    workbook_set_properties(wb, &props);
    lxw_worksheet *ws = workbook_add_worksheet(wb, validSheetName(title) ? title.c_str() : nullptr);
    Formats formats(wb);
    bool ok = ws != nullptr;
    // The sheet counts columns and rows from 1 and the library from 0, hence the c - 1 and r - 1
    // throughout.
    for (int c = 1; ok && c <= s.columns(); ++c)
        ok = worksheet_set_column_pixels(ws, c - 1, c - 1, s.columnWidth(c), nullptr) == LXW_NO_ERROR;
    for (int r = 1; ok && r <= s.rows(); ++r)
        ok = worksheet_set_row_pixels(ws, r - 1, s.rowHeight(r), nullptr) == LXW_NO_ERROR;
    // When a shown-text function is given, it supplies what is written instead of the stored text,
    // for plain cells and merged ranges alike.
    auto textOf = [&](int c, int r) { return shown ? shown(c, r) : s.cell(c, r).text; };
    const Cell empty;
    for (int r = 1; ok && r <= s.rows(); ++r)
        for (int c = 1; ok && c <= s.columns(); ++c) {
            const Cell &x = s.cell(c, r);
            const std::string text = textOf(c, r);
            // A cell with the default look and no text is left out entirely, so the file holds
            // only cells that show something.
            if (x == empty && text.empty())
                continue;
            // Text with a line break gets wrapping so the break shows: "a\nb" and "ab" with the
            // same look make two cache entries, one wrapped and one not.
            lxw_format *f = formats.of(x, text.find_first_of("\r\n") != std::string::npos);
            // An empty text with a non-default look is written blank so that its borders and fill
            // still appear.
            const lxw_error e = text.empty() ? worksheet_write_blank(ws, r - 1, c - 1, f)
                                             : worksheet_write_string(ws, r - 1, c - 1, text.c_str(), f);
            ok = e == LXW_NO_ERROR;
        }
    // Each merged range shows the top-left cell's text and format across the whole range.
    for (const Range &m : s.merges()) {
        if (!ok)
            break;
        const std::string text = textOf(m.col1, m.row1);
        const Cell &x = s.cell(m.col1, m.row1);
        ok = worksheet_merge_range(ws, m.row1 - 1, m.col1 - 1, m.row2 - 1, m.col2 - 1, text.c_str(),
                                   formats.of(x, text.find_first_of("\r\n") != std::string::npos)) == LXW_NO_ERROR;
        // The other cells of the range keep their own formats (their borders).
        for (int r = m.row1; ok && r <= m.row2; ++r)
            for (int c = m.col1; c <= m.col2; ++c)
                if ((c != m.col1 || r != m.row1) && !(s.cell(c, r) == empty))
                    worksheet_write_blank(ws, r - 1, c - 1, formats.of(s.cell(c, r), false));
    }
    if (ok) {
        // Frozen counts pass straight through as the split row and column; zero of both means no
        // pane at all.
        if (s.frozenColumns() > 0 || s.frozenRows() > 0)
            worksheet_freeze_panes(ws, s.frozenRows(), s.frozenColumns());
        worksheet_set_paper(ws, 9); // A4
        // Margins are held in tenths of a millimetre (254 to the inch) and the library takes
        // inches: 254 gives 1 inch, 200 about 0.79 inch; the reader multiplies by 254 to come
        // back.
        worksheet_set_margins(ws, s.page.marginLeft / 254.0, s.page.marginRight / 254.0, s.page.marginTop / 254.0,
                              s.page.marginBottom / 254.0);
        if (s.page.fitToWidth)
            worksheet_fit_to_pages(ws, 1, 0);
        if (s.page.centreOnPage)
            worksheet_center_horizontally(ws);
    }
    // Closing is what writes the file; it runs even after a failure so the workbook is released,
    // and its own failure fails the save too.
    const bool closed = workbook_close(wb) == LXW_NO_ERROR;
    return ok && closed;
}

// ---- reading ----

// A hexadecimal number written with exactly the digits given; none for
// anything else.
std::optional<std::uint32_t> hexNumber(std::string_view digits)
{
    std::uint32_t v = 0;
    const char *end = digits.data() + digits.size();
    // Eight digits at most keep the value inside 32 bits and a leading sign is refused; from_chars
    // must then use up every digit, so "00FF00" gives 0xFF00 while "0x12" or "1G" give none.
    if (digits.empty() || digits.size() > 8 || digits.front() == '-' || digits.front() == '+')
        return std::nullopt;
    const auto res = std::from_chars(digits.data(), end, v, 16);
    if (res.ec != std::errc() || res.ptr != end)
        return std::nullopt;
    return v;
}

// A measure of the file as a whole number inside [lo, hi]; what lies outside
// (or is no number at all) is clamped, so that a damaged file cannot make a
// size the program cannot keep.
int clampedInt(double v, int lo, int hi)
{
    // NaN compares false with everything and would slip past both bounds below, so it is mapped to
    // lo first.
    if (std::isnan(v))
        return lo;
    if (v <= lo)
        return lo;
    if (v >= hi)
        return hi;
    // Inside the range the value is rounded half away from zero, so 59.5 gives 60.
    return int(std::lround(v));
}

// One entry of cellXfs, starting from the look a cell has when an index points nowhere: size 11,
// not bold, default alignment, no fill, no borders.
struct Style {
    int fontSize = 11;
    bool bold = false;
    Align align = Align::Default;
    std::optional<std::uint32_t> back;
    std::array<std::uint8_t, 4> borders{};
};

// A missing side or style "none" is weight 0; medium, thick and double are 2; every other style
// (thin, dashed, dotted, ...) is 1.
std::uint8_t weightOf(pugi::xml_node side)
{
    const std::string style = side.attribute("style").value();
    if (style.empty() || style == "none")
        return 0;
    return style == "medium" || style == "thick" || style == "double" ? 2 : 1;
}

// The cell formats of styles.xml; std::nullopt when a colour in it is no
// colour at all (a damaged file).
std::optional<std::vector<Style>> readStyles(const std::string &xml)
{
    pugi::xml_document doc;
    std::vector<Style> styles;
    // A styles part that will not parse yields no styles rather than a failure, so every cell then
    // keeps the default look.
    if (!doc.load_buffer(xml.data(), xml.size()))
        return styles;
    pugi::xml_node sheet = doc.child("styleSheet");
    std::vector<pugi::xml_node> fonts, fills, borders;
    for (auto n : sheet.child("fonts").children("font"))
        fonts.push_back(n);
    for (auto n : sheet.child("fills").children("fill"))
        fills.push_back(n);
    for (auto n : sheet.child("borders").children("border"))
        borders.push_back(n);
    // Entries keep their position, since cells refer to them by index; each xf becomes one Style
    // even when its ids point nowhere.
    for (pugi::xml_node xf : sheet.child("cellXfs").children("xf")) {
        Style st;
        // A missing id attribute reads as 0, the first entry of its list.
        const unsigned fi = xf.attribute("fontId").as_uint(), li = xf.attribute("fillId").as_uint(),
                       bi = xf.attribute("borderId").as_uint();
        if (fi < fonts.size()) {
            // A font without a size gets 11; sizes are clamped to 1..kMaxFontSize, so sz 0 becomes
            // 1.
            st.fontSize = clampedInt(fonts[fi].child("sz").attribute("val").as_double(11), 1, kMaxFontSize);
            pugi::xml_node b = fonts[fi].child("b");
            // A <b/> without val is bold; val="0" or "false" is not.
            st.bold = b && b.attribute("val").as_bool(true);
        }
        if (li < fills.size()) {
            pugi::xml_node p = fills[li].child("patternFill");
            // Only a solid pattern gives a fill; any other pattern, or a gradient, leaves the cell
            // without one.
            if (std::string(p.attribute("patternType").value()) == "solid") {
                const std::string rgb = p.child("fgColor").attribute("rgb").value();
                // "FFRRGGBB"
                if (rgb.size() == 8) {
                    // The first two digits (alpha) are dropped and the other six read as the
                    // colour; a colour given by theme or index, or of another length, gives no
                    // fill, but eight characters that are not hex fail the whole file.
                    const auto v = hexNumber(std::string_view(rgb).substr(2));
                    if (!v)
                        return std::nullopt;
                    st.back = bgrToRgb(*v); // the same swap turns RGB into BGR
                }
            }
        }
        if (bi < borders.size()) {
            st.borders[Left] = weightOf(borders[bi].child("left"));
            st.borders[Top] = weightOf(borders[bi].child("top"));
            st.borders[Right] = weightOf(borders[bi].child("right"));
            st.borders[Bottom] = weightOf(borders[bi].child("bottom"));
        }
        const std::string h = xf.child("alignment").attribute("horizontal").value();
        // Any other value, such as fill or justify, falls back to the default alignment.
        st.align = h == "center" || h == "centerContinuous" ? Align::Centre : h == "right" ? Align::Right : Align::Default;
        styles.push_back(st);
    }
    return styles;
}

// Spreadsheet texts write some characters as "_xHHHH_" (a carriage return is
// "_x000D_", an underscore before such a form "_x005F_").
std::string rawText(pugi::xml_node n);

// Decodes each "_xHHHH_" (four hex digits, either case) into the UTF-16 unit it names, written as
// UTF-8, and copies other bytes unchanged: "_x005F__x000D_" gives "_" then "\r", while
// "_x005F_x000D_" gives "_" then the literal "x000D_".
std::string unescapeText(const std::string &in)
{
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // i + 6 < size makes sure all seven characters of the form lie inside the text; a short
        // tail such as "_x00" is copied as it stands.
        if (in.compare(i, 2, "_x") == 0 && i + 6 < in.size() && in[i + 6] == '_' &&
            std::isxdigit((unsigned char)in[i + 2]) && std::isxdigit((unsigned char)in[i + 3]) &&
            std::isxdigit((unsigned char)in[i + 4]) && std::isxdigit((unsigned char)in[i + 5])) {
            // Four digits already checked as hex always parse, so the fallback is never taken.
            const auto code = hexNumber(std::string_view(in).substr(i + 2, 4));
            out += QString(QChar(char16_t(code.value_or(0xFFFD)))).toStdString();
            // Together with the loop's ++i this steps past all seven characters of the form.
            i += 6;
        } else {
            out += in[i];
        }
    }
    return out;
}

// The full text of a shared or inline string: its runs joined, then unescaped.
std::string allText(pugi::xml_node n)
{
    return unescapeText(rawText(n));
}

std::string rawText(pugi::xml_node n)
{
    std::string out;
    // Plain <t> children and the <t> of each rich-text run are joined in document order; other
    // children, such as phonetic runs, add nothing.
    for (pugi::xml_node t : n.children()) {
        if (std::string(t.name()) == "t")
            out += t.text().get();
        else if (std::string(t.name()) == "r")
            out += t.child("t").text().get();
    }
    return out;
}

// Parse options that keep texts as written: blanks and carriage returns.
constexpr unsigned kKeepText = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata;

} // namespace

// Writes under a temporary name beside the target, with the process id so that two running copies
// do not collide, and renames it over path only once the whole workbook is written, so a failed
// save leaves an earlier file as it was.
FileError saveWorkbook(const ReportSheet &sheet, const std::string &path, const std::string &title,
                       const ShownText &shown)
{
    const std::string temp = path + ".part" + std::to_string(::getpid());
    if (!writeWorkbookFile(sheet, temp, title, shown) || std::rename(temp.c_str(), path.c_str()) != 0) {
        // On either failure the temporary file is deleted; if it was never created, this call
        // simply fails.
        std::remove(temp.c_str());
        return FileError::CannotWrite;
    }
    return FileError::None;
}

// Rebuilds a sheet from the package's first sheet. *error starts as NotReport so every early
// return reports that, except the size check, which says TooLarge; only the end sets None.
std::optional<ReportSheet> workbookFromBytes(const std::string &bytes, FileError *error)
{
    *error = FileError::NotReport;
    ZipArchive zip;
    if (!zip.openBytes(bytes))
        return std::nullopt;
    const auto part = sheetPart(zip, "");
    const auto sheetXml = part ? zip.read(*part) : std::nullopt;
    if (!sheetXml)
        return std::nullopt;
    std::vector<std::string> shared;
    // Without a shared-strings part the list stays empty, and any cell that refers to it then
    // fails the load.
    if (auto ss = zip.read("xl/sharedStrings.xml")) {
        pugi::xml_document d;
        if (!d.load_buffer(ss->data(), ss->size(), kKeepText))
            return std::nullopt;
        for (pugi::xml_node si : d.child("sst").children("si"))
            shared.push_back(allText(si));
    }
    std::vector<Style> styles;
    // Without a styles part every cell keeps the default look; a damaged colour inside one fails
    // the load.
    if (auto st = zip.read("xl/styles.xml")) {
        auto read = readStyles(*st);
        if (!read)
            return std::nullopt;
        styles = std::move(*read);
    }

    pugi::xml_document doc;
    if (!doc.load_buffer(sheetXml->data(), sheetXml->size(), kKeepText))
        return std::nullopt;
    pugi::xml_node ws = doc.child("worksheet");
    if (!ws)
        return std::nullopt;

    // First pass: the size.
    int cols = 1, rows = 1;
    // The size is found before the sheet is built, starting from 1 by 1 so an empty sheet still
    // has a cell; a row without r reads as 0 and changes nothing, and one malformed cell reference
    // fails the whole file.
    for (pugi::xml_node row : ws.child("sheetData").children("row")) {
        rows = std::max(rows, row.attribute("r").as_int());
        for (pugi::xml_node c : row.children("c")) {
            const auto ref = parseCellRef(c.attribute("r").value());
            if (!ref)
                return std::nullopt;
            cols = std::max(cols, ref->first);
            rows = std::max(rows, ref->second);
        }
    }
    std::vector<Range> merges;
    for (pugi::xml_node m : ws.child("mergeCells").children("mergeCell")) {
        const std::string ref = m.attribute("ref").value();
        const auto colon = ref.find(':');
        const auto a = parseCellRef(ref.substr(0, colon));
        // A ref without a colon, such as "B2", is a one-cell range.
        const auto b = colon == std::string::npos ? a : parseCellRef(ref.substr(colon + 1));
        if (!a || !b)
            return std::nullopt;
        merges.push_back({a->first, a->second, b->first, b->second});
        // A merged range can reach past the last written cell, so it grows the size too.
        cols = std::max(cols, b->first);
        rows = std::max(rows, b->second);
    }
    std::vector<std::pair<std::pair<int, int>, int>> colWidths; // (min, max) -> pixels
    for (pugi::xml_node c : ws.child("cols").children("col")) {
        const int lo = c.attribute("min").as_int(), hi = c.attribute("max").as_int();
        if (lo < 1 || hi < lo)
            return std::nullopt;
        const double w = c.attribute("width").as_double();
        // A character width becomes pixels at 7 pixels a character plus padding: width 10 gives
        // floor(2578 / 256 * 7) = floor(70.49) = 70; column spans never grow the sheet.
        colWidths.push_back({{lo, hi}, clampedInt(std::floor((256.0 * w + 18.0) / 256.0 * 7.0), 0, kMaxPixels)});
    }
    // Checked before the sheet is allocated; the product is taken in long so that two large counts
    // cannot overflow int.
    if (cols > ReportSheet::kMaxColumns || rows > ReportSheet::kMaxRows || long(cols) * rows > ReportSheet::kMaxCells) {
        *error = FileError::TooLarge;
        return std::nullopt;
    }
    ReportSheet s(cols, rows);
    for (const auto &[span, px] : colWidths)
        for (int c = span.first; c <= std::min(span.second, cols); ++c)
            s.setColumnWidth(c, px);
    for (pugi::xml_node row : ws.child("sheetData").children("row")) {
        const int r = row.attribute("r").as_int();
        if (pugi::xml_attribute ht = row.attribute("ht"))
            s.setRowHeight(r, clampedInt(ht.as_double() / 0.75, 0, kMaxPixels));
        for (pugi::xml_node c : row.children("c")) {
            const auto ref = parseCellRef(c.attribute("r").value());
            // The reference was checked in the first pass, so ref holds a value that lies inside
            // the sheet sized from it.
            Cell &x = *s.at(ref->first, ref->second);
            // A style index beyond the list, or no s at all, leaves the cell's defaults.
            if (pugi::xml_attribute sa = c.attribute("s"); sa && sa.as_uint() < styles.size()) {
                const Style &st = styles[sa.as_uint()];
                x.fontSize = st.fontSize;
                x.bold = st.bold;
                x.align = st.align;
                x.back = st.back;
                x.borders = st.borders;
            }
            const std::string type = c.attribute("t").value();
            if (type == "s") {
                // A missing or unreadable index reads as ~0u, which is never below the list size,
                // so it fails like any index out of range.
                const unsigned i = c.child("v").text().as_uint(~0u);
                if (i >= shared.size())
                    return std::nullopt;
                x.text = shared[i];
            } else if (type == "inlineStr") {
                x.text = allText(c.child("is"));
            } else {
                // Any other type (numbers, booleans, cached formula results) keeps the raw text of
                // v, so 1.5 stays "1.5" and a true boolean reads "1".
                x.text = unescapeText(c.child("v").text().get());
            }
        }
    }
    // Merges are applied only after every text is in place.
    for (const Range &m : merges)
        s.merge(m);
    if (pugi::xml_node pane = ws.child("sheetViews").child("sheetView").child("pane");
        pane && std::string(pane.attribute("state").value()) == "frozen") {
        // xSplit and ySplit count the frozen columns and rows, the same counts the writer passes
        // to worksheet_freeze_panes.
        s.freezeColumns(pane.attribute("xSplit").as_int());
        s.freezeRows(pane.attribute("ySplit").as_int());
    }
    if (pugi::xml_node m = ws.child("pageMargins")) {
        // Inches become tenths of a millimetre: 0.75 inch gives 190.5, rounded to 191; results are
        // clamped to 0..kMaxMargin.
        s.page.marginLeft = clampedInt(m.attribute("left").as_double() * 254, 0, kMaxMargin);
        s.page.marginRight = clampedInt(m.attribute("right").as_double() * 254, 0, kMaxMargin);
        s.page.marginTop = clampedInt(m.attribute("top").as_double() * 254, 0, kMaxMargin);
        s.page.marginBottom = clampedInt(m.attribute("bottom").as_double() * 254, 0, kMaxMargin);
    }
    // Fit to width holds only when page fitting is on and exactly one page wide is asked for, a
    // missing fitToWidth counting as 1, which is the form the writer produces.
    s.page.fitToWidth = ws.child("sheetPr").child("pageSetUpPr").attribute("fitToPage").as_bool() &&
                        ws.child("pageSetup").attribute("fitToWidth").as_int(1) == 1;
    s.page.centreOnPage = ws.child("printOptions").attribute("horizontalCentered").as_bool();
    *error = FileError::None;
    return s;
}

} // namespace kx::print
