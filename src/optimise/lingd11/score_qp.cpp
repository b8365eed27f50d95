#include "optimise/lingd11/score_qp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace kx::solver {

namespace {

using Vec = std::array<double, kBins>;
using Mat = std::array<Vec, kBins>;

// One row's terms at blend b.
struct RowAt {
    double value;     // its part of the score
    double slope;     // d value / d b
    double curvature; // d2 value / d b2 on the piece that holds b
};

RowAt rowAt(const ScoreRows &rows, int r, double b)
{
    const double t = rows.target[r], lo = rows.lower[r], up = rows.upper[r], k = rows.factor;
    const double w = b < t ? rows.below[r] : rows.above[r];
    double value = w * (b - t) * (b - t), slope = w * (b - t), weight = w;
    if (b < lo) {
        value += k * (lo - b) * (lo - b);
        slope += k * (b - lo);
        weight += k;
    }
    if (b > up) {
        value += k * (b - up) * (b - up);
        slope += k * (b - up);
        weight += k;
    }
    const double s = rows.invWidth2[r];
    return {value * s, 2 * slope * s, 2 * weight * s};
}

double blend(const ScoreRows &rows, int r, const Vec &x)
{
    double b = rows.base[r];
    for (int j = 0; j < rows.n; ++j)
        b += rows.coef[r][j] * x[j];
    return b;
}

// The score's gradient at x, and the size of the terms it adds up (for the
// precision of the gap).
Vec gradientAt(const ScoreRows &rows, const Vec &x, double *size)
{
    Vec g{};
    *size = 0;
    for (int r = 0; r < kRows; ++r) {
        const double slope = rowAt(rows, r, blend(rows, r, x)).slope;
        double widest = 0;
        for (int j = 0; j < rows.n; ++j) {
            g[j] += slope * rows.coef[r][j];
            widest = std::max(widest, std::fabs(rows.coef[r][j]));
        }
        *size += std::fabs(slope) * widest;
    }
    return g;
}

// The Hessian of the quadratic that the score is on the pieces holding x.
Mat hessianAt(const ScoreRows &rows, const Vec &x)
{
    Mat h{};
    for (int r = 0; r < kRows; ++r) {
        const double c = rowAt(rows, r, blend(rows, r, x)).curvature;
        if (c == 0)
            continue;
        for (int i = 0; i < rows.n; ++i)
            for (int j = 0; j < rows.n; ++j)
                h[i][j] += c * rows.coef[r][i] * rows.coef[r][j];
    }
    return h;
}

// The duality gap at x: g.x - total * min g, the most that any feasible
// point can gain on x along a straight line, so value(x) - minimum <= gap.
double gapAt(const ScoreRows &rows, const Vec &x, const Vec &g)
{
    double dot = 0, least = g[0];
    for (int j = 0; j < rows.n; ++j) {
        dot += g[j] * x[j];
        least = std::min(least, g[j]);
    }
    return std::max(0.0, dot - rows.total * least);
}

// The gap that confirms x as the minimum: 1e-9 of the score, or of the terms
// that the gradient adds up where these are larger, as its rounding grows
// with them.
double allowedGap(const ScoreRows &rows, const Vec &x, double size)
{
    return 1e-9 * (scoreAt(rows, x) + rows.total * size);
}

// The change of the local quadratic from x to x + d, for a d that adds up
// to 0. The gradient is taken relative to its smallest component: the same
// for every such d, and free of the rounding of the common part of g.
double modelGain(const ScoreRows &rows, const Vec &g, const Mat &h, const Vec &d)
{
    double least = g[0];
    for (int j = 1; j < rows.n; ++j)
        least = std::min(least, g[j]);
    double linear = 0, quad = 0;
    for (int i = 0; i < rows.n; ++i) {
        linear += (g[i] - least) * d[i];
        double hd = 0;
        for (int j = 0; j < rows.n; ++j)
            hd += h[i][j] * d[j];
        quad += d[i] * hd;
    }
    return linear + 0.5 * quad;
}

// Solves m x = rhs for a symmetric positive semidefinite m of size k by
// Cholesky; false when m is singular to working precision.
bool choleskySolve(Mat m, int k, Vec &rhs)
{
    double largest = 0;
    for (int i = 0; i < k; ++i)
        largest = std::max(largest, m[i][i]);
    if (!(largest > 0))
        return false;
    for (int j = 0; j < k; ++j) {
        double d = m[j][j];
        for (int p = 0; p < j; ++p)
            d -= m[j][p] * m[j][p];
        if (!(d > 1e-11 * largest))
            return false;
        d = std::sqrt(d);
        m[j][j] = d;
        for (int i = j + 1; i < k; ++i) {
            double s = m[i][j];
            for (int p = 0; p < j; ++p)
                s -= m[i][p] * m[j][p];
            m[i][j] = s / d;
        }
    }
    for (int i = 0; i < k; ++i) {
        double s = rhs[i];
        for (int p = 0; p < i; ++p)
            s -= m[i][p] * rhs[p];
        rhs[i] = s / m[i][i];
    }
    for (int i = k - 1; i >= 0; --i) {
        double s = rhs[i];
        for (int p = i + 1; p < k; ++p)
            s -= m[p][i] * rhs[p];
        rhs[i] = s / m[i][i];
    }
    return true;
}

// Puts y back on the feasible set after rounding: negatives to 0, the rest
// scaled to the total, the last rounding made up on the largest proportion.
// False when nothing positive is left.
bool settle(const ScoreRows &rows, Vec &y)
{
    double sum = 0;
    for (int j = 0; j < rows.n; ++j) {
        y[j] = std::max(0.0, y[j]);
        sum += y[j];
    }
    if (!(sum > 0))
        return false;
    if (sum != rows.total) {
        const double scale = rows.total / sum;
        sum = 0;
        for (int j = 0; j < rows.n; ++j)
            sum += y[j] *= scale;
    }
    int largest = 0;
    for (int j = 1; j < rows.n; ++j)
        if (y[j] > y[largest])
            largest = j;
    y[largest] = std::max(0.0, y[largest] + (rows.total - sum));
    return true;
}

// The minimum of the local quadratic over the feasible set: for every set S
// of proportions allowed to be non-zero, the minimum on {sum over S = total,
// the others 0}; the best of these is the minimum, since the minimum with
// the fewest non-zero proportions has a regular system and lies among them.
// Each is found as a step d from x (the proportions outside S go to 0, the
// last of S takes up the sum), so that the step from x on its own set is
// as exact as the gradient.
Vec modelMinimum(const ScoreRows &rows, const Vec &g, const Mat &h, const Vec &x, double *gain)
{
    const int n = rows.n;
    double rounding = rows.total; // what x misses of the total
    for (int j = 0; j < n; ++j)
        rounding -= x[j];
    Vec best = x;
    *gain = 0;
    for (unsigned mask = 1; mask < (1u << n); ++mask) {
        int idx[kBins], k = 0;
        for (int j = 0; j < n; ++j)
            if (mask & (1u << j))
                idx[k++] = j;
        const int last = idx[k - 1], free = k - 1;
        // d = w + sum over a of u_a (e_idx[a] - e_last), where w takes the
        // proportions outside S to 0 and puts what they held on the last.
        Vec w{};
        w[last] = rounding;
        for (int j = 0; j < n; ++j)
            if (!(mask & (1u << j))) {
                w[j] = -x[j];
                w[last] += x[j];
            }
        Mat m{};
        Vec rhs{};
        for (int a = 0; a < free; ++a) {
            const int i = idx[a];
            double hw = 0;
            for (int j = 0; j < n; ++j)
                hw += (h[i][j] - h[last][j]) * w[j];
            rhs[a] = -((g[i] - g[last]) + hw);
            for (int b = 0; b < free; ++b) {
                const int j = idx[b];
                m[a][b] = h[i][j] - h[i][last] - h[last][j] + h[last][last];
            }
        }
        if (free > 0 && !choleskySolve(m, free, rhs))
            continue;
        Vec d = w;
        for (int a = 0; a < free; ++a) {
            d[idx[a]] += rhs[a];
            d[last] -= rhs[a];
        }
        Vec y{};
        for (int j = 0; j < n; ++j)
            y[j] = (mask & (1u << j)) ? x[j] + d[j] : 0.0;
        if (!settle(rows, y))
            continue;
        for (int j = 0; j < n; ++j)
            d[j] = y[j] - x[j];
        const double change = modelGain(rows, g, h, d);
        if (change < *gain) {
            *gain = change;
            best = y;
        }
    }
    return best;
}

// The step along d = y - x, 0 < step <= 1, where the score stops falling.
double lineMinimum(const ScoreRows &rows, const Vec &x, const Vec &d)
{
    std::array<double, kRows> b0{}, delta{};
    std::vector<double> breaks;
    for (int r = 0; r < kRows; ++r) {
        b0[r] = blend(rows, r, x);
        double dr = 0;
        for (int j = 0; j < rows.n; ++j)
            dr += rows.coef[r][j] * d[j];
        delta[r] = dr;
        if (dr == 0)
            continue;
        for (double z : {rows.target[r], rows.lower[r], rows.upper[r]}) {
            const double a = (z - b0[r]) / dr;
            if (a > 0 && a < 1)
                breaks.push_back(a);
        }
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.push_back(1.0);
    // The slope along the line is continuous and piecewise linear.
    auto slope = [&](double a) {
        double s = 0;
        for (int r = 0; r < kRows; ++r)
            if (delta[r] != 0)
                s += rowAt(rows, r, b0[r] + a * delta[r]).slope * delta[r];
        return s;
    };
    double lo = 0, sLo = slope(0);
    for (double a : breaks) {
        if (a <= lo)
            continue;
        const double sA = slope(a);
        if (sA >= 0)
            return sLo < 0 ? lo + (a - lo) * (-sLo / (sA - sLo)) : lo;
        lo = a;
        sLo = sA;
    }
    return 1.0;
}

// Whether every row's blend at y lies on the piece that holds its blend at
// x, edges included. Only the breaks where the curvature changes count: the
// target where the two weights differ, the limits where the factor is not 0.
bool samePieces(const ScoreRows &rows, const Vec &x, const Vec &y)
{
    auto side = [](double bx, double by, double z, bool belowIsOpen) {
        const double slack = 1e-12 * std::max(1.0, std::fabs(z));
        return belowIsOpen ? (bx < z ? by <= z + slack : by >= z - slack)
                           : (bx > z ? by >= z - slack : by <= z + slack);
    };
    for (int r = 0; r < kRows; ++r) {
        const double bx = blend(rows, r, x), by = blend(rows, r, y);
        if (rows.below[r] != rows.above[r] && !side(bx, by, rows.target[r], true))
            return false;
        if (rows.factor != 0 &&
            (!side(bx, by, rows.lower[r], true) || !side(bx, by, rows.upper[r], false)))
            return false;
    }
    return true;
}

std::string number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", v);
    return buf;
}

} // namespace

double scoreAt(const ScoreRows &rows, const std::array<double, kBins> &x)
{
    double sum = 0;
    for (int r = 0; r < kRows; ++r)
        sum += rowAt(rows, r, blend(rows, r, x)).value;
    return sum;
}

std::optional<Minimum> minimiseScore(const ScoreRows &rows, const Caps &caps, std::string *why)
{
    const auto deadline = std::chrono::steady_clock::now() + caps.time;
    Minimum m;
    if (rows.n == 0) {
        m.value = scoreAt(rows, m.x);
        return m;
    }
    Vec x{};
    for (int j = 0; j < rows.n; ++j)
        x[j] = rows.total / rows.n;
    double size = 0;
    Vec g = gradientAt(rows, x, &size);
    while (rows.total > 0) {
        if (m.steps >= caps.steps) {
            *why = "no optimum after " + std::to_string(caps.steps) + " steps";
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            *why = "no optimum within the time allowed";
            return std::nullopt;
        }
        ++m.steps;
        double gain = 0;
        const Vec y = modelMinimum(rows, g, hessianAt(rows, x), x, &gain);
        // x is the minimum of its own quadratic, whose gradient is the score's.
        if (!(gain < 0))
            break;
        // The minimum lies on the pieces of x (or on their edges), where the
        // score is that quadratic: it is the score's minimum, up to the
        // rounding of the step, which a further step from there takes out.
        if (samePieces(rows, x, y)) {
            if (y == x)
                break;
            x = y;
            g = gradientAt(rows, x, &size);
            if (gapAt(rows, x, g) <= allowedGap(rows, x, size))
                break;
            continue;
        }
        Vec d{};
        for (int j = 0; j < rows.n; ++j)
            d[j] = y[j] - x[j];
        const double a = lineMinimum(rows, x, d);
        if (!(a > 0))
            break;
        Vec next{};
        for (int j = 0; j < rows.n; ++j)
            next[j] = x[j] + a * d[j];
        if (!settle(rows, next) || next == x)
            break;
        x = next;
        g = gradientAt(rows, x, &size);
    }
    m.x = x;
    const double value = scoreAt(rows, x);
    m.value = value;
    m.gap = gapAt(rows, x, g);
    if (!std::isfinite(value) || !(m.gap <= allowedGap(rows, x, size))) {
        *why = "the optimum cannot be confirmed: the score " + number(value) + " may lie up to " + number(m.gap) +
               " above it";
        return std::nullopt;
    }
    return m;
}

} // namespace kx::solver
