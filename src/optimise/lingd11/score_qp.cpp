#include "optimise/lingd11/score_qp.h"

#include "optimise/lingd11/double_double.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace kx::solver {

namespace {

template <class R> using Vec = std::array<R, kBins>;
template <class R> using Mat = std::array<Vec<R>, kBins>;

// What each precision can tell apart.
template <class R> struct Precision;
template <> struct Precision<double> {
    // The smallest pivot of a system taken as regular, relative to its own
    // diagonal entry: a symmetric scaling of the rows and columns leaves it
    // alone, so bins whose blends differ by far in size are treated alike.
    static constexpr double pivot = 1e-11;
    // How far beyond a break a blend still lies on it, relative to its terms.
    static constexpr double edge = 1e-12;
};
// In double-double, down to a little above its rounding: within the limits
// the score's curvature can differ by more than 1e24 between the bins'
// directions, and a set solved from a system nearer singular only gives a
// poor candidate, which the quadratic's own change then passes over.
template <> struct Precision<DD> {
    static constexpr double pivot = 1e-30;
    static constexpr double edge = 1e-26;
};

// The model in the unknown proportions x[j], j < n: blend(r) = base[r] +
// sum over j of coef[r][j] * x[j], and x >= 0 adding up to total.
template <class R> struct Problem {
    const ScoreRows *rows = nullptr;
    int n = 0;
    std::array<int, kBins> bin{}; // the bin of unknown j
    R total = 0;
    std::array<Vec<R>, kRows> coef{};
    std::array<R, kRows> base{}, invWidth2{};
};

// The model as handed, in double-double: passing / 100, the fixed bins'
// part of each blend, 100 less the fixed proportions, and 1 / width^2 are
// each within about 1e-32 of their exact value.
Problem<DD> exactProblem(const ScoreRows &rows)
{
    Problem<DD> p;
    p.rows = &rows;
    DD fixedSum = 0;
    for (int i = 0; i < kBins; ++i) {
        if (rows.found[i])
            p.bin[p.n++] = i;
        else
            fixedSum += rows.fixed[i];
    }
    p.total = std::max(DD(0), DD(100) - fixedSum);
    for (int r = 0; r < kRows; ++r) {
        DD base = 0;
        for (int i = 0; i < kBins; ++i)
            if (!rows.found[i])
                base += dd::twoProduct(rows.passing[r][i], rows.fixed[i]);
        p.base[r] = base / 100;
        for (int j = 0; j < p.n; ++j)
            p.coef[r][j] = DD(rows.passing[r][p.bin[j]]) / 100;
        const DD width = rows.upper[r] > rows.lower[r] ? DD(rows.upper[r]) - rows.lower[r] : DD(1);
        p.invWidth2[r] = DD(1) / (width * width);
    }
    return p;
}

Problem<double> roundedProblem(const Problem<DD> &e)
{
    Problem<double> p;
    p.rows = e.rows;
    p.n = e.n;
    p.bin = e.bin;
    p.total = toDouble(e.total);
    for (int r = 0; r < kRows; ++r) {
        for (int j = 0; j < e.n; ++j)
            p.coef[r][j] = toDouble(e.coef[r][j]);
        p.base[r] = toDouble(e.base[r]);
        p.invWidth2[r] = toDouble(e.invWidth2[r]);
    }
    return p;
}

// One row's terms at blend b.
template <class R> struct RowAt {
    R value;     // its part of the score
    R slope;     // d value / d b
    R curvature; // d2 value / d b2 on the piece that holds b
};

template <class R> RowAt<R> rowAt(const Problem<R> &p, int r, R b)
{
    const ScoreRows &s = *p.rows;
    const double k = s.factor;
    const R d = b - R(s.target[r]);
    const double w = d < R(0) ? s.below[r] : s.above[r];
    R value = w * d * d, slope = w * d;
    double weight = w;
    if (b < R(s.lower[r])) {
        const R e = b - R(s.lower[r]);
        value += k * e * e;
        slope += k * e;
        weight += k;
    }
    if (b > R(s.upper[r])) {
        const R e = b - R(s.upper[r]);
        value += k * e * e;
        slope += k * e;
        weight += k;
    }
    const R q = p.invWidth2[r];
    return {value * q, 2.0 * slope * q, 2.0 * weight * q};
}

template <class R> R blend(const Problem<R> &p, int r, const Vec<R> &x)
{
    R b = p.base[r];
    for (int j = 0; j < p.n; ++j)
        b += p.coef[r][j] * x[j];
    return b;
}

template <class R> R scoreOf(const Problem<R> &p, const Vec<R> &x)
{
    R sum = 0;
    for (int r = 0; r < kRows; ++r)
        sum += rowAt(p, r, blend(p, r, x)).value;
    return sum;
}

// The score's gradient at x, with each row's slope and curvature there.
template <class R> struct Local {
    Vec<R> g{};
    std::array<R, kRows> slope{}, curvature{};
};

template <class R> Local<R> localAt(const Problem<R> &p, const Vec<R> &x)
{
    Local<R> loc;
    for (int r = 0; r < kRows; ++r) {
        const RowAt<R> at = rowAt(p, r, blend(p, r, x));
        loc.slope[r] = at.slope;
        loc.curvature[r] = at.curvature;
        for (int j = 0; j < p.n; ++j)
            loc.g[j] += at.slope * p.coef[r][j];
    }
    return loc;
}

template <class R> R smallest(const Problem<R> &p, const Vec<R> &g)
{
    R least = g[0];
    for (int j = 1; j < p.n; ++j)
        least = std::min(least, g[j]);
    return least;
}

// The duality gap at x: g.x - total * min g, the most that any feasible
// point can gain on x along a straight line, so value(x) - minimum <= gap by
// convexity, for any x. Written so that the large common part of g cancels.
template <class R> R gapAt(const Problem<R> &p, const Vec<R> &x, const Vec<R> &g)
{
    const R least = smallest(p, g);
    R gap = 0, off = -p.total;
    for (int j = 0; j < p.n; ++j) {
        gap += (g[j] - least) * x[j];
        off += x[j];
    }
    return gap + least * off;
}

// The quadratic of the pieces at x in the coordinates of the other unknowns
// relative to unknown l: h[i][j] = sum over rows of curvature * (a_i - a_l)
// * (a_j - a_l) and g[i] = g_i - g_l, each formed from the differences of
// the rows' coefficients, so that neither is lost in the rounding of the
// large terms that bins of nearly the same blend have in common.
template <class R> struct Reduced {
    Mat<R> h{};
    Vec<R> g{};
    Vec<R> cross{}; // sum of curvature * (a_i - a_l) * a_l
    R hll = 0;      // sum of curvature * a_l^2
};

template <class R> Reduced<R> reducedAt(const Problem<R> &p, const Local<R> &loc, int l)
{
    Reduced<R> q;
    for (int r = 0; r < kRows; ++r) {
        const R c = loc.curvature[r], al = p.coef[r][l];
        Vec<R> delta{};
        for (int i = 0; i < p.n; ++i)
            delta[i] = p.coef[r][i] - al;
        for (int i = 0; i < p.n; ++i) {
            q.g[i] += loc.slope[r] * delta[i];
            if (c == R(0))
                continue;
            const R cd = c * delta[i];
            for (int j = 0; j <= i; ++j)
                q.h[i][j] += cd * delta[j];
            q.cross[i] += cd * al;
        }
        q.hll += c * al * al;
    }
    for (int i = 0; i < p.n; ++i)
        for (int j = 0; j < i; ++j)
            q.h[j][i] = q.h[i][j];
    return q;
}

// Solves m u = rhs for a symmetric positive semidefinite m of size k by
// L D L^T; false when m is singular to the precision (Precision<R>::pivot).
template <class R> bool ldltSolve(const Mat<R> &m, int k, Vec<R> &rhs)
{
    Mat<R> low{};
    Vec<R> diag{};
    for (int j = 0; j < k; ++j) {
        R d = m[j][j];
        for (int s = 0; s < j; ++s)
            d -= low[j][s] * low[j][s] * diag[s];
        if (!(m[j][j] > R(0)) || !(d > Precision<R>::pivot * m[j][j]))
            return false;
        diag[j] = d;
        for (int i = j + 1; i < k; ++i) {
            R v = m[i][j];
            for (int s = 0; s < j; ++s)
                v -= low[i][s] * low[j][s] * diag[s];
            low[i][j] = v / d;
        }
    }
    for (int i = 0; i < k; ++i)
        for (int s = 0; s < i; ++s)
            rhs[i] -= low[i][s] * rhs[s];
    for (int i = 0; i < k; ++i)
        rhs[i] = rhs[i] / diag[i];
    for (int i = k - 1; i >= 0; --i)
        for (int s = i + 1; s < k; ++s)
            rhs[i] -= low[s][i] * rhs[s];
    return true;
}

// Puts y back on the feasible set after rounding: negatives to 0, the rest
// scaled to the total, the last rounding made up on the largest proportion.
// False when nothing positive is left.
template <class R> bool settle(const Problem<R> &p, Vec<R> &y)
{
    R sum = 0;
    for (int j = 0; j < p.n; ++j) {
        y[j] = std::max(R(0), y[j]);
        sum += y[j];
    }
    if (!(sum > R(0)))
        return false;
    if (!(sum == p.total)) {
        const R scale = p.total / sum;
        sum = 0;
        for (int j = 0; j < p.n; ++j)
            sum += y[j] *= scale;
    }
    int largest = 0;
    for (int j = 1; j < p.n; ++j)
        if (y[j] > y[largest])
            largest = j;
    y[largest] = std::max(R(0), y[largest] + (p.total - sum));
    return true;
}

// The step d from x to the minimum of the local quadratic on {sum over S =
// total, the others 0}, where S is `mask` and l its last unknown: the
// proportions outside S go to 0 and l takes up the sum, so that the step
// from x on its own set is as exact as the gradient. `rounding` is what x
// misses of the total. False when the system is singular.
template <class R>
bool stepOnSet(const Problem<R> &p, const Reduced<R> &q, const Vec<R> &x, unsigned mask, int l, R rounding,
               Vec<R> &d)
{
    int idx[kBins], k = 0;
    for (int j = 0; j < l; ++j)
        if (mask & (1u << j))
            idx[k++] = j;
    Mat<R> m{};
    Vec<R> u{};
    for (int a = 0; a < k; ++a) {
        R v = q.g[idx[a]] + rounding * q.cross[idx[a]];
        for (int j = 0; j < p.n; ++j)
            if (!(mask & (1u << j)))
                v -= q.h[idx[a]][j] * x[j];
        u[a] = -v;
        for (int b = 0; b < k; ++b)
            m[a][b] = q.h[idx[a]][idx[b]];
    }
    if (k > 0 && !ldltSolve(m, k, u))
        return false;
    d = Vec<R>{};
    R moved = rounding; // what l takes up
    for (int j = 0; j < p.n; ++j)
        if (!(mask & (1u << j))) {
            d[j] = -x[j];
            moved += x[j];
        }
    for (int a = 0; a < k; ++a) {
        d[idx[a]] = u[a];
        moved -= u[a];
    }
    d[l] = moved;
    return true;
}

template <class R> R missing(const Problem<R> &p, const Vec<R> &x)
{
    R rounding = p.total;
    for (int j = 0; j < p.n; ++j)
        rounding -= x[j];
    return rounding;
}

// The minimum of the local quadratic over the feasible set: for every set S
// of proportions allowed to be non-zero (only `only` where it is not 0), the
// minimum on S (stepOnSet); the best of these is the minimum, since the
// minimum with the fewest non-zero proportions has a regular system and lies
// among them. *gain is the quadratic's change.
template <class R>
Vec<R> modelMinimum(const Problem<R> &p, const Local<R> &loc, const Vec<R> &x, unsigned only, R *gain)
{
    const int n = p.n;
    const R rounding = missing(p, x), least = smallest(p, loc.g);
    Vec<R> best = x;
    *gain = 0;
    for (int l = 0; l < n; ++l) {
        const unsigned first = only ? only : 1u << l, last = only ? only : (2u << l) - 1;
        if (only && (only >> l) != 1)
            continue;
        const Reduced<R> q = reducedAt(p, loc, l);
        for (unsigned mask = first; mask <= last; ++mask) {
            Vec<R> d{};
            if (!stepOnSet(p, q, x, mask, l, rounding, d))
                continue;
            Vec<R> y{};
            for (int j = 0; j < n; ++j)
                y[j] = (mask & (1u << j)) ? x[j] + d[j] : R(0);
            if (!settle(p, y))
                continue;
            R sumD = 0;
            for (int j = 0; j < n; ++j) {
                d[j] = y[j] - x[j];
                sumD += d[j];
            }
            // (g - least).d + d.H.d / 2, in the coordinates relative to l.
            R linear = sumD * (loc.g[l] - least), quad = sumD * sumD * q.hll;
            for (int i = 0; i < n; ++i) {
                if (i == l)
                    continue;
                linear += q.g[i] * d[i];
                R hd = 2.0 * sumD * q.cross[i];
                for (int j = 0; j < n; ++j)
                    if (j != l)
                        hd += q.h[i][j] * d[j];
                quad += d[i] * hd;
            }
            const R change = linear + 0.5 * quad;
            if (change < *gain) {
                *gain = change;
                best = y;
            }
        }
    }
    return best;
}

// The step along d = y - x, 0 < step <= 1, where the score stops falling.
template <class R> R lineMinimum(const Problem<R> &p, const Vec<R> &x, const Vec<R> &d)
{
    const ScoreRows &s = *p.rows;
    std::array<R, kRows> b0{}, delta{};
    std::vector<R> breaks;
    for (int r = 0; r < kRows; ++r) {
        b0[r] = blend(p, r, x);
        R dr = 0;
        for (int j = 0; j < p.n; ++j)
            dr += p.coef[r][j] * d[j];
        delta[r] = dr;
        if (dr == R(0))
            continue;
        for (double z : {s.target[r], s.lower[r], s.upper[r]}) {
            const R a = (R(z) - b0[r]) / dr;
            if (a > R(0) && a < R(1))
                breaks.push_back(a);
        }
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.push_back(R(1));
    // The slope along the line is continuous and piecewise linear.
    auto slope = [&](R a) {
        R sum = 0;
        for (int r = 0; r < kRows; ++r)
            if (!(delta[r] == R(0)))
                sum += rowAt(p, r, b0[r] + a * delta[r]).slope * delta[r];
        return sum;
    };
    R lo = 0, sLo = slope(R(0));
    for (const R &a : breaks) {
        if (a <= lo)
            continue;
        const R sA = slope(a);
        if (sA >= R(0))
            return sLo < R(0) ? lo + (a - lo) * (-sLo / (sA - sLo)) : lo;
        lo = a;
        sLo = sA;
    }
    return R(1);
}

// Whether every row's blend at y lies on the piece that holds its blend at
// x, edges included. Only the breaks where the curvature changes count: the
// target where the two weights differ, the limits where the factor is not 0.
template <class R> bool samePieces(const Problem<R> &p, const Vec<R> &x, const Vec<R> &y)
{
    const ScoreRows &s = *p.rows;
    for (int r = 0; r < kRows; ++r) {
        const R bx = blend(p, r, x), by = blend(p, r, y);
        R size = fabs(p.base[r]);
        for (int j = 0; j < p.n; ++j)
            size += fabs(p.coef[r][j] * y[j]);
        auto side = [&](double z, bool belowIsOpen) {
            const R slack = Precision<R>::edge * (size + std::fabs(z));
            return belowIsOpen ? (bx < R(z) ? by <= R(z) + slack : by >= R(z) - slack)
                               : (bx > R(z) ? by >= R(z) - slack : by <= R(z) + slack);
        };
        if (s.below[r] != s.above[r] && !side(s.target[r], true))
            return false;
        if (s.factor != 0 && (!side(s.lower[r], true) || !side(s.upper[r], false)))
            return false;
    }
    return true;
}

// When a walk may stop: in double precision once the gap is within what its
// rounding allows (the work is then handed on); in double-double once it is
// a thousandth of what the certificate allows.
double stopGap(const Problem<double> &p, const Vec<double> &x, const Local<double> &loc)
{
    double size = 0;
    for (int r = 0; r < kRows; ++r) {
        double widest = 0;
        for (int j = 0; j < p.n; ++j)
            widest = std::max(widest, std::fabs(p.coef[r][j]));
        size += std::fabs(loc.slope[r]) * widest;
    }
    return 1e-9 * (scoreOf(p, x) + p.total * size);
}

// The certificate's allowance: 1e-9 of the objective, of 1e-3 (a score of
// 0.008) where the objective is smaller.
constexpr double kRelative = 1e-9, kFloor = 1e-3;

DD allowedGap(DD value) { return kRelative * std::max(value, DD(kFloor)); }

DD stopGap(const Problem<DD> &p, const Vec<DD> &x, const Local<DD> &)
{
    return 1e-3 * allowedGap(scoreOf(p, x));
}

// The steps of the walk in double precision: on realistic sheets it ends in
// two or three; where its rounding makes it go back and forth, the walk in
// double-double goes on from where it is.
constexpr int kDoubleSteps = 20;

struct Budget {
    int steps = 0;
    int maxSteps = 0;
    std::chrono::steady_clock::time_point deadline;
};

// Walks from x towards the minimum, on the sets within `only` (0: any).
// False with the reason when the budget runs out first.
template <class R>
bool walk(const Problem<R> &p, Vec<R> &x, unsigned only, int steps, Budget &budget, std::string *why)
{
    Local<R> loc = localAt(p, x);
    for (int step = 0; step < steps; ++step) {
        if (budget.steps >= budget.maxSteps) {
            *why = "no optimum after " + std::to_string(budget.maxSteps) + " steps";
            return false;
        }
        if (std::chrono::steady_clock::now() > budget.deadline) {
            *why = "no optimum within the time allowed";
            return false;
        }
        ++budget.steps;
        R gain = 0;
        const Vec<R> y = modelMinimum(p, loc, x, only, &gain);
        // x is the minimum of its own quadratic, whose gradient is the score's.
        if (!(gain < R(0)))
            break;
        // The minimum lies on the pieces of x (or on their edges), where the
        // score is that quadratic: it is the score's minimum, up to the
        // rounding of the step, which a further step from there takes out.
        if (samePieces(p, x, y)) {
            if (y == x)
                break;
            x = y;
            loc = localAt(p, x);
            if (gapAt(p, x, loc.g) <= stopGap(p, x, loc))
                break;
            continue;
        }
        Vec<R> d{};
        for (int j = 0; j < p.n; ++j)
            d[j] = y[j] - x[j];
        const R a = lineMinimum(p, x, d);
        if (!(a > R(0)))
            break;
        Vec<R> next{};
        for (int j = 0; j < p.n; ++j)
            next[j] = x[j] + a * d[j];
        if (!settle(p, next) || next == x)
            break;
        x = next;
        loc = localAt(p, x);
    }
    return true;
}

// The answer in doubles nearest to x: each unknown rounded, and the total
// made up on one of them (each is tried: the one whose rounding costs the
// least stays), so that the proportions add up to it as closely as doubles
// can. Its objective in double-double.
struct Answer {
    Vec<double> x{};
    DD value;
};

Vec<DD> widened(const Vec<double> &x)
{
    Vec<DD> e{};
    for (int j = 0; j < kBins; ++j)
        e[j] = x[j];
    return e;
}

Answer roundedAnswer(const Problem<DD> &p, const Vec<DD> &x)
{
    Vec<double> near{};
    for (int j = 0; j < p.n; ++j)
        near[j] = std::max(0.0, toDouble(x[j]));
    Answer best{near, scoreOf(p, widened(near))};
    for (int k = 0; k < p.n; ++k) {
        if (!(near[k] > 0))
            continue;
        DD rest = p.total;
        for (int j = 0; j < p.n; ++j)
            if (j != k)
                rest -= near[j];
        Vec<double> v = near;
        v[k] = toDouble(rest);
        if (!(v[k] >= 0))
            continue;
        const DD value = scoreOf(p, widened(v));
        if (value < best.value)
            best = {v, value};
    }
    return best;
}

// A lower bound of the minimum from x. By duality, for any slope u_r per row,
// minimum >= sum over rows of (u_r * part of blend r fixed by the bins not
// found - phi_r*(u_r)) + total * min over j of (A^T u)_j, where phi_r is row
// r's term as a function of its blend, phi_r* its conjugate and A the blends'
// coefficients; the score at x less this is
//   sum over rows of (phi_r(b_r) + phi_r*(u_r) - u_r b_r) + (A^T u).x
//   - total * min (A^T u).
// At u_r = phi_r'(b_r) the first sum is 0 and the rest is the duality gap,
// which in double-double still holds the rounding of x times the score's
// curvature (beyond 1e26 at the limits). So u is taken at the Newton point x +
// d on x's non-zero proportions, without forming it: u_r = phi_r'(b_r) +
// c_r a_r.d for a row of curvature c_r whose piece holds b_r + a_r.d (the
// first sum then gains c_r (a_r.d)^2 / 2), else phi_r'(b_r).
DD lowerBound(const Problem<DD> &p, const Vec<DD> &x)
{
    const ScoreRows &s = *p.rows;
    const Local<DD> loc = localAt(p, x);
    unsigned support = 0;
    int l = 0;
    for (int j = 0; j < p.n; ++j)
        if (x[j] > DD(0)) {
            support |= 1u << j;
            l = j;
        }
    Vec<DD> d{};
    if (!support || !stepOnSet(p, reducedAt(p, loc, l), x, support, l, missing(p, x), d))
        d = Vec<DD>{};
    DD firstSum = 0;
    Vec<DD> g = loc.g; // A^T u
    for (int r = 0; r < kRows; ++r) {
        const DD b = blend(p, r, x);
        DD move = 0, size = fabs(p.base[r]);
        for (int j = 0; j < p.n; ++j) {
            move += p.coef[r][j] * d[j];
            size += fabs(p.coef[r][j] * x[j]);
        }
        auto clear = [&](double z) {
            return fabs(b - z) > fabs(move) + 1e-28 * (size + std::fabs(z));
        };
        if (move == DD(0) || (s.below[r] != s.above[r] && !clear(s.target[r])) ||
            (s.factor != 0 && (!clear(s.lower[r]) || !clear(s.upper[r]))))
            continue;
        const DD c = loc.curvature[r];
        firstSum += 0.5 * c * move * move;
        for (int j = 0; j < p.n; ++j)
            g[j] += p.coef[r][j] * c * move;
    }
    return scoreOf(p, x) - firstSum - gapAt(p, x, g);
}

std::string number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", v);
    return buf;
}

} // namespace

std::optional<Minimum> minimiseScore(const ScoreRows &rows, const Caps &caps, std::string *why)
{
    Budget budget{0, caps.steps, std::chrono::steady_clock::now() + caps.time};
    const Problem<DD> exact = exactProblem(rows);
    Minimum m;
    m.p = rows.fixed;
    auto answer = [&](const Answer &a, DD lower) {
        for (int j = 0; j < exact.n; ++j)
            m.p[exact.bin[j]] = a.x[j];
        m.value = toDouble(a.value);
        m.gap = std::max(0.0, toDouble(a.value - lower));
        m.steps = budget.steps;
        return m;
    };
    if (exact.n == 0 || !(exact.total > DD(0)))
        return answer(roundedAnswer(exact, {}), scoreOf(exact, {}));

    // In double precision from the middle of the feasible set.
    const Problem<double> approx = roundedProblem(exact);
    Vec<double> start{};
    for (int j = 0; j < exact.n; ++j)
        start[j] = approx.total / exact.n;
    if (!walk(approx, start, 0, kDoubleSteps, budget, why))
        return std::nullopt;
    // On in double-double, first on the non-zero proportions found, then on
    // any; from the point in double precision put on the total exactly, as
    // the gradient's large common part makes any distance from it count. The
    // first walk's answer stands only if it is a thousand times closer than
    // the certificate asks, the second's if it is close enough.
    Vec<DD> x = widened(start);
    settle(exact, x);
    unsigned support = 0;
    for (int j = 0; j < exact.n; ++j)
        if (start[j] > 0)
            support |= 1u << j;
    DD lower = -std::numeric_limits<double>::infinity();
    Answer a;
    for (const unsigned only : {support, 0u}) {
        if (!walk(exact, x, only, only ? 3 : caps.steps, budget, why))
            return std::nullopt;
        lower = std::max(lower, lowerBound(exact, x));
        a = roundedAnswer(exact, x);
        if (a.value - lower <= (only ? 1e-3 : 1.0) * allowedGap(a.value))
            return answer(a, lower);
    }
    *why = "the optimum cannot be confirmed: the objective " + number(toDouble(a.value)) + " may lie up to " +
           number(toDouble(a.value - lower)) + " above the minimum, more than 1e-9 of it";
    return std::nullopt;
}

} // namespace kx::solver
