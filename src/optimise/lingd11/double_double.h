#pragma once
// Double-double numbers: the unevaluated sum hi + lo of two doubles, with lo
// at most half an ulp of hi; about 32 significant digits. Sums and products
// are built on the error-free transformations (the exact error of a sum by
// Knuth's two-sum, that of a product by one fused multiply-add), so a sum of
// products of doubles comes out within about 1e-32 of the sum of its terms'
// sizes, where double arithmetic gives 1e-16. Enough for the few operations
// the solver needs; no functions beyond the four operations and comparisons.
#include <cmath>

namespace kx::solver {

struct DD {
    double hi = 0, lo = 0;
    constexpr DD() = default;
    constexpr DD(double v) : hi(v) {} // NOLINT: doubles are exact double-doubles
    constexpr DD(double h, double l) : hi(h), lo(l) {}
};

namespace dd {

inline DD twoSum(double a, double b)
{
    const double s = a + b, bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// The same for |a| >= |b|.
inline DD quickTwoSum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

inline DD twoProduct(double a, double b)
{
    const double p = a * b;
    return {p, std::fma(a, b, -p)};
}

} // namespace dd

inline DD operator+(DD a, DD b)
{
    DD s = dd::twoSum(a.hi, b.hi);
    const DD t = dd::twoSum(a.lo, b.lo);
    s = dd::quickTwoSum(s.hi, s.lo + t.hi);
    return dd::quickTwoSum(s.hi, s.lo + t.lo);
}

inline DD operator-(DD a) { return {-a.hi, -a.lo}; }
inline DD operator-(DD a, DD b) { return a + -b; }

inline DD operator*(DD a, DD b)
{
    const DD p = dd::twoProduct(a.hi, b.hi);
    return dd::quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DD operator/(DD a, DD b)
{
    const double q1 = a.hi / b.hi;
    DD r = a - DD(q1) * b;
    const double q2 = r.hi / b.hi;
    r = r - DD(q2) * b;
    return dd::quickTwoSum(q1, q2) + DD(r.hi / b.hi);
}

inline DD &operator+=(DD &a, DD b) { return a = a + b; }
inline DD &operator-=(DD &a, DD b) { return a = a - b; }
inline DD &operator*=(DD &a, DD b) { return a = a * b; }

inline bool operator==(DD a, DD b) { return a.hi == b.hi && a.lo == b.lo; }
inline bool operator<(DD a, DD b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }
inline bool operator>(DD a, DD b) { return b < a; }
inline bool operator<=(DD a, DD b) { return !(b < a) && a.hi == a.hi && b.hi == b.hi; }
inline bool operator>=(DD a, DD b) { return b <= a; }

// For code written once for double and DD.
inline DD fabs(DD a) { return a.hi < 0 ? -a : a; }
inline double fabs(double a) { return std::fabs(a); }
inline double toDouble(DD a) { return a.hi + a.lo; }

} // namespace kx::solver
