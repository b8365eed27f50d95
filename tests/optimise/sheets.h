/*
 * Builds SheetTexts for the tests from fixed or seeded random numbers. sheetOf turns fifteen rows
 * of seven bins' passing percentages, each row's limits and its target into texts through
 * plainText, and the other builders hand it their tables. randomSheet starts from sevenBinSheet
 * and overwrites the passing percentages, limits, targets and factor, so it keeps that sheet's
 * proportions.
 */
#pragma once
// Recipe sheets for the optimisation tests and benchmarks.
#include "calc/gradation.h"
#include "calc/numtext.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace kx::testing {

// A sheet of these numbers; a target of NaN lies mid-range.
inline SheetTexts sheetOf(const double (&passing)[15][7], const double (&lower)[15], const double (&upper)[15],
                          const double (&target)[15], std::array<std::string, 7> proportion, const std::string &factor)
{
    SheetTexts s;
    for (int r = 0; r < 15; ++r) {
        for (int i = 0; i < 7; ++i)
            s.passing[r][i] = plainText(passing[r][i]);
        s.lower[r] = plainText(lower[r]);
        s.upper[r] = plainText(upper[r]);
        // Targets are written as numbers, so a NaN never reaches the sheet, for example limits 27
        // and 45 give 36.
        s.target[r] = plainText(std::isnan(target[r]) ? (lower[r] + upper[r]) / 2 : target[r]);
    }
    // The proportion texts are taken as given, with no check that they sum to 100.
    s.proportion = std::move(proportion);
    s.factor = factor;
    return s;
}

// Seven distinct bins from coarse to filler, a dense-graded design range and
// its mid-range target.
inline SheetTexts sevenBinSheet(const std::string &factor = "3")
{
    static const double passing[15][7] = {
        {100, 100, 100, 100, 100, 100, 100},   {90.2, 100, 100, 100, 100, 100, 100},
        {61.5, 100, 100, 100, 100, 100, 100},  {22.4, 97.3, 100, 100, 100, 100, 100},
        {3.1, 58.6, 100, 100, 100, 100, 100},  {0.8, 21.7, 96.4, 100, 100, 100, 100},
        {0.5, 4.2, 71.9, 100, 100, 100, 100},  {0.5, 1.1, 18.3, 93.6, 100, 100, 100},
        {0.4, 0.6, 2.2, 12.7, 99.6, 100, 100}, {0.4, 0.5, 1.4, 3.3, 71.2, 96.1, 100},
        {0.4, 0.5, 1.1, 2.1, 44.5, 70.3, 100}, {0.3, 0.4, 0.9, 1.6, 29.8, 50.7, 99.8},
        {0.3, 0.4, 0.8, 1.2, 18.6, 35.2, 97.5}, {0.3, 0.3, 0.6, 0.9, 11.4, 22.9, 93.1},
        {0.2, 0.3, 0.5, 0.7, 6.8, 13.6, 84.7},
    };
    static const double lower[15] = {100, 100, 90, 70, 53, 44, 36, 27, 18, 12, 8, 6, 4, 3, 3};
    static const double upper[15] = {100, 100, 100, 90, 72, 63, 55, 45, 32, 25, 20, 15, 12, 9, 7};
    // Every target here is the midpoint of its row's limits.
    static const double midRange[15] = {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN};
    // These proportions sum to 10 + 15 + 20 + 20 + 15 + 15 + 5 = 100.
    return sheetOf(passing, lower, upper, midRange, {"10", "15", "20", "20", "15", "15", "5"}, factor);
}

// The starter database's AC-13 recipe: six cold bins and the filler, its
// design range and target, its proportions.
inline SheetTexts starterSheet(const std::string &factor = "3")
{
    static const double passing[15][7] = {
        {100, 100, 100, 100, 100, 100, 100},     {100, 100, 100, 100, 100, 100, 100},
        {100, 100, 100, 100, 100, 100, 100},     {97.5, 100, 100, 100, 100, 100, 100},
        {35.2, 92.3, 100, 100, 100, 100, 100},   {8.6, 58.6, 100, 100, 100, 100, 100},
        {2.1, 21.4, 85.6, 100, 100, 100, 100},   {0.9, 3.2, 22.4, 96.8, 100, 100, 100},
        {0.6, 0.8, 1.8, 12.5, 88.4, 100, 100},   {0.5, 0.6, 0.9, 1.6, 6.2, 84.7, 100},
        {0.5, 0.5, 0.8, 1.1, 2.1, 58.3, 100},    {0.4, 0.5, 0.7, 0.9, 1.5, 40.1, 100},
        {0.4, 0.4, 0.6, 0.8, 1.2, 26.5, 99.5},   {0.3, 0.4, 0.5, 0.7, 1, 17.8, 96.2},
        {0.3, 0.3, 0.4, 0.5, 0.8, 11.2, 85.3},
    };
    static const double lower[15] = {100, 100, 100, 100, 100, 100, 90, 68, 38, 24, 15, 10, 7, 5, 4};
    static const double upper[15] = {100, 100, 100, 100, 100, 100, 100, 85, 68, 50, 38, 28, 20, 15, 8};
    static const double target[15] = {100, 100, 100, 100, 100, 100, 95, 76.5, 53, 37, 26.5, 19, 13.5, 10, 6};
    // These proportions sum to 30 + 24 + 12 + 30 + 4 = 100, with the first two bins at 0.
    return sheetOf(passing, lower, upper, target, {"0", "0", "30", "24", "12", "30", "4"}, factor);
}

// A random sheet of the same shape: passing percentages with one decimal,
// falling from row to row; limits around them.
inline SheetTexts randomSheet(unsigned seed)
{
    // Draws are taken in a fixed order, so a seed always gives the same sheet, and tests that name
    // a seed depend on that order.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    SheetTexts s = sevenBinSheet();
    for (int i = 0; i < 7; ++i) {
        double v = 100;
        for (int r = 0; r < 15; ++r) {
            // Each row keeps 55% to 100% of the row above, rounded to one decimal, so a column
            // never rises.
            v = std::round(v * (0.55 + 0.45 * u(gen)) * 10) / 10;
            // Rows above a bin's index show 100, yet v still falls on those rows, so the bin's
            // first shown value already lies below 100.
            s.passing[r][i] = plainText(r < i ? 100 : v);
        }
    }
    for (int r = 0; r < 15; ++r) {
        // The lower limit follows 100 * 0.8^r scaled by 0.7 to 0.9, for example 70 to 90 on row 0
        // and about 29 to 38 on row 5.
        const double lo = std::round(100 * std::pow(0.8, r) * (0.7 + 0.2 * u(gen)));
        // The range is 5 to 20 points wide and capped at 100.
        const double hi = std::min(100.0, lo + 5 + std::round(15 * u(gen)));
        s.lower[r] = plainText(lo);
        s.upper[r] = plainText(hi);
        // The target is the midpoint moved by at most one point either way, rounded to one
        // decimal.
        s.target[r] = plainText(std::round((lo + hi) / 2 * 10 + (u(gen) - 0.5) * 20) / 10);
    }
    // The factor is a whole number from 0 to 19.
    s.factor = plainText(std::floor(u(gen) * 20));
    return s;
}

} // namespace kx::testing
