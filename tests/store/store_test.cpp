#include "support/fixture_db.h"
#include "store/columns.h"
#include "store/recipe_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <set>

using namespace kx;
using namespace kx::test;

TEST(ColumnMap, BinColumnsAreNumberedTheOtherWayRound)
{
    const auto &cols = boundColumns();
    ASSERT_EQ(cols.size(), 216u);
    EXPECT_EQ(recipeColumns().size(), 218u);
    const std::tuple<const char *, const char *, int> pins[] = {
        {"6号1", "Text1", 1},    {"1号15", "Text15", 6},        {"矿粉7", "Text7", 7},
        {"下限3", "Text3", 11},  {"上限15", "Text15", 12},      {"目标4", "mubiao", 4},
        {"6号20", "Text20", 1},  {"1号20", "Text20", 6},        {"矿粉20", "Text20", 7},
        {"仓名称1", "cang", 1},  {"筛孔名称6", "shaikongfanwei", 6}, {"价格7", "jiage", 7},
        {"仓位停用2", "Check2", 2}, {"筛孔停用7", "Check3", 7}, {"超限系数", "Combo1", -1},
        {"月", "yue", -1},
    };
    for (const auto &[column, control, index] : pins) {
        int i = boundIndexOf(control, index);
        ASSERT_GE(i, 0) << control << index;
        EXPECT_EQ(cols[i].column, column);
    }
    std::set<std::string> names(recipeColumns().begin(), recipeColumns().end());
    EXPECT_EQ(names.size(), 218u) << "column names repeat";
    EXPECT_EQ(recipeColumnIndex("查询值"), 216);
    EXPECT_EQ(recipeColumnIndex("id"), -1);
}

TEST(RecipeDatabaseTest, MissingFileIsNeverCreated)
{
    auto dir = freshDir("missing");
    const auto path = (dir / "沥青配方表").string();
    EXPECT_THROW(RecipeDatabase::open(path), Failure);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(RecipeDatabaseTest, FileWithoutOurTableIsRefused)
{
    auto dir = freshDir("foreign");
    const auto path = (dir / "other").string();
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE \"配方\" (x TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_THROW(RecipeDatabase::open(path), Failure);
    std::ofstream(dir / "garbage") << "not a database at all, just some text to fill the header page";
    EXPECT_THROW(RecipeDatabase::open((dir / "garbage").string()), Failure);
}

TEST(SourceText, TranslatesTheProgramsSelectTexts)
{
    struct Case {
        const char *text;
        std::vector<std::string> order;
        const char *filter;
    } cases[] = {
        {"配方", {}, ""},
        {"select  * from 配方", {}, ""},
        {"select  * from 配方 order by 沥青型号 & 年 & 月 & 日 & 配方编号", {"沥青型号", "年", "月", "日", "配方编号"}, ""},
        {"select  * from 配方 order by 配方编号 & 年 & 月 & 日", {"配方编号", "年", "月", "日"}, ""},
        {"select  * from 配方 where instr(配方编号,查询值)>0 order by 年 & 月 & 日 & 配方编号",
         {"年", "月", "日", "配方编号"}, "配方编号"},
        {"SELECT * FROM 配方 WHERE INSTR( 查询备份01 , 查询值 ) > 0", {}, "查询备份01"},
    };
    for (const auto &c : cases) {
        SourceQuery q = translateSource(c.text);
        EXPECT_EQ(q.orderColumns, c.order) << c.text;
        EXPECT_EQ(q.filterColumn, c.filter) << c.text;
    }
}

TEST(SourceText, RejectsEverythingElse)
{
    const char *bad[] = {
        "",
        "配方方",
        "select * from 配方; drop table 配方",
        "delete from 配方",
        "select * from 配方 order by 年 + 月",
        "select * from 配方 order by nosuchcolumn",
        "select * from 配方 where instr(配方编号,'x')>0",
        "select * from 配方 where instr(配方编号,查询值)>1",
        "select * from other",
        "select 年 from 配方",
        "select * from 配方 order by 年 &",
    };
    for (const char *text : bad) {
        try {
            translateSource(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const Failure &f) {
            EXPECT_EQ(f.number(), kErrBadSource) << text;
        }
    }
}
