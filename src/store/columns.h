#pragma once
// The columns of table 配方 and the sheet controls they are bound to.
#include <string>
#include <string_view>
#include <vector>

namespace kx {

inline constexpr const char *kRecipeTable = "配方";
inline constexpr const char *kQueryValueColumn = "查询值";
inline constexpr const char *kQueryTypeColumn = "查询备份01";

// One bound column: the database column and the control showing it; `index`
// is the element of a control array, or -1 for a single control.
struct BoundColumn {
    std::string column;
    std::string control;
    int index;
};

// The 216 bound columns, in a fixed order (the order of every value vector
// that the navigator exchanges with the sheet).
const std::vector<BoundColumn> &boundColumns();
inline constexpr int kBoundColumnCount = 216;

// All 218 columns the program names: the bound ones, then 查询值, 查询备份01.
const std::vector<std::string> &recipeColumns();

// Position of a column in recipeColumns(), or -1 when it is not one of ours.
int recipeColumnIndex(std::string_view name);

// Position in boundColumns() of the control element, or -1.
int boundIndexOf(std::string_view control, int index = -1);

// The column name quoted as an SQL identifier. Only for our own columns.
std::string quoteIdentifier(std::string_view name);

} // namespace kx
