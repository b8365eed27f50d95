#pragma once
// The record source texts the program sets (the table name 配方 and the
// select texts of its queries and sort orders), translated into SQLite.
#include "base/failure.h"

#include <string>
#include <string_view>
#include <vector>

namespace kx {

// The order and filter of a record source text, as SQLite runs it.
struct SourceQuery {
    std::string filterColumn; // instr(filterColumn, valueColumn) > 0; empty: no filter
    std::string valueColumn;
    std::vector<std::string> orderColumns; // concatenated as text; empty: the stored order
    std::string keysSql;                   // SELECT of every row key in that order, unfiltered
    std::string filterSql;                 // SELECT of the keys of the rows the filter keeps
};

// The text key of an order: the columns concatenated, a missing value as empty.
std::string orderKeyExpression(const std::vector<std::string> &columns);

// Translates the table name "配方" or a select text of the forms
//   select * from 配方 [where instr(col,col)>0] [order by col & col & ...]
// (keywords in any case, blanks free) into SQLite. `&` concatenates text, a
// missing value reads as empty, ties keep the stored order. Throws
// Failure(kErrBadSource) for any other text or a column that is not ours.
SourceQuery translateSource(std::string_view source);

} // namespace kx
