#pragma once
// The catalogue of the recipe sheet's input fields: every control the user
// edits on the sheet, the database column each of its elements is bound to
// and the undo slot each is kept under. The store's column map, the undo slot
// table and the sheet's own look-ups are all derived from this one table, so
// a box is renamed or added here and nowhere else. Plain C++, no widgets.
#include "calc/score.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kx {

// The sheet's input controls. A control array counts once; the fifteen rows
// of the sieve grid (Text1..Text15) are one family, told apart by their row.
enum class SheetField : std::uint8_t {
    fuhefeimingcheng, // mix type
    peifangbianhao,   // recipe number
    cang,             // cold-bin names 1..6
    shaikongfanwei,   // hot-screen ranges 1..6
    TextRow,          // Text1..Text15 (row): bins 1..7, lower limit 11, upper limit 12
    chandi,           // origins 1..7
    huayandanhao,     // laboratory report numbers 1..7
    jiage,            // prices 1..7
    Text20,           // proportions 1..7
    Check1,           // chosen for automatic calculation 1..7
    Check2,           // bin stopped 1..7
    Check3,           // hot screen stopped 1..7
    youshibi,         // asphalt ratio
    liqingjiage,      // asphalt price
    kuangliaosunhao,  // aggregate loss
    liqingsunhao,     // asphalt loss
    mubiao,           // target gradation 1..15
    shuoming,         // remarks
    zhibiao,          // prepared by
    nian,
    yue,
    ri,
    Combo1,           // over-limit factor
};
inline constexpr int kSheetFieldCount = static_cast<int>(SheetField::Combo1) + 1;

// The elements of each grid row `Text`r: bins 1..7, lower limit 11, upper limit 12.
inline constexpr std::array<int, 9> kGridElements = {1, 2, 3, 4, 5, 6, 7, 11, 12};
inline constexpr int kLowerElement = 11;
inline constexpr int kUpperElement = 12;

// What kind of control holds the field.
enum class FieldKind : std::uint8_t {
    LineBox,  // a one-line text box
    NotesBox, // the multi-line remarks box
    CheckBox,
    ComboBox, // an editable combo box; its text is the value
};

// How the database column of an element is named.
enum class ColumnRule : std::uint8_t {
    None,        // not stored
    Name,        // a single control: the column is `column` itself
    Element,     // `column` followed by the element index ("仓名称1")
    Row,         // `column` followed by the grid row ("下限1")
    ReversedBin, // cold bins numbered the other way round: element i (1..6) is
                 // "7−i号", element 7 "矿粉", followed by the number in the
                 // control's name ("6号1" for element 1 of Text1, "1号20" for
                 // element 6 of Text20); stored databases depend on this
};

// One row of the catalogue: one control (or the grid family) and a range of
// its elements. A control may stand in several rows when its elements are
// stored under different rules (the grid's bins and its two limits).
struct FieldRow {
    SheetField field;
    const char *control; // its name; for the grid the stem, the row appended
    int rows;            // kSieveRows for the grid, else 1
    int first, last;     // element range, -1 and -1 for a single control
    ColumnRule rule;
    const char *column;  // the column's name or prefix
    int firstSlot;       // undo slot of the first element (of row 1), -1 when not undoable
    int slotRowStride;   // grid: undo slots from one row to the next
    FieldKind kind;
    bool bound;          // kept in the database
    bool undoable;       // held by the undo snapshots
};

// One element of a field: `row` 1..15 for the grid and 0 otherwise, `element`
// the element index or -1 for a single control.
struct FieldElement {
    SheetField field;
    int row;
    int element;
    const FieldRow *from; // its catalogue row
};

// Every element of every field, catalogue row by row, grid rows outer. Its
// position here is the element's field index.
const std::vector<FieldElement> &fieldElements();
// Field index of an element, or -1 when the sheet has no such element.
int fieldIndex(SheetField field, int row, int element);
// The element itself, or nullptr.
const FieldElement *fieldElement(SheetField field, int row, int element);

// The control's name: "Text" and the row for the grid, else the catalogue's name.
std::string controlName(SheetField field, int row = 0);
// The name of the database column an element is bound to, empty when unbound.
std::string columnName(const FieldElement &e);
// The undo slot of an element, -1 when it is not undoable.
int undoSlot(const FieldElement &e);

} // namespace kx
