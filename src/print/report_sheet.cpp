/*
 * Keeps a report grid as one row-major vector of cells, with a width per column, a height per row
 * and a list of merged ranges, all addressed from 1. Resizing, inserting and deleting rebuild the
 * cell vector. They then shift or drop merges through insertAxis and deleteAxis, so merges follow
 * their cells. Every change of shape ends in clampPlaces, which pulls the frozen counts, the
 * current cell and the selection back inside the new bounds. copyRange, paste, tabText and
 * fromTabText move blocks of cells between sheets and the tab-separated clipboard form.
 */
#include "print/report_sheet.h"

#include <algorithm>

namespace kx::print {

namespace {

// Returned by cell() for addresses outside the grid, so callers always get a reference; it is a
// namespace-scope object and lives for the whole program.
const Cell kEmpty{};

// The one size check behind reset, resizing and inserting: each side within its limit and the
// product within kMaxCells. For example, 256 columns by 2000 rows is 512000 cells and is refused
// even though each side is allowed.
bool sizeAllowed(int columns, int rows)
{
    return columns >= 1 && rows >= 1 && columns <= ReportSheet::kMaxColumns && rows <= ReportSheet::kMaxRows &&
           long(columns) * rows <= ReportSheet::kMaxCells;
}

// Moves the bounds [a, b] of a merge along one axis when `count` places at
// `at` are inserted: a merge from `at` on moves, one across it grows.
void insertAxis(int &a, int &b, int at, int count)
{
    // Example with a merge over columns 3..5: inserting 2 at 4 gives 3..7; inserting at 3 moves it
    // to 5..7; inserting at 6 leaves it as it is.
    if (a >= at) {
        a += count;
        b += count;
    } else if (b >= at) {
        b += count;
    }
}

// The bounds of a merge after deleting places first..first+count-1 along one
// axis; false when nothing of it is left.
bool deleteAxis(int &a, int &b, int first, int count)
{
    const int last = first + count - 1;
    // A start inside the deleted span snaps to first, where the next surviving place lands, and a
    // start past the span shifts back by count; an end inside snaps to first-1. Example: merge
    // 2..6, delete 3..4 (first 3, count 2) gives 2..4. A merge 3..4 with the same deletion gives
    // start 3, end 2.
    const int na = a < first ? a : (a <= last ? first : a - count);
    const int nb = b < first ? b : (b <= last ? first - 1 : b - count);
    // An end before the start means every place of the merge was deleted; the bounds are left
    // untouched because the caller drops the merge.
    if (nb < na)
        return false;
    a = na;
    b = nb;
    return true;
}

// A merge of one cell is never kept: merge refuses it, and deletion drops merges that shrink to
// one cell.
bool singleCell(const Range &r) { return r.col1 == r.col2 && r.row1 == r.row2; }

} // namespace

ReportSheet::ReportSheet(int columns, int rows) { reset(columns, rows); }

void ReportSheet::reset(int columns, int rows)
{
    // A size outside the limits gives a 1 x 1 sheet rather than a failure, so a sheet never has
    // zero cells.
    if (!sizeAllowed(columns, rows))
        columns = rows = 1;
    columns_ = columns;
    rows_ = rows;
    // index() relies on cells_ holding exactly columns*rows cells, row after row.
    cells_.assign(std::size_t(columns) * rows, Cell{});
    widths_.assign(columns, kDefaultWidth);
    heights_.assign(rows, kDefaultHeight);
    merges_.clear();
    frozenColumns_ = frozenRows_ = 0;
    curCol_ = curRow_ = 1;
    selection_ = {1, 1, 1, 1};
    // The page settings go back to their defaults too, so reset discards every page choice along
    // with the cells.
    page = PageSettings{};
}

bool ReportSheet::setColumns(int n)
{
    if (n == columns_)
        return true;
    // Growing checks the limits first, so a refusal changes nothing. Shrinking to n deletes
    // columns n+1..end through deleteColumns, so merges and places are updated just as for a user
    // deletion.
    if (n > columns_) {
        if (!sizeAllowed(n, rows_))
            return false;
        insertColumns(columns_ + 1, n - columns_);
    } else {
        if (n < 1)
            return false;
        deleteColumns(n + 1, columns_ - n);
    }
    return true;
}

bool ReportSheet::setRows(int n)
{
    if (n == rows_)
        return true;
    if (n > rows_) {
        if (!sizeAllowed(columns_, n))
            return false;
        insertRows(rows_ + 1, n - rows_);
    } else {
        if (n < 1)
            return false;
        deleteRows(n + 1, rows_ - n);
    }
    return true;
}

const Cell &ReportSheet::cell(int col, int row) const
{
    // Returning a const reference is possible for bad addresses only because kEmpty outlives every
    // call.
    return valid(col, row) ? cells_[index(col, row)] : kEmpty;
}

Cell *ReportSheet::at(int col, int row) { return valid(col, row) ? &cells_[index(col, row)] : nullptr; }

int ReportSheet::columnWidth(int col) const
{
    return col >= 1 && col <= columns_ ? widths_[col - 1] : kDefaultWidth;
}

int ReportSheet::rowHeight(int row) const { return row >= 1 && row <= rows_ ? heights_[row - 1] : kDefaultHeight; }

void ReportSheet::setColumnWidth(int col, int width)
{
    if (col >= 1 && col <= columns_ && width >= 0)
        widths_[col - 1] = width;
}

void ReportSheet::setRowHeight(int row, int height)
{
    if (row >= 1 && row <= rows_ && height >= 0)
        heights_[row - 1] = height;
}

void ReportSheet::setText(int col, int row, const std::string &text)
{
    if (Cell *c = at(col, row))
        c->text = text;
}

void ReportSheet::setFontSize(int col, int row, int size)
{
    // A size of 0 or less, or above 409, is ignored and the cell keeps its font size.
    if (Cell *c = at(col, row); c && size > 0 && size <= 409)
        c->fontSize = size;
}

void ReportSheet::setBold(int col, int row, bool on)
{
    if (Cell *c = at(col, row))
        c->bold = on;
}

void ReportSheet::setAlign(int col, int row, Align align)
{
    if (Cell *c = at(col, row))
        c->align = align;
}

void ReportSheet::setBackColour(int col, int row, std::uint32_t bgr)
{
    // Only the low 24 bits (the three colour bytes) are kept. Storing any value, even 0, fills the
    // optional, which then compares unequal to a cell with no colour.
    if (Cell *c = at(col, row))
        c->back = bgr & 0xFFFFFFu;
}

void ReportSheet::setBorder(int col, int row, int which, int weight, int style)
{
    Cell *c = at(col, row);
    // A side, weight or style out of range leaves the cell unchanged. which 0 sets all four
    // entries; 1..4 map to the Side indices Left..Bottom.
    if (!c || which < 0 || which > 4 || weight < 0 || weight > 2 || style != 0)
        return;
    if (which == 0)
        c->borders.fill(std::uint8_t(weight));
    else
        c->borders[which - 1] = std::uint8_t(weight);
}

void ReportSheet::setScript(int col, int row, const std::string &script)
{
    if (Cell *c = at(col, row))
        c->script = script;
}

void ReportSheet::merge(const Range &r)
{
    // Both corners must lie in the sheet and be in order. The split then removes every merge
    // touching r before r is added.
    if (!valid(r.col1, r.row1) || !valid(r.col2, r.row2) || r.col1 > r.col2 || r.row1 > r.row2 || singleCell(r))
        return;
    split(r);
    merges_.push_back(r);
}

void ReportSheet::split(const Range &r)
{
    std::erase_if(merges_, [&](const Range &m) { return m.intersects(r); });
}

std::optional<Range> ReportSheet::mergeAt(int col, int row) const
{
    // Returns the first merge in the list that holds the cell.
    for (const Range &m : merges_)
        if (m.contains(col, row))
            return m;
    return std::nullopt;
}

void ReportSheet::insertColumns(int col, int count)
{
    // col may be columns_+1, which appends. The sizes are checked before anything moves, so a
    // refusal leaves the sheet unchanged.
    if (count < 1 || col < 1 || col > columns_ + 1 || !sizeAllowed(columns_ + count, rows_))
        return;
    const int n = columns_ + count;
    // A new vector is needed because the row stride changes. Old column c lands at c+count when c
    // >= col. Example: 3 columns, insert 2 at 2: old column 1 stays at 1, old columns 2 and 3 go
    // to 4 and 5, and new columns 2 and 3 hold default cells.
    std::vector<Cell> cells(std::size_t(n) * rows_);
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= columns_; ++c)
            cells[std::size_t(r - 1) * n + (c < col ? c : c + count) - 1] = std::move(cells_[index(c, r)]);
    cells_ = std::move(cells);
    widths_.insert(widths_.begin() + (col - 1), count, kDefaultWidth);
    columns_ = n;
    for (Range &m : merges_)
        insertAxis(m.col1, m.col2, col, count);
    // The current cell, the selection and the frozen counts are not shifted by an insertion;
    // clampPlaces only keeps them within the bounds.
    clampPlaces();
}

void ReportSheet::insertRows(int row, int count)
{
    if (count < 1 || row < 1 || row > rows_ + 1 || !sizeAllowed(columns_, rows_ + count))
        return;
    // Each row is contiguous in the row-major vector, so count*columns_ empty cells go in place at
    // the start of the row.
    cells_.insert(cells_.begin() + long(row - 1) * columns_, std::size_t(count) * columns_, Cell{});
    heights_.insert(heights_.begin() + (row - 1), count, kDefaultHeight);
    rows_ += count;
    for (Range &m : merges_)
        insertAxis(m.row1, m.row2, row, count);
    clampPlaces();
}

void ReportSheet::deleteColumns(int first, int count)
{
    if (first < 1 || first > columns_ || count < 1)
        return;
    // count is cut off at the last column.
    count = std::min(count, columns_ - first + 1);
    // This branch is reached only when first is 1, since count was cut to the columns from first
    // on. One fewer column is deleted, first moves to 2, and column 1 stays with all its cells
    // reset. Example: 3 columns, delete 1..3: column 1 is emptied and columns 2..3 are removed.
    if (count >= columns_) { // the last column stays, emptied
        --count;
        if (first == 1)
            ++first;
        for (int r = 1; r <= rows_; ++r)
            cells_[index(1, r)] = Cell{};
        // With a single column nothing is removed. Only merges reaching column 1 are dropped, and
        // its width stays.
        if (count == 0) {
            split({1, 1, 1, rows_});
            clampPlaces();
            return;
        }
    }
    const int n = columns_ - count;
    // The surviving cells are moved in row order, so they end up at the new stride.
    std::vector<Cell> cells;
    cells.reserve(std::size_t(n) * rows_);
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= columns_; ++c)
            if (c < first || c >= first + count)
                cells.push_back(std::move(cells_[index(c, r)]));
    cells_ = std::move(cells);
    widths_.erase(widths_.begin() + (first - 1), widths_.begin() + (first - 1 + count));
    columns_ = n;
    // deleteAxis rewrites each merge through the reference. Merges deleted entirely, or shrunk to
    // one cell, are dropped.
    std::erase_if(merges_, [&](Range &m) { return !deleteAxis(m.col1, m.col2, first, count) || singleCell(m); });
    clampPlaces();
}

void ReportSheet::deleteRows(int first, int count)
{
    if (first < 1 || first > rows_ || count < 1)
        return;
    count = std::min(count, rows_ - first + 1);
    if (count >= rows_) { // the last row stays, emptied
        --count;
        if (first == 1)
            ++first;
        for (int c = 1; c <= columns_; ++c)
            cells_[index(c, 1)] = Cell{};
        if (count == 0) {
            split({1, 1, columns_, 1});
            clampPlaces();
            return;
        }
    }
    // As in insertRows, the deleted rows form one contiguous block of the cell vector.
    cells_.erase(cells_.begin() + long(first - 1) * columns_, cells_.begin() + long(first - 1 + count) * columns_);
    heights_.erase(heights_.begin() + (first - 1), heights_.begin() + (first - 1 + count));
    rows_ -= count;
    std::erase_if(merges_, [&](Range &m) { return !deleteAxis(m.row1, m.row2, first, count) || singleCell(m); });
    clampPlaces();
}

ReportSheet ReportSheet::copyRange(const Range &range) const
{
    // The corners are put in order and cut to the sheet. A range wholly outside the sheet leaves
    // col1 > col2 or row1 > row2, and a blank 1 x 1 sheet is returned.
    Range r{std::max(1, std::min(range.col1, range.col2)), std::max(1, std::min(range.row1, range.row2)),
            std::min(columns_, std::max(range.col1, range.col2)), std::min(rows_, std::max(range.row1, range.row2))};
    if (r.col1 > r.col2 || r.row1 > r.row2)
        return ReportSheet(1, 1);
    ReportSheet part(r.col2 - r.col1 + 1, r.row2 - r.row1 + 1);
    for (int row = r.row1; row <= r.row2; ++row)
        for (int col = r.col1; col <= r.col2; ++col)
            *part.at(col - r.col1 + 1, row - r.row1 + 1) = cell(col, row);
    for (int col = r.col1; col <= r.col2; ++col)
        part.setColumnWidth(col - r.col1 + 1, columnWidth(col));
    for (int row = r.row1; row <= r.row2; ++row)
        part.setRowHeight(row - r.row1 + 1, rowHeight(row));
    // Only merges lying wholly inside the range are copied, shifted so that r's top-left becomes
    // 1,1. Merges cut by the range are left out.
    for (const Range &m : merges_)
        if (r.contains(m.col1, m.row1) && r.contains(m.col2, m.row2))
            part.merges_.push_back({m.col1 - r.col1 + 1, m.row1 - r.row1 + 1, m.col2 - r.col1 + 1, m.row2 - r.row1 + 1});
    return part;
}

void ReportSheet::paste(int col, int row, const ReportSheet &part)
{
    if (!valid(col, row))
        return;
    // The paste is clipped at the sheet's right and bottom edges. The widths, heights and page
    // settings of part are not applied.
    const int lastCol = std::min(columns_, col + part.columns() - 1);
    const int lastRow = std::min(rows_, row + part.rows() - 1);
    // Merges touching the target area are removed first. The copied merges are then added clipped
    // to the area, and merge drops any that clip down to one cell.
    split({col, row, lastCol, lastRow});
    for (int r = row; r <= lastRow; ++r)
        for (int c = col; c <= lastCol; ++c)
            *at(c, r) = part.cell(c - col + 1, r - row + 1);
    for (const Range &m : part.merges())
        merge({m.col1 + col - 1, m.row1 + row - 1, std::min(lastCol, m.col2 + col - 1), std::min(lastRow, m.row2 + row - 1)});
}

void ReportSheet::clearRange(const Range &r)
{
    // Only text and script are cleared; formatting and merges stay. The corners are clipped but
    // not put in order, so reversed corners clear nothing.
    for (int row = std::max(1, r.row1); row <= std::min(rows_, r.row2); ++row)
        for (int col = std::max(1, r.col1); col <= std::min(columns_, r.col2); ++col) {
            Cell &c = cells_[index(col, row)];
            c.text.clear();
            c.script.clear();
        }
}

std::string ReportSheet::tabText(const Range &r) const
{
    std::string out;
    // Every row, the last included, ends with a line feed. A range outside the sheet gives an
    // empty string.
    for (int row = std::max(1, r.row1); row <= std::min(rows_, r.row2); ++row) {
        for (int col = std::max(1, r.col1); col <= std::min(columns_, r.col2); ++col) {
            if (col > std::max(1, r.col1))
                out += '\t';
            const std::string &t = cell(col, row).text;
            // A text with a tab, line break or quote is wrapped in quotes, with each inner quote
            // doubled; for example a"b becomes "a""b".
            if (t.find_first_of("\t\r\n\"") == std::string::npos) {
                out += t;
            } else { // quoted, quotes doubled, as spreadsheets exchange it
                out += '"';
                for (char ch : t) {
                    if (ch == '"')
                        out += '"';
                    out += ch;
                }
                out += '"';
            }
        }
        out += '\n';
    }
    return out;
}

ReportSheet ReportSheet::fromTabText(const std::string &text)
{
    // One pass builds rows of fields, starting with one empty field. A quote opens quoting only at
    // the start of a field. Inside quotes, a doubled quote gives one quote and a lone quote closes
    // the quoting. Outside quotes, a tab ends a field and LF or CRLF ends a row; a lone CR is kept
    // as text.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        std::string &field = rows.back().back();
        if (quoted) {
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == '"' && field.empty()) {
            quoted = true;
        } else if (ch == '\t') {
            rows.back().emplace_back();
        } else if (ch == '\n' || (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (ch == '\r')
                ++i;
            rows.emplace_back(1);
        } else {
            field += ch;
        }
    }
    // Without this, text ending in a line feed would give an extra empty row.
    if (rows.size() > 1 && rows.back().size() == 1 && rows.back()[0].empty())
        rows.pop_back(); // the line end after the last row
    std::size_t width = 1;
    for (const auto &r : rows)
        width = std::max(width, r.size());
    // Columns are capped at kMaxColumns, and rows at as many as fit in kMaxCells at that width;
    // extra fields and rows are dropped. Example: 300 fields wide and 3000 rows give 256 columns
    // and min(3000, 500000/256 = 1953) = 1953 rows.
    const int cols = int(std::min<std::size_t>(width, kMaxColumns));
    const int nrows = int(std::min<std::size_t>(rows.size(), std::size_t(kMaxCells / cols)));
    ReportSheet part(cols, nrows);
    for (int r = 0; r < nrows; ++r)
        for (int c = 0; c < int(rows[r].size()) && c < cols; ++c)
            part.setText(c + 1, r + 1, rows[r][c]);
    return part;
}

// At least one column and one row always stay unfrozen; a negative count gives 0.
void ReportSheet::freezeColumns(int count) { frozenColumns_ = std::clamp(count, 0, columns_ - 1); }
void ReportSheet::freezeRows(int count) { frozenRows_ = std::clamp(count, 0, rows_ - 1); }

void ReportSheet::setCurrent(int col, int row)
{
    // Clamps rather than refuses, so the current cell always exists.
    curCol_ = std::clamp(col, 1, columns_);
    curRow_ = std::clamp(row, 1, rows_);
}

void ReportSheet::setSelection(const Range &r)
{
    // The corners may come in any order; they are put in order and each is clamped into the sheet
    // separately.
    selection_ = {std::clamp(std::min(r.col1, r.col2), 1, columns_), std::clamp(std::min(r.row1, r.row2), 1, rows_),
                  std::clamp(std::max(r.col1, r.col2), 1, columns_), std::clamp(std::max(r.row1, r.row2), 1, rows_)};
}

void ReportSheet::clampPlaces()
{
    // Re-applies the current values through the setters so they clamp to the new bounds. Example:
    // with 10 rows and current row 8, deleting rows 5..10 leaves 4 rows and the current row
    // becomes 4.
    freezeColumns(frozenColumns_);
    freezeRows(frozenRows_);
    setCurrent(curCol_, curRow_);
    setSelection(selection_);
}

} // namespace kx::print
