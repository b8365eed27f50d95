#include "analysis/sieve_calc.h"

#include "calc/failure.h"
#include "calc/numtext.h"

#include <cmath>
#include <limits>

namespace kx {

namespace {

// The leading-number parse; a number beyond the double range has no value.
double parse(const std::string &text)
{
    try {
        return val(text);
    } catch (const Failure &) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

} // namespace

std::string sieveText(double value)
{
    return std::isfinite(value) ? format0_0(value) : std::string();
}

SieveGroupResult computeSieveGroup(const SieveGroupInput &in)
{
    SieveGroupResult out;
    const double m0 = parse(in.m0);
    if (!(m0 > 0))
        return out;
    double c = 0;
    for (int i = 0; i < kSieveCalcRows; ++i) {
        const double m1 = parse(in.m1[i]);
        c += m1;
        out.fenji[i] = sieveText(m1 / m0 * 100);
        out.leiji[i] = sieveText(c / m0 * 100);
        if (i < kSieveCalcSieves)
            out.tongguo[i] = sieveText(100 - c / m0 * 100);
    }
    out.zong[0] = sieveText(c);
    // Loss and loss rate follow the shown total; without a total there is neither.
    if (!out.zong[0].empty()) {
        out.zong[1] = sieveText(m0 - parse(out.zong[0]));
        out.zong[2] = sieveText(parse(out.zong[1]) / m0 * 100);
        out.fenji[kSieveCalcRows] = sieveText(parse(out.zong[0]) / m0 * 100);
    }
    return out;
}

SieveResult computeSieve(const std::array<SieveGroupInput, 2> &in)
{
    SieveResult out;
    out.group[0] = computeSieveGroup(in[0]);
    out.group[1] = computeSieveGroup(in[1]);
    // A passing value left empty by a number beyond the double range leaves its mean empty too.
    if (parse(in[0].m0) > 0 && parse(in[1].m0) > 0)
        for (int i = 0; i < kSieveCalcSieves; ++i)
            if (!out.group[0].tongguo[i].empty() && !out.group[1].tongguo[i].empty())
                out.pingjun[i] = sieveText(parse(out.group[0].tongguo[i]) / 2 + parse(out.group[1].tongguo[i]) / 2);
    return out;
}

} // namespace kx
