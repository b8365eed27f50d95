/*
 * Gives gtest a printer for Cell and builds a fully filled RecipeTexts for the report tests. The
 * printer puts every Cell field on one line, writing -1 for an unset back colour and the four
 * border codes run together, so a failed cell comparison shows what differs.
 */
#pragma once
// A recipe whose every text is different, so that a text in the wrong cell shows.
#include "print/recipe_report.h"

#include <ostream>

namespace kx::print {
// gtest finds PrintTo by argument-dependent lookup, so it has to sit in the same namespace as
// Cell.
inline void PrintTo(const Cell &c, std::ostream *os)
{
    *os << "{text \"" << c.text << "\" size " << c.fontSize << (c.bold ? " bold" : "") << " align " << int(c.align)
        << " back " << (c.back ? long(*c.back) : -1L) << " borders " << int(c.borders[0]) << int(c.borders[1])
        << int(c.borders[2]) << int(c.borders[3]) << " script \"" << c.script << "\"}";
}
} // namespace kx::print

namespace kx::test {

inline print::RecipeTexts fixtureRecipe()
{
    print::RecipeTexts t;
    t.type = "AC-13";
    t.number = "2026-017";
    const char *sieves[15] = {"53", "37.5", "31.5", "26.5", "19", "16", "13.2", "9.5",
                              "4.75", "2.36", "1.18", "0.6", "0.3", "0.15", "0.075"};
    for (int j = 0; j < 6; ++j)
        t.binNames[j] = "B" + std::to_string(j + 1);
    // Each text carries its own indices, so the passing text for sieve 3 and bin 5 is "p3.5", and
    // sieve 1 has lower "1.5" and upper "60".
    for (int s = 0; s < 15; ++s) {
        t.sieves[s] = sieves[s];
        for (int i = 0; i < 7; ++i)
            t.passing[s][i] = "p" + std::to_string(s + 1) + "." + std::to_string(i + 1);
        t.lower[s] = std::to_string(s + 1) + ".5";
        t.upper[s] = std::to_string(s + 60);
        t.blend[s] = "b" + std::to_string(s + 1);
        t.target[s] = "t" + std::to_string(s + 1);
    }
    t.total = "100.0";
    for (int i = 0; i < 7; ++i) {
        t.origin[i] = "产地" + std::to_string(i + 1);
        t.labReport[i] = "H" + std::to_string(i + 1);
        t.proportion[i] = std::to_string(10 + i);
    }
    // Overwrites three proportions: one becomes a word instead of a number, one becomes empty, and
    // the last becomes 34 instead of 16.
    t.proportion[2] = "停用";
    t.proportion[5] = "";
    t.proportion[6] = "34";
    t.remarks = "说明文字";
    t.preparer = "王工";
    t.year = "2026";
    t.month = "12";
    t.day = "14";
    return t;
}

} // namespace kx::test
