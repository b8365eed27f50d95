/*
 * Computes the recipe sheet's results from its control texts. calculateSheet reads the proportions
 * and writes their total, then derives the divisor from that total as text. After that it fills
 * the blends, cost, deviation ratios, score, view copies and colours, in that order. Texts are
 * read with val, and arithmetic results pass through finite, so a value beyond the double range
 * throws Failure(kErrOverflow). calculateSheet catches that, records the number and leaves later
 * results empty. The score runs through the catching jisuanwucha overload, so its failure only
 * empties the score.
 */
#include "gradation.h"

#include "base/failure.h"
#include "calc/numtext.h"

#include <cmath>

namespace kx {

namespace {

// An arithmetic result beyond the double range fails like the overflow of a
// number read from a text.
double finite(double value)
{
    // NaN fails here as well as either infinity.
    if (!std::isfinite(value))
        throw Failure(kErrOverflow, "overflow");
    return value;
}

std::array<double, kBinColumns> readProportions(const SheetTexts &sheet)
{
    std::array<double, kBinColumns> q{};
    for (int j = 0; j < kBinColumns; ++j)
        q[j] = val(sheet.proportion[j]);
    return q;
}

} // namespace

double proportionTotal(const std::array<double, kBinColumns> &proportions)
{
    double total = 0.0;
    for (double q : proportions)
        total += q;
    // Only the final sum is checked, and an infinite partial sum stays infinite, so one check is
    // enough.
    return finite(total);
}

double divisorFromTotalText(std::string_view totalText)
{
    const double shown = val(totalText);
    // Example: "0" gives 100, which avoids a division by zero; "98.5" gives 98.5.
    return shown == 0.0 ? 100.0 : shown;
}

std::string blendText(const std::array<double, kBinColumns> &passing,
                      const std::array<double, kBinColumns> &proportions, double divisor)
{
    double s = 0.0;
    for (int j = 0; j < kBinColumns; ++j)
        s += passing[j] * proportions[j];
    // Example: s / divisor = 62.45 gives x = 624.5, which rounds to 624, and the text "62.4".
    const double x = finite((finite(s) / divisor) * 10.0);
    return format0_0(roundHalfEven(x) / 10.0);
}

double mixCost(const CostInputs &in)
{
    double s = 0.0;
    for (int j = 0; j < kBinColumns; ++j)
        s += in.price[j] * in.proportion[j];
    s = finite(finite(s) / in.divisor);
    const double sum = finite(in.asphaltRatio + 100.0);
    // The asphalt share of the total mass: a ratio of 5 gives 5 / 105. A ratio of -100 makes the
    // sum 0, and the share is then taken as 0.
    const double a = sum != 0.0 ? finite(in.asphaltRatio / sum) : 0.0;
    // Loss percentages become factors: 2 gives 1.02.
    const double ka = finite(in.aggregateLoss / 100.0 + 1.0);
    const double kb = finite(in.asphaltLoss / 100.0 + 1.0);
    const double aggregatePart = finite(finite(s * (1.0 - a)) * ka);
    const double asphaltPart = finite(finite(in.asphaltPrice * a) * kb);
    return finite(aggregatePart + asphaltPart);
}

std::string costText(double cost)
{
    if (cost == 0.0)
        return {};
    return format0(roundHalfEven(finite(cost * 10.0)) / 10.0);
}

std::string deviationRatioText(double blend, double target, double lower, double upper)
{
    // The difference is rounded through its one-decimal text, so blend 62.4 against target 62.43
    // reads 0 and gives "".
    const double d = val(format0_0(finite(blend - target)));
    if (d == 0.0)
        return {};
    double m = 0.0;
    if (d < 0.0) {
        m = finite(target - lower);
        // A target at or below its lower limit leaves no room below it.
        if (m <= 0.0)
            return "超低";
    } else {
        m = finite(upper - target);
        if (m <= 0.0)
            return "超高";
    }
    // Example: d = 1.5, target 10 and upper 13 give m = 3. The text "0.50" is then padded to "
    // 0.50".
    std::string f = format0_00(finite(d / m));
    // A small ratio such as 0.004 shows as 0.00 and gives "".
    if (val(f) == 0.0)
        return {};
    if (f.size() < 5)
        f.insert(0, 5 - f.size(), ' ');
    return f;
}

RangeClass rangeClass(double value, double lower, double upper)
{
    // With reversed limits, such as lower 10 and upper 5, every value fails one of the two tests.
    if (value < lower || value > upper)
        return RangeClass::Outside;
    // When both limits are equal, a value on them counts as Inside, not OnLimit.
    if (upper != lower && (value == lower || value == upper))
        return RangeClass::OnLimit;
    return RangeClass::Inside;
}

BlendColours blendColoursFor(RangeClass cls)
{
    switch (cls) {
    case RangeClass::Outside: return {kRed, kSalmon};
    case RangeClass::OnLimit: return {kDarkBlue, kPink};
    case RangeClass::Inside: break;
    }
    return {kDarkBlue, kLightYellow};
}

TargetColours targetColoursFor(RangeClass cls)
{
    switch (cls) {
    case RangeClass::Outside: return {kRed, kRed, kSalmon};
    case RangeClass::OnLimit: return {kOrange, kMagenta, kPink};
    case RangeClass::Inside: break;
    }
    return {kDarkBlue, kMagenta, kLavender};
}

LimitColours limitColoursFor(double lower, double upper)
{
    if (upper >= lower)
        return {kDarkBlue, kMagenta, kLavender};
    return {kRed, kRed, kSalmon};
}

ScoreInputs scoreInputsFrom(const SheetTexts &sheet)
{
    ScoreInputs in;
    for (int r = 0; r < kSieveRows; ++r) {
        for (int j = 0; j < kBinColumns; ++j)
            in.passing[r][j] = val(sheet.passing[r][j]);
        in.lower[r] = val(sheet.lower[r]);
        in.upper[r] = val(sheet.upper[r]);
        in.target[r] = val(sheet.target[r]);
    }
    in.factor = val(sheet.factor);
    return in;
}

std::optional<double> jisuanwucha(const SheetTexts &sheet, int *failure)
{
    std::optional<double> score;
    int number = 0;
    try {
        // The catch covers reading failures from scoreInputsFrom and readProportions. number stays
        // as the inner call leaves it otherwise.
        score = jisuanwucha(scoreInputsFrom(sheet), readProportions(sheet), &number);
    } catch (const Failure &f) {
        number = f.number();
    }
    if (failure)
        *failure = number;
    return score;
}

SheetResults calculateSheet(const SheetTexts &sheet)
{
    SheetResults out;
    try {
        // 1. Proportion total, 2. divisor from the total as shown.
        const std::array<double, kBinColumns> q = readProportions(sheet);
        out.total = plainText(proportionTotal(q));
        // The divisor comes from the total as written, so any rounding in plainText carries into
        // every blend and the cost.
        const double divisor = divisorFromTotalText(*out.total);

        // 3. Blend of every row.
        for (int r = 0; r < kSieveRows; ++r) {
            std::array<double, kBinColumns> p{};
            for (int j = 0; j < kBinColumns; ++j)
                p[j] = val(sheet.passing[r][j]);
            out.blend[r] = blendText(p, q, divisor);
        }

        // 4. Mix cost.
        CostInputs cost;
        for (int j = 0; j < kBinColumns; ++j)
            cost.price[j] = val(sheet.price[j]);
        cost.proportion = q;
        cost.divisor = divisor;
        cost.asphaltRatio = val(sheet.asphaltRatio);
        cost.aggregateLoss = val(sheet.aggregateLoss);
        cost.asphaltLoss = val(sheet.asphaltLoss);
        cost.asphaltPrice = val(sheet.asphaltPrice);
        out.cost = costText(mixCost(cost));

        // 5. Deviation ratios, from the blend as written; a limit is read only
        // when the ratio needs it.
        for (int r = 0; r < kSieveRows; ++r) {
            // The blend is read back from its written text, so ratios use the rounded value.
            const double b = val(*out.blend[r]);
            const double t = val(sheet.target[r]);
            const double d = val(format0_0(finite(b - t)));
            double lower = 0.0, upper = 0.0;
            // Only the limit that the sign needs is read here. A limit beyond the double range
            // that the ratio does not need fails only at step 8, after the score and copies are
            // set.
            if (d < 0.0)
                lower = val(sheet.lower[r]);
            else if (d > 0.0)
                upper = val(sheet.upper[r]);
            out.ratio[r] = deviationRatioText(b, t, lower, upper);
        }

        // 6. Score; when it cannot be computed the label is emptied and the
        // calculation goes on.
        int scoreFailure = 0;
        const std::optional<double> score = jisuanwucha(sheet, &scoreFailure);
        out.score = score ? format0_00(*score) : std::string();
        out.scoreFailure = scoreFailure;

        // 7. Copies for view mode.
        out.factorCopy = sheet.factor;
        out.remarksCopy = sheet.remarks;

        // 8. Colours.
        for (int r = 0; r < kSieveRows; ++r) {
            const double b = val(*out.blend[r]);
            const double lower = val(sheet.lower[r]);
            const double upper = val(sheet.upper[r]);
            out.blendColours[r] = blendColoursFor(rangeClass(b, lower, upper));
            // Target colours follow the shown label caption, not the editable box.
            const double shownTarget = val(sheet.targetLabel[r]);
            out.targetColours[r] = targetColoursFor(rangeClass(shownTarget, lower, upper));
            out.limitColours[r] = limitColoursFor(lower, upper);
        }
    } catch (const Failure &f) {
        // Results from the failing step onward stay absent; those already set are kept.
        out.failure = f.number();
    }
    return out;
}

} // namespace kx
