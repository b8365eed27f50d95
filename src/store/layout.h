#pragma once
// The layout of the recipe file: the two tables, the view 配方 over them and
// the triggers that make the view take writes as a table would; and the
// backups that a move from the earlier one-table layout keeps beside the file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace kx {

// `s` with the ASCII letters in lower case (SQL keywords and names compare so).
std::string asciiLower(std::string_view s);

// One column of a table as the file declares it (PRAGMA table_xinfo).
struct TableColumn {
    std::string name;
    std::string type; // the declared type, as written
    bool notNull = false;
    std::optional<std::string> defaultSql; // the default value's expression, as written
    int pk = 0;                            // position in the primary key, 0 when not in it
    int hidden = 0;                        // 2 or 3: a generated column, which cannot be written
};

// The columns of `table` in their stored order; empty when there is no such table.
std::vector<TableColumn> tableColumns(sqlite3 *db, const char *table);

// The type name of the affinity that SQLite gives a column of the declared
// type `declared`, so that a column declared with it stores every value as
// the original column did.
const char *affinityName(std::string_view declared);

// The two tables of a new file.
std::string dataTableSql();
// The text `createTable` of a CREATE TABLE with AUTOINCREMENT added to its
// primary key, as the key column's constraint or in its PRIMARY KEY (...);
// nothing when it declares no primary key. Whether SQLite takes the result
// is for SQLite to say.
std::optional<std::string> withAutoincrement(std::string_view createTable);
// The table of the two query columns, declared as `valueColumn`, `typeColumn`
// (type and constraints, after the name).
std::string queryTableSql(const std::string &valueColumn = "TEXT DEFAULT ''",
                          const std::string &typeColumn = "TEXT DEFAULT ''");
// The declaration of a query column that stores and refuses values as the
// column `c` of the one-table layout did: its type's affinity, NOT NULL and
// DEFAULT. A NOT NULL column without a default gets the default '', since a
// recipe's query row is made before its query values are written.
std::string queryColumnDeclaration(const TableColumn &c);

// The text that `after` lacks of `before`, when `after` is `before` with one
// piece cut out (as DROP COLUMN cuts a column's definition out of its table's).
// Where the text around the cut repeats, the piece found may be shifted
// along it, in whole characters.
std::string cutPiece(std::string_view before, std::string_view after);
// Whether a column definition holds a constraint beyond its type, NOT NULL
// and DEFAULT (CHECK, COLLATE, REFERENCES, UNIQUE, a generated value, ...).
bool holdsConstraint(std::string_view definition);

// A view or trigger of the layout, with the exact text it is created by.
struct SchemaObject {
    std::string name;
    std::string sql;
};

// The view 配方 over 配方数据 (whose columns are `dataColumns`, its key
// "id" among them) and 配方查询 (`queryColumns`), and the triggers that keep
// the two tables in step and take inserts, updates and deletes through the
// view. Columns of 配方数据 that the program does not know are shown after the
// query columns; the key is shown once more as "rowid" unless a column has
// that name. In the order they are made.
std::vector<SchemaObject> layoutObjects(const std::vector<TableColumn> &dataColumns,
                                        const std::vector<TableColumn> &queryColumns);

// Program backups carry this application id in their header, so that a copy
// left by an interrupted move is told apart from a user's file of that name.
inline constexpr std::uint32_t kBackupMark = 0x4B584241; // "KXBA"

// Whether `file` is an SQLite file with the backup mark.
bool isOwnBackup(const std::filesystem::path &file);
// The first of "<path>.bak", "<path>.bak1", ... that names no file, and
// whose "<name>.part" names none.
std::string freeBackupName(const std::string &path);
// Copies the database file of the connection `db` byte for byte to the new
// file `to`, with the backup mark, reading it through the connection's own
// file handle, so that the locks the connection holds stay. `to` names the
// copy only once it is whole, also when the process ends in between (where
// the file system keeps unnamed files; elsewhere it is written as
// "<to>.part" and renamed). Throws when `to` exists or the copy fails; a
// partial copy is removed. `step` is called once the copy is open and after
// each block.
void writeBackup(sqlite3 *db, const std::string &to, const std::function<void(const char *)> &step = {});
// Test seam: off, backups are written as on a file system without unnamed
// files.
void setUnnamedBackups(bool on);
// Removes every "<path>.bak", "<path>.bak<n>" that carries the backup mark,
// and every "<that name>.part" that is empty or carries it; other files are
// left alone.
void removeOwnBackups(const std::string &path);

} // namespace kx
