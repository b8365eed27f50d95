#pragma once
// Small recipe databases for tests, in a fresh temporary folder (see temp_dir.h).
#include "platform/files.h"
#include "support/temp_dir.h"
#include "store/columns.h"
#include "store/layout.h"
#include "store/recordset.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace kx::test {

using RowSpec = std::map<std::string, std::string>;

// Creates a database at `path` holding `rows` (unnamed columns empty).
inline void makeDb(const std::string &path, const std::vector<RowSpec> &rows)
{
    auto db = RecipeDatabase::create(path);
    db->transaction([&] {
        for (const auto &r : rows)
            db->insertRow({r.begin(), r.end()});
    });
}

// Inserts `rows` into 配方 of `db`; false when a statement failed.
inline bool insertRecipes(sqlite3 *db, const std::vector<RowSpec> &rows)
{
    for (const auto &r : rows) {
        std::string names, marks;
        for (const auto &[c, v] : r) {
            names += (names.empty() ? "" : ", ") + quoteIdentifier(c);
            marks += marks.empty() ? "?" : ", ?";
        }
        sqlite3_stmt *st = nullptr;
        const std::string insert = "INSERT INTO \"配方\" (" + names + ") VALUES (" + marks + ")";
        bool ok = sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr) == SQLITE_OK;
        int i = 0;
        for (const auto &[c, v] : r)
            sqlite3_bind_text(st, ++i, v.c_str(), -1, SQLITE_TRANSIENT);
        ok = ok && sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        if (!ok)
            return false;
    }
    return true;
}

// A database in the earlier layout: table 配方 holding all 218 columns, as
// files written before carry it, with its sort index. `declared` gives a
// column another declaration than "TEXT NOT NULL DEFAULT ''" (and "id" another
// than "INTEGER PRIMARY KEY"); `extraSql`
// runs after the rows are in (columns, indexes, triggers of other programs).
// Returns false when a statement failed.
inline bool makeWideDb(const std::string &path, const std::vector<RowSpec> &rows,
                       const std::map<std::string, std::string> &declared = {}, const std::string &extraSql = {})
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return sqlite3_close(db), false;
    const auto id = declared.find("id");
    std::string sql = "CREATE TABLE \"配方\" (\"id\" " + (id == declared.end() ? "INTEGER PRIMARY KEY" : id->second);
    for (const auto &c : recipeColumns()) {
        const auto d = declared.find(c);
        sql += ", " + quoteIdentifier(c) + " " + (d == declared.end() ? "TEXT NOT NULL DEFAULT ''" : d->second);
    }
    sql += "); CREATE INDEX \"排序3\" ON \"配方\" (coalesce(\"年\", '') || coalesce(\"配方编号\", '')); BEGIN;";
    bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && insertRecipes(db, rows);
    ok = sqlite3_exec(db, ("COMMIT; " + extraSql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    sqlite3_close(db);
    return ok;
}

// A database as the previous version made it: the present layout, whose
// 配方数据 gets keys as SQLite gives them without AUTOINCREMENT, holding
// `rows` inserted through 配方. `dataTable` is another text to make 配方数据
// by; `extraSql` runs after the rows are in. Returns false when a statement failed.
inline bool makeEarlierDb(const std::string &path, const std::vector<RowSpec> &rows, const std::string &extraSql = {},
                          std::string dataTable = {})
{
    if (dataTable.empty()) {
        dataTable = dataTableSql();
        dataTable.erase(dataTable.find(" AUTOINCREMENT"), 14);
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return sqlite3_close(db), false;
    bool ok = sqlite3_exec(db, (dataTable + "; " + queryTableSql()).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const auto &o : layoutObjects(tableColumns(db, kRecipeDataTable), tableColumns(db, kRecipeQueryTable)))
        ok = ok && sqlite3_exec(db, o.sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && insertRecipes(db, rows);
    ok = sqlite3_exec(db, ("COMMIT; " + extraSql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    sqlite3_close(db);
    return ok;
}

// A fresh program folder that the program reads its files from.
struct ProgramFolder {
    std::filesystem::path dir;
    explicit ProgramFolder(const std::string &tag) : dir(freshDir(tag)) { setProgramFolder(dir.string()); }
    // The recipe database's path (its folder is made).
    std::string db() const
    {
        std::filesystem::create_directories(dir / "数据库");
        return (dir / "数据库" / "沥青配方表").string();
    }
    // A database of one recipe, so that showing the window opens it quietly.
    void oneRecipe() const { makeDb(db(), {{{"配方编号", "1"}}}); }
    // A preset design-range file in 型号.
    void preset(const std::string &file, const std::string &bytes) const
    {
        std::filesystem::create_directories(dir / "型号");
        std::ofstream(dir / "型号" / file, std::ios::binary) << bytes;
    }
};

} // namespace kx::test
