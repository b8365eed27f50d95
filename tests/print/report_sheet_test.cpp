// The sheet model's editing operations: rows and columns with their merges,
// copy and paste, the tab-separated clipboard text, and the places that
// must stay inside the sheet.
#include "print/report_sheet.h"

#include <gtest/gtest.h>

using namespace kx::print;

namespace kx::print {
// Lets gtest print a Range in a failed expectation as (col1,row1)-(col2,row2) instead of raw
// bytes, in the field order the braced ranges here use.
void PrintTo(const Range &r, std::ostream *os) { *os << "(" << r.col1 << "," << r.row1 << ")-(" << r.col2 << "," << r.row2 << ")"; }
} // namespace kx::print

namespace {

// A 5 x 4 sheet whose texts name their own cells ("c3r2").
ReportSheet named()
{
    // Each cell starts with a text naming its own place, so the text found at a cell after an
    // insert or delete tells which cell moved there; (3, 1) starts as "c3r1".
    ReportSheet s(5, 4);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 5; ++c)
            s.setText(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
    return s;
}

TEST(ReportSheet, InsertAndDeleteColumnsMoveCellsWidthsAndMerges)
{
    struct Case {
        const char *what;
        void (*op)(ReportSheet &);
        int columns;
        std::vector<Range> merges;
        const char *textAt31; // text of cell (3, 1) afterwards
    };
    // Each case starts with column 3 widened and columns 2 to 4 of rows 1 and 2 merged. Inserting
    // two columns at 1 shifts the merge to 4 to 6 and puts the old column 1 at 3; inserting one at
    // 3 widens the merge to 5 and leaves an empty column at 3.
    const Case cases[] = {
        {"insert before the merge", [](ReportSheet &s) { s.insertColumns(1, 2); }, 7, {{4, 1, 6, 2}}, "c1r1"},
        {"insert inside the merge", [](ReportSheet &s) { s.insertColumns(3, 1); }, 6, {{2, 1, 5, 2}}, ""},
        {"insert after the merge", [](ReportSheet &s) { s.insertColumns(5, 1); }, 6, {{2, 1, 4, 2}}, "c3r1"},
        {"append", [](ReportSheet &s) { s.appendColumns(1); }, 6, {{2, 1, 4, 2}}, "c3r1"},
        {"delete part of the merge", [](ReportSheet &s) { s.deleteColumns(3, 1); }, 4, {{2, 1, 3, 2}}, "c4r1"},
        {"delete all of the merge but a column", [](ReportSheet &s) { s.deleteColumns(1, 3); }, 2, {{1, 1, 1, 2}}, ""},
        {"delete the whole merge", [](ReportSheet &s) { s.deleteColumns(2, 3); }, 2, {}, ""},
        {"delete past the end", [](ReportSheet &s) { s.deleteColumns(4, 9); }, 3, {{2, 1, 3, 2}}, "c3r1"},
        {"delete everything keeps one empty column", [](ReportSheet &s) { s.deleteColumns(1, 5); }, 1, {}, ""},
        {"count set lower", [](ReportSheet &s) { s.setColumns(2); }, 2, {{2, 1, 2, 2}}, ""},
    };
    for (const Case &k : cases) {
        ReportSheet s = named();
        s.setColumnWidth(3, 99);
        s.merge({2, 1, 4, 2});
        k.op(s);
        SCOPED_TRACE(k.what);
        EXPECT_EQ(s.columns(), k.columns);
        EXPECT_EQ(s.rows(), 4);
        // A single-column merge of two rows is still a merge.
        EXPECT_EQ(s.merges(), k.merges);
        EXPECT_EQ(s.cell(3, 1).text, k.textAt31);
    }
    // Widths travel with their columns: the 99 of column 3 moves to column 4 after an insert at 2,
    // and deleting columns 1 to 3 brings that column, with its texts, back to column 1.
    ReportSheet s = named();
    s.setColumnWidth(3, 99);
    s.insertColumns(2, 1);
    EXPECT_EQ(s.columnWidth(4), 99);
    EXPECT_EQ(s.columnWidth(2), ReportSheet::kDefaultWidth);
    s.deleteColumns(1, 3);
    EXPECT_EQ(s.columnWidth(1), 99);
    EXPECT_EQ(s.cell(1, 4).text, "c3r4");
}

TEST(ReportSheet, InsertAndDeleteRowsMoveCellsHeightsAndMerges)
{
    ReportSheet s = named();
    s.setRowHeight(2, 44);
    s.merge({1, 2, 2, 3});
    // Two rows inserted inside the merge of rows 2 and 3 grow it to row 5, and the old row 3 lands
    // at row 5. Deleting rows 1 and 2 drops the merge's top row and the height 44, and leaves rows
    // 3 to 5 as 1 to 3.
    s.insertRows(3, 2);
    EXPECT_EQ(s.rows(), 6);
    EXPECT_EQ(s.merges(), (std::vector<Range>{{1, 2, 2, 5}}));
    EXPECT_EQ(s.cell(5, 5).text, "c5r3");
    EXPECT_EQ(s.rowHeight(2), 44);
    s.deleteRows(1, 2);
    EXPECT_EQ(s.merges(), (std::vector<Range>{{1, 1, 2, 3}}));
    EXPECT_EQ(s.rowHeight(1), ReportSheet::kDefaultHeight);
    EXPECT_EQ(s.cell(1, 3).text, "c1r3");
    s.appendRows(1);
    EXPECT_EQ(s.rows(), 5);
    EXPECT_EQ(s.cell(1, 5).text, "");
}

TEST(ReportSheet, MergeReplacesOverlapsAndSplitRemovesTouched)
{
    ReportSheet s(6, 6);
    s.merge({1, 1, 2, 2});
    s.merge({4, 4, 5, 5});
    s.merge({2, 2, 3, 3}); // overlaps the first
    // A merge overlapping an older one replaces it and goes to the end of the list; the others
    // keep their order.
    EXPECT_EQ(s.merges(), (std::vector<Range>{{4, 4, 5, 5}, {2, 2, 3, 3}}));
    s.merge({6, 6, 6, 6});  // one cell
    s.merge({5, 5, 7, 7});  // outside the sheet
    EXPECT_EQ(s.merges().size(), 2u);
    // Splitting removes every merge the range touches, here {4,4,5,5} through its cell (5, 5).
    s.split({5, 5, 5, 5});
    EXPECT_EQ(s.merges(), (std::vector<Range>{{2, 2, 3, 3}}));
    EXPECT_EQ(s.mergeAt(3, 2), (Range{2, 2, 3, 3}));
    EXPECT_FALSE(s.mergeAt(1, 1));
}

TEST(ReportSheet, CopyAndPasteKeepFormatsAndMerges)
{
    ReportSheet s = named();
    s.setBold(2, 2, true);
    s.setBorder(2, 2, 0, 2);
    s.setScript(3, 3, "1+1");
    s.merge({2, 2, 3, 2});
    // The copy is a sheet the size of the range, its merges moved to its own origin: {2,2,3,2}
    // becomes {1,1,2,1}.
    const ReportSheet part = s.copyRange({2, 2, 3, 3});
    EXPECT_EQ(part.columns(), 2);
    EXPECT_EQ(part.rows(), 2);
    EXPECT_EQ(part.merges(), (std::vector<Range>{{1, 1, 2, 1}}));

    s.paste(4, 3, part); // one column falls outside and is left out
    EXPECT_EQ(s.cell(4, 3).text, "c2r2");
    EXPECT_TRUE(s.cell(4, 3).bold);
    EXPECT_EQ(s.cell(4, 3).borders, (std::array<std::uint8_t, 4>{2, 2, 2, 2}));
    EXPECT_EQ(s.cell(4, 4).text, "c2r3");
    EXPECT_EQ(s.cell(5, 4).script, "1+1");
    EXPECT_EQ(s.merges(), (std::vector<Range>{{2, 2, 3, 2}, {4, 3, 5, 3}}));

    // Clearing empties text and script but keeps formats such as bold.
    s.clearRange({4, 3, 5, 4});
    EXPECT_EQ(s.cell(4, 3).text, "");
    EXPECT_EQ(s.cell(5, 4).script, "");
    EXPECT_TRUE(s.cell(4, 3).bold);
}

TEST(ReportSheet, TabTextRoundTrip)
{
    ReportSheet s(3, 2);
    s.setText(1, 1, " 筛孔\r(%)");
    s.setText(2, 1, "say \"hi\"");
    s.setText(3, 1, "a\tb");
    s.setText(1, 2, "plain");
    const std::string text = s.tabText({1, 1, 3, 2});
    // A field holding a CR, a quote or a tab stands in quotes with its quotes doubled; each row
    // ends with LF and keeps the tabs of its empty cells.
    EXPECT_EQ(text, "\" 筛孔\r(%)\"\t\"say \"\"hi\"\"\"\t\"a\tb\"\nplain\t\t\n");
    const ReportSheet back = ReportSheet::fromTabText(text);
    ASSERT_EQ(back.columns(), 3);
    ASSERT_EQ(back.rows(), 2);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(back.cell(c, r).text, s.cell(c, r).text);
    // Another program's text: CR LF line ends, ragged rows.
    const ReportSheet other = ReportSheet::fromTabText("1\t2\r\n3\r\n");
    // CR LF ends a row as LF does, and the short second row is padded to two columns.
    EXPECT_EQ(other.columns(), 2);
    EXPECT_EQ(other.rows(), 2);
    EXPECT_EQ(other.cell(1, 2).text, "3");
}

TEST(ReportSheet, PlacesStayInsideAndLimitsHold)
{
    ReportSheet s(5, 5);
    // Places are clamped into the sheet, column 9 to 5 and row 0 to 1; a selection is kept with
    // its smaller corner first.
    s.setCurrent(9, 0);
    EXPECT_EQ(s.currentColumn(), 5);
    EXPECT_EQ(s.currentRow(), 1);
    s.setSelection({4, 5, 2, 3});
    EXPECT_EQ(s.selection(), (Range{2, 3, 4, 5}));
    s.freezeColumns(3);
    // Frozen rows stop at one fewer than the rows, 4 of 5.
    s.freezeRows(9);
    EXPECT_EQ(s.frozenRows(), 4);
    // Deleting columns 2 to 4 pulls the frozen count from 3 to 1 and the selection and current
    // column onto the remaining column 2.
    s.deleteColumns(2, 3);
    EXPECT_EQ(s.frozenColumns(), 1);
    EXPECT_EQ(s.selection(), (Range{2, 3, 2, 5}));
    EXPECT_EQ(s.currentColumn(), 2);

    EXPECT_FALSE(s.setColumns(0));
    EXPECT_FALSE(s.setRows(ReportSheet::kMaxRows + 1));
    EXPECT_FALSE(s.setRows(ReportSheet::kMaxCells)); // too many cells with 2 columns
    EXPECT_EQ(s.rows(), 5);
    s.setText(0, 1, "x"); // outside: nothing, no crash
    // Neither call takes effect, so cell (1, 1) keeps no borders.
    s.setBorder(1, 1, 5, 1);
    s.setBorder(1, 1, 1, 3);
    EXPECT_EQ(s.cell(1, 1).borders, (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(s.cell(99, 99).text, "");
}

} // namespace
