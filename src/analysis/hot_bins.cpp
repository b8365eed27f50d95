/*
 * Splits the dried aggregate among the hot bins. Each screen range covers some sieve intervals;
 * the part of each interval inside the range, times the drop in passing percentage and the bin
 * column's proportion, adds to that bin's weight. The filler bin takes what passes the smallest
 * sieve. Rounded weights become whole-percent shares, and the detail matrix gives each bin's
 * per-column percentages with the largest marked. Numbers beyond the double range travel as NaN
 * and set failure.
 */
#include "analysis/hot_bins.h"

#include "calc/failure.h"
#include "calc/numtext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {

// This is both the caption given to a stopped hot bin and the label text that marks a stopped bin
// column.
const std::string kStopped = "停用";

// The text without any blank or curly double quotation mark.
std::string cleanRange(std::string_view text)
{
    static constexpr std::string_view kOpen = "\u201C";
    static constexpr std::string_view kClose = "\u201D";
    const std::string trimmed = removeBlanks(text);
    std::string out;
    out.reserve(trimmed.size());
    for (size_t i = 0; i < trimmed.size();) {
        const std::string_view rest = std::string_view(trimmed).substr(i);
        if (rest.starts_with(kOpen) || rest.starts_with(kClose)) {
            // Both curly quotes take three bytes in UTF-8, so skipping kOpen.size() skips either
            // one.
            i += kOpen.size();
            continue;
        }
        out += trimmed[i++];
    }
    return out;
}

// The first and second piece of `text` cut at every `sep`.
std::pair<std::string, std::string> firstTwoPieces(const std::string &text, char sep)
{
    const size_t a = text.find(sep);
    const size_t b = text.find(sep, a + 1);
    // With "3-6-9" the pieces are "3" and "6"; with "3-6" b is npos, so the second piece runs to
    // the end: "6".
    return {text.substr(0, a), b == std::string::npos ? text.substr(a + 1) : text.substr(a + 1, b - a - 1)};
}

} // namespace

ScreenRange parseScreenRange(std::string_view text)
{
    const std::string clean = cleanRange(text);
    std::pair<std::string, std::string> pieces;
    // A "-" anywhere wins over "*", so "3*6-9" is cut at "-".
    if (clean.find('-') != std::string::npos)
        pieces = firstTwoPieces(clean, '-');
    else if (clean.find('*') != std::string::npos)
        pieces = firstTwoPieces(clean, '*');
    else
        return ScreenRange{ScreenRange::Kind::NoSeparator, 0.0, 0.0};
    ScreenRange r;
    try {
        r.lo = val(pieces.first);
        r.hi = val(pieces.second);
    } catch (const Failure &) {
        return ScreenRange{ScreenRange::Kind::Unreadable, 0.0, 0.0};
    }
    // The clamps keep the range within the sieve sizes: "0-60" reads as 0.075..53.
    if (r.lo == 0.0)
        r.lo = 0.075;
    if (r.hi > 53.0)
        r.hi = 53.0;
    return r;
}

double intervalFraction(double lo, double hi, double small, double large)
{
    // Example: range 3..6 against the interval 4.75..9.5 gives (6 - 4.75) / 4.75 ≈ 0.263. An
    // interval wholly outside the range gives a negative numerator, which becomes 0.
    const double f = (std::min(hi, large) - std::max(lo, small)) / (large - small);
    return f > 0.0 ? f : 0.0;
}

HotBinResult analyseHotBins(const HotBinInputs &in)
{
    HotBinResult out;
    auto &q = out.weights;
    constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

    // A. The copies of the range texts and the cold-bin names.
    out.rangeCopies = in.ranges;
    out.nameCopies = in.binNames;

    // A number beyond the double range has no value: NaN carries that into
    // everything computed from it.
    const auto number = [&](const std::string &text) {
        try {
            return val(text);
        } catch (const Failure &f) {
            out.failure = f.number();
            return kNoValue;
        }
    };
    std::array<std::array<double, kBinColumns>, kSieveRows> P{};
    std::array<double, kBinColumns> p{};
    for (int r = 0; r < kSieveRows; ++r)
        for (int m = 0; m < kBinColumns; ++m)
            P[r][m] = number(in.passing[r][m]);
    for (int m = 0; m < kBinColumns; ++m)
        p[m] = number(in.proportion[m]);

    double total = 0.0; // without a value once a hot bin in use has none
    // Stores a hot bin's weight in column kBinColumns of q. A non-finite weight is stored as NaN
    // and, for a bin in use, makes the total NaN. A finite weight is rounded by roundHalfEven and
    // goes into the tooltip; unless the bin is stopped, it also becomes the caption and is added
    // to the total.
    const auto book = [&](int k, double weight, bool oneDecimalTooltip) {
        const bool stopped = in.screenStopped[k];
        if (stopped)
            out.bins[k].caption = kStopped;
        if (!std::isfinite(weight)) {
            out.failure = kErrOverflow;
            q[k][kBinColumns] = kNoValue;
            if (!stopped)
                total = kNoValue;
            return;
        }
        const double rounded = roundHalfEven(weight);
        q[k][kBinColumns] = rounded;
        out.bins[k].tooltip = "区间重量：" + (oneDecimalTooltip ? format0_0(rounded) : plainText(rounded));
        if (!stopped) {
            out.bins[k].caption = plainText(rounded);
            total += rounded;
        }
    };

    // B. Hot bins 1..6 from their screen ranges.
    for (int k = 0; k < kHotScreens; ++k) {
        const bool stopped = in.screenStopped[k];
        ScreenRange range = parseScreenRange(in.ranges[k]);
        const bool usable = range.kind == ScreenRange::Kind::Bounds;
        // A stopped screen with no separator counts as 53..53, which overlaps no interval, so the
        // bin's weight is 0.
        if (range.kind == ScreenRange::Kind::NoSeparator && stopped)
            range = ScreenRange{ScreenRange::Kind::Bounds, 53.0, 53.0};
        // The first bin in use without readable bounds and hi above lo ends the run. That leaves
        // detail absent and the later bins unwritten.
        if (!stopped && !(usable && range.hi > range.lo)) {
            out.warningVisible = true;
            out.rejectedScreen = k + 1;
            return out;
        }
        out.warningVisible = false;
        double weight = 0.0;
        // A stopped screen with reversed or unreadable bounds receives nothing.
        if (range.kind == ScreenRange::Kind::Bounds && range.hi >= range.lo) {
            // Rows t and t - 1 bound the interval from sieve t up to the next larger sieve. The
            // material in that interval is the drop in passing percentage between the two sieves,
            // times the column's proportion.
            for (int t = kSieveRows - 1; t >= 1; --t) {
                const double f = intervalFraction(range.lo, range.hi, kSieveMillimetres[t], kSieveMillimetres[t - 1]);
                if (f <= 0.0)
                    continue;
                for (int m = 0; m < kBinColumns; ++m) {
                    const double w = (P[t - 1][m] - P[t][m]) * p[m];
                    weight += f * w;
                    q[k][m] += f * w;
                }
            }
        }
        book(k, weight, false);
    }

    // C. The filler's hot bin: everything passing 0.075 mm.
    double fines = 0.0;
    for (int m = 0; m < kBinColumns; ++m) {
        q[6][m] = p[m] * P[kSieveRows - 1][m];
        fines += q[6][m];
    }
    book(6, fines, true);

    // D, E, F: the total, the shares and their sum, only with a total.
    if (!std::isfinite(total)) {
        out.failure = kErrOverflow;
    } else {
        out.sum.tooltip = "有效总重量：" + format0_0(total);
        // E. Shares in whole percent; the largest takes up the rounding difference.
        if (total != 0.0) {
            double sum = 0.0;
            double largest = 0.0;
            int largestBin = -1;
            for (int k = 0; k < kHotBins; ++k) {
                if (in.screenStopped[k])
                    continue;
                // At this point the caption holds the rounded weight written by book, so the share
                // is that weight over the total.
                const double share = roundHalfEven(val(*out.bins[k].caption) / total * 100.0);
                out.bins[k].caption = plainText(share);
                sum += share;
                if (share > largest) {
                    largest = share;
                    largestBin = k;
                }
            }
            // Ties go to the earliest bin, because largest is replaced only on a strictly larger
            // share. Shares 33, 33 and 33 make the first one 34. When every share is 0, no bin is
            // chosen.
            if (largestBin >= 0)
                out.bins[largestBin].caption = plainText(largest + 100.0 - sum);
        }
        // F. The sum of the shown shares.
        double shown = 0.0;
        // Reads back the captions as they now stand: the shares, or the rounded weights when the
        // total is 0.
        for (int k = 0; k < kHotBins; ++k)
            if (!in.screenStopped[k])
                shown += val(*out.bins[k].caption);
        out.sum.caption = plainText(shown);
    }

    // G. The detail matrix; a row whose hot bin has no weight keeps its captions and colours.
    HotBinDetail d;
    d.rowEnabled.fill(true);
    d.columnEnabled.fill(true);
    std::array<bool, kHotBins> rowShown{};
    for (int k = 0; k < kHotBins; ++k) {
        const double row = q[k][kBinColumns];
        for (int m = 0; m < kBinColumns; ++m)
            if (std::isfinite(row) && std::isfinite(q[k][m]))
                d.cells[k][m].tooltip = format0_0(q[k][m]) + "/" + format0_0(row);
        // Decides whether step H recolours the row: it does for a stopped row or for a row with a
        // finite weight.
        rowShown[k] = in.screenStopped[k] || std::isfinite(row);
        if (in.screenStopped[k]) {
            d.rowEnabled[k] = false;
            for (DetailCell &c : d.cells[k]) {
                c.caption = std::string();
                c.enabled = false;
            }
        } else if (row == 0.0) {
            for (DetailCell &c : d.cells[k])
                c.caption = std::string();
        } else if (std::isfinite(row)) {
            for (int m = 0; m < kBinColumns; ++m) {
                const std::string v = format0_0(q[k][m] / row * 100.0);
                // A percentage that shows as 0.0 is left blank.
                d.cells[k][m].caption = v == "0.0" ? std::string() : v;
            }
        }
        d.proportionCopies[k] = in.proportion[k];
    }
    // A column whose proportion label reads the stopped text is blanked and disabled in every row.
    // This overrides whatever the row steps above set.
    for (int m = 0; m < kBinColumns; ++m) {
        if (in.proportionLabel[m] != kStopped)
            continue;
        d.columnEnabled[m] = false;
        for (int k = 0; k < kHotBins; ++k) {
            d.cells[k][m].caption = std::string();
            d.cells[k][m].enabled = false;
            d.cells[k][m].fore = 0;
        }
    }

    // H. The largest value of each row, as displayed, in purple.
    for (int k = 0; k < kHotBins; ++k) {
        if (!rowShown[k])
            continue;
        auto &row = d.cells[k];
        double best = 0.0;
        std::array<bool, kBinColumns> marked{};
        for (int m = 0; m < kBinColumns; ++m) {
            const double v = val(*row[m].caption);
            // Every column that ties the largest non-zero value is marked, and a larger value
            // clears the earlier marks. Because best starts at 0, negative values are never
            // marked.
            if (v != 0.0 && v > best) {
                best = v;
                marked.fill(false);
                marked[m] = true;
            } else if (v != 0.0 && v == best) {
                marked[m] = true;
            }
        }
        for (int m = 0; m < kBinColumns; ++m)
            row[m].fore = marked[m] ? kPurple : 0;
    }
    out.detail = std::move(d);
    return out;
}

} // namespace kx
