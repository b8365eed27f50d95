#pragma once
// Number normalisation of one recipe: every bound text rewritten into its
// canonical form (numbers as plain number texts or fixed patterns, names and
// codes trimmed, a stopped bin's proportion "停用", the over-limit factor a
// whole number, month and day two digits). Plain functions over texts; the
// window applies the result to its controls.
#include <array>
#include <string>
#include <vector>

namespace kx {

// The one-shot permission text that lets the normalisation run in edit mode.
inline constexpr const char *kNormalisePermission = "可以";

// Whether a normalisation runs now. A `permission` of "可以" is consumed
// (emptied) and grants the run; otherwise it runs only outside edit mode, and
// `permission` is left as it is.
bool takeNormalisePermission(std::string &permission, bool editMode);

struct NormaliseResult {
    // The 216 bound texts (boundColumns() order) with the rewrites applied.
    std::vector<std::string> texts;
    // 0 when every field was rewritten. Otherwise the error number of the
    // field that could not be read (a number beyond the range of a double):
    // the fields before it are rewritten, it and the ones after it are not.
    int failure = 0;
    int failedField = -1; // its index in boundColumns()
};

// Rewrites `bound` (216 texts, boundColumns() order). `binStopped`[i] is the
// stop box Check2(i + 1); 说明 and the stop-box columns are not rewritten.
NormaliseResult normaliseRecord(const std::vector<std::string> &bound, const std::array<bool, 7> &binStopped);

// As above, with the stop boxes read from the 仓位停用 texts (ticked when the
// value reads 1).
NormaliseResult normaliseRecord(const std::vector<std::string> &bound);

// The single-field rules, for callers that rewrite one cell.
std::string normaliseGridCell(const std::string &text);   // passing %, limits
std::string normaliseProportion(const std::string &text, bool stopped);
std::string normalisePrice(const std::string &text);      // "0", empty when 0
std::string normaliseOneDecimal(const std::string &text); // "0.0", empty when 0
std::string normaliseTarget(const std::string &text);     // "0.0", never empty
std::string normaliseFactor(const std::string &text);     // floor; negative gives "10"
std::string normaliseMonthDay(const std::string &text);   // "00" when a number

} // namespace kx
