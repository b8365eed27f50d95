// Our solver library through the adapter, in a program folder of its own.
#include "optimise/grid_search.h"
#include "optimise/lingo.h"

#include "calc/numtext.h"
#include "platform/files.h"
#include "sheets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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

    std::string root_, folder_;
    LingoLibrary lib_{KX_PROGRAM_LINGO};
};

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
