#include "analysis/hot_bins.h"

#include "calc/failure.h"
#include "calc/numtext.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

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
    return {text.substr(0, a), b == std::string::npos ? text.substr(a + 1) : text.substr(a + 1, b - a - 1)};
}

} // namespace

ScreenRange parseScreenRange(std::string_view text)
{
    const std::string clean = cleanRange(text);
    std::pair<std::string, std::string> pieces;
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
    if (r.lo == 0.0)
        r.lo = 0.075;
    if (r.hi > 53.0)
        r.hi = 53.0;
    return r;
}

double intervalFraction(double lo, double hi, double small, double large)
{
    const double f = (std::min(hi, large) - std::max(lo, small)) / (large - small);
    return f > 0.0 ? f : 0.0;
}

HotBinResult analyseHotBins(const HotBinInputs &in)
{
    HotBinResult out;
    auto &q = out.weights;

    // A. The copies of the range texts and the cold-bin names.
    out.rangeCopies = in.ranges;
    out.nameCopies = in.binNames;

    std::array<std::array<double, kBinColumns>, kSieveRows> P{};
    std::array<double, kBinColumns> p{};
    try {
        for (int r = 0; r < kSieveRows; ++r)
            for (int m = 0; m < kBinColumns; ++m)
                P[r][m] = val(in.passing[r][m]);
        for (int m = 0; m < kBinColumns; ++m)
            p[m] = val(in.proportion[m]);
    } catch (const Failure &f) {
        out.failure = f.number();
        return out;
    }

    double total = 0.0;
    const auto book = [&](int k, double weight, bool oneDecimalTooltip) {
        const double rounded = roundHalfEven(weight);
        q[k][kBinColumns] = rounded;
        out.bins[k] = ShareLabel{in.screenStopped[k] ? kStopped : plainText(rounded),
                                 "区间重量：" + (oneDecimalTooltip ? format0_0(rounded) : plainText(rounded))};
        if (!in.screenStopped[k])
            total += rounded;
    };

    // B. Hot bins 1..6 from their screen ranges.
    for (int k = 0; k < kHotScreens; ++k) {
        const bool stopped = in.screenStopped[k];
        ScreenRange range = parseScreenRange(in.ranges[k]);
        const bool usable = range.kind == ScreenRange::Kind::Bounds;
        if (range.kind == ScreenRange::Kind::NoSeparator && stopped)
            range = ScreenRange{ScreenRange::Kind::Bounds, 53.0, 53.0};
        if (!stopped && !(usable && range.hi > range.lo)) {
            out.warningVisible = true;
            out.rejectedScreen = k + 1;
            return out;
        }
        out.warningVisible = false;
        double weight = 0.0;
        // A stopped screen with reversed or unreadable bounds receives nothing.
        if (range.kind == ScreenRange::Kind::Bounds && range.hi >= range.lo) {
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
        if (!std::isfinite(weight)) {
            out.failure = kErrOverflow;
            return out;
        }
        book(k, weight, false);
    }

    // C. The filler's hot bin: everything passing 0.075 mm.
    double fines = 0.0;
    for (int m = 0; m < kBinColumns; ++m) {
        q[6][m] = p[m] * P[kSieveRows - 1][m];
        fines += q[6][m];
    }
    if (!std::isfinite(fines) || !std::isfinite(total + roundHalfEven(fines))) {
        out.failure = kErrOverflow;
        return out;
    }
    book(6, fines, true);

    // D. The total.
    out.sum = ShareLabel{std::string(), "有效总重量：" + format0_0(total)};

    // E. Shares in whole percent; the largest takes up the rounding difference.
    if (total != 0.0) {
        double sum = 0.0;
        double largest = 0.0;
        int largestBin = -1;
        for (int k = 0; k < kHotBins; ++k) {
            if (out.bins[k]->caption == kStopped)
                continue;
            const double share = roundHalfEven(val(out.bins[k]->caption) / total * 100.0);
            out.bins[k]->caption = plainText(share);
            sum += share;
            if (share > largest) {
                largest = share;
                largestBin = k;
            }
        }
        if (largestBin >= 0)
            out.bins[largestBin]->caption = plainText(largest + 100.0 - sum);
    }

    // F. The sum of the shown shares.
    double shown = 0.0;
    for (int k = 0; k < kHotBins; ++k)
        if (out.bins[k]->caption != kStopped)
            shown += val(out.bins[k]->caption);
    out.sum->caption = plainText(shown);

    // G. The detail matrix.
    HotBinDetail d;
    d.rowEnabled.fill(true);
    d.columnEnabled.fill(true);
    for (int k = 0; k < kHotBins; ++k) {
        for (int m = 0; m < kBinColumns; ++m)
            d.cells[k][m].tooltip = format0_0(q[k][m]) + "/" + format0_0(q[k][kBinColumns]);
        const bool rowStopped = out.bins[k]->caption == kStopped;
        if (rowStopped) {
            d.rowEnabled[k] = false;
            for (DetailCell &c : d.cells[k])
                c.enabled = false;
        } else if (q[k][kBinColumns] != 0.0) {
            for (int m = 0; m < kBinColumns; ++m) {
                const std::string v = format0_0(q[k][m] / q[k][kBinColumns] * 100.0);
                d.cells[k][m].caption = v == "0.0" ? std::string() : v;
            }
        }
        d.proportionCopies[k] = in.proportion[k];
        d.shareCopies[k] = out.bins[k]->caption;
    }
    d.sumCopy = out.sum->caption;
    for (int m = 0; m < kBinColumns; ++m) {
        if (in.proportionLabel[m] != kStopped)
            continue;
        d.columnEnabled[m] = false;
        for (int k = 0; k < kHotBins; ++k) {
            d.cells[k][m].caption.clear();
            d.cells[k][m].enabled = false;
        }
    }

    // H. The largest value of each row, as displayed, in purple.
    for (auto &row : d.cells) {
        double best = 0.0;
        std::array<bool, kBinColumns> marked{};
        for (int m = 0; m < kBinColumns; ++m) {
            const double v = val(row[m].caption);
            if (v != 0.0 && v > best) {
                best = v;
                marked.fill(false);
                marked[m] = true;
            } else if (v != 0.0 && v == best) {
                marked[m] = true;
            }
        }
        for (int m = 0; m < kBinColumns; ++m)
            if (marked[m])
                row[m].fore = kPurple;
    }
    out.detail = std::move(d);
    return out;
}

} // namespace kx
