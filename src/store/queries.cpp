/*
 * Builds and runs the recipe queries: the sort and filter source texts, the write of the query
 * columns, the numbering scan, and finding a row again by its identity texts. filteredSource
 * splices a WHERE clause into a sort text after the prefix they share. writeQueryColumns,
 * scanNumbering and findRow use SQL texts built once and kept in statics, run through
 * RecipeDatabase statements. findRow and scanNumbering yield row keys, which firstPosition turns
 * into a position within a Recordset's keyset.
 */
#include "queries.h"

#include "calc/numtext.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

namespace kx {

namespace {

// Every sort text begins with this prefix, and filteredSource cuts it off a sort text to keep only
// the order part.
constexpr const char *kSourcePrefix = "select  * from 配方";

std::size_t utf8Chars(std::string_view s)
{
    // Counts every byte that is not a continuation byte, without checking that the text is valid
    // UTF-8.
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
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
    switch (kind) {
    case QueryKind::Number:
        return "配方编号";
    case QueryKind::ListedType:
        return kQueryTypeColumn;
    case QueryKind::CustomType:
        // CustomType leaves the switch and filters on the raw type column. Any other value of the
        // enum does too.
        break;
    }
    return "沥青型号";
}

std::string filteredSource(QueryKind kind, int sortIndex)
{
    const char *sort = sortSource(sortIndex);
    if (!sort)
        throw Failure(kErrInvalidCall, "no sort order " + std::to_string(sortIndex));
    // For kSortByNumber this gives the prefix, " where instr(配方编号,<value column>)>0", then " order
    // by 配方编号 & 年 & 月 & 日". For kSortStored the remainder after the prefix is empty.
    std::string out = std::string(kSourcePrefix) + " where instr(" + queryColumn(kind) + "," + kQueryValueColumn + ")>0";
    out += std::string_view(sort).substr(std::string_view(kSourcePrefix).size());
    return out;
}

void writeQueryColumns(RecipeDatabase &db, QueryKind kind, std::string_view text)
{
    // The length is checked before the transaction starts, so an over-long text writes nothing.
    if (utf8Chars(text) > kMaxQueryTextChars)
        throw Failure(kErrInvalidCall, "查询内容超过 " + std::to_string(kMaxQueryTextChars) + " 个字符");
    // Rows that already hold the values are left as they are: the result is
    // the same, and a repeated query writes nothing. Only the narrow query
    // rows are written. The trimmed types are compared with what the rows
    // hold by walking the recipes' keys and types in key order, so the rows
    // are met in the order they are stored in, and only the rows whose type
    // changed since the last listed query are written again.
    static const std::string valueSql = "UPDATE " + quoteIdentifier(kRecipeQueryTable) + " SET " +
                                        quoteIdentifier(kQueryValueColumn) + " = ?1 WHERE " +
                                        quoteIdentifier(kQueryValueColumn) + " IS NOT ?1";
    // The inner SELECT walks the data rows through the stored-order index and joins each to its
    // query row. It keeps only those whose stored type differs from the trimmed 沥青型号. A NULL type
    // counts as '', and trim with ' ' removes blanks only. The UPDATE ... FROM then writes just
    // those rows.
    static const std::string typeSql = [] {
        const std::string query = quoteIdentifier(kRecipeQueryTable), type = quoteIdentifier(kQueryTypeColumn);
        const std::string trimmed = "coalesce(trim(d." + quoteIdentifier("沥青型号") + ", ' '), '')";
        return "UPDATE " + query + " SET " + type + " = t.trimmed FROM (SELECT d.\"id\" AS \"id\", " + trimmed +
               " AS trimmed FROM " + quoteIdentifier(kRecipeDataTable) + " AS d INDEXED BY " +
               quoteIdentifier(kStoredOrderIndex) + " JOIN " + query + " AS o ON o.\"id\" = d.\"id\" WHERE o." + type +
               " IS NOT " + trimmed + ") AS t WHERE " + query + ".\"id\" = t.\"id\"";
    }();
    // Both writes run inside one db.transaction call, with the value write first.
    db.transaction([&] {
        sqlite3_stmt *st = db.statement(valueSql);
        sqlite3_bind_text(st, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        db.run(st);
        if (kind == QueryKind::ListedType) {
            // The type UPDATE names the index with INDEXED BY, and SQLite refuses such a statement
            // when the index is missing, so the index is made first.
            if (db.objectType(kStoredOrderIndex) != "index")
                db.ensureSortIndexes(); // the file was locked as it opened
            db.run(db.statement(typeSql));
        }
    });
}

std::optional<double> recipeNumberValue(std::string_view number)
{
    std::string digits;
    for (char c : number)
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0'))
            digits += c;
    if (digits.empty())
        return 0.0;
    double v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // A long digit string whose value is out of range for a double is refused here.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return v;
}

Numbering scanNumbering(RecipeDatabase &db, const RowIdentity *match)
{
    // A plain scan without a sort: the first spelling of each type in the
    // type order is found by keeping, per type, the row with the smallest
    // type-order key (the concatenated texts, then the key as tie-break),
    // which is what the sorted walk would meet first.
    static const std::string base = [] {
        std::string s = "SELECT \"id\"";
        for (const char *c : {"配方编号", "沥青型号", "年", "月", "日"})
            s += ", coalesce(" + quoteIdentifier(c) + ", '')";
        return s;
    }();
    // The proportion columns are only read when a match is asked for. They come after the five
    // base columns, at positions 6 to 12.
    static const std::string plain = base + " FROM " + quoteIdentifier(kRecipeDataTable);
    static const std::string withProportions = [] {
        std::string s = base;
        for (size_t k = 2; k <= 8; ++k)
            s += ", coalesce(" + quoteIdentifier(rowIdentityColumns()[k]) + ", '')";
        return s + " FROM " + quoteIdentifier(kRecipeDataTable);
    }();
    sqlite3_stmt *st = db.statement(match ? withProportions : plain);

    struct Group {
        std::string orderKey;
        int64_t id;
        std::string spelling;
    };
    std::unordered_map<std::string, Group> groups;
    Numbering out;
    std::string orderKey, groupKey;
    int rc;
    // A NULL column gives an empty view, as the coalesce in the SQL does.
    const auto text = [&](int i) {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        return p ? std::string_view(p, sqlite3_column_bytes(st, i)) : std::string_view();
    };
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int64_t id = sqlite3_column_int64(st, 0);
        const std::string_view number = text(1), type = text(2), year = text(3), month = text(4), day = text(5);
        std::optional<double> v = recipeNumberValue(number);
        // A number whose value cannot be read is left out of the maximum rather than failing the
        // scan.
        if (v && *v > out.bianhaomax)
            out.bianhaomax = *v;
        // The order key joins the texts as the & of sort item 0 does, so comparing keys as strings
        // finds the row that sort would meet first.
        orderKey.assign(type).append(year).append(month).append(day).append(number);
        groupKey.clear();
        for (char c : type)
            if (c != ' ')
                groupKey += c;
        auto it = groups.find(groupKey);
        if (it == groups.end())
            groups.emplace(groupKey, Group{orderKey, id, trim(type)});
        else if (orderKey < it->second.orderKey || (orderKey == it->second.orderKey && id < it->second.id))
            it->second = Group{orderKey, id, trim(type)};
        if (match) {
            const RowIdentity &m = *match;
            bool same = m[0] == type && m[1] == number && m[9] == year && m[10] == month && m[11] == day;
            // Identity slots 2 to 8 are the proportions, read from result columns 6 to 12. The
            // comparison is on raw, untrimmed texts.
            for (int k = 2; same && k <= 8; ++k)
                same = m[k] == text(4 + k);
            if (same)
                out.matching.push_back(id);
        }
    }
    // The statement is reset before the result code is checked, so the statement can be run again
    // even after a failed step.
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        db.fail(rc);
    out.types.reserve(groups.size());
    for (auto &[key, g] : groups)
        out.types.push_back(std::move(g.spelling));
    // The types are sorted by byte value, because the grouping map gives them in no fixed order.
    std::sort(out.types.begin(), out.types.end());
    return out;
}

std::string newRecipeNumber(double bianhaomax) { return plainText(bianhaomax + 1); }

std::array<std::string, 3> newRecipeDate(int year, int month, int day)
{
    std::string y = std::to_string(year);
    // The year is padded with zeros to four characters and cut to its first four: 12 gives "0012",
    // and 12345 gives "1234".
    if (y.size() < 4)
        y.insert(0, 4 - y.size(), '0');
    const auto pad = [](int v) {
        std::string t = std::to_string(v);
        return t.size() < 2 ? " " + t : t;
    };
    return {y.substr(0, 4), pad(month), pad(day)};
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
    // The position of each identity column in boundColumns() is worked out once and kept for all
    // calls.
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
    static const std::string sql = [] {
        std::string s = "SELECT \"id\" FROM " + quoteIdentifier(kRecipeDataTable) + " WHERE ";
        const auto &cols = rowIdentityColumns();
        for (size_t k = 0; k < cols.size(); ++k)
            s += (k ? " AND " : "") + ("coalesce(CAST(" + quoteIdentifier(cols[k]) + " AS TEXT), '') = ?");
        return s;
    }();
    sqlite3_stmt *st = db.statement(sql);
    for (size_t k = 0; k < id.size(); ++k)
        sqlite3_bind_text(st, static_cast<int>(k + 1), id[k].data(), static_cast<int>(id[k].size()), SQLITE_TRANSIENT);
    return firstPosition(rs, db.keys(st));
}

std::optional<long> firstPosition(const Recordset &rs, const std::vector<int64_t> &keys)
{
    if (keys.empty())
        return std::nullopt;
    // The recordset's keys are walked in set order, and the first key that is among the wanted
    // ones gives the position. The cost grows with the size of the set.
    const std::unordered_set<int64_t> wanted(keys.begin(), keys.end());
    const auto &all = rs.keys();
    for (size_t p = 0; p < all.size(); ++p)
        if (wanted.count(all[p]))
            return static_cast<long>(p);
    return std::nullopt;
}

} // namespace kx
