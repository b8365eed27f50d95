/*
 * Reads the table of aggregate grades: readAggregateTable refuses a file over
 * kAggregateTableMaxBytes, reads its lines with readAnsiLines and passes them to
 * parseAggregateTable. The parser splits each line into whitespace tokens and skips blank lines
 * and lines whose first token starts with '#'. It needs one sieves line before any coarse or fine
 * row, and each row needs one cell per sieve. Cells are checked through validCell, percentage and
 * number. The first fault stops parsing and reports its 1-based line number.
 */
#include "analysis/aggregate_grades.h"

#include "platform/files.h"

#include <charconv>
#include <filesystem>
#include <sstream>

namespace kx {

namespace {

// Any run of spaces or tabs separates tokens, so a blank line gives an empty vector.
std::vector<std::string> tokens(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string t; in >> t;)
        out.push_back(t);
    return out;
}

// Only text that from_chars reads to its very end counts: "12.5" gives 12.5, while "12.5%" and ""
// give nothing. A leading '+' or space is refused by from_chars itself.
std::optional<double> number(std::string_view s)
{
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

bool percentage(std::string_view s)
{
    const auto v = number(s);
    return v && *v >= 0 && *v <= 100;
}

// A cell is either one percentage or "a~b" split at the first tilde. "90~100" passes, "100~90"
// fails because a > b, and "5~" fails because the empty half is not a number.
bool validCell(const std::string &cell)
{
    const auto tilde = cell.find('~');
    if (tilde == std::string::npos)
        return percentage(cell);
    const std::string_view a(cell.data(), tilde), b(cell.data() + tilde + 1, cell.size() - tilde - 1);
    // percentage has already parsed both halves, so both number calls here return values.
    return percentage(a) && percentage(b) && *number(a) <= *number(b);
}

} // namespace

const char *aggregateTableFileName() { return "集料规格.txt"; }

std::optional<AggregateTable> parseAggregateTable(const std::vector<std::string> &lines, std::string *error)
{
    AggregateTable table;
    auto fail = [&](size_t line, const std::string &what) -> std::optional<AggregateTable> {
        if (error)
            *error = "line " + std::to_string(line + 1) + ": " + what;
        return std::nullopt;
    };
    for (size_t n = 0; n < lines.size(); ++n) {
        const auto t = tokens(lines[n]);
        // Tokens are never empty, so front() reads a real character; a comment needs '#' at the
        // start of its first token.
        if (t.empty() || t[0].front() == '#')
            continue;
        if (t[0] == "sieves") {
            if (!table.sieves.empty())
                return fail(n, "a second sieve line");
            for (size_t k = 1; k < t.size(); ++k) {
                const auto size = number(t[k]);
                if (!size || *size <= 0)
                    return fail(n, "not a sieve size: " + t[k]);
                // The size is kept as written, e.g. "0.075", once it parses as a positive number.
                table.sieves.push_back(t[k]);
            }
            if (table.sieves.empty())
                return fail(n, "no sieves");
            continue;
        }
        if (t[0] != "coarse" && t[0] != "fine")
            return fail(n, "neither sieves, coarse nor fine: " + t[0]);
        if (table.sieves.empty())
            return fail(n, "a grade before the sieve line");
        // A grade row holds its kind, name, nominal size and then one cell per sieve, so 13 sieves
        // need 16 tokens.
        if (t.size() != 3 + table.sieves.size())
            return fail(n, "expected " + std::to_string(table.sieves.size()) + " cells");
        AggregateGrade g;
        g.fine = t[0] == "fine";
        g.name = t[1];
        g.nominal = t[2];
        for (size_t k = 3; k < t.size(); ++k) {
            if (t[k] == "-") {
                // "-" becomes an empty string, which keeps passing aligned index by index with
                // sieves.
                g.passing.emplace_back();
                continue;
            }
            if (!validCell(t[k]))
                return fail(n, "not a percentage or range: " + t[k]);
            g.passing.push_back(t[k]);
        }
        table.grades.push_back(std::move(g));
    }
    if (table.grades.empty())
        return fail(lines.size() ? lines.size() - 1 : 0, "no grades");
    return table;
}

std::optional<AggregateTable> readAggregateTable(const std::string &path, std::string *error)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // When file_size fails, ec is set and this check is skipped; readAnsiLines below then reports
    // the unreadable file.
    if (!ec && size > kAggregateTableMaxBytes) {
        if (error)
            *error = "larger than 1 MiB (" + std::to_string(size) + " bytes): " + path;
        return std::nullopt;
    }
    const auto lines = readAnsiLines(path);
    if (!lines) {
        if (error)
            *error = "cannot read " + path;
        return std::nullopt;
    }
    return parseAggregateTable(*lines, error);
}

} // namespace kx
