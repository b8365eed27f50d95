#pragma once
// Sort orders and queries of the recipe table, the numbering scan with the
// type list, and finding a row again by its 12 identifying texts. Every
// operation is a set operation in the database; none walks the navigator.
#include "store/recordset.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// --- Sort orders ------------------------------------------------------------

// The record source texts of the sort menu `paixu`, exactly as the navigator
// is given them (two blanks after "select").
inline constexpr const char *kSourceByType = "select  * from 配方 order by 沥青型号 & 年 & 月 & 日 & 配方编号";
inline constexpr const char *kSourceByNumber = "select  * from 配方 order by 配方编号 & 年 & 月 & 日";
inline constexpr const char *kSourceByDate = "select  * from 配方 order by 年 & 月 & 日 & 配方编号";
inline constexpr const char *kSourceStored = "select  * from 配方";

// Item indexes of `paixu`; 3 is the separator.
inline constexpr int kSortByType = 0;
inline constexpr int kSortByNumber = 1;
inline constexpr int kSortByDate = 2;
inline constexpr int kSortStored = 4;

// The source text of sort item `index` (0, 1, 2 or 4); nullptr for any other
// index (3 is the separator).
const char *sortSource(int index);

// --- Queries ----------------------------------------------------------------

enum class QueryKind {
    Number,     // 按编号查询: 配方编号 contains 查询值
    ListedType, // a listed type: 查询备份01 (the trimmed type) contains 查询值
    CustomType, // the custom type box: 沥青型号 contains 查询值
};

// The column a query filters on.
const char *queryColumn(QueryKind kind);

// "select  * from 配方 where instr(<column>,查询值)>0" followed by the order
// part of sort item `sortIndex` (nothing for 4). Throws Failure(kErrInvalidCall)
// for an index without a sort text.
std::string filteredSource(QueryKind kind, int sortIndex = kSortByDate);

// Longest query text, in characters, that the query columns take.
inline constexpr std::size_t kMaxQueryTextChars = 255;

// Writes `text` into 查询值 of every row and, for a listed type, each row's
// 沥青型号 without leading and trailing blanks into 查询备份01: one UPDATE in
// one transaction, the text as a bound value. Throws Failure and writes
// nothing when the text is longer than kMaxQueryTextChars characters
// (kErrInvalidCall) or the database cannot be written.
void writeQueryColumns(RecipeDatabase &db, QueryKind kind, std::string_view text);

// --- Numbering and type list --------------------------------------------------

// The numeric value of a recipe number: its digits 0-9 joined and read as a
// decimal number ("2-07" gives 207, "A12B3" 123, "ABC" 0). std::nullopt when
// the digits make a number beyond the range of a double.
std::optional<double> recipeNumberValue(std::string_view number);

// The 12 texts by which a row is found again: 沥青型号, 配方编号, the seven
// proportions Text20(1..7) (columns 6号20 .. 1号20, 矿粉20), 年, 月, 日.
using RowIdentity = std::array<std::string, 12>;

struct Numbering {
    double bianhaomax = 0;          // largest recipe number value, 0 when none
    std::vector<std::string> types; // captions of `chakanmingcheng`(2..)
    std::vector<int64_t> matching;  // keys of the rows equal to the identity asked for
};

// One read of the whole table: the largest recipe number and the type list,
// whose spellings are those of the first rows in the type order of sort
// item 0 (沥青型号 & 年 & 月 & 日 & 配方编号, ties in stored order). With
// `match`, the same read also collects the keys of the rows whose 12 texts
// equal it (the save's finding again, see firstPosition). Throws Failure
// when the table cannot be read.
Numbering scanNumbering(RecipeDatabase &db, const RowIdentity *match = nullptr);

// The number of a new recipe: bianhaomax + 1 as a plain number text ("42").
std::string newRecipeNumber(double bianhaomax);

// 年, 月, 日 of a new recipe for a date: the four-digit year, month and day
// padded on the left with a blank to two characters ("2026", " 3", "13").
std::array<std::string, 3> newRecipeDate(int year, int month, int day);

// --- Finding a row again ------------------------------------------------------

// The identity of a record held as 216 bound texts (boundColumns() order).
RowIdentity rowIdentity(const std::vector<std::string> &bound);

// The column names of the 12 texts, in RowIdentity order.
const std::array<std::string, 12> &rowIdentityColumns();

// Position in `rs`'s keyset of the first row, in the set's order, whose 12
// stored texts equal `id` exactly; std::nullopt when no row of the set does.
// Throws Failure when the table cannot be read.
std::optional<long> findRow(RecipeDatabase &db, const Recordset &rs, const RowIdentity &id);

// Position in `rs`'s keyset of the first of `keys` in the set's order.
std::optional<long> firstPosition(const Recordset &rs, const std::vector<int64_t> &keys);

} // namespace kx
