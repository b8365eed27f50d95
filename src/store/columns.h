#pragma once
// The columns of table 配方 and the sheet controls they are bound to, as the
// field catalogue (store/fields.h) gives them.
#include "store/fields.h"

#include <string>
#include <string_view>
#include <vector>

namespace kx {

// Table 配方 as the program and other readers see it: a view with all 218
// columns over two tables keyed alike, the 216 bound columns in 配方数据 and
// the two query columns in the narrow 配方查询 (one row per recipe), so that
// a query rewrites only the narrow rows.
inline constexpr const char *kRecipeTable = "配方";
inline constexpr const char *kRecipeDataTable = "配方数据";
inline constexpr const char *kRecipeQueryTable = "配方查询";
inline constexpr const char *kQueryValueColumn = "查询值";
inline constexpr const char *kQueryTypeColumn = "查询备份01";
// The narrow index of the recipes in stored order, with each one's type.
inline constexpr const char *kStoredOrderIndex = "存储顺序型号";

// One bound column: the database column and the control showing it; `index`
// is the element of a control array, or -1 for a single control, and `row`
// the grid row of Text1..Text15 (else 0).
struct BoundColumn {
    std::string column;
    std::string control;
    int index;
    SheetField field;
    int row;
};

// The 216 bound columns, in a fixed order (the order of every value vector
// that the navigator exchanges with the sheet).
const std::vector<BoundColumn> &boundColumns();
inline constexpr int kBoundColumnCount = 216;

// All 218 columns the program names: the bound ones, then 查询值, 查询备份01.
const std::vector<std::string> &recipeColumns();

// Position of a column in recipeColumns(), or -1 when it is not one of ours.
int recipeColumnIndex(std::string_view name);

// The two tables under 配方. Tables are told apart by this value, never by
// the address of their name.
enum class RecipeTable { Data, Query };
const char *tableName(RecipeTable table);

// The table a column of ours is kept in: Query for the two query columns,
// Data for the others.
RecipeTable tableOf(std::string_view column);

// Position in boundColumns() of the control element, or -1.
int boundIndexOf(std::string_view control, int index = -1);
int boundIndexOf(SheetField field, int row, int element);

// The column name quoted as an SQL identifier. Only for our own columns.
std::string quoteIdentifier(std::string_view name);

} // namespace kx
