#include "store/recipe_database.h"

#include "store/layout.h"
#include "store/source_text.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <tuple>

namespace kx {

namespace {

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

// The failure of an SQLite result code, in plain words for a busy file.
Failure failureOf(int rc, const std::string &detail)
{
    const int number = errorNumberOf(rc);
    if (number == kErrBusy)
        return Failure(number, "数据库正被另一个程序使用,请稍后再试");
    return Failure(number, detail);
}


std::string q(std::string_view name) { return quoteIdentifier(name); }

// The table in which files of the previous version noted the keys that an
// UPDATE through 配方 had written, exactly as that version made it. The view
// no longer needs it: it goes when the layout is made again.
constexpr const char *kFormerWritesTable = "配方改写";
constexpr const char *kFormerWritesTableSql =
    "CREATE TABLE \"配方改写\" (\"id\" INTEGER PRIMARY KEY, \"次序\" INTEGER NOT NULL)";

} // namespace

RecipeDatabase::RecipeDatabase(sqlite3 *db, std::string path) : db_(db), path_(std::move(path))
{
    sqlite3_busy_timeout(db_, 500);
    // Settings of this connection only. The file keeps SQLite's rollback
    // journal with full syncs, so a committed recipe survives a crash or a
    // power loss; a larger page cache keeps the narrow indexes in memory.
    sqlite3_exec(db_, "PRAGMA cache_size = -32768; PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
}

RecipeDatabase::~RecipeDatabase()
{
    for (auto &[sql, st] : cache_)
        sqlite3_finalize(st);
    sqlite3_close(db_);
}

std::unique_ptr<RecipeDatabase> RecipeDatabase::open(const std::string &path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw Failure(kErrFileNotFound, "数据库文件不存在: " + path);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        throw Failure(kErrDatabase, "数据库打不开: " + msg);
    }
    std::unique_ptr<RecipeDatabase> self(new RecipeDatabase(db, path));
    // Every column the program names must be there.
    std::vector<bool> seen(recipeColumns().size(), false);
    sqlite3_stmt *st = nullptr;
    std::string sql = "PRAGMA table_info(" + quoteIdentifier(kRecipeTable) + ")";
    rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    if (rc != SQLITE_OK)
        throw failureOf(rc, std::string("数据库打不开: ") + sqlite3_errmsg(db));
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char *name = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
        int i = name ? recipeColumnIndex(name) : -1;
        if (i >= 0)
            seen[i] = true;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw failureOf(rc, std::string("数据库打不开: ") + sqlite3_errmsg(db));
    for (size_t i = 0; i < seen.size(); ++i)
        if (!seen[i])
            throw Failure(kErrDatabase, "数据库中的表 配方 缺少列 " + recipeColumns()[i]);
    if (self->objectType(kRecipeTable) == "table")
        self->migrate();
    else if (self->objectType(kRecipeDataTable) != "table" || self->objectType(kRecipeQueryTable) != "table")
        throw Failure(kErrDatabase, "数据库中的 配方 不是本程序的表");
    // A file whose keys SQLite gives again after a delete gets AUTOINCREMENT
    // once. One that cannot be changed now (held, read-only, or a table that
    // cannot be made again as it is) opens as it is.
    bool settled = true;
    try {
        if (!self->keysLast())
            self->makeKeysLast();
    } catch (const Failure &f) {
        // Held: another copy may be changing it right now, with its backup beside it.
        settled = f.number() != kErrBusy;
    }
    // The file's changes have committed, now or before: their backups go, and
    // any that a change killed between its commit and that removal left behind.
    if (settled)
        removeOwnBackups(self->path_);
    try {
        self->ensureLayout();
        self->ensureSortIndexes();
    } catch (const Failure &) {
        // A read-only or locked file keeps the view it has and sorts without the indexes.
    }
    return self;
}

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
    if (id == old.end() || id->pk != 1 || !onlyKey || asciiLower(id->type) != "integer")
        return "表 配方 的键不是整数列 id";
    // A key that is not the row number has an index of its own: new recipes would get no key.
    if (first("SELECT name FROM pragma_index_list(?1) WHERE origin = 'pk'"))
        return "表 配方 的键 id 不是行号(例如声明为 INTEGER PRIMARY KEY DESC),新的格式中无法保留它";
    for (const char *name : {kRecipeDataTable, kRecipeQueryTable})
        if (firstText("SELECT type FROM sqlite_master WHERE name = ?1", name))
            return std::string("文件中已有名为“") + name + "”的表或索引,新的格式要用这个名字";
    if (auto trigger = first("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1"))
        return "表 配方 上有触发器“" + *trigger + "”,新的格式中无法保留它";
    if (auto table = first("SELECT m.name FROM sqlite_master AS m, pragma_foreign_key_list(m.name) AS f "
                           "WHERE m.type = 'table' AND f.\"table\" = ?1"))
        return "表“" + *table + "”有指向表 配方 的外键,新的格式中无法保留它";
    return {};
}

std::string RecipeDatabase::whatNeeds(const char *column)
{
    // SQLite refuses to drop a column that an index or a constraint of its table needs.
    if (const auto index = firstText("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND "
                                     "instr(sql, ?2) > 0",
                                     kRecipeDataTable, column))
        return "索引“" + *index + "”用到列 " + column + ",新的格式中无法保留它";
    return "表 配方 的约束(CHECK、UNIQUE 或生成列)用到列 " + std::string(column) + ",新的格式中无法保留它";
}

namespace {

// The name under which 配方数据 waits while it is made again.
constexpr const char *kAsideTable = "配方数据_重建";

// A connection setting at `value` for as long as it lives, and as it was
// after. legacy_alter_table ON: a renamed table keeps the texts of views and
// triggers that name it as they are. ignore_check_constraints ON: rows are
// copied without their CHECK constraints tried. secure_delete FAST: this
// SQLite zeroes every page it frees by default, and copies the page into the
// journal first; for the old copy of a table, whose rows all live on in the
// new one, that writes the whole table twice more and takes longer than
// copying it did.
class PragmaWhile {
public:
    PragmaWhile(RecipeDatabase &db, const std::string &name, const char *value)
        : db_(db), name_(name), was_(db.firstText(("PRAGMA " + name).c_str()).value_or(""))
    {
        db_.exec("PRAGMA " + name_ + " = " + value);
    }
    ~PragmaWhile()
    {
        sqlite3_exec(db_.handle(), ("PRAGMA " + name_ + " = " + was_).c_str(), nullptr, nullptr, nullptr);
    }
    PragmaWhile(const PragmaWhile &) = delete;
    PragmaWhile &operator=(const PragmaWhile &) = delete;

private:
    RecipeDatabase &db_;
    std::string name_, was_;
};

std::function<void(const char *)> &changeStepHook()
{
    static std::function<void(const char *)> hook;
    return hook;
}

void changeStep(const char *name)
{
    if (changeStepHook())
        changeStepHook()(name);
}

} // namespace

void RecipeDatabase::setOnChangeStep(std::function<void(const char *)> hook) { changeStepHook() = std::move(hook); }

void RecipeDatabase::changeFile(const std::function<bool()> &needed, const std::function<void()> &change,
                                bool keepJournalMode)
{
    // The file is locked for writing while it changes, and a marked copy of
    // it stays beside it until the change has committed; the open removes
    // the copy. The copy is read from the file itself, so a file in WAL mode
    // first has its log written into it, and holds every recipe. A file that
    // keeps its journal mode changes in it: cut short anywhere, a file in WAL
    // mode is still in WAL mode. One that takes the rollback journal (a move
    // from the one-table layout) leaves WAL first, which needs the file to
    // itself.
    const auto journalMode = [&](const char *sql) { return asciiLower(firstText(sql).value_or("")); };
    const bool wal = journalMode("PRAGMA journal_mode") == "wal";
    const bool leave = wal && !keepJournalMode, stay = wal && keepJournalMode;
    const auto writeLog = [&] {
        return sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    };
    // Whether the log holds anything that the file itself does not.
    const auto logHoldsFrames = [&] {
        const char *log = sqlite3_filename_wal(sqlite3_db_filename(db_, "main"));
        std::error_code ec;
        const auto size = log ? std::filesystem::file_size(log, ec) : 0;
        return !ec && size > 0;
    };
    std::string backup;
    try {
        if (leave && journalMode("PRAGMA journal_mode = DELETE") != "delete")
            throw failureOf(SQLITE_BUSY, {});
        if (stay && writeLog() != SQLITE_OK)
            throw failureOf(SQLITE_BUSY, {});
        if (wal)
            changeStep(leave ? "journal left" : "log written");
        exec("BEGIN EXCLUSIVE");
        // Another program may have written between the two: its recipes
        // would be in the log alone, not in the copy.
        if (stay && logHoldsFrames())
            throw failureOf(SQLITE_BUSY, {});
        changeStep("locked");
        if (needed()) {
            // Named only once written: a name that another program took in
            // between is not ours to remove.
            const std::string name = freeBackupName(path_);
            writeBackup(db_, name, changeStep);
            backup = name;
            changeStep("backup named");
            change();
            changeStep("changed");
        }
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (leave)
            sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        std::error_code ec;
        if (!backup.empty() && sqlite3_get_autocommit(db_))
            std::filesystem::remove(backup, ec); // rolled back: the file is as it was
        throw;
    }
    changeStep("committed");
    // The log held the whole change: into the file with it, so that the log
    // does not keep the size of the table. Another program reading just now
    // leaves that to a later checkpoint.
    if (stay)
        writeLog();
}

void RecipeDatabase::migrate()
{
    // The table is renamed, not copied: every column, value, constraint and
    // index stays as it was stored, and only the two query columns move to
    // 配方查询. Renaming in the legacy way leaves the texts of other views and
    // triggers naming 配方 alone; they now read and write the view.
    std::vector<TableColumn> old;
    const auto movable = [&] {
        old = tableColumns(db_, kRecipeTable);
        if (const std::string why = unmovableReason(old); !why.empty())
            throw Failure(kErrDatabase, why);
        return true;
    };
    const auto move = [&] {
        const auto declared = [&](const char *name) {
            const auto c = std::find_if(old.begin(), old.end(), [&](const TableColumn &c) { return c.name == name; });
            return queryColumnDeclaration(*c);
        };
        std::vector<TableColumn> data;
        for (const auto &c : old)
            if (tableOf(c.name) == RecipeTable::Data)
                data.push_back(c);
        {
            PragmaWhile legacy(*this, "legacy_alter_table", "ON");
            exec("ALTER TABLE " + q(kRecipeTable) + " RENAME TO " + q(kRecipeDataTable));
            exec(queryTableSql(declared(kQueryValueColumn), declared(kQueryTypeColumn)));
            exec("INSERT INTO " + q(kRecipeQueryTable) + " (\"id\", " + q(kQueryValueColumn) + ", " + q(kQueryTypeColumn) +
                 ") SELECT \"id\", " + q(kQueryValueColumn) + ", " + q(kQueryTypeColumn) + " FROM " + q(kRecipeDataTable));
            // The view comes before the query columns leave 配方数据, so that
            // the schema still reads whole at each step.
            makeLayout(layoutObjects(data, tableColumns(db_, kRecipeQueryTable)));
            // SQLite refuses to drop a column that an index, a table constraint or
            // a view still needs; the column's own constraints would go with it
            // unsaid, so they refuse the move too.
            for (const char *column : {kQueryValueColumn, kQueryTypeColumn}) {
                const std::string before = schemaSql(kRecipeDataTable);
                try {
                    exec("ALTER TABLE " + q(kRecipeDataTable) + " DROP COLUMN " + q(column));
                } catch (const Failure &f) {
                    throw f.number() == kErrDatabase ? Failure(kErrDatabase, whatNeeds(column)) : f;
                }
                if (holdsConstraint(cutPiece(before, schemaSql(kRecipeDataTable))))
                    throw Failure(kErrDatabase, "列 " + std::string(column) + " 带有约束,新的格式中无法保留它");
            }
        }
        // The old table gave keys as SQLite does without AUTOINCREMENT; a
        // table that cannot be made again with it moves as it is.
        try {
            savepoint([&] { rebuildDataTable(lastingDataTableSql()); });
        } catch (const Failure &) {
        }
        ensureSortIndexes();
    };
    try {
        changeFile(movable, move, false);
    } catch (const std::exception &e) {
        throw Failure(errorNumberOf(e), std::string("数据库不能转换为新的格式,文件未改动: ") + e.what());
    }
}

bool RecipeDatabase::keysLast()
{
    int autoinc = 0;
    const int rc = sqlite3_table_column_metadata(db_, "main", kRecipeDataTable, "id", nullptr, nullptr, nullptr,
                                                 nullptr, &autoinc);
    if (rc != SQLITE_OK)
        fail(rc);
    return autoinc != 0;
}

void RecipeDatabase::makeKeysLast()
{
    // Checked again once the file is locked: another copy may have done it
    // meanwhile. A table that cannot be made again is found before the
    // backup is written.
    std::string made;
    changeFile(
        [&] {
            if (keysLast())
                return false;
            made = lastingDataTableSql();
            return true;
        },
        [&] { rebuildDataTable(made); }, true);
}

std::string RecipeDatabase::lastingDataTableSql()
{
    const auto made = withAutoincrement(schemaSql(kRecipeDataTable));
    if (!made)
        throw Failure(kErrDatabase, "表 配方数据 没有主键 id");
    if (!objectType(kAsideTable).empty())
        throw Failure(kErrDatabase, std::string("文件中已有名为“") + kAsideTable + "”的对象");
    // Tried on the schema alone and taken back: SQLite must take the text
    // for a table of the very same columns with an AUTOINCREMENT key.
    const auto same = [](const TableColumn &a, const TableColumn &b) {
        return std::tie(a.name, a.type, a.notNull, a.defaultSql, a.pk, a.hidden) ==
               std::tie(b.name, b.type, b.notNull, b.defaultSql, b.pk, b.hidden);
    };
    const auto columns = tableColumns(db_, kRecipeDataTable);
    struct TakenBack {};
    bool taken = false;
    try {
        savepoint([&] {
            PragmaWhile legacy(*this, "legacy_alter_table", "ON");
            exec("ALTER TABLE " + q(kRecipeDataTable) + " RENAME TO " + q(kAsideTable));
            exec(*made);
            const auto now = tableColumns(db_, kRecipeDataTable);
            taken = std::equal(columns.begin(), columns.end(), now.begin(), now.end(), same) && keysLast();
            throw TakenBack{};
        });
    } catch (const TakenBack &) {
    }
    if (!taken)
        throw Failure(kErrDatabase, "表 配方数据 不能照原样重建");
    return *made;
}

void RecipeDatabase::rebuildDataTable(const std::string &made)
{
    // Made again from `made`, the text that made it with AUTOINCREMENT on its
    // key; the rows are copied with their keys, which also leaves
    // AUTOINCREMENT's counter at the largest of them. The old table
    // is renamed aside in the legacy way, so that the texts of views and
    // triggers naming 配方数据 (the view 配方 and other programs') stay as
    // they are and reach the new table. Its indexes and triggers go with it
    // and are made again from their texts.
    sqlite3_stmt *st = statement("SELECT sql FROM sqlite_master WHERE tbl_name = ?1 AND type IN ('index', 'trigger') "
                                 "AND sql IS NOT NULL ORDER BY rowid");
    sqlite3_bind_text(st, 1, kRecipeDataTable, -1, SQLITE_STATIC);
    const std::vector<std::string> attached = texts(st);
    // "SELECT *" into a table of the same columns lets SQLite copy each row
    // as it is stored, without reading its values, several times faster.
    // Generated columns are not written: a table with one names the others.
    std::string names;
    bool generated = false;
    for (const auto &c : tableColumns(db_, kRecipeDataTable)) {
        generated = generated || c.hidden != 0;
        if (c.hidden == 0)
            names += (names.empty() ? "" : ", ") + q(c.name);
    }
    const std::string rows = generated ? " (" + names + ") SELECT " + names : " SELECT *";
    PragmaWhile legacy(*this, "legacy_alter_table", "ON");
    exec("ALTER TABLE " + q(kRecipeDataTable) + " RENAME TO " + q(kAsideTable));
    changeStep("renamed aside");
    exec(made);
    {
        // Column by column as well, every row goes as it is stored, also one
        // that another program put there past a CHECK constraint (which
        // "SELECT *" never looks at), so that no row can stop the copy.
        PragmaWhile asStored(*this, "ignore_check_constraints", "ON");
        exec("INSERT INTO " + q(kRecipeDataTable) + rows + " FROM " + q(kAsideTable));
    }
    changeStep("rows copied");
    {
        PragmaWhile fast(*this, "secure_delete", "FAST");
        exec("DROP TABLE " + q(kAsideTable));
    }
    // The rename took along a row that another program may have put into
    // sqlite_sequence for the table without AUTOINCREMENT: its table is gone.
    sqlite3_stmt *sequence = statement("DELETE FROM sqlite_sequence WHERE name = ?1");
    sqlite3_bind_text(sequence, 1, kAsideTable, -1, SQLITE_STATIC);
    run(sequence);
    for (const auto &sql : attached)
        exec(sql);
}

void RecipeDatabase::makeLayout(const std::vector<SchemaObject> &objects)
{
    // Dropping the view drops every trigger on it: those of other programs are made again after ours.
    const auto ours = [&](std::string_view name) {
        return std::any_of(objects.begin(), objects.end(), [&](const SchemaObject &o) { return o.name == name; });
    };
    std::vector<std::string> others;
    sqlite3_stmt *st = statement("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 AND "
                                 "sql IS NOT NULL");
    sqlite3_bind_text(st, 1, kRecipeTable, -1, SQLITE_STATIC);
    eachRow(st, [&] {
        if (!ours(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))))
            others.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    });
    for (const auto &o : objects)
        exec(o.name == kRecipeTable ? "DROP VIEW IF EXISTS " + q(o.name) : "DROP TRIGGER IF EXISTS " + q(o.name));
    if (schemaSql(kFormerWritesTable) == kFormerWritesTableSql)
        exec("DROP TABLE " + q(kFormerWritesTable)); // its index goes with it
    for (const auto &o : objects)
        exec(o.sql);
    for (const auto &sql : others)
        exec(sql);
}

std::vector<SchemaObject> RecipeDatabase::currentLayout()
{
    return layoutObjects(tableColumns(db_, kRecipeDataTable), tableColumns(db_, kRecipeQueryTable));
}

void RecipeDatabase::makeLayout() { makeLayout(currentLayout()); }

void RecipeDatabase::ensureLayout()
{
    // Files of earlier versions, and files whose 配方数据 gained a column
    // since, get the view and triggers of this version.
    const auto objects = currentLayout();
    bool current = schemaSql(kFormerWritesTable) != kFormerWritesTableSql;
    for (const auto &o : objects)
        current = current && schemaSql(o.name.c_str()) == o.sql;
    if (!current)
        transaction([&] { makeLayout(objects); });
}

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
    exec("CREATE INDEX IF NOT EXISTS " + q(kStoredOrderIndex) + " ON " + data + " (\"id\", " + q("沥青型号") + ")");
    // The numbering scan, the type list, finding a row again and the filters
    // read only these columns: all of them in one narrow index.
    std::string cols;
    for (const char *c : {"沥青型号", "配方编号", "年", "月", "日", "6号20", "5号20", "4号20", "3号20", "2号20", "1号20",
                          "矿粉20"})
        cols += (cols.empty() ? "" : ", ") + q(c);
    exec("CREATE INDEX IF NOT EXISTS " + q("检索") + " ON " + data + " (" + cols + ")");
}

std::optional<std::string> RecipeDatabase::firstText(const char *sql, const char *value, const char *second)
{
    sqlite3_stmt *st = statement(sql);
    if (value)
        sqlite3_bind_text(st, 1, value, -1, SQLITE_STATIC);
    if (second)
        sqlite3_bind_text(st, 2, second, -1, SQLITE_STATIC);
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

std::string RecipeDatabase::schemaSql(const char *name)
{
    return firstText("SELECT sql FROM sqlite_master WHERE name = ?", name).value_or("");
}

std::string RecipeDatabase::objectType(const char *name)
{
    return firstText("SELECT type FROM sqlite_master WHERE name = ?", name).value_or("");
}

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

void RecipeDatabase::fail(int rc) const { throw failureOf(rc, sqlite3_errmsg(db_)); }

void RecipeDatabase::run(sqlite3_stmt *st)
{
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        fail(rc);
}

void RecipeDatabase::eachRow(sqlite3_stmt *st, const std::function<void()> &row)
{
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        row();
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        fail(rc);
}

std::vector<int64_t> RecipeDatabase::keys(sqlite3_stmt *st)
{
    std::vector<int64_t> found;
    eachRow(st, [&] { found.push_back(sqlite3_column_int64(st, 0)); });
    return found;
}

std::vector<std::string> RecipeDatabase::texts(sqlite3_stmt *st)
{
    std::vector<std::string> found;
    eachRow(st, [&] {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        found.emplace_back(t ? t : "");
    });
    return found;
}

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
            bound.push_back(&value);
        }
        if (bound.empty())
            continue;
        sqlite3_stmt *st = statement("UPDATE " + q(tableName(table)) + " SET " + sql + " WHERE \"id\" = ?");
        for (size_t i = 0; i < bound.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), bound[i]->data(), static_cast<int>(bound[i]->size()),
                              SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, static_cast<int>(bound.size() + 1), key);
        run(st);
    }
}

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
        key = sqlite3_last_insert_rowid(db_);
        setColumns(key, query); // the query row itself came with the recipe
    });
    return key;
}

void RecipeDatabase::deleteRow(int64_t key)
{
    sqlite3_stmt *st = statement("DELETE FROM " + q(kRecipeDataTable) + " WHERE \"id\" = ?");
    sqlite3_bind_int64(st, 1, key);
    run(st); // its query row goes with it
}

void RecipeDatabase::transaction(const std::function<void()> &work)
{
    // A COMMIT that cannot get the file (another program still reads it)
    // fails and leaves the transaction open: it is rolled back with
    // everything else, so that nothing stays locked and the next write
    // starts a transaction of its own.
    exec("BEGIN IMMEDIATE");
    try {
        work();
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void RecipeDatabase::savepoint(const std::function<void()> &work)
{
    // Outside a transaction a savepoint is the transaction, and its RELEASE
    // the commit, which can fail as above: there it is a transaction.
    if (sqlite3_get_autocommit(db_)) {
        transaction(work);
        return;
    }
    exec("SAVEPOINT kx_step");
    try {
        work();
        exec("RELEASE kx_step");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK TO kx_step; RELEASE kx_step", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace kx
