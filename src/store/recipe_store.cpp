/*
 * Keeps recipes in an SQLite file and moves them through a navigable record set. RecipeDatabase
 * opens or creates the file, checks that every program column is present, and moves a single-table
 * `kRecipeTable` into `kRecipeDataTable` plus `kRecipeQueryTable` behind a view and triggers. It
 * also provides sort indexes, cached prepared statements, transactions, savepoints, and row writes
 * split across the two tables. translateSource turns a small record-source language into a key
 * query and an optional filter query. Recordset holds the ordered keys and the current row's
 * texts, reads rows as it moves, and tracks edit mode and changed columns. It writes through
 * RecipeDatabase, calling `committed()` after each save and `onChanged_` after each position
 * change.
 */
#include "recipe_store.h"

#include "store/layout.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <unordered_set>

namespace kx {

namespace {

// Masks to the low byte, the primary result code, so extended codes such as a busy snapshot map
// like their base code. Read-only and permission codes give kErrReadOnly, busy and locked give
// kErrBusy, and everything else gives kErrDatabase.
int errorNumberOf(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return kErrReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return kErrBusy;
    default:
        return kErrDatabase;
    }
}

// The failure of an SQLite result code, with a plain word for a busy file.
Failure failureOf(int rc, const std::string &detail)
{
    // Only busy and locked codes get the extra wording; every other code keeps the detail
    // unchanged.
    const int number = errorNumberOf(rc);
    if (number == kErrBusy)
        return Failure(number, "数据库正被另一个程序使用,请稍后再试 (" + detail + ")");
    return Failure(number, detail);
}

// Each byte goes through unsigned char before std::tolower, since the bytes of non-ASCII text such
// as the Chinese column names would otherwise be negative values.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

// --- RecipeDatabase -------------------------------------------------------

namespace {

// Short alias for quoteIdentifier, used wherever this file builds SQL around a table, column or
// index name.
std::string q(std::string_view name) { return quoteIdentifier(name); }

} // namespace

// Takes over a handle that is already open. With the 500 ms busy timeout, a locked file is retried
// for half a second before SQLITE_BUSY turns into kErrBusy. A negative cache_size counts KiB, so
// -32768 asks for a 32 MiB page cache.
RecipeDatabase::RecipeDatabase(sqlite3 *db, std::string path) : db_(db), path_(std::move(path))
{
    sqlite3_busy_timeout(db_, 500);
    // Settings of this connection only. The file keeps SQLite's rollback
    // journal with full syncs, so a committed recipe survives a crash or a
    // power loss; a larger page cache keeps the narrow indexes in memory.
    sqlite3_exec(db_, "PRAGMA cache_size = -32768; PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
}

// Cached statements are finalized first, because sqlite3_close refuses to close a connection that
// still has unfinalized statements.
RecipeDatabase::~RecipeDatabase()
{
    for (auto &[sql, st] : cache_)
        sqlite3_finalize(st);
    sqlite3_close(db_);
}

// Opens only an existing regular file; a new file comes from create. The order is: wrap the
// handle, check columns, migrate an old single-table file or insist on the two new tables, then
// refresh the view, triggers and indexes as far as the file allows.
std::unique_ptr<RecipeDatabase> RecipeDatabase::open(const std::string &path)
{
    // The error_code overload makes a failed stat count as a missing file instead of throwing
    // filesystem_error.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw Failure(kErrFileNotFound, "数据库文件不存在: " + path);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed here
        // before throwing.
        std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        throw Failure(kErrDatabase, "数据库打不开: " + msg);
    }
    // From here on, any throw closes the connection through the unique_ptr.
    std::unique_ptr<RecipeDatabase> self(new RecipeDatabase(db, path));
    // Every column the program names must be there.
    std::vector<bool> seen(recipeColumns().size(), false);
    sqlite3_stmt *st = nullptr;
    std::string sql = "PRAGMA table_info(" + quoteIdentifier(kRecipeTable) + ")";
    rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    if (rc != SQLITE_OK)
        throw failureOf(rc, std::string("数据库打不开: ") + sqlite3_errmsg(db));
    // Column 1 of table_info is the column name. Names outside recipeColumns() give -1 and are
    // ignored, so extra columns are allowed. For a file already moved, this lists the view's
    // columns.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char *name = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
        int i = name ? recipeColumnIndex(name) : -1;
        if (i >= 0)
            seen[i] = true;
    }
    sqlite3_finalize(st);
    // The loop also stops on errors; only SQLITE_DONE means the whole column list was read.
    if (rc != SQLITE_DONE)
        throw failureOf(rc, std::string("数据库打不开: ") + sqlite3_errmsg(db));
    for (size_t i = 0; i < seen.size(); ++i)
        if (!seen[i])
            throw Failure(kErrDatabase, "数据库中的表 配方 缺少列 " + recipeColumns()[i]);
    // objectType gives "" for a missing name. A table under this name is the old layout and is
    // moved. Otherwise both new tables must exist as tables, whatever `kRecipeTable` now is.
    if (self->objectType(kRecipeTable) == "table") {
        self->migrate();
    } else if (self->objectType(kRecipeDataTable) != "table" || self->objectType(kRecipeQueryTable) != "table") {
        throw Failure(kErrDatabase, "数据库中的 配方 不是本程序的表");
    }
    // Only Failure is caught; any other exception still leaves open and releases the connection.
    try {
        self->ensureLayout();
        self->ensureSortIndexes();
    } catch (const Failure &) {
        // A read-only or locked file keeps the view it has and sorts without the indexes.
    }
    return self;
}

// Returns an empty string when the table can be renamed as it is; otherwise returns the message
// naming the first obstacle found. The checks run in order: an ordinary rowid table (wr = 0), one
// key column, the triggers on it, then foreign keys pointing at it.
std::string RecipeDatabase::unmovableReason(const std::vector<TableColumn> &old)
{
    const auto first = [&](const char *sql) { return firstText(sql, kRecipeTable); };
    // The table becomes 配方数据 as it is, with its key, its columns, their
    // values and its indexes; what cannot go along is said.
    if (first("SELECT type FROM pragma_table_list(?1) WHERE schema = 'main' AND type = 'table' AND wr = 0") !=
        std::optional<std::string>("table"))
        return "表 配方 不是带行号的普通表";
    const auto id = std::find_if(old.begin(), old.end(), [](const TableColumn &c) { return c.name == "id"; });
    const bool onlyKey = std::count_if(old.begin(), old.end(), [](const TableColumn &c) { return c.pk != 0; }) == 1;
    // For example, `id INTEGER PRIMARY KEY` gives pk 1 and type "integer" and passes. `id INT
    // PRIMARY KEY` fails on the type. A two-column key fails onlyKey even when id is its first
    // column.
    if (id == old.end() || id->pk != 1 || !onlyKey || lower(id->type) != "integer")
        return "表 配方 的键不是整数列 id";
    if (auto trigger = first("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1"))
        return "表 配方 上有触发器“" + *trigger + "”,新的格式中无法保留它";
    // Joins every table with its foreign key list; `"table"` is quoted because it is a keyword,
    // and it names the table referenced.
    if (auto table = first("SELECT m.name FROM sqlite_master AS m, pragma_foreign_key_list(m.name) AS f "
                           "WHERE m.type = 'table' AND f.\"table\" = ?1"))
        return "表“" + *table + "”有指向表 配方 的外键,新的格式中无法保留它";
    return {};
}

void RecipeDatabase::migrate()
{
    // The whole file is locked while it changes layout, and a copy of it
    // stays beside it until the change has committed. The table is renamed,
    // not copied: every column, value, constraint and index stays as it was
    // stored, and only the two query columns move to 配方查询. Renaming in
    // the legacy way leaves the texts of other views and triggers naming 配方
    // alone; they now read and write the view.
    exec("BEGIN EXCLUSIVE");
    // Stays empty until the copy is written, which lets the catch tell whether there is a copy to
    // remove.
    std::string backup;
    try {
        const auto old = tableColumns(db_, kRecipeTable);
        // Refusals come before the backup, so a file that cannot be moved gets no copy.
        if (const std::string why = unmovableReason(old); !why.empty())
            throw Failure(kErrDatabase, why);
        backup = freeBackupName(path_);
        writeBackup(path_, backup);
        // The query columns keep the affinity of their old declared types. The search cannot miss,
        // because open has already found every column of recipeColumns() in this table.
        const auto declared = [&](const char *name) {
            const auto c = std::find_if(old.begin(), old.end(), [&](const TableColumn &c) { return c.name == name; });
            return affinityName(c->type);
        };
        // The data-table columns in their stored order; the view and triggers are generated from
        // them.
        std::vector<TableColumn> data;
        for (const auto &c : old)
            if (tableOf(c.name) == RecipeTable::Data)
                data.push_back(c);
        exec("PRAGMA legacy_alter_table = ON");
        // Renaming keeps every rowid, so the query rows copied next share their recipe's id.
        exec("ALTER TABLE " + q(kRecipeTable) + " RENAME TO " + q(kRecipeDataTable));
        exec(queryTableSql(declared(kQueryValueColumn), declared(kQueryTypeColumn)));
        exec("INSERT INTO " + q(kRecipeQueryTable) + " (\"id\", " + q(kQueryValueColumn) + ", " + q(kQueryTypeColumn) +
             ") SELECT \"id\", " + q(kQueryValueColumn) + ", " + q(kQueryTypeColumn) + " FROM " + q(kRecipeDataTable));
        // The view comes before the query columns leave 配方数据, so that
        // the schema still reads whole at each step.
        makeLayout(layoutObjects(data));
        // SQLite refuses to drop a column that an index, a table constraint or
        // a view still needs; the column's own constraints would go with it
        // unsaid, so they refuse the move too.
        for (const char *column : {kQueryValueColumn, kQueryTypeColumn}) {
            // The stored CREATE text of the data table is taken before and after each drop, and
            // the two texts go to cutPiece. The piece it returns is then checked for constraints
            // the dropped column carried.
            const std::string before = schemaSql(kRecipeDataTable);
            exec("ALTER TABLE " + q(kRecipeDataTable) + " DROP COLUMN " + q(column));
            if (holdsConstraint(cutPiece(before, schemaSql(kRecipeDataTable))))
                throw Failure(kErrDatabase, "列 " + std::string(column) + " 带有约束,新的格式中无法保留它");
        }
        exec("PRAGMA legacy_alter_table = OFF");
        ensureSortIndexes();
        exec("COMMIT");
    } catch (const std::exception &e) {
        // SQLite's schema changes are transactional, so this ROLLBACK also undoes the rename, the
        // new table and the dropped columns; errors from these cleanup statements are ignored.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "PRAGMA legacy_alter_table = OFF", nullptr, nullptr, nullptr);
        std::error_code ec;
        // A nonzero autocommit means no transaction is left open, so the rollback took effect and
        // the copy is redundant. If a transaction is somehow still open, the copy is kept.
        if (!backup.empty() && sqlite3_get_autocommit(db_))
            std::filesystem::remove(backup, ec); // rolled back: the file is as it was
        // Every failure, including a refusal from unmovableReason, reaches the caller as one
        // Failure saying the file was not changed.
        throw Failure(errorNumberOf(e), std::string("数据库不能转换为新的格式,文件未改动: ") + e.what());
    }
    // This backup and any that an interrupted move of this file left behind.
    removeOwnBackups(path_);
}

// Runs in this order: save the SQL of foreign triggers on the view, drop this program's view and
// triggers, run the given objects' SQL in list order, then replay the saved triggers once the view
// exists again.
void RecipeDatabase::makeLayout(const std::vector<SchemaObject> &objects)
{
    // Dropping the view drops every trigger on it: those of other programs are made again after ours.
    std::vector<std::string> others;
    sqlite3_stmt *st = statement("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 AND name "
                                 "NOT IN ('配方_添加', '配方_修改', '配方_删除') AND sql IS NOT NULL");
    sqlite3_bind_text(st, 1, kRecipeTable, -1, SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        others.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    // The statement is reset before the error check, so the cached statement is free for reuse
    // even when reading fails.
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        fail(rc);
    // IF EXISTS lets one list serve a file that has none of these objects yet. It also covers
    // trigger drops that follow the view's drop, which has already removed its triggers.
    for (const auto &o : objects)
        exec(o.name == kRecipeTable ? "DROP VIEW IF EXISTS " + q(o.name) : "DROP TRIGGER IF EXISTS " + q(o.name));
    for (const auto &o : objects)
        exec(o.sql);
    for (const auto &sql : others)
        exec(sql);
}

// Rebuilds from the data table's current columns, so a column added to the data table later shows
// up in the view.
void RecipeDatabase::makeLayout() { makeLayout(layoutObjects(tableColumns(db_, kRecipeDataTable))); }

// A missing object reads as "", which never equals generated SQL, so it counts as out of date. One
// mismatch rebuilds every object in a single transaction. The && skips the lookups left after the
// first mismatch.
void RecipeDatabase::ensureLayout()
{
    // Files of earlier versions, and files whose 配方数据 gained a column
    // since, get the view and triggers of this version.
    const auto objects = layoutObjects(tableColumns(db_, kRecipeDataTable));
    bool current = true;
    for (const auto &o : objects)
        current = current && schemaSql(o.name.c_str()) == o.sql;
    if (!current)
        transaction([&] { makeLayout(objects); });
}

// Refuses any existing path, a directory included. The data table, query table, view, triggers and
// indexes are created in one transaction, so a failure there leaves none of them.
std::unique_ptr<RecipeDatabase> RecipeDatabase::create(const std::string &path)
{
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        throw Failure(kErrInvalidCall, "file exists: " + path);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "cannot create";
        sqlite3_close(db);
        throw Failure(kErrDatabase, msg);
    }
    std::unique_ptr<RecipeDatabase> self(new RecipeDatabase(db, path));
    self->transaction([&] {
        self->exec(dataTableSql());
        self->exec(queryTableSql());
        self->makeLayout();
        self->ensureSortIndexes();
    });
    return self;
}

// translateSource builds its ORDER BY with the same orderKeyExpression, so its text matches these
// indexed expressions exactly. Only these three column lists can be served from an index. IF NOT
// EXISTS keeps an existing index of the same name even when its definition differs.
void RecipeDatabase::ensureSortIndexes()
{
    // One index per sort order of the program: the concatenated key, then the
    // row key, so an ordered refresh reads the index instead of sorting.
    static const std::vector<std::vector<std::string>> orders = {
        {"沥青型号", "年", "月", "日", "配方编号"},
        {"配方编号", "年", "月", "日"},
        {"年", "月", "日", "配方编号"},
    };
    const std::string data = q(kRecipeDataTable);
    for (size_t i = 0; i < orders.size(); ++i)
        exec("CREATE INDEX IF NOT EXISTS \"排序" + std::to_string(i + 1) + "\" ON " + data + " (" +
             orderKeyExpression(orders[i]) + ")");
    // The stored order without reading the wide rows, and each recipe's
    // type beside its key for the listed-type query. It replaces the index
    // of keys alone that files of the first narrow layout have.
    exec("DROP INDEX IF EXISTS " + q("存储顺序"));
    // Dropped by the name "存储顺序" first, so that files of the first narrow layout lose it before
    // the replacement is created.
    exec("CREATE INDEX IF NOT EXISTS " + q(kStoredOrderIndex) + " ON " + data + " (\"id\", " + q("沥青型号") + ")");
    // The numbering scan, the type list, finding a row again and the filters
    // read only these columns: all of them in one narrow index.
    std::string cols;
    for (const char *c : {"沥青型号", "配方编号", "年", "月", "日", "6号20", "5号20", "4号20", "3号20", "2号20", "1号20",
                          "矿粉20"})
        cols += (cols.empty() ? "" : ", ") + q(c);
    // One index named "检索" over all twelve columns listed above, built as a comma-separated,
    // quoted list.
    exec("CREATE INDEX IF NOT EXISTS " + q("检索") + " ON " + data + " (" + cols + ")");
}

// Binds value to ?1 and returns the first column of the first row. It gives nullopt when there is
// no row and "" for a NULL column, so callers can tell no row apart from a row, but not NULL apart
// from empty text.
std::optional<std::string> RecipeDatabase::firstText(const char *sql, const char *value)
{
    sqlite3_stmt *st = statement(sql);
    sqlite3_bind_text(st, 1, value, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(st);
    std::optional<std::string> found;
    if (rc == SQLITE_ROW) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        found = t ? t : "";
    }
    sqlite3_reset(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(rc);
    return found;
}

// The stored CREATE text of the named object, or "" when there is no such object.
std::string RecipeDatabase::schemaSql(const char *name)
{
    return firstText("SELECT sql FROM sqlite_master WHERE name = ?", name).value_or("");
}

// For example, a name with no schema object gives "", which open treats as not a table.
std::string RecipeDatabase::objectType(const char *name)
{
    return firstText("SELECT type FROM sqlite_master WHERE name = ?", name).value_or("");
}

// Can run several semicolon-separated statements. SQLite's error text is freed with sqlite3_free
// after being copied into the Failure.
void RecipeDatabase::exec(const std::string &sql)
{
    char *err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw failureOf(rc, msg);
    }
}

// Looks up the exact SQL text in a cache that is searched linearly and never shrinks. A hit is
// reset with its bindings cleared, so callers always start fresh. A caller must finish stepping
// before asking for the same text again, because the request resets it. The cache owns every
// statement.
sqlite3_stmt *RecipeDatabase::statement(const std::string &sql)
{
    for (auto &[text, st] : cache_) {
        if (text == sql) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            return st;
        }
    }
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    cache_.emplace_back(sql, st);
    return st;
}

// Always throws, using the connection's latest error message.
void RecipeDatabase::fail(int rc) const { throw failureOf(rc, sqlite3_errmsg(db_)); }

// For statements that return no rows; SQLITE_ROW counts as a failure too. The reset comes first,
// so the statement is free again whatever happens.
void RecipeDatabase::run(sqlite3_stmt *st)
{
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        fail(rc);
}

// Each pass checks every column, so an unknown name throws in the Data pass before any row
// changes. For example, with one data column and one query column, two UPDATEs run, each WHERE id
// = ?. Each distinct column set is a new statement text and a new cache entry. Updating a missing
// key changes nothing and is not an error.
void RecipeDatabase::setColumns(int64_t key, const std::vector<std::pair<std::string, std::string>> &values)
{
    // One UPDATE per table, for the columns of `values` kept there.
    for (const RecipeTable table : {RecipeTable::Data, RecipeTable::Query}) {
        std::string sql;
        std::vector<const std::string *> bound;
        for (const auto &[column, value] : values) {
            if (recipeColumnIndex(column) < 0)
                throw Failure(kErrInvalidCall, "unknown column " + column);
            if (tableOf(column) != table)
                continue;
            sql += (bound.empty() ? "" : ", ") + q(column) + " = ?";
            // Points into values, which outlives the step; SQLITE_TRANSIENT makes SQLite copy the
            // text at bind time.
            bound.push_back(&value);
        }
        if (bound.empty())
            continue;
        sqlite3_stmt *st = statement("UPDATE " + q(tableName(table)) + " SET " + sql + " WHERE \"id\" = ?");
        for (size_t i = 0; i < bound.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), bound[i]->data(), static_cast<int>(bound[i]->size()),
                              SQLITE_TRANSIENT);
        // The key takes the last placeholder, after the columns.
        sqlite3_bind_int64(st, static_cast<int>(bound.size() + 1), key);
        run(st);
    }
}

// Everything runs in one savepoint, so a failure in the data insert or the query update leaves no
// row. Query columns are held back and written by UPDATE under the new id. With no data columns,
// DEFAULT VALUES still creates the recipe.
int64_t RecipeDatabase::insertRow(const std::vector<std::pair<std::string, std::string>> &values)
{
    int64_t key = 0;
    savepoint([&] {
        std::string names, marks;
        std::vector<std::pair<std::string, std::string>> query;
        std::vector<const std::string *> bound;
        for (const auto &[column, value] : values) {
            if (recipeColumnIndex(column) < 0)
                throw Failure(kErrInvalidCall, "unknown column " + column);
            if (tableOf(column) == RecipeTable::Query) {
                query.emplace_back(column, value);
                continue;
            }
            names += (bound.empty() ? "" : ", ") + q(column);
            marks += bound.empty() ? "?" : ", ?";
            bound.push_back(&value);
        }
        std::string sql = "INSERT INTO " + q(kRecipeDataTable);
        sql += bound.empty() ? std::string(" DEFAULT VALUES") : " (" + names + ") VALUES (" + marks + ")";
        sqlite3_stmt *st = statement(sql);
        for (size_t i = 0; i < bound.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), bound[i]->data(), static_cast<int>(bound[i]->size()),
                              SQLITE_TRANSIENT);
        run(st);
        // Read on the same connection straight after the insert, before any other statement can
        // change it.
        key = sqlite3_last_insert_rowid(db_);
        setColumns(key, query); // the query row itself came with the recipe
    });
    return key;
}

// A key with no row deletes nothing and still counts as success.
void RecipeDatabase::deleteRow(int64_t key)
{
    sqlite3_stmt *st = statement("DELETE FROM " + q(kRecipeDataTable) + " WHERE \"id\" = ?");
    sqlite3_bind_int64(st, 1, key);
    run(st); // its query row goes with it
}

// IMMEDIATE takes the write lock at BEGIN, so a busy file fails before any work. Any exception
// rolls back and is rethrown unchanged. This cannot nest, because BEGIN inside an open transaction
// fails; savepoint serves the nested case.
void RecipeDatabase::transaction(const std::function<void()> &work)
{
    exec("BEGIN IMMEDIATE");
    try {
        work();
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Inside a transaction this rolls back only the savepoint's work and leaves the outer transaction
// open. With no transaction open, the savepoint starts one, and RELEASE commits it.
void RecipeDatabase::savepoint(const std::function<void()> &work)
{
    exec("SAVEPOINT kx_step");
    try {
        work();
        exec("RELEASE kx_step");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK TO kx_step; RELEASE kx_step", nullptr, nullptr, nullptr);
        throw;
    }
}

// --- Source texts ---------------------------------------------------------

std::string orderKeyExpression(const std::vector<std::string> &columns)
{
    // Each column goes through coalesce, so a NULL adds nothing instead of making the whole key
    // NULL. For example, {"年", "月"} gives coalesce(quoted 年, '') || coalesce(quoted 月, '').
    std::string expr;
    for (size_t i = 0; i < columns.size(); ++i)
        expr += (i ? " || " : "") + ("coalesce(" + quoteIdentifier(columns[i]) + ", '')");
    return expr;
}

namespace {

// Whitespace separates tokens. Each of ( ) , > & * is its own token, and [..] gives the text
// inside without the brackets, spaces included. Any other run ends at one of those characters. For
// example, "instr([A],[B])>0" gives instr, (, A, ",", B, ), >, 0.
std::vector<std::string> tokenize(std::string_view s)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '(' || c == ')' || c == ',' || c == '>' || c == '&' || c == '*') {
            tokens.emplace_back(1, c);
            ++i;
        } else if (c == '[') {
            size_t e = s.find(']', i);
            if (e == std::string_view::npos)
                throw Failure(kErrBadSource, "unterminated [");
            tokens.emplace_back(s.substr(i + 1, e - i - 1));
            ++i, i = e + 1;
        } else {
            size_t b = i;
            while (i < s.size() && std::string_view(" \t\r\n(),>&*[").find(s[i]) == std::string_view::npos)
                ++i;
            tokens.emplace_back(s.substr(b, i - b));
        }
    }
    return tokens;
}

} // namespace

// Accepts the bare table name, or SELECT * FROM table, then an optional WHERE instr(column,
// column) > 0, then an optional ORDER BY column & column…. Keywords ignore case; table and column
// names must match exactly. For example, ORDER BY 配方编号&年&月&日 gives keys ordered by the expression
// of index 排序2, then id.
SourceQuery translateSource(std::string_view source)
{
    const auto tokens = tokenize(source);
    const auto bad = [&](const std::string &why) -> Failure {
        return Failure(kErrBadSource, "record source not understood (" + why + "): " + std::string(source));
    };
    size_t k = 0;
    // lower leaves "*", "(" and digits unchanged, so one helper matches both words and symbols.
    const auto peekKeyword = [&](const char *kw) { return k < tokens.size() && lower(tokens[k]) == kw; };
    const auto expect = [&](const char *kw) {
        if (!peekKeyword(kw))
            throw bad(std::string("expected ") + kw);
        ++k;
    };
    const auto column = [&]() {
        if (k >= tokens.size() || recipeColumnIndex(tokens[k]) < 0)
            throw bad("unknown column");
        return tokens[k++];
    };
    SourceQuery q;
    // A lone table name selects every recipe in id order, with no filter.
    if (tokens.size() == 1 && tokens[0] == kRecipeTable) {
        k = 1;
    } else {
        expect("select");
        expect("*");
        expect("from");
        if (k >= tokens.size() || tokens[k] != kRecipeTable)
            throw bad("unknown table");
        ++k;
        if (peekKeyword("where")) {
            ++k;
            expect("instr");
            expect("(");
            q.filterColumn = column();
            expect(",");
            q.valueColumn = column();
            expect(")");
            expect(">");
            expect("0");
        }
        if (peekKeyword("order")) {
            ++k;
            expect("by");
            q.orderColumns.push_back(column());
            while (k < tokens.size() && tokens[k] == "&") {
                ++k;
                q.orderColumns.push_back(column());
            }
        }
    }
    // Any token left over, such as a second WHERE, is rejected.
    if (k != tokens.size())
        throw bad("unexpected text");
    // Every key in order over the narrow indexes; the filter is a second
    // set operation whose keys are kept in that order.
    std::string sql = "SELECT \"id\" FROM " + quoteIdentifier(kRecipeDataTable) + " ORDER BY ";
    if (!q.orderColumns.empty())
        sql += orderKeyExpression(q.orderColumns) + ", ";
    q.keysSql = sql + "\"id\"";
    // The filter reads the view, so its two columns may come from different tables; filtered
    // applies it to the ordered keys afterwards.
    if (!q.filterColumn.empty())
        q.filterSql = "SELECT \"id\" FROM " + quoteIdentifier(kRecipeTable) + " WHERE instr(" +
                      quoteIdentifier(q.filterColumn) + ", " + quoteIdentifier(q.valueColumn) + ") > 0";
    return q;
}

// --- Recordset ------------------------------------------------------------

Recordset::Recordset(RecipeDatabase &db) : db_(db) {}

// The whole new state is built before any member changes. A bad source, a failed key read or a
// failed first-row read therefore leaves the previous source, keys and row in place.
void Recordset::open(const std::string &source)
{
    SourceQuery q = translateSource(source);
    sqlite3_stmt *st = db_.statement(q.keysSql);
    std::vector<int64_t> keys;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(st, 0));
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        db_.fail(rc);
    if (!q.filterColumn.empty())
        keys = filtered(q, std::move(keys));
    RowTexts first;
    if (!keys.empty())
        first = readRow(keys.front());
    source_ = source;
    keys_ = std::move(keys);
    mode_ = EditMode::None;
    deleted_ = false;
    // An empty result sets position -1, so Bof and Eof are both true.
    pos_ = keys_.empty() ? -1 : 0;
    row_ = std::move(first);
    dirty_.assign(recipeColumns().size(), false);
    changed();
}

// Takes the fast path only when the value column is kQueryValueColumn and the query table has one
// row per key with the same non-NULL text in all. The value is then bound, and only the filter
// column's own table is searched. For example, three rows all holding "abc" bind "abc". If one row
// is NULL, count gives 2, not 3, and the view query runs instead.
std::vector<int64_t> Recordset::filtered(const SourceQuery &q, std::vector<int64_t> keys)
{
    const auto collect = [&](sqlite3_stmt *st) {
        std::unordered_set<int64_t> kept;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            kept.insert(sqlite3_column_int64(st, 0));
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            db_.fail(rc);
        return kept;
    };
    std::unordered_set<int64_t> kept;
    std::optional<std::string> value;
    if (q.valueColumn == kQueryValueColumn) {
        // After a query every recipe holds the same query text: then the
        // filter reads only its own column, with the text as a bound value.
        const std::string v = quoteIdentifier(kQueryValueColumn);
        sqlite3_stmt *st = db_.statement("SELECT count(*), count(" + v + "), min(" + v + "), max(" + v + ") FROM " +
                                         quoteIdentifier(kRecipeQueryTable));
        int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW) {
            sqlite3_reset(st);
            db_.fail(rc);
        }
        const auto text = [&](int i) {
            return std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
        };
        const int64_t rows = sqlite3_column_int64(st, 0);
        if (rows == static_cast<int64_t>(keys.size()) && sqlite3_column_int64(st, 1) == rows && rows > 0 &&
            sqlite3_column_type(st, 2) == SQLITE_TEXT && sqlite3_column_type(st, 3) == SQLITE_TEXT &&
            text(2) == text(3))
            value = text(2);
        // The statement is reset whether or not a value was taken, so the cached statement is free
        // again.
        sqlite3_reset(st);
    }
    if (value) {
        sqlite3_stmt *st = db_.statement("SELECT \"id\" FROM " + quoteIdentifier(tableName(tableOf(q.filterColumn))) +
                                         " WHERE instr(" + quoteIdentifier(q.filterColumn) + ", ?1) > 0");
        sqlite3_bind_text(st, 1, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT);
        kept = collect(st);
    } else {
        kept = collect(db_.statement(q.filterSql));
    }
    // Only membership comes from the filter, so the remaining keys keep the sorted order.
    keys.erase(std::remove_if(keys.begin(), keys.end(), [&](int64_t k) { return !kept.count(k); }), keys.end());
    return keys;
}

// Reads every program column of one recipe from the view. The SQL text is built once, on first
// call. NULL becomes "", and lengths come from sqlite3_column_bytes, so embedded NUL bytes
// survive. A key with no row throws kErrNoCurrentRecord.
RowTexts Recordset::readRow(int64_t key)
{
    static const std::string sql = [] {
        std::string s = "SELECT ";
        const auto &cols = recipeColumns();
        for (size_t i = 0; i < cols.size(); ++i)
            s += (i ? ", " : "") + quoteIdentifier(cols[i]);
        return s + " FROM " + quoteIdentifier(kRecipeTable) + " WHERE \"id\" = ?";
    }();
    sqlite3_stmt *st = db_.statement(sql);
    sqlite3_bind_int64(st, 1, key);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        sqlite3_reset(st);
        if (rc == SQLITE_DONE)
            throw Failure(kErrNoCurrentRecord, "the row was deleted");
        db_.fail(rc);
    }
    RowTexts row(recipeColumns().size());
    for (size_t i = 0; i < row.size(); ++i) {
        const unsigned char *t = sqlite3_column_text(st, static_cast<int>(i));
        if (t)
            row[i].assign(reinterpret_cast<const char *>(t), sqlite3_column_bytes(st, static_cast<int>(i)));
    }
    sqlite3_reset(st);
    return row;
}

// A pending new row is always current, even with no keys. Otherwise a deleted row or a position
// outside the keys means there is none.
bool Recordset::hasCurrent() const
{
    if (mode_ == EditMode::Add)
        return true;
    return !deleted_ && pos_ >= 0 && pos_ < static_cast<long>(keys_.size());
}

void Recordset::requireCurrent() const
{
    if (!hasCurrent())
        throw Failure(kErrNoCurrentRecord, "no current record");
}

// Zero-based; a pending new row reports -1.
long Recordset::AbsolutePosition() const
{
    if (mode_ == EditMode::Add)
        return -1;
    requireCurrent();
    return pos_;
}

// Also true right after deleting the last row, since the position then equals the new count.
bool Recordset::Eof() const
{
    return keys_.empty() || pos_ >= static_cast<long>(keys_.size());
}

bool Recordset::Bof() const { return keys_.empty() || pos_ < 0; }

void Recordset::changed()
{
    if (onChanged_)
        onChanged_();
}

// Out-of-range positions park at -1 (BOF) or at the count (EOF) with an empty row. An in-range row
// is read before any member changes, so a failed read leaves the current state as it was.
void Recordset::load(long position)
{
    // A move drops a pending row, as it does in the navigator: nothing is written.
    const long n = static_cast<long>(keys_.size());
    if (position < 0 || position >= n) {
        mode_ = EditMode::None;
        deleted_ = false;
        pos_ = position < 0 ? -1 : n;
        row_.clear();
        changed();
        return;
    }
    RowTexts row = readRow(keys_[position]);
    mode_ = EditMode::None;
    deleted_ = false;
    pos_ = position;
    row_ = std::move(row);
    dirty_.assign(recipeColumns().size(), false);
    changed();
}

// Stricter than load: a position outside the keys throws instead of parking at BOF or EOF.
void Recordset::moveTo(long position)
{
    if (position < 0 || position >= static_cast<long>(keys_.size()))
        throw Failure(kErrNoCurrentRecord, "no such row");
    load(position);
}

void Recordset::MoveFirst()
{
    if (keys_.empty())
        throw Failure(kErrNoCurrentRecord, "no current record");
    load(0);
}

void Recordset::MoveLast()
{
    if (keys_.empty())
        throw Failure(kErrNoCurrentRecord, "no current record");
    load(static_cast<long>(keys_.size()) - 1);
}

// Delete removed the key at pos_, so the next row now has that position. For example, keys {10,
// 20, 30} at position 1: a delete leaves {10, 30}, and MoveNext loads 30. From BOF, Eof is false,
// so this loads row 0.
void Recordset::MoveNext()
{
    if (deleted_) {
        // The row that followed the deleted one now stands at its position.
        load(pos_);
        return;
    }
    if (Eof() || mode_ == EditMode::Add)
        throw Failure(kErrNoCurrentRecord, "no current record");
    load(pos_ + 1);
}

void Recordset::MovePrevious()
{
    // The row before the deleted one; at position 0 this parks at BOF.
    if (deleted_) {
        load(pos_ - 1);
        return;
    }
    if (Bof() || mode_ == EditMode::Add)
        throw Failure(kErrNoCurrentRecord, "no current record");
    load(pos_ - 1);
}

// requireCurrent accepts a pending new row, so the Add check is still needed. The target is
// clamped. For example, at position 2 of 5, n = 10 goes to 5 (EOF), and n = -7 goes to -1 (BOF).
void Recordset::Move(long n)
{
    requireCurrent();
    if (mode_ == EditMode::Add)
        throw Failure(kErrNoCurrentRecord, "no current record");
    const long target = pos_ + n;
    const long count = static_cast<long>(keys_.size());
    load(target < 0 ? -1 : (target >= count ? count : target));
}

// The position is left alone, so CancelUpdate can go back to the row that was current. Nothing is
// written until Update or UpdateRecord.
void Recordset::AddNew()
{
    mode_ = EditMode::Add;
    row_.assign(recipeColumns().size(), std::string());
    dirty_.assign(recipeColumns().size(), false);
    changed();
}

void Recordset::Edit()
{
    requireCurrent();
    // Edit during a pending new row keeps Add mode.
    if (mode_ == EditMode::None)
        mode_ = EditMode::Edit;
}

// Both cases reload from the file, dropping in-memory changes; in None mode nothing happens.
void Recordset::CancelUpdate()
{
    if (mode_ == EditMode::Add) {
        mode_ = EditMode::None;
        load(pos_);
        return;
    }
    if (mode_ == EditMode::Edit)
        load(pos_);
}

// The reference stays valid only until the row is replaced by a move, open, AddNew or save.
const std::string &Recordset::Field(std::string_view column) const
{
    requireCurrent();
    int i = recipeColumnIndex(column);
    if (i < 0)
        throw Failure(kErrInvalidCall, "unknown column " + std::string(column));
    return row_[i];
}

// Changes only memory and marks the column, so Update writes just the marked columns.
void Recordset::setField(std::string_view column, std::string value)
{
    requireCurrent();
    if (mode_ == EditMode::None)
        throw Failure(kErrInvalidCall, "the row is not open for change");
    int i = recipeColumnIndex(column);
    if (i < 0)
        throw Failure(kErrInvalidCall, "unknown column " + std::string(column));
    row_[i] = std::move(value);
    dirty_[i] = true;
}

// A new row writes every column, unset ones as "", not NULL. An edit writes only the marked
// columns in a savepoint. If that throws, the mode and marks stay, so the save can be retried.
// With nothing marked, nothing is written, but the edit still ends.
void Recordset::Update()
{
    requireCurrent();
    if (mode_ == EditMode::None)
        throw Failure(kErrInvalidCall, "the row is not open for change");
    const auto &cols = recipeColumns();
    if (mode_ == EditMode::Add) {
        std::vector<std::pair<std::string, std::string>> values;
        for (size_t i = 0; i < cols.size(); ++i)
            values.emplace_back(cols[i], row_[i]);
        const int64_t key = db_.insertRow(values);
        stored(key, std::move(row_));
        return;
    }
    std::vector<std::pair<std::string, std::string>> values;
    for (size_t i = 0; i < cols.size(); ++i)
        if (dirty_[i])
            values.emplace_back(cols[i], row_[i]);
    if (!values.empty()) {
        db_.savepoint([&] { db_.setColumns(keys_[pos_], values); });
        db_.committed();
    }
    mode_ = EditMode::None;
    dirty_.assign(cols.size(), false);
}

// The new key goes at the end whatever the sort order, so the row stays last until the source is
// opened again.
void Recordset::stored(int64_t key, RowTexts row)
{
    // The insert has committed: from here on the save has happened. The new
    // row becomes current with the values just written, without reading it
    // back, so that nothing after the commit can make the save look failed.
    db_.committed();
    keys_.push_back(key);
    pos_ = static_cast<long>(keys_.size()) - 1;
    deleted_ = false;
    mode_ = EditMode::None;
    row_ = std::move(row);
    dirty_.assign(recipeColumns().size(), false);
    changed();
}

// Unlike Update, no Edit call is needed; any current row is written. Values pair with
// boundColumns() by position. Copying them to the front of the row relies on boundColumns()
// naming, in order, the first columns of recipeColumns(). An edit writes the data table only.
void Recordset::UpdateRecord(const std::vector<std::string> &bound)
{
    requireCurrent();
    if (bound.size() != boundColumns().size())
        throw Failure(kErrInvalidCall, "wrong number of bound values");
    const auto &cols = boundColumns();
    if (mode_ == EditMode::Add) {
        std::vector<std::pair<std::string, std::string>> values;
        for (size_t i = 0; i < cols.size(); ++i)
            values.emplace_back(cols[i].column, bound[i]);
        values.emplace_back(kQueryValueColumn, row_[recipeColumnIndex(kQueryValueColumn)]);
        values.emplace_back(kQueryTypeColumn, row_[recipeColumnIndex(kQueryTypeColumn)]);
        const int64_t key = db_.insertRow(values); // throws: the row stays pending
        RowTexts row = row_;
        std::copy(bound.begin(), bound.end(), row.begin());
        stored(key, std::move(row));
        return;
    }
    static const std::string sql = [] {
        std::string s = "UPDATE " + quoteIdentifier(kRecipeDataTable) + " SET ";
        const auto &c = boundColumns();
        for (size_t i = 0; i < c.size(); ++i)
            s += (i ? ", " : "") + quoteIdentifier(c[i].column) + " = ?";
        return s + " WHERE \"id\" = ?";
    }();
    sqlite3_stmt *st = db_.statement(sql);
    for (size_t i = 0; i < bound.size(); ++i)
        sqlite3_bind_text(st, static_cast<int>(i + 1), bound[i].data(), static_cast<int>(bound[i].size()),
                          SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, static_cast<int>(bound.size() + 1), keys_[pos_]);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        db_.fail(rc); // the row stays open for change
    // Counts only the UPDATE just stepped. Zero means another program removed the row.
    if (sqlite3_changes(db_.handle()) == 0)
        throw Failure(kErrNoCurrentRecord, "the row was deleted");
    db_.committed();
    for (size_t i = 0; i < bound.size(); ++i)
        row_[i] = bound[i];
    mode_ = EditMode::None;
    dirty_.assign(recipeColumns().size(), false);
}

// The position is kept and deleted_ is set, so MoveNext and MovePrevious step relative to the gap.
// No row is current until the next move, and changed() is not called.
void Recordset::Delete()
{
    requireCurrent();
    if (mode_ == EditMode::Add)
        throw Failure(kErrInvalidCall, "a new row cannot be deleted");
    db_.deleteRow(keys_[pos_]);
    keys_.erase(keys_.begin() + pos_);
    mode_ = EditMode::None;
    deleted_ = true;
    row_.clear();
}

const RowTexts &Recordset::current() const
{
    requireCurrent();
    return row_;
}

// A pending new row has no key yet and gives 0.
int64_t Recordset::currentKey() const
{
    requireCurrent();
    return mode_ == EditMode::Add ? 0 : keys_[pos_];
}

} // namespace kx
