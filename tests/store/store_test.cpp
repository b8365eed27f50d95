#include "support/fixture_db.h"
#include "store/columns.h"
#include "store/recipe_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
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

// A save whose commit went through stays saved, whatever happens to the file
// right after it; one that fails before its commit leaves the row pending.
TEST(RecordsetSave, ACommittedInsertIsSavedEvenWhenTheFileIsLockedRightAfter)
{
    const auto dir = freshDir("committed");
    const auto path = (dir / "沥青配方表").string();
    makeDb(path, {{{"配方编号", "1"}}});
    auto db = RecipeDatabase::open(path);
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    const auto numbers = [&] {
        std::vector<std::string> out;
        Recordset all(*db);
        all.open("配方");
        for (long p = 0; p < all.RecordCount(); ++p) {
            all.moveTo(p);
            out.push_back(all.Field("配方编号"));
        }
        return out;
    };
    const int number = boundIndexOf("peifangbianhao");
    // Two ways to store a new row: the sheet's bound values, or fields set one by one.
    const std::function<void(Recordset &, const std::string &)> saves[] = {
        [&](Recordset &rs, const std::string &no) {
            std::vector<std::string> bound(kBoundColumnCount);
            bound[number] = no;
            rs.UpdateRecord(bound);
        },
        [&](Recordset &rs, const std::string &no) {
            rs.setField("配方编号", no);
            rs.Update();
        },
    };
    int round = 0;
    for (const auto &save : saves) {
        SCOPED_TRACE(round);
        const std::string no = std::to_string(round + 2);
        Recordset rs(*db);
        rs.open("select * from 配方 order by 年 & 月 & 日 & 配方编号");
        rs.MoveFirst();
        rs.AddNew();
        // Locked before the commit: refused as busy, nothing written, still pending.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        try {
            save(rs, no);
            ADD_FAILURE() << "saved into a locked file";
        } catch (const Failure &e) {
            EXPECT_EQ(e.number(), kErrBusy);
        }
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        EXPECT_EQ(rs.editMode(), Recordset::EditMode::Add);
        // Locked right after the commit: saved, and the new row is current.
        db->setOnCommitted([&] { ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK); });
        EXPECT_NO_THROW(save(rs, no));
        db->setOnCommitted({});
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        EXPECT_EQ(rs.editMode(), Recordset::EditMode::None);
        ASSERT_TRUE(rs.hasCurrent());
        EXPECT_EQ(rs.Field("配方编号"), no);
        EXPECT_EQ(rs.AbsolutePosition(), rs.RecordCount() - 1);
        // Saving again changes that row, not the one current before the add.
        rs.Edit();
        save(rs, no + "b");
        ++round;
    }
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2b", "3b"}));
    sqlite3_close(other);
}
