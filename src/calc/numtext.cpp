/*
 * Reads numbers from sheet text and writes them back. val runs a small state machine that copies
 * only the accepted characters into a compact buffer for std::from_chars. On the way out,
 * plainText and formatFixed both start from decimal15, which gives the value's first 15
 * significant decimal digits and its exponent. formatFixed therefore rounds on those decimal
 * digits, while roundHalfEven rounds the binary double itself. trim and removeBlanks treat only
 * code 32 as a blank.
 */
#include "numtext.h"

#include "base/failure.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace kx {

double val(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    // The state names the part of the number that may come next; Sign holds only before the first
    // accepted character.
    enum class State { Sign, Int, Frac, ExpStart, ExpSign, ExpDigits } state = State::Sign;
    bool anyDigit = false;
    // Remembers where a started exponent begins, so that an exponent left without digits can be
    // cut off again.
    size_t beforeExp = 0; // length of `clean` before an exponent was started
    for (char c : text) {
        // Whitespace is skipped even between digits, so "1 2" reads 12.
        if (c == ' ' || c == '\t' || c == '\n')
            continue;
        const bool digit = c >= '0' && c <= '9';
        bool taken = true;
        switch (state) {
        case State::Sign:
            // A "+" is accepted but not copied, and a "-" is copied only to be split off again
            // before from_chars.
            if (c == '+' || c == '-') {
                if (c == '-')
                    clean += '-';
                state = State::Int;
            } else if (digit) {
                clean += c;
                anyDigit = true;
                state = State::Int;
            } else if (c == '.') {
                clean += '.';
                state = State::Frac;
            } else {
                taken = false;
            }
            break;
        case State::Int:
            if (digit) {
                clean += c;
                anyDigit = true;
            } else if (c == '.') {
                clean += '.';
                state = State::Frac;
            } else if ((c == 'e' || c == 'E') && anyDigit) {
                beforeExp = clean.size();
                clean += 'e';
                state = State::ExpStart;
            } else {
                taken = false;
            }
            break;
        case State::Frac:
            if (digit) {
                clean += c;
                anyDigit = true;
            } else if ((c == 'e' || c == 'E') && anyDigit) {
                beforeExp = clean.size();
                clean += 'e';
                state = State::ExpStart;
            } else {
                taken = false;
            }
            break;
        case State::ExpStart:
            if (c == '+' || c == '-') {
                clean += c;
                state = State::ExpSign;
            } else if (digit) {
                clean += c;
                state = State::ExpDigits;
            } else {
                taken = false;
            }
            break;
        case State::ExpSign:
        case State::ExpDigits:
            if (digit) {
                clean += c;
                state = State::ExpDigits;
            } else {
                taken = false;
            }
            break;
        }
        // The first character that cannot continue the number ends the scan, so "12abc" reads 12
        // and "1.2.3" reads 1.2.
        if (!taken)
            break;
    }
    // No digit was seen, which covers empty text, "-", "." and "停用".
    if (!anyDigit)
        return 0.0;
    if (state == State::ExpStart || state == State::ExpSign)
        clean.resize(beforeExp); // "1e" and "1e+" read as 1
    const char *first = clean.data();
    const char *last = first + clean.size();
    // The sign is split off so from_chars sees an unsigned number; it is put back at the end, so
    // "-0" gives -0.0.
    const bool negative = *first == '-';
    if (negative)
        ++first;
    if (*first == '.' && first + 1 == last)
        return 0.0;
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars gives result_out_of_range for values too large and too small alike, so the
    // decimal exponent decides: "5e-400" has magnitude 1 - 400 = -399, which reads as a signed
    // zero, while "123e400" has magnitude 3 + 400 and throws.
    if (ec == std::errc::result_out_of_range) {
        // Decide between overflow and underflow by the decimal exponent.
        long exp10 = 0;
        const char *e = static_cast<const char *>(std::memchr(first, 'e', last - first));
        const char *mantEnd = e ? e : last;
        if (e) {
            long ev = 0;
            const char *p = e + 1;
            bool eneg = false;
            if (p < last && (*p == '+' || *p == '-'))
                eneg = *p++ == '-';
            for (; p < last; ++p) {
                // Exponent digits stop accumulating once the value passes 100000000, so a long
                // exponent cannot overflow a long; a value that large is still far outside the
                // double range.
                if (ev < 100000000)
                    ev = ev * 10 + (*p - '0');
            }
            exp10 = eneg ? -ev : ev;
        }
        // Position of the first significant digit relative to the point.
        long intDigits = 0, leadingFracZeros = 0;
        bool inFrac = false, seenNonZero = false;
        for (const char *p = first; p < mantEnd; ++p) {
            if (*p == '.') {
                inFrac = true;
                continue;
            }
            if (!inFrac) {
                if (seenNonZero || *p != '0') {
                    seenNonZero = true;
                    ++intDigits;
                }
            } else if (!seenNonZero) {
                if (*p == '0')
                    ++leadingFracZeros;
                else
                    seenNonZero = true;
            }
        }
        // For a mantissa with an integer part, magnitude counts its integer digits; otherwise it
        // is minus the zeros after the point. Adding exp10 gives the power of ten just above the
        // first digit, so a result ≤ 0 means |value| < 1 and the range error was underflow. For
        // "0.001e-400": leadingFracZeros is 2, so -2 - 400 = -402.
        const long magnitude = (intDigits > 0 ? intDigits : -leadingFracZeros) + exp10;
        if (magnitude <= 0)
            return negative ? -0.0 : 0.0;
        throw Failure(kErrOverflow, "overflow");
    }
    // Any other parse error reads as 0.
    if (ec != std::errc())
        return 0.0;
    return negative ? -value : value;
}

namespace {

// The value's decimal digits to 15 significant places: `digits` without
// trailing zeros, and the power of ten of the first digit.
struct Decimal {
    bool negative = false;
    std::string digits; // empty for zero
    int exponent = 0;
};

Decimal decimal15(double value)
{
    Decimal d;
    if (value == 0.0 || !std::isfinite(value))
        return d;
    char buf[64];
    // Scientific format with 14 places after the point gives 15 significant digits, already
    // rounded. For example, 0.1 gives "1.00000000000000e-01", which becomes digits "1" and
    // exponent -1.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string_view s(buf, res.ptr - buf);
    size_t i = 0;
    if (s[i] == '-') {
        d.negative = true;
        ++i;
    }
    const size_t epos = s.find('e');
    for (size_t k = i; k < epos; ++k)
        if (s[k] != '.')
            d.digits += s[k];
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    int ev = 0;
    // The "+" after the "e" is skipped because the integer from_chars does not accept a leading
    // plus.
    std::from_chars(s.data() + epos + 1 + (s[epos + 1] == '+'), s.data() + s.size(), ev);
    d.exponent = ev;
    return d;
}

} // namespace

std::string plainText(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    Decimal d = decimal15(value);
    if (d.digits.empty())
        return "0";
    std::string out = d.negative ? "-" : "";
    const int n = static_cast<int>(d.digits.size());
    // Exponent form is used when the first digit sits at 10^15 or above, or below 10^-4. The
    // exponent has at least two digits, so 1e15 gives "1E+15" and 0.00001 gives "1E-05".
    if (d.exponent >= 15 || d.exponent < -4) {
        out += d.digits[0];
        if (n > 1) {
            out += '.';
            out.append(d.digits, 1, std::string::npos);
        }
        out += 'E';
        out += d.exponent < 0 ? '-' : '+';
        int a = std::abs(d.exponent);
        if (a < 10)
            out += '0';
        out += std::to_string(a);
        return out;
    }
    // For 0.00123 (digits "123", exponent -3): "0.", then 2 zeros, then "123".
    if (d.exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-d.exponent - 1), '0');
        out += d.digits;
    } else if (n <= d.exponent + 1) {
        out += d.digits;
        out.append(static_cast<size_t>(d.exponent + 1 - n), '0');
    } else {
        out.append(d.digits, 0, d.exponent + 1);
        out += '.';
        out.append(d.digits, d.exponent + 1, std::string::npos);
    }
    return out;
}

std::string formatFixed(double value, int minIntDigits, int decimals)
{
    if (!std::isfinite(value))
        return plainText(value);
    Decimal d = decimal15(value);
    const int n = static_cast<int>(d.digits.size());
    // Kept digits: those at 10^-decimals and above.
    const int cut = d.digits.empty() ? 0 : d.exponent + decimals + 1;
    std::string m; // the integer value * 10^decimals, as digits
    // When cut ≤ 0, every digit lies below the last kept place and m stays empty. At cut 0 the
    // first digit can still round up: 0.06 with 1 decimal gives m "1", then "0.1".
    if (cut > 0) {
        if (cut >= n) {
            m = d.digits;
            m.append(static_cast<size_t>(cut - n), '0');
        } else {
            m = d.digits.substr(0, cut);
        }
    }
    if (cut >= 0 && cut < n && d.digits[cut] >= '5') {
        int k = static_cast<int>(m.size()) - 1;
        // The carry turns trailing 9s into 0s and may add a new leading digit. For 9.95 with 1
        // decimal, "99" becomes "100", written "10.0".
        while (k >= 0 && m[k] == '9')
            m[k--] = '0';
        if (k >= 0)
            ++m[k];
        else
            m.insert(m.begin(), '1');
    }
    // Checked before padding, so a value that rounds to all zeros, such as -0.004 with 2 decimals,
    // loses its "-" and gives "0.00".
    bool nonZero = m.find_first_not_of('0') != std::string::npos;
    // Left-padding with zeros leaves at least minIntDigits digits before the point; the digits
    // after the point always number exactly `decimals`.
    const size_t minLen = static_cast<size_t>(std::max(minIntDigits, 0) + decimals);
    if (m.size() < minLen)
        m.insert(0, minLen - m.size(), '0');
    std::string out = (d.negative && nonZero) ? "-" : "";
    if (decimals > 0) {
        const size_t intLen = m.size() - decimals;
        out.append(m, 0, intLen);
        out += '.';
        out.append(m, intLen, std::string::npos);
    } else {
        out += m;
    }
    return out;
}

std::string format0(double value) { return formatFixed(value, 1, 0); }
std::string format00(double value) { return formatFixed(value, 2, 0); }
std::string format0_0(double value) { return formatFixed(value, 1, 1); }
std::string format0_00(double value) { return formatFixed(value, 1, 2); }

double roundHalfEven(double value)
{
    // Uses the current rounding mode, so 2.5 gives 2 and 3.5 gives 4 only under round-to-nearest.
    return std::nearbyint(value); // the default rounding mode: halves to even
}

double roundHalfEven(double value, int decimals)
{
    static const double kPow10[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0};
    // `decimals` must lie in 0..6, the range of the table. For example, 0.125 with 2 decimals
    // gives 12.5, which rounds to 12 and becomes 0.12.
    const double f = kPow10[decimals];
    return std::nearbyint(value * f) / f;
}

std::string trim(std::string_view text)
{
    size_t b = 0, e = text.size();
    // Text made only of blanks gives an empty string; tabs and other whitespace are kept.
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    return std::string(text.substr(b, e - b));
}

std::string removeBlanks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Only code 32 is removed; every other byte, including each byte of a UTF-8 character, is
    // copied unchanged.
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

} // namespace kx
