/*
 * Parses a model file into a Model of entry numbers and row weights, accepting only the fixed
 * objective and constraint wordings. solve then reads the handed entries through a callback,
 * refuses any value out of range, builds the score rows, minimises through minimiseScore and
 * checks the answer before returning it. parseModel must succeed first, and lastEntry tells the
 * caller how many entries solve will read.
 */
#include "optimise/lingd11/model.h"

#include "optimise/lingd11/score_qp.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace kx::solver {

namespace {

// The objective and constraints this library solves, word for word as the
// model file must state them (blanks between words do not matter).
const char *const kMinimise = "sum over r of ( weight(r) * (blend(r) - target(r))^2 + K * (shortfall(r)^2 + "
                              "excess(r)^2) ) / width(r)^2";
// Each of these must appear on a SUBJECT TO line. They are compared word by word.
const char *const kSubjectTo[] = {
    "p(i) = fixed(i) for the bins not to be found",
    "p(i) >= 0 for the bins to be found",
    "sum over i of p(i) = 100",
};

// Joins the remaining words with single blanks, so "a  b\tc" gives "a b c". It reads the stream to
// its end, so an empty result also proves that nothing trails a keyword's arguments.
std::string words(std::istream &in)
{
    std::string w, out;
    while (in >> w)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

std::string words(const std::string &text)
{
    std::istringstream in(text);
    return words(in);
}

// Takes one whole word in base 10 and accepts only 1..100000: "12x", "0" and "-3" are refused, and
// an overflowing value clamps above the limit. It never stores 0.
bool number(std::istream &in, int &value)
{
    std::string w;
    if (!(in >> w))
        return false;
    char *end = nullptr;
    const long v = std::strtol(w.c_str(), &end, 10);
    if (*end != '\0' || v < 1 || v > 100000)
        return false;
    value = static_cast<int>(v);
    return true;
}

// The shortest text that reads back as v, so that a value just beyond a
// bound shows why.
std::string text(double v)
{
    // The buffer holds any double in shortest round-trip form.
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return std::string(buf, end);
}

} // namespace

// Backslash and every byte outside printable ASCII become \xHH (a tab becomes \x09), so escaped
// output cannot be confused with plain text. Multi-byte characters show as several escapes.
std::string printable(const std::string &bytes)
{
    std::string out;
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// The highest 1-based entry number that solve reads, across the five blocks. For example, with 15
// sieves and 7 bins, PASSING 1 covers entries 1..105.
int Model::lastEntry() const
{
    int last = passing + sieves * bins - 1;
    last = std::max(last, limits + 3 * sieves - 1);
    last = std::max(last, fixed + bins - 1);
    last = std::max(last, factor);
    return std::max(last, result + bins - 1);
}

std::optional<Model> parseModel(const std::string &text, std::string *why)
{
    Model m;
    // Every row keeps the weights (1, 1) unless a WEIGHT line replaces them.
    for (auto &w : m.weight)
        w = {1, 1};
    bool hasMinimise = false, ended = false;
    bool subject[3] = {};
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    auto bad = [&](const std::string &what) {
        *why = "line " + std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(lines, line)) {
        ++lineNo;
        // '!' starts a comment to the end of the line. Empty lines are skipped before the END
        // check, so comments after END are allowed.
        if (const auto bang = line.find('!'); bang != std::string::npos)
            line.erase(bang);
        std::istringstream in(line);
        std::string key;
        if (!(in >> key))
            continue;
        if (ended)
            return bad("text after END");
        // Each of these keywords takes one entry number. A repeated keyword overwrites the earlier
        // value.
        int *entry = key == "PASSING" ? &m.passing
                     : key == "LIMITS" ? &m.limits
                     : key == "FIXED"  ? &m.fixed
                     : key == "FACTOR" ? &m.factor
                     : key == "RESULT" ? &m.result
                                       : nullptr;
        if (entry) {
            if (!number(in, *entry) || !words(in).empty())
                return bad(key + " needs one entry number");
        } else if (key == "SIEVES" || key == "BINS") {
            int v = 0;
            // Only the sheet's 15 and 7 are accepted, and the value is not kept.
            if (!number(in, v) || !words(in).empty() || v != (key == "SIEVES" ? 15 : 7))
                return bad(key == "SIEVES" ? "the sheet has 15 sieve rows" : "the sheet has 7 bins");
        } else if (key == "WEIGHT") {
            int r = 0;
            double below = 0, above = 0;
            // number already ensures r >= 1, so only the upper bound needs checking here.
            if (!number(in, r) || r > 15 || !(in >> below >> above) || !words(in).empty())
                return bad("WEIGHT needs a row 1..15 and two weights");
            // Written as !(x >= 0) so that a NaN is refused as well.
            if (!(below >= 0) || !(above >= 0))
                return bad("a negative weight makes the model not convex");
            if (below > kMaxWeight || above > kMaxWeight)
                return bad("a weight above 1e6 is more than this library takes");
            m.weight[r - 1] = {below, above};
        } else if (key == "MINIMISE") {
            if (words(in) != words(kMinimise))
                return bad("this library minimises only: " + std::string(kMinimise));
            hasMinimise = true;
        } else if (key == "SUBJECT") {
            std::string to;
            // Requires TO followed by one of the three constraint texts. Repeating a constraint
            // only sets its flag again.
            const bool hasTo = static_cast<bool>(in >> to) && to == "TO";
            const std::string rest = words(in);
            int found = -1;
            for (int k = 0; k < 3; ++k)
                if (hasTo && rest == words(kSubjectTo[k]))
                    found = k;
            if (found < 0)
                return bad("unknown constraint: " + printable(rest));
            subject[found] = true;
        } else if (key == "END") {
            ended = true;
        } else {
            return bad("unknown keyword " + printable(key));
        }
    }
    if (!m.passing || !m.limits || !m.fixed || !m.factor || !m.result)
        return bad("PASSING, LIMITS, FIXED, FACTOR and RESULT are all needed");
    if (!hasMinimise || !subject[0] || !subject[1] || !subject[2] || !ended)
        return bad("the objective, the three constraints and END are all needed");
    return m;
}

std::optional<Solution> solve(const Model &m, const std::function<double(int)> &entry, std::string *why)
{
    constexpr int P = kBins, R = kRows;
    auto refuse = [&](const std::string &what) -> std::optional<Solution> {
        *why = what;
        return std::nullopt;
    };
    // Every value is checked before anything is computed from it.
    auto read = [&](int k, const std::string &what, double &out) {
        // Each value is refused when it is not finite or when its size exceeds kMaxValue, and the
        // message names the entry and its meaning.
        out = entry(k);
        if (!std::isfinite(out)) {
            *why = "entry " + std::to_string(k) + " (" + what + ") is not a finite number";
            return false;
        }
        if (std::fabs(out) > kMaxValue) {
            *why = "entry " + std::to_string(k) + " (" + what + ") is " + text(out) +
                   ", beyond the 1e6 that this library takes";
            return false;
        }
        return true;
    };
    ScoreRows rows;
    for (int r = 0; r < R; ++r) {
        const std::string row = " of row " + std::to_string(r + 1);
        for (int i = 0; i < P; ++i)
            if (!read(m.passing + 7 * r + i, "passing of bin " + std::to_string(i + 1) + row, rows.passing[r][i]))
                return std::nullopt;
        // Three entries per row, in the order lower limit, upper limit, target.
        if (!read(m.limits + 3 * r, "lower limit" + row, rows.lower[r]) ||
            !read(m.limits + 3 * r + 1, "upper limit" + row, rows.upper[r]) ||
            !read(m.limits + 3 * r + 2, "target" + row, rows.target[r]))
            return std::nullopt;
    }
    const double factor = entry(m.factor);
    // Read without the finite test, but infinities still fail: +inf fails the kMaxWeight test and
    // -inf fails the sign test.
    if (std::isnan(factor))
        return refuse("entry " + std::to_string(m.factor) + " (the over-limit factor) is not a number");
    if (factor < 0)
        return refuse("the over-limit factor is negative: the model is not convex");
    if (factor > kMaxWeight)
        return refuse("the over-limit factor " + text(factor) + " is beyond the 1e6 that this library takes");

    // The unknown proportions are those handed as -1; the others are fixed.
    int found = 0;
    double fixedSum = 0;
    for (int i = 0; i < P; ++i) {
        double v = 0;
        if (!read(m.fixed + i, "proportion of bin " + std::to_string(i + 1), v))
            return std::nullopt;
        // Exactly -1 marks a proportion to be found, while any other negative value, such as -0.5,
        // is refused.
        if (v == -1.0) {
            rows.found[i] = true;
            ++found;
        } else if (v < 0) {
            return refuse("the fixed proportion of bin " + std::to_string(i + 1) + " is negative (" + text(v) + ")");
        } else {
            rows.fixed[i] = v;
            fixedSum += v;
        }
    }
    // The same test as the answer's below, on the same sum.
    const double off = fixedSum - 100;
    // With bins left to find, a fixed sum under 100 leaves the rest to them. Without any, the sum
    // must be 100 within the tolerance.
    if (off > kSumTolerance || (found == 0 && off < -kSumTolerance))
        return refuse("the model is infeasible: the fixed proportions add up to " + text(fixedSum) +
                      (found == 0 ? ", not 100, and no proportion is to be found" : ", more than 100"));
    rows.factor = factor;
    for (int r = 0; r < R; ++r) {
        // Equal or reversed limits give width 1, so lower 5 with upper 5 passes. Only a positive
        // gap smaller than kMinWidth is refused.
        const double width = rows.upper[r] > rows.lower[r] ? rows.upper[r] - rows.lower[r] : 1.0;
        if (width < kMinWidth)
            return refuse("the design range of row " + std::to_string(r + 1) + " is " + text(width) +
                          " wide, narrower than the 1e-6 that this library takes");
        rows.below[r] = m.weight[r][0];
        rows.above[r] = m.weight[r][1];
    }

    const auto minimum = minimiseScore(rows, Caps{}, why);
    if (!minimum)
        return std::nullopt;

    // The answer is checked, whatever produced it.
    Solution s;
    s.steps = minimum->steps;
    s.gap = minimum->gap;
    s.proportions = minimum->p;
    double sum = 0;
    for (int i = 0; i < P; ++i) {
        const double p = s.proportions[i];
        // Fixed proportions must come back exactly as handed. Found ones must be finite and
        // non-negative.
        if (!std::isfinite(p) || p < 0 || (!rows.found[i] && p != rows.fixed[i]))
            return refuse("the solution is not valid: p(" + std::to_string(i + 1) + ") = " + text(p));
        sum += p;
    }
    // Written as !(... <= ...) so that a NaN sum fails.
    if (!(std::fabs(sum - 100) <= kSumTolerance))
        return refuse("the solution is not valid: the proportions add up to " + text(sum));
    // The objective, worked out in double-double from these very doubles.
    if (!std::isfinite(minimum->value))
        return refuse("the solution is not valid: its objective is not finite");
    s.objective = minimum->value;
    // The score is the root mean of the objective over the 15 rows: an objective of 60 gives a
    // score of 2.
    s.score = std::sqrt(s.objective / 15.0);
    return s;
}

} // namespace kx::solver
