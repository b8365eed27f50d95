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

namespace {

// A database in the earlier layout: table 配方 holding all 218 columns, with
// its sort indexes, as files written before carry it.
void makeWideDb(const std::string &path, const std::vector<RowSpec> &rows)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::string sql = "CREATE TABLE \"配方\" (\"id\" INTEGER PRIMARY KEY";
    for (const auto &c : recipeColumns())
        sql += ", " + quoteIdentifier(c) + " TEXT NOT NULL DEFAULT ''";
    sql += "); CREATE INDEX \"排序3\" ON \"配方\" (coalesce(\"年\", '') || coalesce(\"配方编号\", ''));";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto &r : rows) {
        std::string names, marks;
        for (const auto &[c, v] : r) {
            names += (names.empty() ? "" : ", ") + quoteIdentifier(c);
            marks += marks.empty() ? "?" : ", ?";
        }
        sqlite3_stmt *st = nullptr;
        const std::string insert = "INSERT INTO \"配方\" (" + names + ") VALUES (" + marks + ")";
        ASSERT_EQ(sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr), SQLITE_OK);
        int i = 0;
        for (const auto &[c, v] : r)
            sqlite3_bind_text(st, ++i, v.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

std::string bytesOf(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(Migration, AFileInTheEarlierLayoutKeepsEveryRecipe)
{
    const auto dir = freshDir("migrate");
    const auto path = (dir / "沥青配方表").string();
    std::vector<RowSpec> rows;
    for (int i = 1; i <= 300; ++i)
        rows.push_back({{"配方编号", std::to_string(i)}, {"沥青型号", i % 3 ? "AC-13" : " SMA-16"},
                        {"年", std::to_string(2000 + i % 20)}, {"矿粉20", std::to_string(i % 7)},
                        {"查询值", i % 2 ? "1" : ""}, {"查询备份01", "AC"}});
    makeWideDb(path, rows);
    {
        auto db = RecipeDatabase::open(path);
        Recordset rs(*db);
        rs.open("配方");
        ASSERT_EQ(rs.RecordCount(), 300);
        for (long p = 0; p < rs.RecordCount(); ++p) {
            rs.moveTo(p);
            const RowSpec &want = rows[p];
            EXPECT_EQ(rs.currentKey(), p + 1);
            for (const auto &[column, value] : want)
                EXPECT_EQ(rs.Field(column), value) << p << " " << column;
        }
        // The query columns kept their texts: rows whose 配方编号 holds their 查询值.
        rs.open("select * from 配方 where instr(配方编号,查询值)>0");
        long expected = 0;
        for (const auto &r : rows)
            expected += r.at("配方编号").find(r.at("查询值")) != std::string::npos;
        EXPECT_EQ(rs.RecordCount(), expected);
    }
    // Migrated once: the file opens again as it is, and no copy stays beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    const std::string migrated = bytesOf(path);
    RecipeDatabase::open(path);
    EXPECT_EQ(bytesOf(path), migrated);
}

TEST(Migration, AFileThatCannotBeMigratedIsLeftAsItWasAndReported)
{
    const auto dir = freshDir("nomigrate");
    const auto path = (dir / "沥青配方表").string();
    makeWideDb(path, {{{"配方编号", "1"}}});
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // A table in the way of the new layout, then another program holding the file.
    ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE \"配方数据\" (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string before = bytesOf(path);
    try {
        RecipeDatabase::open(path);
        ADD_FAILURE() << "opened";
    } catch (const Failure &e) {
        EXPECT_EQ(e.number(), kErrDatabase);
    }
    EXPECT_EQ(bytesOf(path), before);
    ASSERT_EQ(sqlite3_exec(other, "DROP TABLE \"配方数据\"; BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string locked = bytesOf(path);
    try {
        RecipeDatabase::open(path);
        ADD_FAILURE() << "opened";
    } catch (const Failure &e) {
        EXPECT_EQ(e.number(), kErrBusy);
    }
    EXPECT_EQ(bytesOf(path), locked);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1); // no copy left
    EXPECT_EQ(RecipeDatabase::open(path) != nullptr, true);
}

TEST(Layout, OtherProgramsReadAndWriteTable配方AsATable)
{
    const auto dir = freshDir("view");
    const auto path = (dir / "沥青配方表").string();
    makeDb(path, {{{"配方编号", "1"}, {"查询值", "q"}}});
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    const auto rows = [&](const char *sql) {
        std::vector<std::string> out;
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(other, sql, -1, &st, nullptr), SQLITE_OK) << sql;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row += (i ? "|" : "") + std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    };
    EXPECT_EQ(rows("SELECT count(*) FROM pragma_table_info('配方')"), std::vector<std::string>{"219"});
    const char *writes = "INSERT INTO 配方 (配方编号, 沥青型号, 查询备份01) VALUES ('2', 'AC-13', 't');"
                         "UPDATE 配方 SET 沥青型号 = 'SMA', 查询值 = 'v' WHERE 配方编号 = '1';"
                         "INSERT INTO 配方 (配方编号) VALUES ('3'); DELETE FROM 配方 WHERE 配方编号 = '3';";
    ASSERT_EQ(sqlite3_exec(other, writes, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    EXPECT_EQ(rows("SELECT id, 配方编号, 沥青型号, 年, 查询值, 查询备份01 FROM 配方 ORDER BY id"),
              (std::vector<std::string>{"1|1|SMA||v|", "2|2|AC-13|||t"}));
    EXPECT_EQ(rows("SELECT count(*) FROM 配方查询"), std::vector<std::string>{"2"});
    sqlite3_close(other);
}
