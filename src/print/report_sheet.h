#pragma once
// The report sheet: a grid of cells with texts, fonts, alignment, back colours,
// borders, merged ranges, column widths and row heights, frozen panes, the
// current cell and the selection. Pure data, no window; the print window's
// table model shows it and the file formats read and write it.
//
// Cells are addressed (column, row), both counted from 1. Widths and heights
// are in pixels, font sizes in points.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::print {

// Horizontal alignment of a cell's text; vertically every text is centred.
enum class Align : std::uint8_t { Default = 0, Centre = 1, Right = 2 };

// Sides of a cell in the order of the border codes 1..4.
enum Side { Left = 0, Top = 1, Right = 2, Bottom = 3 };

struct Cell {
    std::string text;
    int fontSize = 9; // the default font, 宋体 12 pixels high
    bool bold = false;
    Align align = Align::Default;
    std::optional<std::uint32_t> back; // 0x00BBGGRR; none is white
    std::array<std::uint8_t, 4> borders{}; // per Side: 0 none, 1 thin, 2 thick
    std::string script; // when not empty the cell shows the script's value

    bool operator==(const Cell &) const = default;
};

struct Range {
    int col1 = 0, row1 = 0, col2 = 0, row2 = 0;
    bool contains(int col, int row) const { return col >= col1 && col <= col2 && row >= row1 && row <= row2; }
    bool intersects(const Range &o) const
    {
        return col1 <= o.col2 && o.col1 <= col2 && row1 <= o.row2 && o.row1 <= row2;
    }
    bool operator==(const Range &) const = default;
};

// Page settings made by the layout; margins in tenths of a millimetre.
struct PageSettings {
    bool fitToWidth = false;     // the sheet is scaled to the page width
    bool centreOnPage = false;   // the sheet is centred across the page
    int marginLeft = 100, marginTop = 100, marginRight = 100, marginBottom = 100;
    bool operator==(const PageSettings &) const = default;
};

class ReportSheet {
public:
    static constexpr int kDefaultWidth = 64;
    static constexpr int kDefaultHeight = 20;
    // The largest sheet that the program keeps: more would only come from a
    // damaged file.
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxRows = 65536;
    static constexpr long kMaxCells = 500000;

    ReportSheet() : ReportSheet(1, 1) {}
    ReportSheet(int columns, int rows);

    // Replaces everything by an empty sheet of that size.
    void reset(int columns, int rows);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // Sets the count; new cells are empty, cells beyond it are dropped. False
    // (and nothing changes) for a count below 1 or past the limits.
    bool setColumns(int n);
    bool setRows(int n);

    bool valid(int col, int row) const { return col >= 1 && col <= columns_ && row >= 1 && row <= rows_; }
    // The cell; an address outside the sheet gives an empty cell that is never stored.
    const Cell &cell(int col, int row) const;
    // A writable cell, nullptr outside the sheet.
    Cell *at(int col, int row);

    int columnWidth(int col) const;
    int rowHeight(int row) const;
    void setColumnWidth(int col, int width);
    void setRowHeight(int row, int height);

    // The grid operations of the layout; an address outside the sheet does nothing.
    void setText(int col, int row, const std::string &text);
    void setFontSize(int col, int row, int size);
    void setBold(int col, int row, bool on);
    void setAlign(int col, int row, Align align);
    void setBackColour(int col, int row, std::uint32_t bgr);
    // One border setting: `which` 0 all four sides, 1 left, 2 top, 3 right, 4
    // bottom; `weight` 1 thin, 2 thick (0 removes); `style` 0 solid, the only one.
    void setBorder(int col, int row, int which, int weight, int style = 0);
    void setScript(int col, int row, const std::string &script);

    // Merged ranges. Merging drops the merges the range touches; a range of one
    // cell or outside the sheet is not merged. Split removes every merge that
    // touches the range.
    const std::vector<Range> &merges() const { return merges_; }
    void merge(const Range &r);
    void split(const Range &r);
    // The merge whose range holds the cell, if any.
    std::optional<Range> mergeAt(int col, int row) const;

    // Inserting at a column or row moves it and everything after it on;
    // merges follow their cells, a merge across the place grows.
    void insertColumns(int col, int count);
    void insertRows(int row, int count);
    void appendColumns(int count) { insertColumns(columns_ + 1, count); }
    void appendRows(int count) { insertRows(rows_ + 1, count); }
    // Deletes count columns or rows from the first; at least one stays.
    void deleteColumns(int first, int count);
    void deleteRows(int first, int count);

    // A copy of the range as a sheet of its own (cells, widths, heights and the
    // merges inside it), and pasting such a copy with its top left at the cell;
    // what falls outside the sheet is left out.
    ReportSheet copyRange(const Range &r) const;
    void paste(int col, int row, const ReportSheet &part);
    // Empties texts and scripts of the range (what remains of a cut).
    void clearRange(const Range &r);
    // The texts of the range, cells joined by tabs and rows by line feeds.
    std::string tabText(const Range &r) const;
    // Tab-separated text as a sheet of texts (the system clipboard's form).
    static ReportSheet fromTabText(const std::string &text);

    // Frozen leading columns and rows (0 none).
    int frozenColumns() const { return frozenColumns_; }
    int frozenRows() const { return frozenRows_; }
    void freezeColumns(int count);
    void freezeRows(int count);

    // The current cell and the selected range; both stay inside the sheet.
    int currentColumn() const { return curCol_; }
    int currentRow() const { return curRow_; }
    void setCurrent(int col, int row);
    const Range &selection() const { return selection_; }
    void setSelection(const Range &r);

    PageSettings page;

    bool operator==(const ReportSheet &o) const
    {
        return columns_ == o.columns_ && rows_ == o.rows_ && cells_ == o.cells_ && widths_ == o.widths_ &&
               heights_ == o.heights_ && merges_ == o.merges_ && frozenColumns_ == o.frozenColumns_ &&
               frozenRows_ == o.frozenRows_ && page == o.page;
    }

private:
    long index(int col, int row) const { return long(row - 1) * columns_ + (col - 1); }
    void clampPlaces();

    int columns_ = 0, rows_ = 0;
    std::vector<Cell> cells_; // row after row
    std::vector<int> widths_, heights_;
    std::vector<Range> merges_;
    int frozenColumns_ = 0, frozenRows_ = 0;
    int curCol_ = 1, curRow_ = 1;
    Range selection_{1, 1, 1, 1};
};

} // namespace kx::print
