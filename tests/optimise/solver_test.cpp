// Our solver library through the adapter, in a program folder of its own.
#include "optimise/grid_search.h"
#include "optimise/lingo.h"

#include "calc/numtext.h"
#include "platform/files.h"
#include "inlimit_sheets.h"
#include "sheets.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace kx;
namespace fs = std::filesystem;

namespace {

std::string fileText(const fs::path &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SolverFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kx_solver_XXXXXX";
        root_ = mkdtemp(tmpl);
        folder_ = (fs::path(root_) / "程序").string(); // a name outside ASCII
        fs::create_directories(folder_);
        fs::copy_file(KX_MODEL_FILE, fs::path(folder_) / "lng_jipei.lng");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string log() const { return fileText(fs::path(folder_) / "lingo.log"); }
    void writeModel(const std::string &text) const { std::ofstream(fs::path(folder_) / "lng_jipei.lng") << text; }

    bool solve(const SheetTexts &sheet, const std::array<bool, 7> &ticked, LingoTables &tables)
    {
        tables.lingo_shuru = lingoInputs(sheet, ticked);
        return lingo_qiujie(lib_, folder_, tables, {});
    }
    bool solve(const std::array<double, kLingoInputs> &entries, LingoTables &tables)
    {
        tables.lingo_shuru = entries;
        return lingo_qiujie(lib_, folder_, tables, {});
    }

    std::string root_, folder_;
    LingoLibrary lib_{KX_PROGRAM_LINGO};
};

using Entries = std::array<double, kLingoInputs>;

// The rows' target weights below and on or above the target.
struct Weights {
    std::array<double, 15> below, above;
};
const Weights kModelWeights = {{1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 2, 2, 1, 2}, {1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 6, 5, 1, 2}};

// The model's sum, its gradient in the seven proportions and each row's
// curvature on its piece, written out here on their own from the entries
// (with the weights of lng_jipei.lng unless others are given), in the
// arithmetic of F.
template <class F> struct Score {
    F value = 0;
    std::array<F, 7> gradient{};
    std::array<F, 15> curvature{};
};

template <class F>
Score<F> scoreOf(const Entries &e, const std::array<F, 7> &p, const Weights &weights = kModelWeights)
{
    const auto &below = weights.below, &above = weights.above;
    const F k = e[157];
    Score<F> s;
    for (int r = 0; r < 15; ++r) {
        F b = 0;
        for (int i = 0; i < 7; ++i)
            b += F(e[7 * r + i]) * p[i] / 100;
        const F lo = e[105 + 3 * r], up = e[106 + 3 * r], t = e[107 + 3 * r];
        const F w2 = up > lo ? (up - lo) * (up - lo) : F(1);
        const F weight = b < t ? below[r] : above[r];
        const F shortfall = b < lo ? lo - b : F(0), excess = b > up ? b - up : F(0);
        s.value += (weight * (b - t) * (b - t) + k * (shortfall * shortfall + excess * excess)) / w2;
        const F slope = 2 * (weight * (b - t) - k * shortfall + k * excess) / w2;
        s.curvature[r] = 2 * (weight + (shortfall > 0 || excess > 0 ? k : F(0))) / w2;
        for (int i = 0; i < 7; ++i)
            s.gradient[i] += slope * F(e[7 * r + i]) / 100;
    }
    return s;
}

// Binary128 (113-bit significands): the independent check's arithmetic,
// another than the library's.
using Quad = __float128;

// Solves a x = rhs of size k by Gaussian elimination with partial pivoting;
// false when a pivot is 0.
bool gaussSolve(std::array<std::array<Quad, 8>, 8> a, int k, std::array<Quad, 8> &rhs)
{
    for (int c = 0; c < k; ++c) {
        int pivot = c;
        for (int r = c + 1; r < k; ++r)
            if ((a[r][c] < 0 ? -a[r][c] : a[r][c]) > (a[pivot][c] < 0 ? -a[pivot][c] : a[pivot][c]))
                pivot = r;
        if (a[pivot][c] == 0)
            return false;
        std::swap(a[c], a[pivot]);
        std::swap(rhs[c], rhs[pivot]);
        for (int r = c + 1; r < k; ++r) {
            const Quad f = a[r][c] / a[c][c];
            for (int j = c; j < k; ++j)
                a[r][j] -= f * a[c][j];
            rhs[r] -= f * rhs[c];
        }
    }
    for (int r = k - 1; r >= 0; --r) {
        for (int j = r + 1; j < k; ++j)
            rhs[r] -= a[r][j] * rhs[j];
        rhs[r] /= a[r][r];
    }
    return true;
}

// A lower bound of the minimum over the proportions, in binary128: from p,
// Newton steps on the bins that p leaves non-zero (each from the bordered
// system of the sum constraint, rows and columns scaled by powers of two);
// at every point y on the way, its score less its duality gap g.y - total *
// min g bounds the minimum from below, as the score is convex.
Quad lowerBoundNear(const Entries &e, const std::array<double, 7> &p)
{
    std::array<Quad, 7> y{};
    std::vector<int> free, kept;
    Quad total = 100;
    for (int i = 0; i < 7; ++i) {
        y[i] = p[i];
        if (e[150 + i] != -1) {
            total -= e[150 + i];
        } else {
            free.push_back(i);
            if (p[i] > 0)
                kept.push_back(i);
        }
    }
    if (free.empty())
        return scoreOf<Quad>(e, y).value;
    Quad best = -std::numeric_limits<double>::infinity();
    const int k = static_cast<int>(kept.size());
    for (int step = 0; step < 8; ++step) {
        const Score<Quad> s = scoreOf<Quad>(e, y);
        Quad least = s.gradient[free[0]], gap = 0, off = -total;
        for (int i : free)
            least = s.gradient[i] < least ? s.gradient[i] : least;
        for (int i : free) {
            gap += (s.gradient[i] - least) * y[i];
            off += y[i];
        }
        const Quad bound = s.value - (gap + least * off);
        best = bound > best ? bound : best;
        if (k == 0)
            break;
        std::array<std::array<Quad, 8>, 8> a{};
        std::array<Quad, 8> rhs{}, scale{};
        for (int u = 0; u < k; ++u) {
            for (int v = 0; v < k; ++v)
                for (int r = 0; r < 15; ++r)
                    a[u][v] += s.curvature[r] * Quad(e[7 * r + kept[u]]) * Quad(e[7 * r + kept[v]]) / 10000;
            int exponent = 0;
            std::frexp(static_cast<double>(a[u][u]), &exponent);
            scale[u] = a[u][u] > 0 ? std::ldexp(1.0, -exponent / 2) : 1.0;
        }
        Quad rest = total;
        for (int i : free)
            rest -= y[i];
        for (int u = 0; u < k; ++u) {
            for (int v = 0; v < k; ++v)
                a[u][v] *= scale[u] * scale[v];
            a[u][k] = a[k][u] = scale[u];
            rhs[u] = -s.gradient[kept[u]] * scale[u];
        }
        rhs[k] = rest;
        if (!gaussSolve(a, k + 1, rhs))
            break;
        for (int u = 0; u < k; ++u)
            y[kept[u]] += rhs[u] * scale[u];
    }
    return best;
}

// The proportions are valid, and optimal: their score, in binary128, lies
// at most 1e-9 of itself (of 1e-3 where it is smaller, as the library
// confirms) above an independent lower bound of the minimum. Returns the
// score.
double expectOptimal(const Entries &e, const std::array<double, 7> &p, const std::string &where)
{
    double sum = 0;
    std::array<Quad, 7> q{};
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(std::isfinite(p[i])) << where;
        EXPECT_GE(p[i], 0) << where << " p(" << i + 1 << ")";
        if (e[150 + i] != -1) {
            EXPECT_EQ(e[150 + i], p[i]) << where << " fixed p(" << i + 1 << ")";
        }
        sum += p[i];
        q[i] = p[i];
    }
    EXPECT_NEAR(100, sum, 1e-9) << where;
    const Quad value = scoreOf<Quad>(e, q).value;
    const double above = static_cast<double>(value - lowerBoundNear(e, p));
    EXPECT_LE(above, 1e-9 * std::max(static_cast<double>(value), 1e-3)) << where;
    return static_cast<double>(value);
}

// The lowest score on a grid over two or three bins to be found.
double gridMinimum(const std::array<double, kLingoInputs> &e, std::array<double, 7> p)
{
    std::vector<int> free;
    double total = 100;
    for (int i = 0; i < 7; ++i)
        if (e[150 + i] == -1)
            free.push_back(i);
        else
            total -= e[150 + i];
    const int steps = free.size() == 2 ? 4000 : 200;
    double best = INFINITY;
    for (int a = 0; a <= steps; ++a)
        for (int b = 0; free.size() == 3 ? a + b <= steps : b == 0; ++b) {
            p[free[0]] = total * a / steps;
            p[free[1]] = total * b / steps;
            p[free.back()] = total - p[free[0]] - (free.size() == 3 ? p[free[1]] : 0);
            best = std::min(best, scoreOf(e, p).value);
        }
    return best;
}

} // namespace

TEST_F(SolverFolder, OptimumNeverWorseThanTheGridSearch)
{
    struct Case {
        unsigned seed; // 0: the seven-bin sheet
        std::array<bool, 7> ticked;
        std::array<const char *, 7> proportion;
    } cases[] = {
        {0, {true, true, true, true, true, false, false}, {"", "", "", "", "", "12", "4"}},
        {0, {false, true, false, true, false, true, false}, {"10", "", "20", "", "15", "", "5"}},
        {3, {true, true, true, false, false, false, false}, {"", "", "", "25", "15", "停用", "3.5"}},
        {8, {true, false, true, true, true, false, true}, {"", "10", "", "", "", "20", ""}},
        {9, {false, false, false, false, true, true, false}, {"30", "30", "", "20", "", "", "2"}},
    };
    for (const Case &c : cases) {
        SheetTexts sheet = c.seed ? kx::testing::randomSheet(c.seed) : kx::testing::sevenBinSheet();
        for (int i = 0; i < 7; ++i)
            sheet.proportion[i] = c.proportion[i];
        RunContext ctx;
        readSnapshot(ctx, sheet);
        setSelection(ctx, c.ticked, sheet.proportion);
        const SearchResult grid = evaluateCandidates(ctx, 4, {});
        ASSERT_TRUE(grid.bestScore);

        LingoTables tables;
        ASSERT_TRUE(solve(sheet, c.ticked, tables)) << log();
        SheetTexts solved = sheet;
        double total = 0;
        for (int i = 0; i < 7; ++i) {
            EXPECT_GE(tables.lingo_jieguo[i], -1e-9);
            if (!c.ticked[i]) {
                EXPECT_NEAR(val(sheet.proportion[i]), tables.lingo_jieguo[i], 1e-9);
            }
            solved.proportion[i] = plainText(tables.lingo_jieguo[i]);
            total += tables.lingo_jieguo[i];
        }
        EXPECT_NEAR(100, total, 1e-6);
        const auto score = jisuanwucha(solved);
        ASSERT_TRUE(score);
        EXPECT_LE(*score, *grid.bestScore + 1e-7) << "seed " << c.seed;
    }
}

TEST_F(SolverFolder, LogShowsScriptModelAndSolution)
{
    LingoTables tables;
    ASSERT_TRUE(solve(kx::testing::sevenBinSheet(), {true, true, true, true, true, true, true}, tables));
    const std::string text = log();
    // The log is a text file in the system code page, like the script it echoes.
    EXPECT_NE(std::string::npos, text.find(": TAKE " + *utf8ToGb18030(folder_) + "/lng_jipei.lng"));
    EXPECT_NE(std::string::npos, text.find(": QUIT"));
    EXPECT_NE(std::string::npos, text.find("MINIMISE sum over r of"));
    EXPECT_NE(std::string::npos, text.find("p(7) = "));
    EXPECT_NE(std::string::npos, text.find("Objective value: "));
    EXPECT_NE(std::string::npos, text.find("Optimal: "));
}

TEST_F(SolverFolder, FailuresReturnNonZeroAndSayWhy)
{
    const std::string good = fileText(KX_MODEL_FILE);
    auto replaced = [&](const std::string &from, const std::string &to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        std::string model; // empty: no model file
        std::array<const char *, 7> proportion;
        const char *factor;
        const char *why;
    } cases[] = {
        {good, {"", "", "60", "50", "", "", ""}, "3", "infeasible"},
        {good, {"", "", "", "", "", "", ""}, "-2", "not convex"},
        {"", {"", "", "", "", "", "", ""}, "3", "cannot read the model file"},
        {replaced("PASSING 1", "PASSING one"), {"", "", "", "", "", "", ""}, "3", "PASSING needs one entry"},
        {replaced("(blend(r) - target(r))^2", "|blend(r) - target(r)|"), {"", "", "", "", "", "", ""}, "3",
         "minimises only"},
        {replaced("RESULT 188", "RESULT 400"), {"", "", "", "", "", "", ""}, "3", "were handed over"},
        // Bytes that are no text go into the log escaped.
        {"\xC0\xFFjunk\x01 12\n" + good, {"", "", "", "", "", "", ""}, "3",
         "line 1: unknown keyword \\xC0\\xFFjunk\\x01"},
    };
    for (const Case &c : cases) {
        if (c.model.empty())
            fs::remove(fs::path(folder_) / "lng_jipei.lng");
        else
            writeModel(c.model);
        SheetTexts sheet = kx::testing::sevenBinSheet(c.factor);
        for (int i = 0; i < 7; ++i)
            sheet.proportion[i] = c.proportion[i];
        LingoTables tables;
        EXPECT_FALSE(solve(sheet, {true, true, false, false, true, true, true}, tables)) << c.why;
        EXPECT_NE(std::string::npos, log().find(c.why)) << log();
        EXPECT_EQ((std::array<double, 7>{}), tables.lingo_jieguo);
    }
}

// Sheets like the starter recipe with every passing percentage moved by up to
// 1, 3 or 10 points, the menu's factors and the default, random bins to be
// found and the others fixed: each comes back optimal, as a grid over two or
// three bins and the conditions of the minimum confirm, with the objective
// that the log gives.
TEST_F(SolverFolder, MovedStarterSheetsComeBackOptimal)
{
    const double factors[] = {0, 10, 20, 50, 100, 200, 500, 1000, 3};
    const auto starter = lingoInputs(kx::testing::starterSheet(), {});
    int sheets = 0, gridded = 0;
    for (const double amplitude : {1.0, 3.0, 10.0})
        for (unsigned seed = 0; seed < 100; ++seed, ++sheets) {
            std::mt19937 gen(seed * 31 + static_cast<unsigned>(amplitude));
            std::uniform_real_distribution<double> u(0, 1);
            auto e = starter;
            for (int k = 0; k < 105; ++k)
                e[k] = std::round((e[k] + amplitude * (2 * u(gen) - 1)) * 10) / 10;
            e[157] = factors[seed % 9];
            double fixed = 0;
            const unsigned ticked = 1 + static_cast<unsigned>(u(gen) * 127);
            for (int i = 0; i < 7; ++i) {
                double f = u(gen) < 0.1 ? 52 : std::round(u(gen) * 150) / 10;
                if (fixed + f > 100)
                    f = 0;
                e[150 + i] = (ticked >> i & 1) ? -1 : f;
                fixed += (ticked >> i & 1) ? 0 : f;
            }
            const std::string where = "amplitude " + std::to_string(amplitude) + " seed " + std::to_string(seed);
            LingoTables tables;
            ASSERT_TRUE(solve(e, tables)) << where << "\n" << log();
            const auto &p = tables.lingo_jieguo;
            expectOptimal(e, p, where);
            const double value = scoreOf(e, p).value;
            const std::string text = log();
            const auto at = text.find("Objective value: ");
            ASSERT_NE(std::string::npos, at);
            EXPECT_NEAR(value, std::strtod(text.c_str() + at + 17, nullptr), 1e-9 * (1 + value)) << where;
            const int free = std::popcount(ticked);
            if (free == 2 || free == 3) {
                EXPECT_LE(value, gridMinimum(e, p) + 1e-9 * (1 + value)) << where;
                ++gridded;
            }
        }
    EXPECT_EQ(300, sheets);
    EXPECT_GT(gridded, 30) << "sheets with two or three bins to be found";
}

// Sheets at the library's limits: passing percentages of about +-1e-3 with a
// few of +-1e6 and some of the smallest doubles, design ranges of 1e-6 to 100
// around limits of about 1e-3, factor 0, all bins to be found or one fixed.
// Blends lose all precision over such ranges in double arithmetic; every
// sheet comes back optimal as an independent lower bound confirms.
TEST_F(SolverFolder, SheetsAtTheLimitsComeBackOptimal)
{
    const double tiny[] = {0.0, 5e-324, -5e-324, 2.2250738585072014e-308};
    const double widths[] = {1e-6, 2e-6, 1e-3, 1, 100};
    for (unsigned seed = 0; seed < 100; ++seed) {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> u(0, 1);
        auto small = [&] { return 2e-3 * u(gen) - 1e-3; };
        auto pick = [&](const auto &values) { return values[static_cast<size_t>(u(gen) * std::size(values))]; };
        Entries e{};
        for (int k = 0; k < 105; ++k) {
            const double v = u(gen);
            e[k] = v < 0.08 ? (u(gen) < 0.5 ? 1e6 : -1e6) : v < 0.11 ? pick(tiny) : small();
        }
        for (int r = 0; r < 15; ++r) {
            const double lower = u(gen) < 0.9 ? small() : pick(std::array{-1e6, 5e-324, -5e-324});
            const double width = pick(widths);
            double upper = lower + width;
            while (upper - lower < width)
                upper = std::nextafter(upper, INFINITY);
            e[105 + 3 * r] = lower;
            e[106 + 3 * r] = upper;
            e[107 + 3 * r] = u(gen) < 0.85 ? small() : pick(std::array{0.0, 5e-324});
        }
        std::fill(e.begin() + 150, e.begin() + 157, -1.0);
        if (seed % 4 == 3)
            e[150 + seed % 7] = std::round(u(gen) * 30000) / 1000;
        const std::string where = "seed " + std::to_string(seed);
        LingoTables tables;
        ASSERT_TRUE(solve(e, tables)) << where << "\n" << log();
        expectOptimal(e, tables.lingo_jieguo, where);
    }
}

// Row weights at their limits, from 0 to 1e6: each sheet comes back with its
// true minimum (inlimit_sheets.h), within 1e-9 of it or 1e-12 below 1e-3.
TEST_F(SolverFolder, RowWeightsAtTheirLimits)
{
    const std::string model = fileText(KX_MODEL_FILE);
    for (const auto &sheet : kx::testing::kWeightedSheets) {
        std::ostringstream text;
        std::istringstream lines(model);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("MINIMISE", 0) == 0)
                for (int r = 0; r < 15; ++r)
                    text << "WEIGHT " << r + 1 << " " << sheet.below[r] << " " << sheet.above[r] << "\n";
            if (line.rfind("WEIGHT", 0) != 0)
                text << line << "\n";
        }
        writeModel(text.str());
        Entries e{};
        std::copy(sheet.entries.begin(), sheet.entries.end(), e.begin());
        LingoTables tables;
        ASSERT_TRUE(solve(e, tables)) << sheet.name << "\n" << log();
        std::array<Quad, 7> p{};
        std::copy(tables.lingo_jieguo.begin(), tables.lingo_jieguo.end(), p.begin());
        const double value = static_cast<double>(scoreOf<Quad>(e, p, {sheet.below, sheet.above}).value);
        EXPECT_NEAR(sheet.minimum, value, 1e-9 * std::max(sheet.minimum, 1e-3)) << sheet.name;
    }
}

// The fixed proportions' sum is held to 100 within one tolerance, the same
// before the solve and in the answer's check: just beyond it the sheet is
// refused up front, just within it solved.
TEST_F(SolverFolder, FixedSumBoundary)
{
    struct Case {
        bool bin4Found; // else fixed at 0, and nothing is to be found
        double filler;  // the last fixed proportion
        const char *why; // nullptr: solved
    } cases[] = {
        // 35.164308 + 36 + 15.4 + 7.2 + 4.8 + filler, in that order:
        {true, 1.4356920009999978, "add up to 100.000000001, more than 100"}, // 100 + 1.0000036e-9
        {true, 1.4356920009, nullptr},                                        // 100 + 9.0e-10
        {false, 1.4356920009999978, "add up to 100.000000001, not 100"},
        {false, 1.4356919990000022, nullptr},                                 // 100 - 9.99989e-10
        {false, 1.4356919989999, "add up to 99.99999999899991, not 100"},     // 100 - 1.00009e-9
    };
    for (const Case &c : cases) {
        auto e = lingoInputs(kx::testing::starterSheet("200"), {});
        const double fixed[7] = {35.164308, 36, 15.4, c.bin4Found ? -1.0 : 0.0, 7.2, 4.8, c.filler};
        std::copy(std::begin(fixed), std::end(fixed), e.begin() + 150);
        LingoTables tables;
        const bool solved = solve(e, tables);
        if (!c.why) {
            ASSERT_TRUE(solved) << c.filler << "\n" << log();
            expectOptimal(e, tables.lingo_jieguo, std::to_string(c.filler));
        } else {
            EXPECT_FALSE(solved) << c.filler;
            EXPECT_NE(std::string::npos, log().find(c.why)) << log();
        }
    }
}

// What a sheet or a model file can hold beyond reason: an answer that is a
// checked optimum, or a refusal that the log explains; never a hang, a
// crash or a success with invalid proportions.
TEST_F(SolverFolder, InputsBeyondReasonAreSolvedOrRefused)
{
    const std::string good = fileText(KX_MODEL_FILE);
    const auto starter = lingoInputs(kx::testing::starterSheet(), {true, true, true, true, true, true, true});
    struct Case {
        const char *what;
        std::function<void(Entries &)> change;
        const char *why; // nullptr: solved
        std::string weight = "WEIGHT 9 3 3";
        double minimum = NAN; // where known: the true minimum of the objective
    };
    auto inLimit = [](const kx::testing::InLimitSheet &sheet) -> Case {
        return {sheet.name,
                [&sheet](Entries &e) {
                    std::fill(e.begin(), e.end(), 0.0);
                    std::copy(sheet.entries.begin(), sheet.entries.end(), e.begin());
                },
                nullptr, "WEIGHT 9 3 3", sheet.minimum};
    };
    const Case cases[] = {
        {"bin 1 fixed at 52, factor 100", [](Entries &e) { e[150] = 52, e[157] = 100; }, nullptr},
        {"factor 1000, bins 1 to 3 fixed", [](Entries &e) { e[150] = 30, e[151] = 30, e[152] = 30, e[157] = 1000; },
         nullptr},
        {"passing near 1e6 with denormals",
         [](Entries &e) {
             for (int k = 0; k < 105; ++k)
                 e[k] = k % 3 == 0 ? 1e6 - k : k % 3 == 1 ? 5e-323 : e[k];
         },
         nullptr},
        {"factor 1e6, the largest taken", [](Entries &e) { e[150] = 52, e[157] = 1e6; }, nullptr},
        {"factor 1e30", [](Entries &e) { e[157] = 1e30; }, "the over-limit factor 1e+30 is beyond the 1e6"},
        {"factor 1e50", [](Entries &e) { e[157] = 1e50; }, "the over-limit factor 1e+50 is beyond the 1e6"},
        {"factor infinite", [](Entries &e) { e[157] = INFINITY; }, "is beyond the 1e6"},
        {"factor not a number", [](Entries &e) { e[157] = NAN; }, "(the over-limit factor) is not a number"},
        {"weight 1e308", [](Entries &) {}, "a weight above 1e6", "WEIGHT 9 1e308 3"},
        {"target 1e100", [](Entries &e) { e[107] = 1e100; }, "entry 108 (target of row 1) is 1e+100, beyond"},
        {"target just above 1e6", [](Entries &e) { e[107] = std::nextafter(1e6, INFINITY); },
         "entry 108 (target of row 1) is 1000000.0000000001, beyond the 1e6"},
        {"lower limit -1e100", [](Entries &e) { e[129] = -1e100; }, "entry 130 (lower limit of row 9)"},
        {"upper limit 1e300", [](Entries &e) { e[148] = 1e300; }, "entry 149 (upper limit of row 15)"},
        {"passing not a number", [](Entries &e) { e[20] = NAN; }, "entry 21 (passing of bin 7 of row 3) is not"},
        {"passing infinite", [](Entries &e) { e[0] = -INFINITY; }, "entry 1 (passing of bin 1 of row 1) is not"},
        {"fixed proportion negative", [](Entries &e) { e[153] = -0.5; },
         "the fixed proportion of bin 4 is negative"},
        {"fixed proportion 1e7", [](Entries &e) { e[153] = 1e7; }, "entry 154 (proportion of bin 4)"},
        {"design range 1e-9 wide", [](Entries &e) { e[106 + 3 * 7] = e[105 + 3 * 7] + 1e-9; },
         "the design range of row 8 is"},
        {"fixed proportions above 100", [](Entries &e) { e[150] = 60, e[151] = 40.5; }, "infeasible"},
        {"all fixed, not 100", [](Entries &e) { std::fill(e.begin() + 150, e.begin() + 157, 10.0); },
         "not 100, and no proportion is to be found"},
        inLimit(kx::testing::kInLimitSheets[0]),
        inLimit(kx::testing::kInLimitSheets[1]),
        inLimit(kx::testing::kInLimitSheets[2]),
    };
    for (const Case &c : cases) {
        std::string text = good;
        text.replace(text.find("WEIGHT 9 3 3"), 12, c.weight);
        writeModel(text);
        Entries e = starter;
        c.change(e);
        LingoTables tables;
        const auto started = std::chrono::steady_clock::now();
        const bool solved = solve(e, tables);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.what;
        if (!c.why) {
            ASSERT_TRUE(solved) << c.what << "\n" << log();
            const double value = expectOptimal(e, tables.lingo_jieguo, c.what);
            if (!std::isnan(c.minimum)) {
                EXPECT_NEAR(c.minimum, value, 1e-9 * c.minimum) << c.what;
            }
        } else {
            EXPECT_FALSE(solved) << c.what;
            EXPECT_NE(std::string::npos, log().find("Error: ")) << c.what;
            EXPECT_NE(std::string::npos, log().find(c.why)) << c.what << "\n" << log();
            EXPECT_EQ((std::array<double, 7>{}), tables.lingo_jieguo) << c.what;
        }
    }
}

// An environment serves one thread at a time: a call while another call on
// it is running is refused and changes nothing; separate environments run
// side by side.
TEST_F(SolverFolder, SecondConcurrentCallOnAnEnvironmentIsRefused)
{
    // A log file that is a pipe holds LSopenLogFileLng until it is read.
    const std::string pipe = (fs::path(root_) / "log.pipe").string();
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    pLSenvLINGO held = lib_.createEnv();
    ASSERT_TRUE(held);
    std::atomic<int> opened{-1};
    std::thread holder([&] {
        int r = 1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((r = lib_.openLogFile(held, pipe.c_str())) != 0 && std::chrono::steady_clock::now() < until) {
        }
        opened = r;
    });
    // Meanwhile a second environment solves on this thread.
    LingoTables tables;
    EXPECT_TRUE(solve(kx::testing::starterSheet(), {true, true, true, true, true, true, true}, tables));
    // Wait until the holder is inside its call.
    double value = 0;
    int count = 0, before = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        before = count;
        if (lib_.setPointer(held, &value, &count) != 0)
            break;
    }
    EXPECT_EQ(before, count) << "a refused call changes nothing";
    EXPECT_EQ(1, lib_.closeLogFile(held));
    EXPECT_EQ(1, lib_.deleteEnv(held)) << "not while another call runs";
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    holder.join();
    EXPECT_EQ(0, opened.load());
    EXPECT_EQ(0, lib_.closeLogFile(held)) << "free again";
    close(reader);
    EXPECT_EQ(0, lib_.deleteEnv(held));
}
