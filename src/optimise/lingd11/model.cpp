#include "optimise/lingd11/model.h"

#include <ClpSimplex.hpp>
#include <CoinPackedMatrix.hpp>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace kx::solver {

namespace {

// The objective and constraints this library solves, word for word as the
// model file must state them (blanks between words do not matter).
const char *const kMinimise = "sum over r of ( weight(r) * (blend(r) - target(r))^2 + K * (shortfall(r)^2 + "
                              "excess(r)^2) ) / width(r)^2";
const char *const kSubjectTo[] = {
    "p(i) = fixed(i) for the bins not to be found",
    "p(i) >= 0 for the bins to be found",
    "sum over i of p(i) = 100",
};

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

} // namespace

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
        if (const auto bang = line.find('!'); bang != std::string::npos)
            line.erase(bang);
        std::istringstream in(line);
        std::string key;
        if (!(in >> key))
            continue;
        if (ended)
            return bad("text after END");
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
            if (!number(in, v) || !words(in).empty() || v != (key == "SIEVES" ? 15 : 7))
                return bad(key == "SIEVES" ? "the sheet has 15 sieve rows" : "the sheet has 7 bins");
        } else if (key == "WEIGHT") {
            int r = 0;
            double below = 0, above = 0;
            if (!number(in, r) || r > 15 || !(in >> below >> above) || !words(in).empty())
                return bad("WEIGHT needs a row 1..15 and two weights");
            if (!(below >= 0) || !(above >= 0))
                return bad("a negative weight makes the model not convex");
            m.weight[r - 1] = {below, above};
        } else if (key == "MINIMISE") {
            if (words(in) != words(kMinimise))
                return bad("this library minimises only: " + std::string(kMinimise));
            hasMinimise = true;
        } else if (key == "SUBJECT") {
            std::string to;
            const bool hasTo = static_cast<bool>(in >> to) && to == "TO";
            const std::string rest = words(in);
            int found = -1;
            for (int k = 0; k < 3; ++k)
                if (hasTo && rest == words(kSubjectTo[k]))
                    found = k;
            if (found < 0)
                return bad("unknown constraint: " + rest);
            subject[found] = true;
        } else if (key == "END") {
            ended = true;
        } else {
            return bad("unknown keyword " + key);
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
    const double factor = entry(m.factor);
    if (!(factor >= 0)) {
        *why = "the over-limit factor is negative: the model is not convex";
        return std::nullopt;
    }
    // Columns: p(1..7), then per row the parts above and below the target,
    // the shortfall under the lower limit and the excess over the upper one.
    constexpr int P = 7, R = 15;
    auto above = [](int r) { return P + r; };
    auto below = [](int r) { return P + R + r; };
    auto shortfall = [](int r) { return P + 2 * R + r; };
    auto excess = [](int r) { return P + 3 * R + r; };
    const int columns = P + 4 * R;
    const double inf = COIN_DBL_MAX;

    std::vector<double> colLo(columns, 0.0), colUp(columns, inf), cost(columns, 0.0);
    for (int i = 0; i < P; ++i) {
        const double f = entry(m.fixed + i);
        if (f != -1.0)
            colLo[i] = colUp[i] = f;
    }

    CoinPackedMatrix rows(false, 0, 0);
    std::vector<double> rowLo, rowUp;
    auto addRow = [&](std::vector<int> idx, std::vector<double> val, double lo, double up) {
        rows.appendRow(static_cast<int>(idx.size()), idx.data(), val.data());
        rowLo.push_back(lo);
        rowUp.push_back(up);
    };
    std::vector<double> quad(columns, 0.0);
    for (int r = 0; r < R; ++r) {
        std::vector<int> idx;
        std::vector<double> val;
        for (int i = 0; i < P; ++i) {
            idx.push_back(i);
            val.push_back(entry(m.passing + 7 * r + i) / 100.0);
        }
        const double lower = entry(m.limits + 3 * r), upper = entry(m.limits + 3 * r + 1),
                     target = entry(m.limits + 3 * r + 2);
        const double width = upper > lower ? upper - lower : 1.0;
        const double w2 = width * width;
        // blend - above + below = target
        auto t = idx;
        auto tv = val;
        t.push_back(above(r)), tv.push_back(-1.0);
        t.push_back(below(r)), tv.push_back(1.0);
        addRow(t, tv, target, target);
        // blend + shortfall >= lower; blend - excess <= upper
        auto l = idx;
        auto lv = val;
        l.push_back(shortfall(r)), lv.push_back(1.0);
        addRow(l, lv, lower, inf);
        auto u = idx;
        auto uv = val;
        u.push_back(excess(r)), uv.push_back(-1.0);
        addRow(u, uv, -inf, upper);
        // Clp minimises cost'x + x'Qx / 2.
        quad[above(r)] = 2.0 * m.weight[r][1] / w2;
        quad[below(r)] = 2.0 * m.weight[r][0] / w2;
        quad[shortfall(r)] = quad[excess(r)] = 2.0 * factor / w2;
    }
    std::vector<int> all(P);
    for (int i = 0; i < P; ++i)
        all[i] = i;
    addRow(all, std::vector<double>(P, 1.0), 100.0, 100.0);

    for (double v : colLo)
        if (!std::isfinite(v)) {
            *why = "a fixed proportion is not a number";
            return std::nullopt;
        }

    ClpSimplex model;
    model.setLogLevel(0);
    model.loadProblem(rows, colLo.data(), colUp.data(), cost.data(), rowLo.data(), rowUp.data());
    std::vector<CoinBigIndex> start(columns + 1);
    std::vector<int> column(columns);
    for (int j = 0; j < columns; ++j) {
        start[j] = j;
        column[j] = j;
    }
    start[columns] = columns;
    model.loadQuadraticObjective(columns, start.data(), column.data(), quad.data());
    model.primal();
    if (model.status() != 0) {
        *why = model.status() == 1 ? "the model is infeasible (the fixed proportions exceed 100 or the data do not fit)"
                                   : "the solver ended without an optimum (status " +
                                         std::to_string(model.status()) + ")";
        return std::nullopt;
    }
    const double *x = model.primalColumnSolution();
    Solution s;
    double sum = 0;
    for (int i = 0; i < P; ++i)
        s.proportions[i] = x[i];
    for (int j = 0; j < columns; ++j)
        sum += 0.5 * quad[j] * x[j] * x[j];
    s.objective = sum;
    s.score = std::sqrt(std::max(0.0, sum) / 15.0);
    return s;
}

} // namespace kx::solver
