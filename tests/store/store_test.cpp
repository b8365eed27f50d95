#include "support/fixture_db.h"
#include "support/run_program.h"
#include "support/other_program.h"
#include "store/columns.h"
#include "store/layout.h"
#include "store/queries.h"
#include "store/recordset.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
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

// Two copies of the program on one file, each with its own connection and
// record set: a save writes over only what its copy read.
TEST(RecordsetSave, ASaveNeverWritesOverWhatAnotherCopySavedSinceItRead)
{
    const auto dir = freshDir("twocopies");
    const auto path = (dir / "沥青配方表").string();
    makeDb(path, {{{"配方编号", "3"}, {"价格1", "92"}, {"价格2", "90"}}, {{"配方编号", "4"}}});
    const int price1 = boundIndexOf("jiage", 1), price2 = boundIndexOf("jiage", 2);
    struct Copy {
        std::unique_ptr<RecipeDatabase> db;
        std::unique_ptr<Recordset> rs;
        explicit Copy(const std::string &path) : db(RecipeDatabase::open(path)), rs(std::make_unique<Recordset>(*db))
        {
            rs->open("配方");
        }
        // Opens the first recipe for change and saves it with `column` set to `value`.
        void save(int column, const std::string &value)
        {
            rs->Edit();
            std::vector<std::string> bound(rs->current().begin(), rs->current().begin() + kBoundColumnCount);
            bound[column] = value;
            rs->UpdateRecord(bound);
        }
    };
    const auto stored = [&] {
        Copy reader(path);
        return reader.rs->Field("价格1") + " " + reader.rs->Field("价格2");
    };
    // The error number a step fails with, 0 when it does not fail.
    const auto failureOf = [](const std::function<void()> &step) {
        try {
            step();
        } catch (const Failure &e) {
            return e.number();
        }
        return 0;
    };
    Copy a(path), b(path);
    // Nothing else touched the row: saved as always, and saved again.
    b.save(price1, "93");
    b.save(price1, "94");
    EXPECT_EQ(stored(), "94 90");
    // A read the row before B's saves: its save is refused, writes nothing and keeps the edit open.
    EXPECT_EQ(failureOf([&] { a.save(price2, "96"); }), kErrChangedElsewhere) << "wrote over another copy's save";
    EXPECT_EQ(a.rs->editMode(), Recordset::EditMode::Edit);
    EXPECT_EQ(stored(), "94 90");
    // Chosen to replace: the version found then is written over; one saved
    // after that is found again.
    std::vector<std::string> bound(a.rs->current().begin(), a.rs->current().begin() + kBoundColumnCount);
    bound[price2] = "96";
    a.rs->replaceStored();
    b.save(price1, "95");
    EXPECT_THROW(a.rs->UpdateRecord(bound), Failure);
    a.rs->replaceStored();
    a.rs->UpdateRecord(bound);
    EXPECT_EQ(a.rs->editMode(), Recordset::EditMode::None);
    EXPECT_EQ(stored(), "92 96");
    // What A read after its own save is what the file holds: it saves again unasked.
    a.save(price1, "97");
    EXPECT_EQ(stored(), "97 96");
    // B deleted the recipe A has open: A's save fails as for a missing row and
    // keeps the edit open. C, which read it but had not opened it, cannot open it.
    Copy c(path);
    a.rs->Edit();
    b.rs->Delete();
    EXPECT_EQ(failureOf([&] { a.save(price1, "98"); }), kErrNoCurrentRecord) << "saved a deleted row";
    EXPECT_EQ(a.rs->editMode(), Recordset::EditMode::Edit);
    EXPECT_EQ(failureOf([&] { c.rs->Edit(); }), kErrNoCurrentRecord) << "opened a deleted row";
    EXPECT_EQ(c.rs->editMode(), Recordset::EditMode::None);
    Copy reader(path);
    EXPECT_EQ(reader.rs->RecordCount(), 1);
    EXPECT_EQ(reader.rs->Field("配方编号"), "4");
}

namespace {

using Rows = std::vector<std::string>;

} // namespace

// Two copies delete at the same moment, each having counted two recipes
// before the other's delete committed: the count that decides is read inside
// the delete, so the second is refused and the file keeps a recipe, which
// the refused set then stands on. A delete-all tick deletes by this rule too.
TEST(RecordsetDelete, TwoCopiesDeletingAtOnceNeverTakeTheLastRecipe)
{
    const struct {
        const char *name;
        long aAt, bAt;
    } cases[] = {
        {"each the other's recipe", 0, 1},
        {"both the same recipe", 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = freshDir("deleteboth");
        const auto path = (dir / "沥青配方表").string();
        makeDb(path, {{{"配方编号", "1"}}, {{"配方编号", "2"}}});
        auto dbA = RecipeDatabase::open(path), dbB = RecipeDatabase::open(path);
        Recordset a(*dbA), b(*dbB);
        a.open("配方");
        b.open("配方");
        a.moveTo(c.aAt);
        b.moveTo(c.bAt);
        ASSERT_EQ(b.RecordCount(), 2);
        EXPECT_TRUE(a.deleteUnlessLast());
        EXPECT_FALSE(b.deleteUnlessLast());
        b.moveOffDeleted();
        const std::string left = c.aAt == 0 ? "2" : "1";
        Recordset inFile(*dbB);
        inFile.open("配方");
        ASSERT_EQ(inFile.RecordCount(), 1);
        EXPECT_EQ(inFile.Field("配方编号"), left);
        EXPECT_EQ(b.RecordCount(), 1);
        ASSERT_TRUE(b.hasCurrent());
        EXPECT_EQ(b.Field("配方编号"), left);
    }
}

// The set counts only the recipes the file holds, its current one included
// only while the file holds it: with the shown recipe and all but one other
// deleted elsewhere, one is left, and it becomes current.
TEST(RecordsetDelete, ARecipeDeletedElsewhereIsNotCounted)
{
    const auto dir = freshDir("gonecurrent");
    const auto path = (dir / "沥青配方表").string();
    makeDb(path, {{{"配方编号", "1"}}, {{"配方编号", "2"}}, {{"配方编号", "3"}}});
    auto db = RecipeDatabase::open(path);
    Recordset rs(*db);
    rs.open("配方");
    rs.MoveLast();
    ASSERT_EQ(OtherProgram(path).exec("DELETE FROM 配方 WHERE 配方编号 IN ('2', '3')"), "");
    rs.dropDeleted();
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_FALSE(rs.hasCurrent());
    EXPECT_FALSE(rs.deleteUnlessLast());
    rs.moveOffDeleted();
    ASSERT_TRUE(rs.hasCurrent());
    EXPECT_EQ(rs.Field("配方编号"), "1");
}

// Another program reads the file in a transaction it has not ended while the
// store writes: each write fails as busy, is rolled back whole and leaves no
// transaction open; once the reader is done the same write commits, once,
// and another program can write again.
TEST(RecordsetSave, AWriteThatMeetsAReaderLeavesNothingOpenAndGoesThroughOnceItEnds)
{
    const int number = boundIndexOf("peifangbianhao");
    const auto numbered = [&](Recordset &rs, const std::string &no) {
        std::vector<std::string> bound(rs.current().begin(), rs.current().begin() + kBoundColumnCount);
        bound[number] = no;
        rs.UpdateRecord(bound);
    };
    const auto fieldSet = [](Recordset &rs, const std::string &no) {
        rs.setField("配方编号", no);
        rs.Update();
    };
    const auto none = [](Recordset &) {};
    const struct {
        const char *name;
        std::function<void(Recordset &)> open; // the row the write needs, before the reader starts
        std::function<void(RecipeDatabase &, Recordset &)> write;
        Rows after; // id|配方编号|查询值
    } cases[] = {
        {"a new recipe from the sheet", [](Recordset &rs) { rs.AddNew(); },
         [&](RecipeDatabase &, Recordset &rs) { numbered(rs, "3"); }, {"1|1|", "2|2|", "3|3|"}},
        {"a new recipe field by field", [](Recordset &rs) { rs.AddNew(); },
         [&](RecipeDatabase &, Recordset &rs) { fieldSet(rs, "3"); }, {"1|1|", "2|2|", "3|3|"}},
        {"a changed recipe from the sheet", [](Recordset &rs) { rs.Edit(); },
         [&](RecipeDatabase &, Recordset &rs) { numbered(rs, "1b"); }, {"1|1b|", "2|2|"}},
        {"a changed recipe field by field", [](Recordset &rs) { rs.Edit(); },
         [&](RecipeDatabase &, Recordset &rs) { fieldSet(rs, "1b"); }, {"1|1b|", "2|2|"}},
        {"a delete", none, [](RecipeDatabase &, Recordset &rs) { rs.Delete(); }, {"2|2|"}},
        {"a delete that keeps the last recipe", none,
         [](RecipeDatabase &, Recordset &rs) { EXPECT_TRUE(rs.deleteUnlessLast()); }, {"2|2|"}},
        {"the query columns", none,
         [](RecipeDatabase &db, Recordset &) { writeQueryColumns(db, QueryKind::ListedType, "q"); },
         {"1|1|q", "2|2|q"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = freshDir("reader");
        const auto path = (dir / "沥青配方表").string();
        makeDb(path, {{{"配方编号", "1"}}, {{"配方编号", "2"}}});
        const auto stored = [&] { return OtherProgram(path).rows("SELECT id, 配方编号, 查询值 FROM 配方 ORDER BY id"); };
        const Rows before = stored();
        {
            auto db = RecipeDatabase::open(path);
            Recordset rs(*db);
            rs.open("配方");
            c.open(rs);
            OtherProgram reader(path);
            ASSERT_EQ(reader.exec("BEGIN; SELECT count(*) FROM 配方数据"), "");
            try {
                c.write(*db, rs);
                ADD_FAILURE() << "written while another program reads";
            } catch (const Failure &e) {
                EXPECT_EQ(e.number(), kErrBusy);
            }
            EXPECT_NE(sqlite3_get_autocommit(db->handle()), 0) << "a transaction stays open";
            ASSERT_EQ(reader.exec("COMMIT"), "");
            EXPECT_EQ(stored(), before);
            EXPECT_NO_THROW(c.write(*db, rs));
            EXPECT_NE(sqlite3_get_autocommit(db->handle()), 0) << "a transaction stays open";
            EXPECT_EQ(OtherProgram(path).exec("BEGIN IMMEDIATE; COMMIT"), "") << "the file stays locked";
        }
        EXPECT_EQ(stored(), c.after);
    }
}

TEST(Migration, AFileInTheEarlierLayoutKeepsEveryRecipe)
{
    const auto dir = freshDir("migrate");
    const auto path = (dir / "沥青配方表").string();
    std::vector<RowSpec> rows;
    for (int i = 1; i <= 300; ++i)
        rows.push_back({{"配方编号", std::to_string(i)}, {"沥青型号", i % 3 ? "AC-13" : " SMA-16"},
                        {"年", std::to_string(2000 + i % 20)}, {"矿粉20", std::to_string(i % 7)},
                        {"查询值", i % 2 ? "1" : ""}, {"查询备份01", "AC"}});
    ASSERT_TRUE(makeWideDb(path, rows));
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
    ASSERT_TRUE(makeWideDb(path, {{{"配方编号", "1"}}}));
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // Refused with the error `number`, the file byte for byte as it was.
    const auto refused = [&](int number) {
        const std::string before = bytesOf(path);
        try {
            RecipeDatabase::open(path);
            ADD_FAILURE() << "opened";
        } catch (const Failure &e) {
            EXPECT_EQ(e.number(), number);
        }
        EXPECT_EQ(bytesOf(path), before);
    };
    // A table in the way of the new layout, then another program holding the file.
    ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE \"配方数据\" (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    refused(kErrDatabase);
    ASSERT_EQ(sqlite3_exec(other, "DROP TABLE \"配方数据\"", nullptr, nullptr, nullptr), SQLITE_OK);
    // A writer, then a reader that has not ended its transaction.
    for (const char *lock : {"BEGIN IMMEDIATE", "BEGIN; SELECT count(*) FROM \"配方\""}) {
        SCOPED_TRACE(lock);
        ASSERT_EQ(sqlite3_exec(other, lock, nullptr, nullptr, nullptr), SQLITE_OK);
        refused(kErrBusy);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(other);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1); // no copy left
    EXPECT_EQ(RecipeDatabase::open(path) != nullptr, true);
}

// Files of the earlier layout that other programs changed: what can come
// along does, with every value as it was stored; what cannot leaves the file
// byte for byte as it was, and the open says why.
TEST(Migration, EverythingOtherProgramsAddedComesAlongOrTheFileStaysAsItWas)
{
    struct Case {
        const char *name;
        std::map<std::string, std::string> declared; // columns declared otherwise than by the program
        std::string changes;                         // made by another program before the move
        const char *refusal;                         // part of the reason when the move is refused
        std::string after;                           // written through 配方 after the move
        std::vector<std::pair<std::string, Rows>> checks;
        const char *refusedAfter = nullptr; // refused through 配方 after the move, as the old table refused it
    } cases[] = {
        {"a column and an index of another program",
         {},
         "ALTER TABLE 配方 ADD COLUMN 质检备注 TEXT NOT NULL DEFAULT '待检';"
         "UPDATE 配方 SET 质检备注 = '合格' WHERE id = 1; CREATE INDEX 质检 ON 配方 (质检备注, 配方编号);",
         nullptr,
         "INSERT INTO 配方 (配方编号) VALUES ('3'); UPDATE 配方 SET 质检备注 = '复检' WHERE id = 2;",
         {{"SELECT id, 配方编号, 质检备注 FROM 配方 ORDER BY id", {"1|1|合格", "2|2|复检", "3|3|待检"}},
          {"SELECT tbl_name FROM sqlite_master WHERE name = '质检'", {"配方数据"}},
          {"SELECT name FROM pragma_table_info('配方') WHERE cid >= 217", {"查询值", "查询备份01", "质检备注", "rowid"}}}},
        {"NULL and numbers",
         {{"年", "INTEGER"}, {"价格1", "REAL"}, {"说明", ""}, {"查询值", "NUMERIC"}},
         "",
         nullptr,
         "",
         {{"SELECT typeof(年), typeof(价格1), typeof(说明), typeof(查询值), 年, 价格1, 查询值 FROM 配方 ORDER BY id",
           {"integer|real|null|integer|2020|1.5|7", "integer|real|null|integer|2021|2.25|8"}}}},
        {"a trigger on the table",
         {},
         "CREATE TABLE 日志 (x); CREATE TRIGGER 记录 AFTER UPDATE ON 配方 BEGIN INSERT INTO 日志 VALUES (new.id); END;",
         "触发器“记录”",
         "",
         {}},
        {"an index on a query column",
         {},
         "CREATE INDEX 按查询值 ON 配方 (查询值);",
         "按查询值",
         "",
         {}},
        {"a constraint on a query column",
         {{"查询备份01", "TEXT NOT NULL DEFAULT '' COLLATE NOCASE"}},
         "",
         "列 查询备份01 带有约束",
         "",
         {}},
        {"a foreign key of another table",
         {},
         "CREATE TABLE 附件 (配方id INTEGER REFERENCES 配方 (id));",
         "外键",
         "",
         {}},
        {"a key that is not the row number",
         {{"id", "INTEGER PRIMARY KEY DESC"}},
         "",
         "不是行号",
         "",
         {}},
        {"a UNIQUE query column",
         {{"查询值", "TEXT UNIQUE"}},
         "",
         "约束(CHECK、UNIQUE 或生成列)用到列 查询值",
         "",
         {}},
        {"NOT NULL and a default of a query column",
         {{"查询值", "TEXT NOT NULL DEFAULT 'x'"}},
         "",
         nullptr,
         "INSERT INTO 配方 (配方编号) VALUES ('3');",
         {{"SELECT id, 查询值, 查询备份01 FROM 配方 ORDER BY id", {"1|7|", "2|8|", "3|x|"}}},
         "UPDATE 配方 SET 查询值 = NULL WHERE id = 1"},
        {"WAL mode",
         {},
         "PRAGMA journal_mode = WAL;",
         nullptr,
         "",
         {{"PRAGMA journal_mode", {"delete"}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = freshDir("carry");
        const auto path = (dir / "沥青配方表").string();
        const std::vector<RowSpec> rows = {
            {{"配方编号", "1"}, {"年", "2020"}, {"价格1", "1.5"}, {"查询值", "7"}},
            {{"配方编号", "2"}, {"年", "2021"}, {"价格1", "2.25"}, {"查询值", "8"}},
        };
        ASSERT_TRUE(makeWideDb(path, rows, c.declared, c.changes));
        const std::string before = bytesOf(path);
        if (c.refusal) {
            try {
                RecipeDatabase::open(path);
                ADD_FAILURE() << "opened";
            } catch (const Failure &e) {
                EXPECT_EQ(e.number(), kErrDatabase);
                EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
                // Said in the user's words, not in SQLite's English.
                const std::string said = e.what();
                const auto lower = [](char ch) { return ch >= 'a' && ch <= 'z'; };
                EXPECT_EQ(std::search_n(said.begin(), said.end(), 3, 0, [&](char ch, int) { return lower(ch); }),
                          said.end())
                    << said;
            }
            EXPECT_EQ(bytesOf(path), before);
            EXPECT_EQ(filesIn(dir), std::set<std::string>{"沥青配方表"});
            continue;
        }
        {
            auto db = RecipeDatabase::open(path);
            Recordset rs(*db);
            rs.open("配方");
            ASSERT_EQ(rs.RecordCount(), 2);
            for (long p = 0; p < 2; ++p) {
                rs.moveTo(p);
                for (const auto &[column, value] : rows[p])
                    EXPECT_EQ(rs.Field(column), value) << column;
                EXPECT_EQ(rs.Field("说明"), ""); // NULL reads as an empty text
            }
        }
        OtherProgram other(path);
        EXPECT_EQ(other.exec(c.after), "");
        for (const auto &[sql, want] : c.checks)
            EXPECT_EQ(other.rows(sql), want) << sql;
        if (c.refusedAfter) {
            const Rows stored = other.rows("SELECT * FROM 配方");
            EXPECT_NE(other.exec(c.refusedAfter), "") << c.refusedAfter;
            EXPECT_EQ(other.rows("SELECT * FROM 配方"), stored);
        }
        EXPECT_EQ(filesIn(dir), std::set<std::string>{"沥青配方表"});
    }
}

// A kill during a move leaves its backup: the next move that commits removes
// it, and any other backup the program marked, but never a user's own file
// of such a name.
TEST(Migration, OnlyTheProgramsOwnBackupsGoOnceAMoveCommits)
{
    struct Case {
        const char *name;
        std::vector<std::string> marked, users; // backups beside the file before it opens
        std::vector<std::string> empty = {}; // left by a backup write cut short at its start
    } cases[] = {
        {"none", {}, {}},
        {"a backup left by an interrupted move", {"沥青配方表.bak"}, {}},
        {"a user's own file of that name", {}, {"沥青配方表.bak"}},
        {"both, and more", {"沥青配方表.bak1", "沥青配方表.bak7"}, {"沥青配方表.bak", "沥青配方表.bak2"}},
        {"backups being written where there are no unnamed files",
         {"沥青配方表.bak.part"},
         {"沥青配方表.bak1.part", "沥青配方表.part", "沥青配方表.bakx.part"},
         {"沥青配方表.bak2.part", "沥青配方表.bak3"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = freshDir("stale");
        const auto path = (dir / "沥青配方表").string();
        ASSERT_TRUE(makeWideDb(path, {{{"配方编号", "1"}}}));
        std::set<std::string> kept = {"沥青配方表"};
        for (const auto &name : c.marked) {
            writeBackup(OtherProgram(path).handle(), (dir / name).string());
            EXPECT_TRUE(isOwnBackup(dir / name));
        }
        for (const auto &name : c.users) {
            std::filesystem::copy_file(path, dir / name);
            EXPECT_FALSE(isOwnBackup(dir / name));
            kept.insert(name);
        }
        for (const auto &name : c.empty) {
            std::ofstream(dir / name).flush();
            if (!name.ends_with(".part"))
                kept.insert(name); // an empty .bak may be anyone's
        }
        const std::string original = bytesOf(path);
        RecipeDatabase::open(path);
        EXPECT_EQ(filesIn(dir), kept);
        for (const auto &name : c.users)
            EXPECT_EQ(bytesOf(dir / name), original) << name;
    }
    // A move killed after its commit, before its backup went: the next open removes it.
    {
        const auto dir = freshDir("late");
        const auto path = (dir / "沥青配方表").string();
        ASSERT_TRUE(makeWideDb(path, {{{"配方编号", "1"}}}));
        RecipeDatabase::open(path);
        writeBackup(OtherProgram(path).handle(), path + ".bak");
        std::filesystem::copy_file(path, dir / "沥青配方表.bak1");
        RecipeDatabase::open(path);
        EXPECT_EQ(filesIn(dir), (std::set<std::string>{"沥青配方表", "沥青配方表.bak1"}));
    }
    // A backup is the file with the mark in its header, and is never written over a file.
    const auto dir = freshDir("mark");
    const auto path = (dir / "沥青配方表").string();
    ASSERT_TRUE(makeWideDb(path, {{{"配方编号", "1"}}}));
    writeBackup(OtherProgram(path).handle(), path + ".bak");
    std::string a = bytesOf(path), b = bytesOf(path + ".bak");
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a.substr(68, 4), b.substr(68, 4));
    EXPECT_EQ(a.replace(68, 4, b.substr(68, 4)), b);
    std::ofstream(path + ".bak1") << "a user's notes";
    EXPECT_THROW(writeBackup(OtherProgram(path).handle(), path + ".bak1"), Failure);
    EXPECT_EQ(bytesOf(path + ".bak1"), "a user's notes");
    // The copy is read through the copying connection's own file handle: the
    // lock it holds stays, so that no other program reads the file while it
    // changes (a close of another handle on the file in this process would
    // drop the lock, which another process would then see).
    OtherProgram holder(path);
    ASSERT_EQ(holder.exec("BEGIN EXCLUSIVE"), "");
    writeBackup(holder.handle(), path + ".bak2");
    EXPECT_EQ(bytesOf(path + ".bak2"), b);
    EXPECT_EQ(kxtest::runProgram(PROBE_READ_PATH, {path}), 1) << "another process read the locked file";
    EXPECT_EQ(holder.exec("COMMIT"), "");
    EXPECT_EQ(kxtest::runProgram(PROBE_READ_PATH, {path}), 0);
    // Where the file system keeps no unnamed files: written as "<name>.part"
    // and renamed once whole, never over a file of either name.
    setUnnamedBackups(false);
    EXPECT_THROW(writeBackup(OtherProgram(path).handle(), path + ".bak1"), Failure);
    EXPECT_EQ(bytesOf(path + ".bak1"), "a user's notes");
    std::ofstream(path + ".bak3.part") << "a user's notes";
    EXPECT_EQ(freeBackupName(path), path + ".bak4");
    EXPECT_THROW(writeBackup(OtherProgram(path).handle(), path + ".bak3"), Failure);
    EXPECT_EQ(bytesOf(path + ".bak3.part"), "a user's notes");
    std::vector<std::string> steps;
    writeBackup(OtherProgram(path).handle(), path + ".bak4", [&](const char *step) {
        steps.emplace_back(step);
        EXPECT_FALSE(std::filesystem::exists(path + ".bak4")) << step; // nothing under the name until whole
    });
    EXPECT_EQ(steps.front(), "backup opened");
    EXPECT_EQ(bytesOf(path + ".bak4"), b);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak4.part"));
    setUnnamedBackups(true);
}

TEST(Layout, OtherProgramsReadAndWriteTable配方AsATable)
{
    const auto dir = freshDir("view");
    const auto path = (dir / "沥青配方表").string();
    makeDb(path, {{{"配方编号", "1"}, {"查询值", "q"}}});
    OtherProgram other(path);
    EXPECT_EQ(other.rows("SELECT count(*) FROM pragma_table_info('配方')"), Rows{"220"}); // with "rowid"
    const char *writes = "INSERT INTO 配方 (配方编号, 沥青型号, 查询备份01) VALUES ('2', 'AC-13', 't');"
                         "UPDATE 配方 SET 沥青型号 = 'SMA', 查询值 = 'v' WHERE 配方编号 = '1';"
                         "INSERT INTO 配方 (配方编号) VALUES ('3'); DELETE FROM 配方 WHERE 配方编号 = '3';";
    ASSERT_EQ(other.exec(writes), "");
    EXPECT_EQ(other.rows("SELECT id, 配方编号, 沥青型号, 年, 查询值, 查询备份01 FROM 配方 ORDER BY id"),
              (Rows{"1|1|SMA||v|", "2|2|AC-13|||t"}));
    EXPECT_EQ(other.rows("SELECT count(*) FROM 配方查询"), Rows{"2"});
}

// Writes through the view that a table takes in its own way: a new key, a
// duplicate left out, the row number.
TEST(Layout, KeyChangesIgnoredRowsAndRowidThroughTheViewActAsOnATable)
{
    const auto dir = freshDir("viewkeys");
    const auto path = (dir / "沥青配方表").string();
    makeDb(path, {{{"配方编号", "1"}, {"查询值", "a"}}, {{"配方编号", "2"}, {"查询值", "b"}}});
    OtherProgram other(path);
    const struct {
        const char *sql;
        Rows after; // id|配方编号|查询值|rowid, in key order
    } steps[] = {
        {"UPDATE 配方 SET id = 5000 WHERE id = 1", {"2|2|b|2", "5000|1|a|5000"}},
        {"INSERT OR IGNORE INTO 配方 (id, 配方编号, 查询值) VALUES (2, 'x', 'x')", {"2|2|b|2", "5000|1|a|5000"}},
        {"INSERT OR IGNORE INTO 配方 (配方编号, 查询值) VALUES ('3', 'c')", {"2|2|b|2", "5000|1|a|5000", "5001|3|c|5001"}},
        {"UPDATE OR IGNORE 配方 SET id = 2, 查询值 = 'x' WHERE id = 5000", {"2|2|b|2", "5000|1|a|5000", "5001|3|c|5001"}},
        {"UPDATE 配方 SET 配方编号 = '2r' WHERE rowid = 2", {"2|2r|b|2", "5000|1|a|5000", "5001|3|c|5001"}},
        {"UPDATE 配方 SET rowid = 7, 查询值 = 'g' WHERE id = 2", {"7|2r|g|7", "5000|1|a|5000", "5001|3|c|5001"}},
        {"INSERT OR REPLACE INTO 配方 (id, 配方编号, 查询值) VALUES (7, '7', 'r')", {"7|7|r|7", "5000|1|a|5000", "5001|3|c|5001"}},
        {"INSERT INTO 配方 (rowid, 配方编号) VALUES (9, '9'); DELETE FROM 配方 WHERE rowid = 5001",
         {"7|7|r|7", "9|9||9", "5000|1|a|5000"}},
    };
    for (const auto &s : steps) {
        EXPECT_EQ(other.exec(s.sql), "") << s.sql;
        EXPECT_EQ(other.rows("SELECT id, 配方编号, 查询值, rowid FROM 配方 ORDER BY id"), s.after) << s.sql;
    }
    // Each recipe has its one query row.
    EXPECT_EQ(other.rows("SELECT group_concat(id) FROM 配方查询"), Rows{"7,9,5000"});
}

// Statements that move several keys at once, or write through a join, run
// through 配方 beside a plain table of the same rows in one connection, as a
// command-line tool runs them: the view leaves what the table leaves, or
// refuses the statement and changes nothing, but for the keys it gives. The view visits the rows of a
// filter on 沥青型号 in the order of its index, the other way round to the
// table, so where several rows go onto one key it keeps another of them, and
// where keys move onto each other's it can end otherwise.
TEST(Layout, KeysMovedByOneStatementThroughTheViewLeaveWhatATableLeaves)
{
    const struct {
        const char *sql; // "{}" stands for the table written
        bool refused;
        bool failsOnBoth = false; // a constraint fails on the table too, after the rows before it
        Rows viewKeeps = {};      // where the view's order keeps other rows than the table's
        bool tableFails = false;  // a constraint fails on the table only
    } cases[] = {
        {"UPDATE OR REPLACE {} SET id = id + 1 WHERE id <= 5", true},
        {"UPDATE OR REPLACE {} SET id = CASE id WHEN 1 THEN 3 WHEN 3 THEN 1 END WHERE id IN (1, 3)", true},
        {"UPDATE OR REPLACE {} SET id = 2 WHERE id = 1", false},
        {"UPDATE OR REPLACE {} SET id = id + 10 WHERE id <= 5", false},
        {"UPDATE OR IGNORE {} SET id = id + 1 WHERE id <= 5", false},
        {"UPDATE OR REPLACE {} SET 配方编号 = 'x' || 配方编号, 查询值 = 'q'", false},
        // Several rows onto one key: a table keeps the last it visits, or
        // under OR IGNORE the first.
        {"UPDATE OR REPLACE {} SET id = 9 WHERE 沥青型号 > ''", false, false, {"9|orig1|1|AC-19"}},
        {"UPDATE OR IGNORE {} SET id = 9 WHERE 沥青型号 > ''", false, false,
         {"1|orig1|1|AC-19", "2|orig2|2|AC-18", "3|orig3|3|AC-17", "4|orig4|4|AC-16", "5|orig5|5|AC-15",
          "9|orig6|6|AC-14"}},
        {"UPDATE OR REPLACE {} SET id = 2, 配方编号 = 'x' WHERE id IN (1, 2)", true},
        {"UPDATE OR REPLACE {} SET id = 2, 配方编号 = 'x' WHERE 沥青型号 IN ('AC-19', 'AC-18')", false},
        {"UPDATE OR REPLACE {} SET id = 9 WHERE 沥青型号 = 'AC-17'", false},
        // Keys moved onto their neighbours': the table visits the rows in key
        // order, the view those of a filter on 沥青型号 in type order, here
        // the other way round, so that each refuses or leaves in place what
        // the other moves. A filter on the key is visited in key order.
        {"UPDATE OR IGNORE {} SET id = id - 1 WHERE 沥青型号 >= ''", false, false,
         {"0|orig1|1|AC-19", "2|orig2|2|AC-18", "3|orig3|3|AC-17", "4|orig4|4|AC-16", "5|orig5|5|AC-15",
          "6|orig6|6|AC-14"}},
        {"UPDATE {} SET id = id - 1 WHERE 沥青型号 >= ''", true},
        {"UPDATE OR FAIL {} SET id = id - 1 WHERE 沥青型号 >= ''", true},
        {"UPDATE {} SET id = id + 1 WHERE 沥青型号 >= ''", false, false,
         {"2|orig1|1|AC-19", "3|orig2|2|AC-18", "4|orig3|3|AC-17", "5|orig4|4|AC-16", "6|orig5|5|AC-15",
          "7|orig6|6|AC-14"},
         true},
        {"UPDATE {} SET id = id - 1 WHERE id >= 0", false},
        // Both key columns set: the table takes the one assigned last.
        {"UPDATE OR REPLACE {} SET rowid = 2, id = 3 WHERE id = 1", true},
        {"UPDATE {} SET id = 7, rowid = 3 WHERE id = 3", true},
        {"UPDATE {} SET rowid = 7, id = 3 WHERE id = 3", true},
        {"UPDATE {} SET rowid = 8, id = 8 WHERE id = 2", false},
        {"UPDATE {} SET rowid = 8, 配方编号 = 'r' WHERE id = 2", false},
        {"UPDATE OR FAIL {} SET id = CASE id WHEN 1 THEN 10 ELSE 3 END WHERE id <= 2", false, true},
        // A key is given once: after the largest is deleted, an insert
        // without a key takes one never given, where the table gives it again.
        {"DELETE FROM {} WHERE id = 6; INSERT INTO {} (配方编号, 查询值, 沥青型号) VALUES ('new', 'n', 'AC-0')", false,
         false,
         {"1|orig1|1|AC-19", "2|orig2|2|AC-18", "3|orig3|3|AC-17", "4|orig4|4|AC-16", "5|orig5|5|AC-15",
          "7|new|n|AC-0"}},
        // Through a join, twice in a row, and after a join that wrote another table.
        {"UPDATE {} SET 配方编号 = src.v FROM src WHERE src.k = {}.id;"
         "UPDATE {} SET 配方编号 = src.v FROM src WHERE src.k = {}.id",
         false},
        {"UPDATE src SET v = 'b' FROM m WHERE src.k = m.o; UPDATE {} SET 配方编号 = src.v FROM src WHERE src.k = {}.id",
         false},
        {"UPDATE OR REPLACE {} SET id = m.n, 查询值 = 'm' FROM m WHERE m.o = {}.id", false},
        // What an earlier statement moved is no concern of a later one.
        {"UPDATE {} SET id = 100 WHERE id = 3; DELETE FROM {} WHERE id = 100;"
         "UPDATE {} SET id = m.n FROM m WHERE {}.id = m.o",
         false},
        // A source that matches one row twice: a table takes either of the two.
        // The view cannot tell a second match from another change, also when
        // both bring the same values; one row per recipe runs as on the table.
        {"UPDATE {} SET 配方编号 = src.v FROM (SELECT 2 AS k, 'a' AS v UNION ALL SELECT 2, 'b') AS src "
         "WHERE src.k = {}.id",
         true},
        {"UPDATE {} SET 配方编号 = src.v FROM (SELECT 2 AS k, 'a' AS v UNION ALL SELECT 2, 'a') AS src "
         "WHERE src.k = {}.id",
         true},
        {"UPDATE {} SET 配方编号 = src.v FROM (SELECT DISTINCT * FROM (SELECT 2 AS k, 'a' AS v UNION ALL "
         "SELECT 2, 'a')) AS src WHERE src.k = {}.id",
         false},
    };
    std::vector<RowSpec> recipes;
    for (int i = 1; i <= 6; ++i)
        recipes.push_back({{"配方编号", "orig" + std::to_string(i)}, {"查询值", std::to_string(i)},
                           {"沥青型号", "AC-" + std::to_string(20 - i)}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const auto dir = freshDir("viewmoves");
        const auto path = (dir / "沥青配方表").string();
        makeDb(path, recipes);
        OtherProgram other(path);
        ASSERT_EQ(other.exec("CREATE TABLE 平表 (id INTEGER PRIMARY KEY, 配方编号 TEXT, 查询值 TEXT, 沥青型号 TEXT);"
                             "INSERT INTO 平表 SELECT id, 配方编号, 查询值, 沥青型号 FROM 配方;"
                             "CREATE TEMP TABLE src (k, v); INSERT INTO src VALUES (2, 'a');"
                             "CREATE TEMP TABLE m (o, n); INSERT INTO m VALUES (2, 100);"),
                  "");
        const auto on = [&](const char *table) {
            std::string sql = c.sql;
            for (std::size_t at; (at = sql.find("{}")) != std::string::npos;)
                sql.replace(at, 2, table);
            return sql;
        };
        const auto rows = [&](const char *table) {
            return other.rows(std::string("SELECT id, 配方编号, 查询值, 沥青型号 FROM ") + table + " ORDER BY id");
        };
        const Rows before = rows("配方");
        EXPECT_EQ(!other.exec(on("平表")).empty(), c.failsOnBoth || c.tableFails);
        const std::string error = other.exec(on("配方"));
        EXPECT_EQ(!error.empty(), c.refused || c.failsOnBoth) << error;
        EXPECT_EQ(rows("配方"), c.refused ? before : !c.viewKeeps.empty() ? c.viewKeeps : rows("平表"));
        // Each recipe kept its one query row.
        EXPECT_EQ(other.rows("SELECT id FROM 配方查询 ORDER BY id"), other.rows("SELECT id FROM 配方数据 ORDER BY id"));
    }
}

// Files of the previous version noted the keys that an UPDATE through 配方
// wrote in a table 配方改写: the next open drops it, but never a table of that
// name that the program did not make.
TEST(Layout, TheFormerTableOfWrittenKeysGoesButAnotherTableOfItsNameStays)
{
    const struct {
        const char *sql;
        Rows after; // objects named 配方改写...
    } cases[] = {
        {"CREATE TABLE \"配方改写\" (\"id\" INTEGER PRIMARY KEY, \"次序\" INTEGER NOT NULL);"
         "CREATE INDEX \"配方改写次序\" ON \"配方改写\" (\"次序\"); INSERT INTO 配方改写 VALUES (3, 1)",
         {}},
        {"CREATE TABLE 配方改写 (id INTEGER PRIMARY KEY, 次序 INTEGER NOT NULL, 备注 TEXT);"
         "INSERT INTO 配方改写 VALUES (3, 1, '我的')",
         {"配方改写"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const auto dir = freshDir("formerwrites");
        const auto path = (dir / "沥青配方表").string();
        makeDb(path, {{{"配方编号", "1"}}});
        OtherProgram other(path);
        ASSERT_EQ(other.exec(c.sql), "");
        RecipeDatabase::open(path);
        EXPECT_EQ(other.rows("SELECT name FROM sqlite_master WHERE name LIKE '配方改写%'"), c.after);
        EXPECT_EQ(other.exec("UPDATE 配方 SET 配方编号 = '2' WHERE id = 1"), "");
    }
}

// A column that another program added to 配方数据 is shown by 配方 from the
// next open on; that program's own triggers on 配方 stay.
TEST(Layout, AColumnAddedToTheDataTableJoinsTheViewAtTheNextOpen)
{
    const auto dir = freshDir("addcolumn");
    const auto path = (dir / "沥青配方表").string();
    makeDb(path, {{{"配方编号", "1"}}, {{"配方编号", "2"}}});
    OtherProgram other(path);
    ASSERT_EQ(other.exec("ALTER TABLE 配方数据 ADD COLUMN 备注 TEXT DEFAULT '无'; CREATE TABLE 日志 (x);"
                         "CREATE TRIGGER 记删除 INSTEAD OF DELETE ON 配方 BEGIN INSERT INTO 日志 VALUES (old.id); END;"),
              "");
    RecipeDatabase::open(path);
    EXPECT_EQ(other.exec("INSERT INTO 配方 (配方编号, 备注) VALUES ('3', '新'); INSERT INTO 配方 (配方编号) VALUES ('4');"
                         "DELETE FROM 配方 WHERE id = 1"),
              "");
    EXPECT_EQ(other.rows("SELECT id, 备注 FROM 配方 ORDER BY id"), (Rows{"2|无", "3|新", "4|无"}));
    EXPECT_EQ(other.rows("SELECT x FROM 日志"), Rows{"1"});
    const std::string opened = bytesOf(path);
    RecipeDatabase::open(path); // nothing left to change
    EXPECT_EQ(bytesOf(path), opened);
}
