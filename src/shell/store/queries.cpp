/*
 * Builds the SQL behind the sort orders and the quick query, writes the query text into every
 * recipe row, and finds recipes again by their identifying columns. A query first stores its text
 * with writeQueryColumns; the source that filteredSource builds then keeps only the rows whose
 * column contains that stored text. scanNumbering walks the rows in type order to get the largest
 * recipe number and the distinct types, and rowIdentity with findRow turn the sheet's bound values
 * into a position in a recordset's key list.
 */
#include "queries.h"

#include "calc/numtext.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace kx {

namespace {

// filteredSource cuts this many bytes off the front of the chosen sort source and puts its where
// clause in their place, so every sort source must begin with exactly this text, double space
// included.
constexpr const char *kSourcePrefix = "select  * from 配方";

// Counts code points: every byte except a UTF-8 continuation byte (10xxxxxx) starts a character,
// so "配方", six bytes, counts 2.
std::size_t utf8Chars(std::string_view s)
{
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string columnText(sqlite3_stmt *st, int i)
{
    const unsigned char *t = sqlite3_column_text(st, i);
    return t ? std::string(reinterpret_cast<const char *>(t), sqlite3_column_bytes(st, i)) : std::string();
}

} // namespace

const char *sortSource(int index)
{
    switch (index) {
    case kSortByType:
        return kSourceByType;
    case kSortByNumber:
        return kSourceByNumber;
    case kSortByDate:
        return kSourceByDate;
    case kSortStored:
        return kSourceStored;
    default:
        return nullptr;
    }
}

const char *queryColumn(QueryKind kind)
{
    // CustomType, and any value not listed, searches 沥青型号 itself; ListedType searches the trimmed
    // copy that writeQueryColumns keeps in 查询备份01.
    switch (kind) {
    case QueryKind::Number:
        return "配方编号";
    case QueryKind::ListedType:
        return kQueryTypeColumn;
    case QueryKind::CustomType:
        break;
    }
    return "沥青型号";
}

std::string filteredSource(QueryKind kind, int sortIndex)
{
    const char *sort = sortSource(sortIndex);
    if (!sort)
        throw Failure(kErrInvalidCall, "no sort order " + std::to_string(sortIndex));
    // instr(column, 查询值) > 0 keeps the rows whose column contains the stored query text; a NULL
    // column makes the test NULL, so that row drops out.
    std::string out = std::string(kSourcePrefix) + " where instr(" + queryColumn(kind) + "," + kQueryValueColumn + ")>0";
    out += std::string_view(sort).substr(std::string_view(kSourcePrefix).size());
    return out;
}

void writeQueryColumns(RecipeDatabase &db, QueryKind kind, std::string_view text)
{
    if (utf8Chars(text) > kMaxQueryTextChars)
        throw Failure(kErrInvalidCall, "查询内容超过 " + std::to_string(kMaxQueryTextChars) + " 个字符");
    // There is no WHERE, so every recipe row gets the same query value. The listed-type query also
    // refreshes 查询备份01 from 沥青型号, with spaces trimmed and NULL turned into ''.
    std::string sql = "UPDATE " + quoteIdentifier(kRecipeTable) + " SET " + quoteIdentifier(kQueryValueColumn) + " = ?";
    if (kind == QueryKind::ListedType)
        sql += ", " + quoteIdentifier(kQueryTypeColumn) + " = coalesce(trim(" + quoteIdentifier("沥青型号") + ", ' '), '')";
    db.transaction([&] {
        sqlite3_stmt *st = db.statement(sql);
        sqlite3_bind_text(st, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        int rc = sqlite3_step(st);
        // The reset comes before the check, so the statement is left ready to step again even
        // after a failure.
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            db.fail(rc);
    });
}

std::optional<double> recipeNumberValue(std::string_view number)
{
    // Keeps only the digits and drops the zeros before the first nonzero one: "B-0012a3" gives
    // "123" and so 123. No digit other than zero gives 0.0; a digit string that from_chars can't
    // take whole gives nullopt.
    std::string digits;
    for (char c : number)
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0'))
            digits += c;
    if (digits.empty())
        return 0.0;
    double v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return v;
}

std::vector<std::string> buildTypeList(const std::vector<std::string> &typesInTypeOrder)
{
    std::vector<std::string> list;
    std::unordered_set<std::string> seen;
    for (const auto &type : typesInTypeOrder) {
        // Two spellings that differ only in blanks count as one type, and the first met in type
        // order is the one kept.
        std::string t = trim(type);
        if (seen.insert(removeBlanks(t)).second)
            list.push_back(std::move(t));
    }
    // Distinct after blank removal, so distinct as texts: no ties.
    std::sort(list.begin(), list.end());
    return list;
}

Numbering scanNumbering(RecipeDatabase &db)
{
    // The keyset query of the type order, with the two columns added, so the
    // rows come in exactly the order the navigator would show them.
    std::string sql = translateSource(kSourceByType).keysSql;
    const std::string head = "SELECT \"id\" FROM ";
    // This swaps keysSql's leading head for the two coalesced columns, keeping the type order's
    // FROM, filter and ordering, so keysSql must begin with head.
    sql = "SELECT coalesce(" + quoteIdentifier("配方编号") + ", ''), coalesce(" + quoteIdentifier("沥青型号") +
          ", '') FROM " + sql.substr(head.size());
    sqlite3_stmt *st = db.statement(sql);
    Numbering out;
    std::vector<std::string> types;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char *n = sqlite3_column_text(st, 0);
        std::optional<double> v =
            recipeNumberValue(std::string_view(reinterpret_cast<const char *>(n), sqlite3_column_bytes(st, 0)));
        if (v && *v > out.bianhaomax)
            out.bianhaomax = *v;
        types.push_back(columnText(st, 1));
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        db.fail(rc);
    out.types = buildTypeList(types);
    return out;
}

const std::array<std::string, 12> &rowIdentityColumns()
{
    static const std::array<std::string, 12> cols = {
        "沥青型号", "配方编号", "6号20", "5号20", "4号20", "3号20", "2号20", "1号20", "矿粉20", "年", "月", "日",
    };
    return cols;
}

RowIdentity rowIdentity(const std::vector<std::string> &bound)
{
    if (bound.size() != boundColumns().size())
        throw Failure(kErrInvalidCall, "wrong number of bound values");
    static const std::array<int, 12> at = [] {
        std::array<int, 12> a{};
        const auto &b = boundColumns();
        for (size_t k = 0; k < a.size(); ++k) {
            const auto it = std::find_if(b.begin(), b.end(),
                                         [&](const BoundColumn &c) { return c.column == rowIdentityColumns()[k]; });
            a[k] = static_cast<int>(it - b.begin());
        }
        return a;
    }();
    RowIdentity id;
    for (size_t k = 0; k < id.size(); ++k)
        id[k] = bound[at[k]];
    return id;
}

std::optional<long> findRow(RecipeDatabase &db, const Recordset &rs, const RowIdentity &id)
{
    // Each test compares coalesce(column, '') with a bound text, so a NULL column matches an empty
    // box; all 12 must match.
    static const std::string sql = [] {
        std::string s = "SELECT \"id\" FROM " + quoteIdentifier(kRecipeTable) + " WHERE ";
        const auto &cols = rowIdentityColumns();
        for (size_t k = 0; k < cols.size(); ++k)
            s += (k ? " AND " : "") + ("coalesce(" + quoteIdentifier(cols[k]) + ", '') = ?");
        return s;
    }();
    sqlite3_stmt *st = db.statement(sql);
    for (size_t k = 0; k < id.size(); ++k)
        sqlite3_bind_text(st, static_cast<int>(k + 1), id[k].data(), static_cast<int>(id[k].size()), SQLITE_TRANSIENT);
    std::unordered_set<int64_t> matches;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        matches.insert(sqlite3_column_int64(st, 0));
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        db.fail(rc);
    if (matches.empty())
        return std::nullopt;
    const auto &keys = rs.keys();
    // Several rows can share an identity, and the first of them in the recordset's key order wins:
    // if ids 5 and 9 match and the keys are [9, 3, 5], the result is 0.
    for (size_t p = 0; p < keys.size(); ++p)
        if (matches.count(keys[p]))
            return static_cast<long>(p);
    return std::nullopt;
}

} // namespace kx
