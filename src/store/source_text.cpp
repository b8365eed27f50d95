/*
 * Turns a record source text into SQLite selects. tokenize splits the text into punctuation,
 * bracketed names and words. translateSource walks those tokens through the one grammar it
 * accepts, collects the filter and order columns into a SourceQuery, and then builds keysSql and
 * filterSql from them. Any text outside that grammar throws kErrBadSource, with the whole source
 * text quoted in the message.
 */
#include "store/source_text.h"

#include "store/columns.h"
#include "store/layout.h"

#include <cctype>

namespace kx {

// The columns are joined with || so that the order compares them as one text, and coalesce turns a
// null into '' because null || text would be null. For columns a and b the result is coalesce(A,
// '') || coalesce(B, ''), where A and B are as quoteIdentifier writes them; no columns gives an
// empty string.
std::string orderKeyExpression(const std::vector<std::string> &columns)
{
    std::string expr;
    for (size_t i = 0; i < columns.size(); ++i)
        expr += (i ? " || " : "") + ("coalesce(" + quoteIdentifier(columns[i]) + ", '')");
    return expr;
}

namespace {

// Blanks only separate tokens. Each of ( ) , > & * is a token of its own, [name] gives name
// without its brackets, and any other run of characters ends at a blank, one of those signs or
// '['. For example, instr(a,b)>0 gives instr ( a , b ) > 0, and a stray ] stays inside its word.
std::vector<std::string> tokenize(std::string_view s)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '(' || c == ')' || c == ',' || c == '>' || c == '&' || c == '*') {
            tokens.emplace_back(1, c);
            ++i;
        } else if (c == '[') {
            size_t e = s.find(']', i);
            if (e == std::string_view::npos)
                throw Failure(kErrBadSource, "unterminated [");
            tokens.emplace_back(s.substr(i + 1, e - i - 1));
            // Continues after the closing bracket.
            ++i, i = e + 1;
        } else {
            size_t b = i;
            while (i < s.size() && std::string_view(" \t\r\n(),>&*[").find(s[i]) == std::string_view::npos)
                ++i;
            tokens.emplace_back(s.substr(b, i - b));
        }
    }
    return tokens;
}

} // namespace

SourceQuery translateSource(std::string_view source)
{
    const auto tokens = tokenize(source);
    const auto bad = [&](const std::string &why) -> Failure {
        return Failure(kErrBadSource, "record source not understood (" + why + "): " + std::string(source));
    };
    size_t k = 0;
    // Only keywords go through asciiLower, so select, WHERE and Order match in any case, while the
    // table and column names must match exactly.
    const auto peekKeyword = [&](const char *kw) { return k < tokens.size() && asciiLower(tokens[k]) == kw; };
    const auto expect = [&](const char *kw) {
        if (!peekKeyword(kw))
            throw bad(std::string("expected ") + kw);
        ++k;
    };
    const auto column = [&]() {
        if (k >= tokens.size() || recipeColumnIndex(tokens[k]) < 0)
            throw bad("unknown column");
        return tokens[k++];
    };
    SourceQuery q;
    // A source that is just the table name has no filter and keeps the stored order.
    if (tokens.size() == 1 && tokens[0] == kRecipeTable) {
        k = 1;
    } else {
        expect("select");
        expect("*");
        expect("from");
        if (k >= tokens.size() || tokens[k] != kRecipeTable)
            throw bad("unknown table");
        ++k;
        // The where clause accepts only instr(column, column) > 0, and its last token must be
        // exactly 0.
        if (peekKeyword("where")) {
            ++k;
            expect("instr");
            expect("(");
            q.filterColumn = column();
            expect(",");
            q.valueColumn = column();
            expect(")");
            expect(">");
            expect("0");
        }
        if (peekKeyword("order")) {
            ++k;
            expect("by");
            q.orderColumns.push_back(column());
            // Each further order column needs its own &, so "order by a b" stops here and fails
            // the check below.
            while (k < tokens.size() && tokens[k] == "&") {
                ++k;
                q.orderColumns.push_back(column());
            }
        }
    }
    // A valid beginning followed by extra tokens is rejected rather than ignored.
    if (k != tokens.size())
        throw bad("unexpected text");
    // Every key in order over the narrow indexes; the filter is a second
    // set operation whose keys are kept in that order.
    std::string sql = "SELECT \"id\" FROM " + quoteIdentifier(kRecipeDataTable) + " ORDER BY ";
    // The id comes last, so rows with equal order keys keep the id order, and without order
    // columns it is the whole order.
    if (!q.orderColumns.empty())
        sql += orderKeyExpression(q.orderColumns) + ", ";
    q.keysSql = sql + "\"id\"";
    // filterSql stays empty unless a where clause was read.
    if (!q.filterColumn.empty())
        q.filterSql = "SELECT \"id\" FROM " + quoteIdentifier(kRecipeTable) + " WHERE instr(" +
                      quoteIdentifier(q.filterColumn) + ", " + quoteIdentifier(q.valueColumn) + ") > 0";
    return q;
}

} // namespace kx
