/*
 * Rewrites the bound texts of one recipe into their canonical form. A Plan, built once on first
 * use, lists each rewritten field as its index in boundColumns() and the rule for it, in a fixed
 * order. A proportion has no rule there: it is resolved per call against the stop box of its bin.
 * normaliseRecord works on a copy of the input, so fields outside the plan come out unchanged, and
 * it stops at the first field whose reading throws Failure, keeping that field's number and index.
 * The single-field rules build on val, plainText and the format helpers of the number-text module.
 */
#include "normalise.h"

#include "base/failure.h"
#include "calc/numtext.h"
#include "store/columns.h"

#include <cmath>
#include <functional>

namespace kx {

namespace {

// Whether the whole text is one decimal number: optional sign, digits with
// an optional point (or a point and digits), optional exponent.
bool isNumberText(std::string_view s)
{
    // Examples: "1." and "+.5e-3" are accepted; ".", "-" and "1e" are refused.
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    // A lone sign or point has no digits, so it is refused before any exponent is looked at.
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t exp = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++exp;
        // An 'e' with no digits after it, as in "1e" or "1e+", makes the text no number, rather
        // than a number read up to the 'e'.
        if (exp == 0)
            return false;
    }
    // Any trailing text, a blank included, makes the whole text no number.
    return i == s.size();
}

using Rule = std::function<std::string(const std::string &)>;

// A null rule marks a proportion field, whose rewrite needs the stop state of its bin and so
// cannot be fixed when the Plan is built.
struct Step {
    int field; // index in boundColumns()
    Rule rule;
};

std::string trimRule(const std::string &t) { return trim(t); }

// Throws Failure when the layout has no bound control for the field. This can only happen while
// the Plan is first built, so it surfaces on the first call that needs plan().
int at(SheetField field, int element = -1, int row = 0)
{
    const int i = boundIndexOf(field, row, element);
    if (i < 0)
        throw Failure(kErrInvalidCall, "no bound control " + controlName(field, row));
    return i;
}

// The fields in the order they are rewritten. Proportions are handled apart
// because they need the stop boxes.
struct Plan {
    std::vector<Step> steps;
    std::array<int, 7> stopBox{};
    std::array<int, 7> proportion{};

    // The order of pushes is the order of rewriting. When a field fails, every field before it in
    // this order is rewritten and every field after it is not.
    Plan()
    {
        using F = SheetField;
        steps.push_back({at(F::fuhefeimingcheng), trimRule});
        steps.push_back({at(F::peifangbianhao), trimRule});
        for (int i = 1; i <= 6; ++i) {
            steps.push_back({at(F::cang, i), trimRule});
            steps.push_back({at(F::shaikongfanwei, i), trimRule});
        }
        for (int i : kGridElements)
            for (int r = 1; r <= kSieveRows; ++r)
                steps.push_back({at(F::TextRow, i, r), normaliseGridCell});
        for (int i = 1; i <= 7; ++i) {
            // proportion and stopBox hold bin i's indexes at i - 1. normaliseRecord finds a
            // rule-less step's bin through proportion, and the stop-box overload reads the tick
            // texts through stopBox.
            proportion[i - 1] = at(F::Text20, i);
            stopBox[i - 1] = at(F::Check2, i);
            // The placeholder keeps the proportion's place in the order, so a failing proportion
            // stops the walk at the right point.
            steps.push_back({proportion[i - 1], nullptr}); // filled per call
            steps.push_back({at(F::chandi, i), trimRule});
            steps.push_back({at(F::huayandanhao, i), trimRule});
            steps.push_back({at(F::jiage, i), normalisePrice});
        }
        steps.push_back({at(F::youshibi), normaliseOneDecimal});
        steps.push_back({at(F::liqingjiage), normalisePrice});
        steps.push_back({at(F::kuangliaosunhao), normaliseOneDecimal});
        steps.push_back({at(F::liqingsunhao), normaliseOneDecimal});
        for (int r = 1; r <= kSieveRows; ++r)
            steps.push_back({at(F::mubiao, r), normaliseTarget});
        steps.push_back({at(F::Combo1), normaliseFactor});
        steps.push_back({at(F::zhibiao), trimRule});
        steps.push_back({at(F::nian), trimRule});
        steps.push_back({at(F::yue), normaliseMonthDay});
        steps.push_back({at(F::ri), normaliseMonthDay});
    }
};

const Plan &plan()
{
    // The Plan is built once and shared by all later calls, so the bound indexes are resolved only
    // once.
    static const Plan p;
    return p;
}

} // namespace

bool takeNormalisePermission(std::string &permission, bool editMode)
{
    if (permission == kNormalisePermission) {
        permission.clear();
        return true;
    }
    return !editMode;
}

std::string normaliseGridCell(const std::string &text)
{
    // A grid cell is read as a number and written back as a plain number text. Only a result that
    // begins with a point is rewritten again, through format0_0 of its value.
    std::string p = plainText(val(text));
    if (!p.empty() && p.front() == '.')
        return format0_0(val(p));
    return p;
}

std::string normaliseProportion(const std::string &text, bool stopped)
{
    if (stopped)
        return "停用";
    return plainText(val(text));
}

std::string normalisePrice(const std::string &text)
{
    // The value is formatted first and then read back. So a price whose formatted text reads as
    // zero gives an empty text, not only an exact 0.
    std::string t = format0(val(text));
    return val(t) == 0 ? std::string() : t;
}

std::string normaliseOneDecimal(const std::string &text)
{
    // As with prices, the test is made on the formatted text, so a value that the one-decimal
    // pattern shows as zero gives an empty text.
    std::string t = format0_0(val(text));
    return val(t) == 0 ? std::string() : t;
}

std::string normaliseTarget(const std::string &text) { return format0_0(val(text)); }

std::string normaliseFactor(const std::string &text)
{
    // The floor is taken before the sign test. So -0.5 floors to -1 and gives "10", while 0.9
    // floors to 0 and gives "0".
    const double n = std::floor(val(text));
    return n >= 0 ? plainText(n) : std::string("10");
}

std::string normaliseMonthDay(const std::string &text)
{
    std::string t = trim(text);
    // Only a text that is wholly a number is padded: " 3 " is trimmed and then formatted through
    // format00, while "3x" is kept, trimmed.
    return isNumberText(t) ? format00(val(t)) : t;
}

NormaliseResult normaliseRecord(const std::vector<std::string> &bound, const std::array<bool, 7> &binStopped)
{
    // A wrong count throws instead of returning a result, because the steps index the texts by
    // fixed positions.
    if (bound.size() != boundColumns().size())
        throw Failure(kErrInvalidCall, "wrong number of bound values");
    const Plan &p = plan();
    NormaliseResult out;
    out.texts = bound;
    for (const Step &s : p.steps) {
        try {
            if (s.rule) {
                // Each rule reads the original bound text, not an earlier rewrite, so the steps do
                // not depend on one another's output.
                out.texts[s.field] = s.rule(bound[s.field]);
            } else {
                int bin = 0;
                // This search always ends, because every rule-less step's field was stored in
                // proportion when the Plan was built.
                while (p.proportion[bin] != s.field)
                    ++bin;
                out.texts[s.field] = normaliseProportion(bound[s.field], binStopped[bin]);
            }
        } catch (const Failure &f) {
            // The loop stops here. texts keeps the original texts from the failing field onwards.
            out.failure = f.number();
            out.failedField = s.field;
            break;
        }
    }
    return out;
}

NormaliseResult normaliseRecord(const std::vector<std::string> &bound)
{
    if (bound.size() != boundColumns().size())
        throw Failure(kErrInvalidCall, "wrong number of bound values");
    std::array<bool, 7> stopped{};
    for (int i = 0; i < 7; ++i) {
        try {
            // A stop box counts as ticked only when its text reads exactly 1. A text that val
            // cannot read counts as not ticked, rather than failing the whole record.
            stopped[i] = val(bound[plan().stopBox[i]]) == 1;
        } catch (const Failure &) {
            stopped[i] = false;
        }
    }
    return normaliseRecord(bound, stopped);
}

} // namespace kx
