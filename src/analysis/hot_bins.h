#pragma once
// The hot-bin screen analysis: which part of the dried aggregate each hot bin
// of the vibrating screen receives, each hot bin's share in whole percent, and
// the detail matrix of where each hot bin's material comes from.
//
// Command4.Click reads the sheet into HotBinInputs, calls analyseHotBins and
// writes every part of the result that is present; an absent part keeps what
// the controls show.
#include "calc/colour.h"
#include "calc/score.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

inline constexpr int kHotScreens = 6;    // hot bins 1#..6# with a screen range
inline constexpr int kHotBins = 7;       // and 7#, the filler's hot bin
inline constexpr BgrColour kPurple = 0xC000C0;
inline constexpr const char *kRangeWarning =
    "振动筛孔范围改成形如“3-6”、“6-11”等，才可以计算各级筛孔所占比例";

// The sieve sizes in millimetres, row 1 (53) to row 15 (0.075).
inline constexpr std::array<double, kSieveRows> kSieveMillimetres = {53,  37.5, 31.5, 26.5, 19,  16,   13.2, 9.5,
                                                               4.75, 2.36, 1.18, 0.6, 0.3, 0.15, 0.075};

// The sheet's texts the analysis reads. [r] is sieve row r + 1, [m] bin column m + 1.
struct HotBinInputs {
    std::array<std::string, kHotScreens> ranges;    // shaikongfanwei(1..6)
    std::array<std::string, kHotScreens> binNames;  // cang(1..6)
    std::array<bool, kHotBins> screenStopped{};     // Check3(1..7) ticked
    std::array<std::array<std::string, kBinColumns>, kSieveRows> passing; // Text<r>(m)
    std::array<std::string, kBinColumns> proportion;      // Text20(m)
    std::array<std::string, kBinColumns> proportionLabel; // Lab_Text20(m) caption
};

// The bounds of one screen range.
struct ScreenRange {
    enum class Kind {
        Bounds,     // lo and hi were read
        NoSeparator, // neither "-" nor "*"
        Unreadable, // a bound beyond the double range
    } kind = Kind::Bounds;
    double lo = 0.0;
    double hi = 0.0;
};
// Trims the text, removes its blanks and curly double quotation marks, cuts it
// at "-" (else at "*") and applies the clamps: a lower bound of 0 becomes
// 0.075, an upper bound above 53 becomes 53.
ScreenRange parseScreenRange(std::string_view text);

// The share of the sieve interval from `small` to `large` mm that lies inside lo..hi.
double intervalFraction(double lo, double hi, double small, double large);

// What a run writes into a label; an absent part keeps what the label shows.
struct ShareLabel {
    std::optional<std::string> caption;
    std::optional<std::string> tooltip;
};

struct DetailCell {
    std::optional<std::string> caption;
    std::optional<std::string> tooltip;
    bool enabled = true;
    std::optional<BgrColour> fore;
};

// The detail panel's matrix and copies, written only by a run that was not
// ended by a rejected range. The copies of the shares are the share labels'
// captions as the run leaves them.
struct HotBinDetail {
    std::array<std::array<DetailCell, kBinColumns>, kHotBins> cells; // [k][m]: xiangxi_bili<k+1>(m+1)
    std::array<bool, kHotBins> rowEnabled{};    // Lab_re(k), xiangxi_shaipeihebi(k), xiangxi_shaikongfanwei(k)
    std::array<bool, kBinColumns> columnEnabled{}; // Lab_leng(m), xiangxi_Text20(m), xiangxi_cang(m)
    std::array<std::string, kBinColumns> proportionCopies; // xiangxi_Text20(1..7)
};

struct HotBinResult {
    // Written first, whatever follows: xiangxi_shaikongfanwei(1..6), xiangxi_cang(1..6).
    std::array<std::string, kHotScreens> rangeCopies;
    std::array<std::string, kHotScreens> nameCopies;
    // Shape2(12) and Lab_shaipeihebi(0): shown while a range is rejected.
    std::optional<bool> warningVisible;
    std::array<ShareLabel, kHotBins> bins; // Lab_shaipeihebi(1..7)
    ShareLabel sum;                        // Lab_shaipeihebi(20)
    std::optional<HotBinDetail> detail;
    // The working matrix qujian_zhongliang: [k][m] for m < 7, [k][7] the
    // rounded row weight; NaN where a number has no value.
    std::array<std::array<double, kBinColumns + 1>, kHotBins> weights{};
    int rejectedScreen = 0; // 1..6 when a range was rejected
    int failure = 0;        // kErrOverflow when a number left the double range
};

// The whole analysis. A rejected range ends it after the hot bins before it.
// A passing or proportion text beyond the double range, or a weight that
// leaves it, has no value (failure = kErrOverflow): what depends on it is
// left as shown, everything else is computed. A hot bin's weight depends on
// the cells of its intervals; the total, the shares and their sum on every
// hot bin in use; a detail row on its hot bin.
HotBinResult analyseHotBins(const HotBinInputs &in);

} // namespace kx
