// A recipe's key names that recipe for the life of the file: SQLite never
// gives it to another one, also not after the recipe is deleted, so that a
// record set that read it a while ago can only ever reach that recipe.
#include "support/fixture_db.h"
#include "support/other_program.h"
#include "store/layout.h"
#include "store/recordset.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>

using namespace kx;
using namespace kx::test;

namespace {

using Rows = std::vector<std::string>;

// Recipes numbered "1" .. "n", with keys 1 .. n.
std::vector<RowSpec> numbered(int n)
{
    std::vector<RowSpec> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({{"配方编号", std::to_string(i)}});
    return rows;
}

// The text that makes 配方数据 with its key declared apart from the column,
// as some tools write it: "id" INTEGER, ..., PRIMARY KEY ("id").
std::string keyApartTable()
{
    std::string sql = dataTableSql();
    const std::string key = "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT";
    sql.replace(sql.find(key), key.size(), "\"id\" INTEGER");
    sql.insert(sql.size() - 1, ", PRIMARY KEY (\"id\")");
    return sql;
}

// The kinds of file a user may open, each holding `rows`.
struct FileKind {
    const char *name;
    std::function<bool(const std::string &, const std::vector<RowSpec> &)> make;
};

const FileKind kNew{"a new file", [](const std::string &path, const std::vector<RowSpec> &rows) {
                        makeDb(path, rows);
                        return true;
                    }};
const FileKind kEarlier{"a file of the previous version",
                        [](const std::string &path, const std::vector<RowSpec> &rows) {
                            return makeEarlierDb(path, rows);
                        }};
const FileKind kKeyApart{"a file whose key is declared apart from its column",
                         [](const std::string &path, const std::vector<RowSpec> &rows) {
                             return makeEarlierDb(path, rows, {}, keyApartTable());
                         }};
const FileKind kOneTable{"a file of the one-table layout",
                         [](const std::string &path, const std::vector<RowSpec> &rows) {
                             return makeWideDb(path, rows);
                         }};

// Whether 配方数据 gives each key once, as SQLite reports it.
bool autoincrement(const std::string &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    int autoinc = 0;
    const int rc = sqlite3_table_column_metadata(db, "main", kRecipeDataTable, "id", nullptr, nullptr, nullptr,
                                                 nullptr, &autoinc);
    sqlite3_close(db);
    return rc == SQLITE_OK && autoinc != 0;
}

} // namespace

TEST(KeyText, AutoincrementGoesOnThePrimaryKeyWhereverItIsDeclared)
{
    const struct {
        const char *name;
        const char *sql;
        std::optional<std::string> want;
        bool taken; // SQLite takes the result for a table whose key counts on
    } cases[] = {
        {"the key column's constraint", "CREATE TABLE t (\"id\" INTEGER PRIMARY KEY, a TEXT)",
         "CREATE TABLE t (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, a TEXT)", true},
        {"with an order and a conflict clause", "CREATE TABLE t (id integer primary key asc on conflict replace, a)",
         "CREATE TABLE t (id integer primary key asc on conflict replace AUTOINCREMENT, a)", true},
        {"before another constraint", "CREATE TABLE t (id INTEGER PRIMARY KEY NOT NULL)",
         "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL)", true},
        {"a table constraint", "CREATE TABLE t (id INTEGER, a TEXT, PRIMARY KEY (id DESC) ON CONFLICT FAIL)",
         "CREATE TABLE t (id INTEGER, a TEXT, PRIMARY KEY (id DESC AUTOINCREMENT) ON CONFLICT FAIL)", true},
        {"after the words in texts, names and comments",
         "CREATE TABLE t (-- primary key\n \"primary key\" TEXT DEFAULT 'primary key', /* PRIMARY KEY */ "
         "[primary key of old] CHECK (\"primary key\" <> 'PRIMARY KEY'), `key` int, id INTEGER PRIMARY KEY)",
         "CREATE TABLE t (-- primary key\n \"primary key\" TEXT DEFAULT 'primary key', /* PRIMARY KEY */ "
         "[primary key of old] CHECK (\"primary key\" <> 'PRIMARY KEY'), `key` int, id INTEGER PRIMARY KEY AUTOINCREMENT)",
         true},
        {"a key that is not the row number", "CREATE TABLE t (id INT PRIMARY KEY)",
         "CREATE TABLE t (id INT PRIMARY KEY AUTOINCREMENT)", false},
        {"no key", "CREATE TABLE t (a TEXT, b TEXT DEFAULT 'PRIMARY KEY')", std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = withAutoincrement(c.sql);
        EXPECT_EQ(made, c.want);
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        int autoinc = 0;
        const bool taken = made && sqlite3_exec(db, made->c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
                           sqlite3_table_column_metadata(db, nullptr, "t", "id", nullptr, nullptr, nullptr, nullptr,
                                                         &autoinc) == SQLITE_OK &&
                           autoinc != 0;
        EXPECT_EQ(taken, c.taken);
        sqlite3_close(db);
    }
}

// Whoever adds a recipe after the one of the largest key was deleted, the
// new recipe gets a key of its own, in every kind of file the program opens;
// a file made without AUTOINCREMENT gets it once, at its first open, with
// AUTOINCREMENT's figure at its largest key.
TEST(Keys, ARecipeAddedAfterADeleteNeverGetsTheDeletedKey)
{
    const struct {
        const char *name;
        std::function<void(RecipeDatabase &, OtherProgram &)> add;
    } adders[] = {
        {"Kormix", [](RecipeDatabase &db, OtherProgram &) { db.insertRow({{"配方编号", "新"}}); }},
        {"another program through 配方",
         [](RecipeDatabase &, OtherProgram &other) {
             EXPECT_EQ(other.exec("INSERT INTO 配方 (配方编号) VALUES ('新')"), "");
         }},
        {"another program through 配方数据",
         [](RecipeDatabase &, OtherProgram &other) {
             EXPECT_EQ(other.exec("INSERT INTO 配方数据 (配方编号) VALUES ('新')"), "");
         }},
    };
    for (const FileKind &kind : {kNew, kEarlier, kKeyApart, kOneTable}) {
        for (const auto &adder : adders) {
            SCOPED_TRACE(std::string(kind.name) + ", added by " + adder.name);
            const auto dir = freshDir("keys");
            const auto path = (dir / "沥青配方表").string();
            ASSERT_TRUE(kind.make(path, numbered(5)));
            auto db = RecipeDatabase::open(path);
            OtherProgram other(path);
            EXPECT_EQ(other.rows("SELECT seq FROM sqlite_sequence WHERE name = '配方数据'"), Rows{"5"});
            ASSERT_EQ(other.exec("DELETE FROM 配方 WHERE id = 5"), "");
            adder.add(*db, other);
            EXPECT_EQ(other.rows("SELECT id, 配方编号 FROM 配方 WHERE id >= 4 ORDER BY id"),
                      (Rows{"4|4", "6|新"}));
            EXPECT_EQ(other.rows("SELECT id FROM 配方查询 WHERE id >= 4 ORDER BY id"), (Rows{"4", "6"}));
            EXPECT_EQ(filesIn(dir), std::set<std::string>{"沥青配方表"});
        }
    }
}

// A file rebuilt at its open is the file that AUTOINCREMENT would have made
// from the start: every row and value, every column with its constraints, and
// everything another program put into or around 配方数据 (indexes, triggers,
// views, a foreign key of another table, a row that breaks a CHECK) as it
// was; triggers made again fire.
// Opened once more, it stays byte for byte as it is.
TEST(Keys, ARebuiltFileKeepsEverythingItHeld)
{
    // A table with a generated column is copied column by column, one
    // without it row by row.
    const auto table = [&](bool lasting, bool generated) {
        std::string sql = dataTableSql();
        if (!lasting)
            sql.erase(sql.find(" AUTOINCREMENT"), 14);
        return sql.replace(sql.size() - 1, 1,
                           ", \"质检\" TEXT NOT NULL DEFAULT '待检' COLLATE NOCASE CHECK (\"质检\" <> ''), "
                           "\"批号\" TEXT UNIQUE, \"附注\"" +
                               std::string(generated ? ", \"编号长度\" INTEGER GENERATED ALWAYS AS "
                                                       "(length(\"配方编号\")) VIRTUAL)"
                                                     : ")"));
    };
    const std::string others =
        "UPDATE 配方数据 SET 质检 = '合格', 批号 = 'P-2', 附注 = 7 WHERE id = 2;"
        "UPDATE 配方数据 SET 附注 = '7' WHERE id = 3; UPDATE 配方 SET 查询值 = 'q' WHERE id = 3;"
        "CREATE INDEX 按质检 ON 配方数据 (质检, 配方编号);"
        "CREATE TABLE 日志 (键, 事);"
        "CREATE TRIGGER 记改 AFTER UPDATE OF 说明 ON 配方数据 BEGIN INSERT INTO 日志 VALUES (new.id, '改'); END;"
        "CREATE TRIGGER 记删 INSTEAD OF DELETE ON 配方 BEGIN INSERT INTO 日志 VALUES (old.id, '删'); END;"
        "CREATE VIEW 合格配方 AS SELECT id, 配方编号 FROM 配方数据 WHERE 质检 = '合格';"
        "CREATE TABLE 附件 (配方id INTEGER REFERENCES 配方数据 (id), 名);"
        "INSERT INTO 附件 VALUES (2, '筛分表');"
        // A row put there past the CHECK constraint stays as it is.
        "PRAGMA ignore_check_constraints = ON; UPDATE 配方数据 SET 质检 = '' WHERE id = 3;"
        "PRAGMA ignore_check_constraints = OFF;";
    const struct {
        const char *name;
        std::string journal;
        bool generated;
    } cases[] = {{"rollback journal", "delete", true},
                 {"WAL mode", "wal", true},
                 {"no generated column", "delete", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = freshDir("rebuilt");
        const auto earlier = (dir / "沥青配方表").string(), made = (dir / "参照").string();
        for (const auto &[path, lasting] : {std::pair{earlier, false}, std::pair{made, true}}) {
            ASSERT_TRUE(makeEarlierDb(path, numbered(4), others + "PRAGMA journal_mode = " + c.journal,
                                      table(lasting, c.generated)));
            const auto db = RecipeDatabase::open(path);
            // The rebuild frees the old table's pages without zeroing them;
            // what the program deletes afterwards is zeroed as before.
            EXPECT_EQ(db->firstText("PRAGMA secure_delete"), OtherProgram(path).rows("PRAGMA secure_delete").at(0));
            // So are the CHECK constraints of what it writes afterwards.
            EXPECT_EQ(db->firstText("PRAGMA ignore_check_constraints"), "0");
        }
        const auto file = [](const std::string &path) {
            OtherProgram other(path);
            Rows all;
            for (const char *sql : {"SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name",
                                    "SELECT * FROM 配方 ORDER BY id", "SELECT typeof(附注) FROM 配方数据 ORDER BY id",
                                    "SELECT * FROM sqlite_sequence", "SELECT * FROM 附件", "PRAGMA journal_mode",
                                    "PRAGMA integrity_check"})
                for (auto &row : other.rows(sql))
                    all.push_back(std::move(row));
            return all;
        };
        const Rows rebuilt = file(earlier);
        EXPECT_EQ(rebuilt, file(made));
        EXPECT_TRUE(autoincrement(earlier));
        EXPECT_EQ(filesIn(dir), (std::set<std::string>{"沥青配方表", "参照"}));

        const std::string bytes = bytesOf(earlier);
        RecipeDatabase::open(earlier);
        EXPECT_EQ(bytesOf(earlier), bytes);

        OtherProgram other(earlier);
        EXPECT_EQ(other.exec("UPDATE 配方数据 SET 说明 = 'x' WHERE id = 1; DELETE FROM 配方 WHERE id = 4"), "");
        EXPECT_EQ(other.rows("SELECT * FROM 日志"), (Rows{"1|改", "4|删"}));
        EXPECT_NE(other.exec("UPDATE 配方数据 SET 质检 = '' WHERE id = 1"), "");
        EXPECT_EQ(other.rows("SELECT * FROM 合格配方"), Rows{"2|2"});
    }
}

// A file that cannot get AUTOINCREMENT now opens as it is, and works; one
// held by another program gets it at an open once it is free.
TEST(Keys, AFileThatCannotBeRebuiltOpensAsItIs)
{
    const struct {
        const char *name;
        const FileKind &kind;
        std::string changes; // made by another program before the open
        std::string hold;    // run by another program that stays connected during the open
        bool later;          // rebuilt at an open once that program is gone
    } cases[] = {
        {"a reader that has not ended its transaction", kEarlier, "", "BEGIN; SELECT count(*) FROM 配方数据", true},
        {"a writer", kEarlier, "", "BEGIN IMMEDIATE", true},
        {"WAL mode, with another program writing", kEarlier, "PRAGMA journal_mode = WAL", "BEGIN IMMEDIATE", true},
        {"a table of the name it would wait under", kEarlier, "CREATE TABLE 配方数据_重建 (x)", "", false},
        {"a one-table file with a table of that name", kOneTable, "CREATE TABLE 配方数据_重建 (x)", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = freshDir("asitis");
        const auto path = (dir / "沥青配方表").string();
        ASSERT_TRUE(c.kind.make(path, numbered(3)));
        ASSERT_EQ(OtherProgram(path).exec(c.changes), "");
        std::unique_ptr<RecipeDatabase> db;
        {
            OtherProgram holder(path);
            ASSERT_EQ(holder.exec(c.hold), "");
            db = RecipeDatabase::open(path);
            EXPECT_FALSE(autoincrement(path));
            EXPECT_EQ(filesIn(dir).count("沥青配方表.bak"), 0u);
        }
        Recordset rs(*db);
        rs.open("配方");
        EXPECT_EQ(rs.RecordCount(), 3);
        rs.MoveLast();
        EXPECT_EQ(rs.Field("配方编号"), "3");
        db.reset();
        RecipeDatabase::open(path);
        EXPECT_EQ(autoincrement(path), c.later);
        EXPECT_EQ(filesIn(dir), std::set<std::string>{"沥青配方表"}) << "a backup stays";
        OtherProgram other(path);
        EXPECT_EQ(other.rows("SELECT id, 配方编号 FROM 配方 ORDER BY id"), (Rows{"1|1", "2|2", "3|3"}));
        EXPECT_EQ(other.rows("PRAGMA integrity_check"), Rows{"ok"});
    }
}

// A record set that read a recipe before another copy or program deleted it
// and added one: the key it holds is gone, so its delete passes over the gone
// recipe, its delete-all keeps the new recipe outside its set, and its save
// fails with 3021 instead of writing over the new recipe.
TEST(Keys, AStaleRecordSetNeverReachesARecipeAddedAfterTheOneItRead)
{
    // Another program deletes recipe 5 and adds recipe "99" without a key.
    const auto replaceRecipe5 = [](const std::string &path) {
        EXPECT_EQ(OtherProgram(path).exec("DELETE FROM 配方 WHERE id = 5; "
                                          "INSERT INTO 配方 (配方编号) VALUES ('99')"),
                  "");
    };
    const struct {
        const char *name;
        int recipes;
        std::optional<std::string> query; // the set's query value; the whole table without one
        std::function<void(Recordset &)> before; // on the set as it stands on its last recipe
        std::function<void(const std::string &)> meanwhile;
        std::function<void(Recordset &)> act;
        Rows after; // id|配方编号 of the file
    } cases[] = {
        {"delete, after another copy deleted and added", 5, std::nullopt, [](Recordset &) {},
         [](const std::string &path) {
             auto db = RecipeDatabase::open(path);
             Recordset b(*db);
             b.open("配方");
             b.MoveLast();
             ASSERT_TRUE(b.deleteUnlessLast());
             b.AddNew();
             b.setField("配方编号", "B的新配方");
             b.Update();
         },
         [](Recordset &a) { EXPECT_TRUE(a.deleteUnlessLast()); },
         {"1|1", "2|2", "3|3", "4|4", "6|B的新配方"}},
        {"delete all of a query's set", 12, "1", [](Recordset &) {},
         [](const std::string &path) {
             EXPECT_EQ(OtherProgram(path).exec("DELETE FROM 配方 WHERE id = 12; "
                                               "INSERT INTO 配方 (配方编号) VALUES ('77')"),
                       "");
         },
         [](Recordset &a) {
             a.moveToNearest(0, 1);
             while (a.deleteUnlessLast())
                 a.moveToNearest(0, 1);
         },
         {"2|2", "3|3", "4|4", "5|5", "6|6", "7|7", "8|8", "9|9", "11|11", "13|77"}},
        {"save of a change", 5, std::nullopt, [](Recordset &a) { a.Edit(); },
         replaceRecipe5,
         [](Recordset &a) {
             std::vector<std::string> bound(a.current().begin(), a.current().begin() + kBoundColumnCount);
             bound[boundIndexOf("shuoming")] = "改过";
             try {
                 a.UpdateRecord(bound);
                 ADD_FAILURE() << "saved";
             } catch (const Failure &e) {
                 EXPECT_EQ(e.number(), kErrNoCurrentRecord);
             }
         },
         {"1|1", "2|2", "3|3", "4|4", "6|99"}},
        {"save of a changed field", 5, std::nullopt, [](Recordset &a) { a.Edit(); },
         replaceRecipe5,
         [](Recordset &a) {
             a.setField("配方编号", "改过");
             try {
                 a.Update();
                 ADD_FAILURE() << "saved";
             } catch (const Failure &e) {
                 EXPECT_EQ(e.number(), kErrNoCurrentRecord);
             }
             EXPECT_EQ(a.editMode(), Recordset::EditMode::Edit);
         },
         {"1|1", "2|2", "3|3", "4|4", "6|99"}},
    };
    for (const FileKind &kind : {kNew, kEarlier}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            const auto dir = freshDir("stalekey");
            const auto path = (dir / "沥青配方表").string();
            ASSERT_TRUE(kind.make(path, numbered(c.recipes)));
            auto db = RecipeDatabase::open(path);
            Recordset a(*db);
            if (c.query) {
                ASSERT_EQ(OtherProgram(path).exec("UPDATE 配方查询 SET 查询值 = '" + *c.query + "'"), "");
                a.open("select * from 配方 where instr(配方编号,查询值)>0", c.query);
            } else {
                a.open("配方");
            }
            a.MoveLast();
            c.before(a);
            c.meanwhile(path);
            c.act(a);
            EXPECT_EQ(OtherProgram(path).rows("SELECT id, 配方编号 FROM 配方 ORDER BY id"), c.after);
        }
    }
}

// A delete reaches only the recipe its record set read. One that another
// program changed or replaced since, or a new one that took its key, stays
// until the caller takes it as the file holds it now (replaceStored), and
// then only that version goes. The query columns, which every query
// rewrites, are no part of it; a delete-all step deletes what the key holds.
TEST(Keys, AStaleDeleteTakesOnlyTheRecipeItRead)
{
    const FileKind kStuck{"a file that cannot get AUTOINCREMENT",
                          [](const std::string &path, const std::vector<RowSpec> &rows) {
                              return makeEarlierDb(path, rows, "CREATE TABLE 配方数据_重建 (x)");
                          }};
    const std::string deleteAndAdd = "DELETE FROM 配方 WHERE id = 5; INSERT INTO 配方 (配方编号) VALUES ('新');";
    const struct {
        const char *name;
        const FileKind &kind;
        std::string meanwhile; // by another program, after the set read recipe 5
        std::optional<std::string> now; // the number the file then holds on key 5; none: deleted at once
        Recordset::DeleteCheck check = Recordset::DeleteCheck::AsRead;
    } cases[] = {
        {"unchanged but for another copy's query", kNew, "UPDATE 配方查询 SET 查询值 = 'q'", std::nullopt},
        {"changed", kNew, "UPDATE 配方 SET 价格1 = '93' WHERE id = 5", "5"},
        {"replaced on its key", kNew,
         "INSERT OR REPLACE INTO 配方 (id, 配方编号, 沥青型号) VALUES (5, '88', 'AC-88')", "88"},
        {"its key given again, the counter lowered", kNew,
         "UPDATE sqlite_sequence SET seq = 4 WHERE name = '配方数据';" + deleteAndAdd, "新"},
        {"its key given again, the counter's row removed", kNew,
         "DELETE FROM sqlite_sequence WHERE name = '配方数据';" + deleteAndAdd, "新"},
        {"its key given again in a file without AUTOINCREMENT", kStuck, deleteAndAdd, "新"},
        {"replaced, by a delete-all step", kNew, "UPDATE 配方 SET 配方编号 = '88' WHERE id = 5", std::nullopt,
         Recordset::DeleteCheck::AnyVersion},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = freshDir("staledelete");
        const auto path = (dir / "沥青配方表").string();
        ASSERT_TRUE(c.kind.make(path, numbered(5)));
        auto db = RecipeDatabase::open(path);
        Recordset a(*db);
        a.open("配方");
        a.MoveLast();
        OtherProgram other(path);
        ASSERT_EQ(other.exec(c.meanwhile), "");
        const auto onKey5 = [&] { return other.rows("SELECT 配方编号 FROM 配方 WHERE id = 5"); };
        if (!c.now) {
            EXPECT_TRUE(a.deleteUnlessLast(c.check));
            EXPECT_EQ(onKey5(), Rows{});
            continue;
        }
        const auto refused = [&](const std::string &number) {
            try {
                a.deleteUnlessLast();
                ADD_FAILURE() << "deleted";
            } catch (const Failure &e) {
                EXPECT_EQ(e.number(), kErrChangedElsewhere);
            }
            EXPECT_EQ(onKey5(), Rows{number});
            EXPECT_EQ(a.storedElsewhere().at(recipeColumnIndex("配方编号")), number);
        };
        // Refused: the set still shows the recipe it read, the file keeps its own.
        refused(*c.now);
        EXPECT_EQ(a.Field("配方编号"), "5");
        // Taken as it is now, but changed once more before the delete: refused again.
        a.replaceStored();
        EXPECT_EQ(a.Field("配方编号"), *c.now);
        ASSERT_EQ(other.exec("UPDATE 配方 SET 说明 = '再改' WHERE id = 5"), "");
        refused(*c.now);
        a.replaceStored();
        EXPECT_TRUE(a.deleteUnlessLast());
        EXPECT_EQ(onKey5(), Rows{});
        EXPECT_EQ(other.rows("SELECT id FROM 配方 ORDER BY id"), (Rows{"1", "2", "3", "4"}));
    }
}

// Another program that takes the backup's name while the copy is written
// keeps its file: the conversion waits for the next open.
TEST(Keys, ABackupNameTakenWhileTheCopyIsWrittenStaysTheOtherProgramsFile)
{
    for (const bool unnamedFiles : {true, false}) {
        SCOPED_TRACE(unnamedFiles ? "unnamed files" : "no unnamed files");
        setUnnamedBackups(unnamedFiles);
        const auto dir = freshDir("taken");
        const auto path = (dir / "沥青配方表").string();
        ASSERT_TRUE(kEarlier.make(path, numbered(3)));
        RecipeDatabase::setOnChangeStep([&](const char *step) {
            if (std::string_view(step) == "backup opened")
                std::ofstream(path + ".bak") << "another program's";
        });
        RecipeDatabase::open(path);
        RecipeDatabase::setOnChangeStep({});
        EXPECT_FALSE(autoincrement(path));
        EXPECT_EQ(bytesOf(dir / "沥青配方表.bak"), "another program's");
        RecipeDatabase::open(path);
        EXPECT_TRUE(autoincrement(path));
        EXPECT_EQ(filesIn(dir), (std::set<std::string>{"沥青配方表", "沥青配方表.bak"}));
        EXPECT_EQ(bytesOf(dir / "沥青配方表.bak"), "another program's");
    }
    setUnnamedBackups(true);
}

// A conversion at the open cut short at any of its steps, by the end of the
// process or by a failure, is done by the next open: the file in the journal
// mode the conversion gives it (WAL mode kept, the rollback journal after a
// move from the one-table layout), every recipe, no row of sqlite_sequence
// for a table that is gone, and nothing of the program's beside it, while a
// user's own files named like backups stay as they were.
TEST(Keys, AConversionCutShortAnywhereIsDoneByTheNextOpen)
{
    const std::string sequenceRow =
        "CREATE TABLE 日志 (k INTEGER PRIMARY KEY AUTOINCREMENT); INSERT INTO sqlite_sequence VALUES ('配方数据', 3);";
    const struct {
        const char *name;
        const FileKind &kind;
        std::string changes; // by another program, before
        const char *journal; // after the next open
        std::vector<std::string> users; // a user's own files beside it
        bool unnamedFiles = true; // whether the file system keeps them
    } cases[] = {
        {"a file of the previous version in WAL mode", kEarlier, sequenceRow + "PRAGMA journal_mode = WAL", "wal", {}},
        {"a file of the previous version beside a user's .bak and .bak1", kEarlier, sequenceRow, "delete",
         {"沥青配方表.bak", "沥青配方表.bak1"}},
        {"a one-table file in WAL mode", kOneTable, "PRAGMA journal_mode = WAL", "delete", {}},
        {"a file of the previous version beside a user's .bak, where there are no unnamed files", kEarlier,
         sequenceRow, "delete", {"沥青配方表.bak"}, false},
    };
    enum class End { Killed, Failed };
    for (const auto &c : cases) {
        setUnnamedBackups(c.unnamedFiles);
        const auto original = (freshDir("cutshort") / "沥青配方表").string();
        ASSERT_TRUE(c.kind.make(original, numbered(5)));
        ASSERT_EQ(OtherProgram(original).exec(c.changes), "");
        const Rows recipes = OtherProgram(original).rows("SELECT id, 配方编号 FROM 配方 ORDER BY id");
        // The steps of the conversion, as a whole one goes through them.
        std::vector<std::string> steps;
        {
            const auto path = (freshDir("steps") / "沥青配方表").string();
            std::filesystem::copy_file(original, path);
            RecipeDatabase::setOnChangeStep([&](const char *step) { steps.emplace_back(step); });
            RecipeDatabase::open(path);
            RecipeDatabase::setOnChangeStep({});
            ASSERT_GE(steps.size(), 7u) << c.name;
        }
        for (const End end : {End::Killed, End::Failed}) {
            for (size_t at = 0; at < steps.size(); ++at) {
                SCOPED_TRACE(std::string(c.name) + (end == End::Killed ? ", killed at " : ", failed at ") +
                             steps[at]);
                const auto dir = freshDir("cutshort");
                const auto path = (dir / "沥青配方表").string();
                std::filesystem::copy_file(original, path);
                for (const auto &name : c.users)
                    std::ofstream(dir / name) << "a user's own " << name;
                size_t reached = 0;
                RecipeDatabase::setOnChangeStep([&](const char *) {
                    if (reached++ != at)
                        return;
                    if (end == End::Killed)
                        std::raise(SIGKILL);
                    throw Failure(kErrDatabase, "failed here");
                });
                if (end == End::Killed) {
                    const pid_t child = ::fork();
                    ASSERT_GE(child, 0);
                    if (child == 0) {
                        try {
                            RecipeDatabase::open(path);
                        } catch (...) {
                        }
                        ::_exit(0); // not killed: the step was never reached
                    }
                    int status = 0;
                    ASSERT_EQ(::waitpid(child, &status, 0), child);
                    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
                } else {
                    try {
                        RecipeDatabase::open(path);
                    } catch (const Failure &) {
                    }
                    EXPECT_GT(reached, at);
                }
                RecipeDatabase::setOnChangeStep({});
                RecipeDatabase::open(path);
                {
                    OtherProgram other(path);
                    EXPECT_EQ(other.rows("PRAGMA journal_mode"), Rows{c.journal});
                    EXPECT_EQ(other.rows("SELECT id, 配方编号 FROM 配方 ORDER BY id"), recipes);
                    EXPECT_EQ(other.rows("SELECT name FROM sqlite_sequence"), Rows{"配方数据"});
                    EXPECT_EQ(other.rows("PRAGMA integrity_check"), Rows{"ok"});
                }
                EXPECT_TRUE(autoincrement(path));
                std::set<std::string> beside{"沥青配方表"};
                for (const auto &name : c.users) {
                    beside.insert(name);
                    EXPECT_EQ(bytesOf(dir / name), "a user's own " + name);
                }
                EXPECT_EQ(filesIn(dir), beside);
            }
        }
    }
    setUnnamedBackups(true);
}
