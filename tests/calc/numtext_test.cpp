/*
 * Tests the number-text layer. val reads the leading number of a string, and plainText writes a
 * double in a short general form. The formatN functions apply fixed decimal patterns,
 * roundHalfEven rounds ties to even, and trim and removeBlanks strip spaces. Parsing and
 * formatting must ignore LC_NUMERIC. A value beyond the double range throws Failure with
 * kErrOverflow instead of producing infinity.
 */
#include "base/failure.h"
#include "calc/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <clocale>

using namespace kx;

// val ignores spaces, tabs and newlines anywhere in the text. It takes one sign, one point and an
// optional exponent, and stops at the first other character. It returns 0 when no digit is read.
// An incomplete exponent is dropped, and underflow gives 0.
TEST(NumText, LeadingNumberParse)
{
    struct Case {
        const char *text;
        double expected;
    } cases[] = {
        {"", 0},          {"停用", 0},       {"abc", 0},         {"12", 12},
        {"1 2", 12},      {" 3 . 5 ", 3.5}, {"-4.25", -4.25},   {"+7", 7},
        {".5", 0.5},      {"-.5", -0.5},    {".", 0},           {"-", 0},
        {"1.2.3", 1.2},   {"12abc", 12},    {"3-6", 3},         {"1e3", 1000},
        {"1E+2x", 100},   {"2e-1", 0.2},    {"1e", 1},          {"1e+", 1},
        {"1e-400", 0},    {"0e999", 0},     {"\t8\n9", 89},     {"--5", 0},
        {"5%", 5},        {"0.1", 0.1},     {"1,5", 1},         {"２", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(val(c.text), c.expected) << c.text;
}

TEST(NumText, ParseBeyondDoubleRangeFails)
{
    // Only a result beyond the double range throws. A zero mantissa with a huge exponent, as in
    // "0e999", still parses to 0.
    for (const char *text : {"1e400", "-1e309", "99999e99999999999999"}) {
        try {
            val(text);
            ADD_FAILURE() << text << " did not fail";
        } catch (const Failure &f) {
            EXPECT_EQ(f.number(), kErrOverflow) << text;
        }
    }
}

TEST(NumText, ParseIgnoresLocale)
{
    // The old locale name is copied before switching, because the returned pointer may be
    // overwritten by the next setlocale call.
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no German locale here";
    EXPECT_EQ(val("2.5"), 2.5);
    EXPECT_EQ(plainText(2.5), "2.5");
    EXPECT_EQ(format0_0(2.25), "2.3");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Up to 15 significant digits, so 0.1 + 0.2 prints "0.3". Exponent form with a sign and at least
// two digits starts at 1e15 and below 1e-4.
TEST(NumText, PlainText)
{
    struct Case {
        double value;
        const char *expected;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {100.0, "100"},
        {35.0, "35"},
        {0.1 + 0.2, "0.3"},
        {-12.5, "-12.5"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1234567890123456.0, "1.23456789012346E+15"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-0.000015, "-1.5E-05"},
        {99.99999999999999, "100"},
        {7.1 / 2, "3.55"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(plainText(c.value), c.expected) << c.value;
}

// Rounding is half away from zero on the decimal text, not the binary value, so 2.675 gives
// "2.68". A negative result that rounds to zero prints without a sign. format00 pads to at least
// two digits.
TEST(NumText, Patterns)
{
    struct Case {
        double value;
        std::string (*fn)(double);
        const char *expected;
    } cases[] = {
        {(3.1 + 4) / 2, format0_0, "3.6"}, // 3.5499999... in binary, 3.55 as text
        {2.675, format0_00, "2.68"},
        {9.95, format0_0, "10.0"},
        {0.05, format0_0, "0.1"},
        {-0.05, format0_0, "-0.1"},
        {-0.04, format0_0, "0.0"},
        {0.0, format0_0, "0.0"},
        {35.0, format0_0, "35.0"},
        {12.35, format0_0, "12.4"},
        {2.5, format0, "3"},
        {-2.5, format0, "-3"},
        {0.4, format0, "0"},
        {5.0, format00, "05"},
        {12.0, format00, "12"},
        {4.5, format00, "05"},
        {123.0, format00, "123"},
        {0.004, format0_00, "0.00"},
        {0.005, format0_00, "0.01"},
        {99.96, format0_0, "100.0"},
        {1e20, format0, "100000000000000000000"},
        {1e-7, format0_0, "0.0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.fn(c.value), c.expected) << c.value;
}

// Decimals default to 0. 0.25 · 10 is exactly 2.5 and goes to the even 2, giving 0.2.
TEST(NumText, HalfEvenRounding)
{
    EXPECT_EQ(roundHalfEven(2.5), 2.0);
    EXPECT_EQ(roundHalfEven(3.5), 4.0);
    EXPECT_EQ(roundHalfEven(-2.5), -2.0);
    EXPECT_EQ(roundHalfEven(0.25, 1), 0.2);
    EXPECT_EQ(roundHalfEven(0.35, 1), 0.4); // 3.5 after * 10 in binary
    EXPECT_EQ(roundHalfEven(33.33333, 0), 33.0);
}

// trim strips spaces only, keeping tabs. removeBlanks also removes inner spaces.
TEST(NumText, TrimOnlyBlanks)
{
    EXPECT_EQ(trim("  AC-13 "), "AC-13");
    EXPECT_EQ(trim("\tx\t"), "\tx\t");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(removeBlanks(" AC -13 "), "AC-13");
}
