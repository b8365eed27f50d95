/*
 * Turns the sheet's cell texts into the writes of the recipe editing tools: fines removal,
 * top-waste removal, the rescale of proportions to 100 and the mean targets. Every number is read
 * through readNumber, so a text whose value leaves the double range is skipped instead of stopping
 * the tool. Each tool reads an unchanged copy of the texts and returns only the cells it could
 * compute. The caller applies the writes, so later writes never feed the values that earlier ones
 * were computed from.
 */
#include "conversions.h"

#include "base/failure.h"
#include "calc/numtext.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// The number of a text, or nothing when it lies beyond the double range.
std::optional<double> readNumber(std::string_view text)
{
    try {
        // val throws a Failure for a value beyond the double range; catching it here turns that
        // into an empty result, so the caller passes over the cell.
        return val(text);
    } catch (const Failure &) {
        return std::nullopt;
    }
}

// The sign of a number that could not be read: the leading-number parse skips
// blanks, tabs and line feeds and then takes an optional sign.
bool readsNegative(std::string_view text)
{
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n')
            continue;
        // The first character that is not skipped decides: "  -1e999" reads negative, while
        // "+1e999" or "x1" does not.
        return c == '-';
    }
    return false;
}

bool isFinite(double value) { return std::isfinite(value); }

} // namespace

std::string writtenValueText(double value)
{
    // A value with a fraction, such as 59.016, gets the one-decimal form; a whole value, such as
    // 40, gets the form without decimals.
    return value != std::trunc(value) ? format0_0(value) : format0(value);
}

double finesItemPercent(int index) { return (index + 1) * 10.0; }

double finesItemFraction(int index) { return (index + 1) / 10.0; }

FinesAnswer parseFinesPercent(std::string_view answer)
{
    std::string text;
    text.reserve(answer.size());
    // Every '%' is dropped wherever it stands, so "30%" and "3%0" both read 30.
    for (char c : answer)
        if (c != '%')
            text += c;
    const std::optional<double> percent = readNumber(text);
    if (!percent)
        return {FinesAnswer::Invalid, 0.0};
    // An out-of-range answer keeps its number; an unreadable one reports 0.
    if (*percent < 0.0 || *percent > 100.0)
        return {FinesAnswer::Invalid, *percent};
    if (*percent == 0.0)
        return {FinesAnswer::Nothing, 0.0};
    return {FinesAnswer::Accepted, *percent};
}

std::string finesConfirmText(int bin, double percent)
{
    std::string text = bin == 0 ? std::string("确实要_将1#-6#修改为除粉")
                                : "确实要_将" + std::to_string(bin) + "#修改为除粉";
    text += plainText(percent);
    text += "%后通过量_吗?";
    return text;
}

std::vector<CellWrite> removeFines(const PassingTexts &cells, int firstBin, int lastBin,
                                   double fraction)
{
    // The remaining share of every bin, from its 0.075 mm value before any
    // cell is rewritten.
    firstBin = std::max(firstBin, 1);
    // Clamping keeps both cells[..][j - 1] and remaining[j] inside their arrays for any bins the
    // caller passes.
    lastBin = std::min(lastBin, kBinColumns);
    // Indexed by the 1-based bin, so slot 0 is never used; an empty slot means the bin is left as
    // it is.
    std::array<std::optional<double>, kBinColumns + 1> remaining;
    for (int j = firstBin; j <= lastBin; ++j) {
        const std::optional<double> fines = readNumber(cells[kSieveRows - 1][j - 1]);
        if (!fines)
            continue;
        // Example: fraction 0.3 and a 0.075 mm value of 8 give R = 100 - 2.4 = 97.6.
        const double r = 100.0 - fraction * *fines;
        if (isFinite(r) && r > 0.0)
            remaining[j] = r;
    }

    std::vector<CellWrite> writes;
    for (int row = 1; row <= kSieveRows; ++row) {
        for (int j = firstBin; j <= lastBin; ++j) {
            if (!remaining[j])
                continue;
            const std::optional<double> v = readNumber(cells[row - 1][j - 1]);
            if (!v)
                continue;
            // Example with R = 97.6: passing 60 gives retained 4000, scaled 40.98 and p 59.02,
            // written as "59.0".
            const double retained = (100.0 - *v) * 100.0;
            const double scaled = retained / *remaining[j];
            double p = 100.0 - scaled;
            if (!isFinite(retained) || !isFinite(scaled) || !isFinite(p))
                continue;
            // Rounding can push the result just outside 0..100; clamping keeps the written value
            // inside that range.
            if (p < 0.0)
                p = 0.0;
            if (p > 100.0)
                p = 100.0;
            writes.push_back({row, j, writtenValueText(p)});
        }
    }
    return writes;
}

std::array<int, 2> topWasteBins(int index)
{
    if (index == 0)
        return {1, 6};
    if (index >= 2 && index <= 7)
        return {index - 1, index - 1};
    return {0, 0};
}

std::string topWasteConfirmText(int index)
{
    if (index == 0)
        return "确实要_将1#-6#修改为除顶层废料后通过量_吗?";
    return "确实要_将" + std::to_string(index - 1) + "#修改为除顶层废料后通过量_吗?";
}

std::vector<CellWrite> removeTopWaste(const PassingTexts &cells, int firstBin, int lastBin)
{
    firstBin = std::max(firstBin, 1);
    lastBin = std::min(lastBin, kBinColumns);
    std::vector<CellWrite> writes;
    for (int j = firstBin; j <= lastBin; ++j) {
        int top = 0;
        std::optional<double> topValue;
        for (int row = 1; row <= kSieveRows; ++row) {
            const std::string &text = cells[row - 1][j - 1];
            const std::optional<double> v = readNumber(text);
            if (v) {
                // The top is the first row below 100. A readable row at 100 or above, or an
                // unreadable text that does not read negative, is passed over.
                if (*v < 100.0) {
                    top = row;
                    topValue = v;
                    break;
                }
            } else if (readsNegative(text)) {
                // An unreadable negative text such as "-1e999" lies below 100, so it is the top.
                // topValue stays empty, and the bin is skipped below.
                top = row; // the top value itself cannot be read
                break;
            }
        }
        // A top value of 0 would make every ratio a division by zero.
        if (top == 0 || !topValue || *topValue == 0.0)
            continue;
        for (int row = top; row <= kSieveRows; ++row) {
            const std::optional<double> v = readNumber(cells[row - 1][j - 1]);
            if (!v)
                continue;
            // Example: top value 80 and a row value of 40 give a ratio of 0.5 and p = 50.
            const double ratio = *v / *topValue;
            double p = ratio * 100.0;
            if (!isFinite(ratio) || !isFinite(p))
                continue;
            // Only the upper end is clamped; a negative cell stays negative after scaling.
            if (p > 100.0)
                p = 100.0;
            writes.push_back({row, j, writtenValueText(p)});
        }
    }
    return writes;
}

std::array<std::optional<std::string>, kBinColumns>
rescaleProportions(const std::array<std::string, kBinColumns> &proportions,
                   const std::array<bool, kBinColumns> &stopped, std::string_view totalCaption)
{
    std::array<std::optional<std::string>, kBinColumns> out;
    const std::optional<double> total = readNumber(totalCaption);
    if (!total || *total == 0.0)
        return out;
    double sum = 0.0;
    double largest = 0.0;
    int largestBin = -1;
    std::array<double, kBinColumns> values{};
    for (int i = 0; i < kBinColumns; ++i) {
        if (stopped[i])
            continue;
        const std::optional<double> cell = readNumber(proportions[i]);
        if (!cell)
            continue;
        // Example: a cell of 30 and a total of 120 give 25.
        const double x = *cell / *total * 100.0;
        if (!isFinite(x))
            continue;
        const double rounded = roundHalfEven(x);
        values[i] = rounded;
        out[i] = plainText(rounded);
        sum += rounded;
        // The strict comparison keeps the first of equal largest bins. Because largest starts at
        // 0, no bin is chosen when every rounded value is 0 or below.
        if (largest < rounded) {
            largest = rounded;
            largestBin = i;
        }
    }
    if (largestBin >= 0) {
        // Example: rounded values 33, 33 and 33 sum to 99, so the first of them is written 34 and
        // the texts add up to 100.
        const double last = values[largestBin] + 100.0 - sum;
        if (isFinite(last))
            out[largestBin] = plainText(last);
    }
    return out;
}

std::optional<std::string> meanTargetText(std::string_view lower, std::string_view upper)
{
    const std::optional<double> l = readNumber(lower);
    const std::optional<double> u = readNumber(upper);
    if (!l || !u)
        return std::nullopt;
    // Example: limits 2 and 7 give 4.5.
    const double mean = (*l + *u) / 2.0;
    if (!isFinite(mean))
        return std::nullopt;
    return format0_0(mean);
}

std::array<std::optional<std::string>, kSieveRows>
meanTargets(const std::array<std::string, kSieveRows> &lower,
            const std::array<std::string, kSieveRows> &upper)
{
    std::array<std::optional<std::string>, kSieveRows> out;
    for (int r = 0; r < kSieveRows; ++r)
        out[r] = meanTargetText(lower[r], upper[r]);
    return out;
}

bool copiedBlendIsEmpty(const std::array<std::string, kSieveRows> &buffer)
{
    for (const std::string &entry : buffer)
        if (!entry.empty())
            return false;
    return true;
}

} // namespace kx
