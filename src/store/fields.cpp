/*
 * Expands the catalogue of sheet input fields into one entry per control element and answers
 * lookups over it: the index and entry for a field, row and element, the control name, the
 * database column and the undo snapshot slot. Each catalogue row covers elements first..last, over
 * grid rows 1..rows when rows > 1 and over row 0 otherwise, with -1 as the element of a single
 * control. The expansion is built once on first use into a dense table keyed by field, row and
 * element, so a lookup is one index computation.
 */
#include "store/fields.h"

namespace kx {

namespace {

using F = SheetField;
using K = FieldKind;
using C = ColumnRule;

// The sheet's input fields. Bound rows come first, in the order of the
// database's columns (the order of every value vector the navigator exchanges
// with the sheet); the undo slots are the snapshot's numbers, 202..216 unused.
const std::vector<FieldRow> kCatalogue = {
    // control            name                rows  elements   column rule         column      slot stride kind     bound  undo
    {F::TextRow,          "Text",             15,   1,  7,     C::ReversedBin,     "",          14,  9,   K::LineBox,  true,  true},
    {F::TextRow,          "Text",             15,   11, 11,    C::Row,             "下限",      21,  9,   K::LineBox,  true,  true},
    {F::TextRow,          "Text",             15,   12, 12,    C::Row,             "上限",      22,  9,   K::LineBox,  true,  true},
    {F::mubiao,           "mubiao",           1,    1,  15,    C::Element,         "目标",      217, 0,   K::LineBox,  true,  true},
    {F::Text20,           "Text20",           1,    1,  7,     C::ReversedBin,     "",          170, 0,   K::LineBox,  true,  true},
    {F::cang,             "cang",             1,    1,  6,     C::Element,         "仓名称",    2,   0,   K::LineBox,  true,  true},
    {F::shaikongfanwei,   "shaikongfanwei",   1,    1,  6,     C::Element,         "筛孔名称",  8,   0,   K::LineBox,  true,  true},
    {F::chandi,           "chandi",           1,    1,  7,     C::Element,         "产地",      149, 0,   K::LineBox,  true,  true},
    {F::huayandanhao,     "huayandanhao",     1,    1,  7,     C::Element,         "化验单号",  156, 0,   K::LineBox,  true,  true},
    {F::jiage,            "jiage",            1,    1,  7,     C::Element,         "价格",      163, 0,   K::LineBox,  true,  true},
    {F::Check2,           "Check2",           1,    1,  7,     C::Element,         "仓位停用",  184, 0,   K::CheckBox, true,  true},
    {F::Check3,           "Check3",           1,    1,  7,     C::Element,         "筛孔停用",  191, 0,   K::CheckBox, true,  true},
    {F::Combo1,           "Combo1",           1,    -1, -1,    C::Name,            "超限系数",  -1,  0,   K::ComboBox, true,  false},
    {F::fuhefeimingcheng, "fuhefeimingcheng", 1,    -1, -1,    C::Name,            "沥青型号",  0,   0,   K::LineBox,  true,  true},
    {F::peifangbianhao,   "peifangbianhao",   1,    -1, -1,    C::Name,            "配方编号",  1,   0,   K::LineBox,  true,  true},
    {F::nian,             "nian",             1,    -1, -1,    C::Name,            "年",        234, 0,   K::LineBox,  true,  true},
    {F::yue,              "yue",              1,    -1, -1,    C::Name,            "月",        235, 0,   K::LineBox,  true,  true},
    {F::ri,               "ri",               1,    -1, -1,    C::Name,            "日",        236, 0,   K::LineBox,  true,  true},
    {F::zhibiao,          "zhibiao",          1,    -1, -1,    C::Name,            "制表",      233, 0,   K::LineBox,  true,  true},
    {F::shuoming,         "shuoming",         1,    -1, -1,    C::Name,            "说明",      232, 0,   K::NotesBox, true,  true},
    {F::youshibi,         "youshibi",         1,    -1, -1,    C::Name,            "油石比",    198, 0,   K::LineBox,  true,  true},
    {F::liqingjiage,      "liqingjiage",      1,    -1, -1,    C::Name,            "沥青价格",  199, 0,   K::LineBox,  true,  true},
    {F::liqingsunhao,     "liqingsunhao",     1,    -1, -1,    C::Name,            "沥青损耗",  201, 0,   K::LineBox,  true,  true},
    {F::kuangliaosunhao,  "kuangliaosunhao",  1,    -1, -1,    C::Name,            "矿料损耗",  200, 0,   K::LineBox,  true,  true},
    {F::Check1,           "Check1",           1,    1,  7,     C::None,            "",          177, 0,   K::CheckBox, false, true},
};

// Field indices by field, row 0..15 and element -1..16.
constexpr int kRowsPlusOne = kSieveRows + 1;
// After the +1 in key(), elements -1..16 take offsets 0..17.
constexpr int kElementSpan = 18;

struct Tables {
    std::vector<FieldElement> elements;
    // Every slot starts at -1, so a field, row and element that the catalogue never names reads as
    // absent, for example element 8 of a Text row.
    std::vector<int> byKey = std::vector<int>(static_cast<size_t>(kSheetFieldCount) * kRowsPlusOne * kElementSpan, -1);
    std::array<const FieldRow *, kSheetFieldCount> firstRow{};

    static size_t key(SheetField f, int row, int element)
    {
        return (static_cast<size_t>(f) * kRowsPlusOne + static_cast<size_t>(row)) * kElementSpan +
               static_cast<size_t>(element + 1);
    }

    Tables()
    {
        for (const FieldRow &r : kCatalogue) {
            // Three catalogue rows share TextRow and only the first (the bins) is kept;
            // controlName needs no more, since all three name the control Text.
            if (!firstRow[static_cast<size_t>(r.field)])
                firstRow[static_cast<size_t>(r.field)] = &r;
            // Text rows expand row by row (Text1 elements 1..7, then Text2 and so on), then the
            // lower limits of rows 1..15, then the upper ones, the same order as the bound
            // columns.
            const bool grid = r.rows > 1;
            for (int row = grid ? 1 : 0; row <= (grid ? r.rows : 0); ++row)
                for (int e = r.first; e <= r.last; ++e) {
                    byKey[key(r.field, row, e)] = static_cast<int>(elements.size());
                    elements.push_back({r.field, row, e, &r});
                }
        }
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

const std::vector<FieldElement> &fieldElements() { return tables().elements; }

int fieldIndex(SheetField field, int row, int element)
{
    // Out-of-range arguments return -1 before key() is computed, so the key stays inside byKey.
    if (static_cast<int>(field) >= kSheetFieldCount || row < 0 || row > kSieveRows || element < -1 ||
        element >= kElementSpan - 1)
        return -1;
    return tables().byKey[Tables::key(field, row, element)];
}

const FieldElement *fieldElement(SheetField field, int row, int element)
{
    const int at = fieldIndex(field, row, element);
    return at < 0 ? nullptr : &tables().elements[static_cast<size_t>(at)];
}

std::string controlName(SheetField field, int row)
{
    // The field must appear in the catalogue, since its first row is dereferenced. Grid fields add
    // the row, so TextRow with row 3 gives "Text3", while Text20 has one row and keeps its name.
    const FieldRow *r = tables().firstRow[static_cast<size_t>(field)];
    std::string name = r->control;
    if (r->rows > 1)
        name += std::to_string(row);
    return name;
}

std::string columnName(const FieldElement &e)
{
    const FieldRow &r = *e.from;
    switch (r.rule) {
    case ColumnRule::None: return {};
    case ColumnRule::Name: return r.column;
    case ColumnRule::Element: return r.column + std::to_string(e.element);
    case ColumnRule::Row: return r.column + std::to_string(e.row);
    case ColumnRule::ReversedBin: {
        // The number that ends the control's name: the grid row, or 20 for Text20.
        const std::string name = controlName(e.field, e.row);
        // Text3 gives "3", and Text20 (row 0, so no row added) gives "20"; element 2 then makes
        // 5号3, and element 7 makes 矿粉20.
        const std::string number = name.substr(name.find_first_of("0123456789"));
        return (e.element == 7 ? std::string("矿粉") : std::to_string(7 - e.element) + "号") + number;
    }
    }
    return {};
}

int undoSlot(const FieldElement &e)
{
    const FieldRow &r = *e.from;
    // Combo1 is not undoable and gets -1, while Check1 is unbound but still has slots 177..183.
    if (!r.undoable)
        return -1;
    const int row = r.rows > 1 ? e.row - 1 : 0;
    // Each grid row takes stride consecutive slots: Text3 element 2 is 14 + 9 × 2 + 1 = 33, and
    // its limits are 21 + 18 = 39 and 22 + 18 = 40, so row 3 fills 32..40. A single control, with
    // first -1, takes firstSlot itself.
    return r.firstSlot + r.slotRowStride * row + (r.first < 0 ? 0 : e.element - r.first);
}

} // namespace kx
