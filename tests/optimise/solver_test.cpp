// Our solver library through the adapter, in a program folder of its own.
#include "optimise/grid_search.h"
#include "optimise/lingo.h"

#include "calc/numtext.h"
#include "platform/files.h"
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
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace kx;
namespace fs = std::filesystem;

namespace {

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

    std::string log() const
    {
        std::ifstream in(fs::path(folder_) / "lingo.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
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

// The model's sum and its gradient in the seven proportions, written out
// here on their own from the entries (the weights of lng_jipei.lng).
struct Score {
    double value = 0;
    std::array<double, 7> gradient{};
};

Score scoreOf(const std::array<double, kLingoInputs> &e, const std::array<double, 7> &p)
{
    static const double below[15] = {1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 2, 2, 1, 2};
    static const double above[15] = {1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 6, 5, 1, 2};
    const double k = e[157];
    Score s;
    for (int r = 0; r < 15; ++r) {
        double b = 0;
        for (int i = 0; i < 7; ++i)
            b += e[7 * r + i] * p[i] / 100;
        const double lo = e[105 + 3 * r], up = e[106 + 3 * r], t = e[107 + 3 * r];
        const double w2 = up > lo ? (up - lo) * (up - lo) : 1;
        const double weight = b < t ? below[r] : above[r];
        const double shortfall = std::max(0.0, lo - b), excess = std::max(0.0, b - up);
        s.value += (weight * (b - t) * (b - t) + k * (shortfall * shortfall + excess * excess)) / w2;
        const double slope = 2 * (weight * (b - t) - k * shortfall + k * excess) / w2;
        for (int i = 0; i < 7; ++i)
            s.gradient[i] += slope * e[7 * r + i] / 100;
    }
    return s;
}

// The proportions are valid, and optimal by the conditions of the minimum:
// along no feasible line does the score fall (the gap g.p - total * min g
// over the bins to be found bounds how far it lies above the minimum).
void expectOptimal(const std::array<double, kLingoInputs> &e, const std::array<double, 7> &p,
                   const std::string &where)
{
    double sum = 0, total = 0;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(std::isfinite(p[i])) << where;
        EXPECT_GE(p[i], 0) << where << " p(" << i + 1 << ")";
        if (e[150 + i] != -1) {
            EXPECT_EQ(e[150 + i], p[i]) << where << " fixed p(" << i + 1 << ")";
        } else {
            total += p[i];
        }
        sum += p[i];
    }
    EXPECT_NEAR(100, sum, 1e-9) << where;
    const Score s = scoreOf(e, p);
    double least = INFINITY, dot = 0;
    for (int i = 0; i < 7; ++i)
        if (e[150 + i] == -1) {
            least = std::min(least, s.gradient[i]);
            dot += s.gradient[i] * p[i];
        }
    if (total > 0) {
        EXPECT_LE(dot - total * least, 1e-8 * (1 + s.value)) << where;
    }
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
    std::ifstream in(KX_MODEL_FILE);
    std::stringstream model;
    model << in.rdbuf();
    const std::string good = model.str();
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

// What a sheet or a model file can hold beyond reason: an answer that is a
// checked optimum, or a refusal that the log explains; never a hang, a
// crash or a success with invalid proportions.
TEST_F(SolverFolder, InputsBeyondReasonAreSolvedOrRefused)
{
    std::ifstream in(KX_MODEL_FILE);
    std::stringstream model;
    model << in.rdbuf();
    const std::string good = model.str();
    const auto starter = lingoInputs(kx::testing::starterSheet(), {true, true, true, true, true, true, true});
    using Entries = std::array<double, kLingoInputs>;
    struct Case {
        const char *what;
        std::function<void(Entries &)> change;
        const char *why; // nullptr: solved
        std::string weight = "WEIGHT 9 3 3";
    } cases[] = {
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
            expectOptimal(e, tables.lingo_jieguo, c.what);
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
