#pragma once
// The number text rules: how numbers are read from the sheet's texts and
// written back into them. Every text is UTF-8.
#include <string>
#include <string_view>

namespace kx {

// Leading-number parse: blanks, tabs and line feeds anywhere are ignored; an
// optional sign, digits, an optional "." with digits and an optional exponent
// are read up to the first character that cannot continue a number. Empty
// text, "停用" and text without a number read 0. "." is the point whatever the
// locale. Throws Failure(kErrOverflow) for a number beyond the double range.
double val(std::string_view text);

// Plain number text: at most 15 significant digits, no trailing zeros or
// point, "-" before a negative value, "-0" written "0". Very large or very
// small magnitudes are written with an exponent ("1E+15", "1E-05").
std::string plainText(double value);

// Patterns "0.0", "0", "00", "0.00": half away from zero on the decimal
// digits of the plain number text (2.675 gives "2.68", 9.95 gives "10.0").
// `minIntDigits` is the count of "0" before the point, `decimals` after it.
std::string formatFixed(double value, int minIntDigits, int decimals);
std::string format0(double value);    // "0"
std::string format00(double value);   // "00"
std::string format0_0(double value);  // "0.0"
std::string format0_00(double value); // "0.00"

// Whole-number rounding, halves to the even neighbour, on the double itself.
double roundHalfEven(double value);
// Rounding to `decimals` places: x * 10^d, round half to even, / 10^d.
double roundHalfEven(double value, int decimals);

// Removes leading and trailing blanks (code 32) only.
std::string trim(std::string_view text);
// Removes every blank (code 32).
std::string removeBlanks(std::string_view text);

} // namespace kx
