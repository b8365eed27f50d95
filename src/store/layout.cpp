#include "layout.h"

#include "base/failure.h"
#include "base/write_all.h"
#include "store/columns.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace kx {

namespace {

std::string q(std::string_view name) { return quoteIdentifier(name); }

std::string textOf(sqlite3_stmt *st, int i)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
    return t ? std::string(t, sqlite3_column_bytes(st, i)) : std::string();
}

} // namespace

std::string asciiLower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::vector<TableColumn> tableColumns(sqlite3 *db, const char *table)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?1)",
                                -1, &st, nullptr);
    if (rc != SQLITE_OK)
        throw Failure(kErrDatabase, sqlite3_errmsg(db));
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    std::vector<TableColumn> cols;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        TableColumn c;
        c.name = textOf(st, 0);
        c.type = textOf(st, 1);
        c.notNull = sqlite3_column_int(st, 2) != 0;
        if (sqlite3_column_type(st, 3) != SQLITE_NULL)
            c.defaultSql = textOf(st, 3);
        c.pk = sqlite3_column_int(st, 4);
        c.hidden = sqlite3_column_int(st, 5);
        cols.push_back(std::move(c));
    }
    const std::string error = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw Failure(kErrDatabase, error);
    return cols;
}

const char *affinityName(std::string_view declared)
{
    const std::string t = asciiLower(declared);
    const auto has = [&](const char *part) { return t.find(part) != std::string::npos; };
    if (has("int"))
        return "INTEGER";
    if (has("char") || has("clob") || has("text"))
        return "TEXT";
    if (has("blob") || t.empty())
        return "BLOB";
    if (has("real") || has("floa") || has("doub"))
        return "REAL";
    return "NUMERIC";
}

std::string cutPiece(std::string_view before, std::string_view after)
{
    std::size_t head = 0, tail = 0;
    while (head < after.size() && before[head] == after[head])
        ++head;
    while (tail < after.size() - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    // Whole characters of UTF-8 on either side of the piece.
    const auto inside = [&](std::size_t k) { return (static_cast<unsigned char>(before[k]) & 0xC0) == 0x80; };
    while (head > 0 && inside(head))
        --head;
    while (tail > 0 && inside(before.size() - tail))
        --tail;
    return std::string(before.substr(head, before.size() - head - tail));
}

bool holdsConstraint(std::string_view definition)
{
    // Words are read plainly, quotes and all: a default text holding such a
    // word counts too, which only refuses more.
    const std::string text = asciiLower(definition);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto wordChar = [&](std::size_t k) { return std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_'; };
        if (!wordChar(i)) {
            ++i;
            continue;
        }
        std::size_t e = i;
        while (e < text.size() && wordChar(e))
            ++e;
        const std::string_view word(text.data() + i, e - i);
        for (const char *w : {"check", "collate", "references", "unique", "primary", "generated", "as", "constraint"})
            if (word == w)
                return true;
        i = e;
    }
    return false;
}

std::string dataTableSql()
{
    // AUTOINCREMENT: a key once given is never given again, also not after
    // the recipe of the largest key is deleted, so that a key read a while
    // ago never names another recipe.
    std::string sql = "CREATE TABLE " + q(kRecipeDataTable) + " (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const auto &c : boundColumns())
        sql += ", " + q(c.column) + " TEXT NOT NULL DEFAULT ''";
    return sql + ")";
}

namespace {

// One token of SQL text: a word, a quoted text or name, or one other character.
struct Token {
    std::size_t begin, end;
    bool word;
};

// The tokens of `sql`, without spaces and comments.
std::vector<Token> tokens(std::string_view sql)
{
    std::vector<Token> out;
    std::size_t i = 0;
    const auto wordChar = [&](std::size_t k) {
        const auto c = static_cast<unsigned char>(sql[k]);
        return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
    };
    // The end of a quoted piece opened at `i`; a doubled closing quote stays inside.
    const auto quoted = [&](char close) {
        std::size_t k = i + 1;
        while (k < sql.size()) {
            if (sql[k] == close) {
                if (close != ']' && k + 1 < sql.size() && sql[k + 1] == close) {
                    k += 2;
                    continue;
                }
                return k + 1;
            }
            ++k;
        }
        return sql.size();
    };
    while (i < sql.size()) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            const std::size_t e = sql.find('\n', i);
            i = e == std::string_view::npos ? sql.size() : e + 1;
        } else if (sql.substr(i, 2) == "/*") {
            const std::size_t e = sql.find("*/", i + 2);
            i = e == std::string_view::npos ? sql.size() : e + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const std::size_t e = quoted(c == '[' ? ']' : c);
            out.push_back({i, e, false});
            i = e;
        } else if (wordChar(i)) {
            std::size_t e = i;
            while (e < sql.size() && wordChar(e))
                ++e;
            out.push_back({i, e, true});
            i = e;
        } else {
            out.push_back({i, i + 1, false});
            ++i;
        }
    }
    return out;
}

} // namespace

std::optional<std::string> withAutoincrement(std::string_view createTable)
{
    const auto t = tokens(createTable);
    const auto is = [&](std::size_t k, const char *text) {
        return k < t.size() && asciiLower(createTable.substr(t[k].begin, t[k].end - t[k].begin)) == text;
    };
    // A table has one PRIMARY KEY, and the words are never a name unquoted.
    std::size_t k = 0;
    while (k + 1 < t.size() && !(t[k].word && is(k, "primary") && is(k + 1, "key")))
        ++k;
    if (k + 1 >= t.size())
        return std::nullopt;
    k += 2;
    std::size_t at;
    if (is(k, "(")) {
        // PRIMARY KEY (id ...): the word goes last inside the parentheses.
        int depth = 0;
        for (; k < t.size(); ++k) {
            depth += is(k, "(") ? 1 : is(k, ")") ? -1 : 0;
            if (depth == 0)
                break;
        }
        if (k == t.size())
            return std::nullopt;
        at = t[k].begin;
    } else {
        // The key column's PRIMARY KEY [ASC | DESC] [ON CONFLICT ...].
        if (is(k, "asc") || is(k, "desc"))
            ++k;
        if (is(k, "on") && is(k + 1, "conflict"))
            k += 3;
        at = t[std::min(k, t.size()) - 1].end;
    }
    std::string out(createTable);
    out.insert(at, " AUTOINCREMENT");
    return out;
}

std::string queryTableSql(const std::string &valueColumn, const std::string &typeColumn)
{
    return "CREATE TABLE " + q(kRecipeQueryTable) + " (\"id\" INTEGER PRIMARY KEY, " + q(kQueryValueColumn) + " " +
           valueColumn + ", " + q(kQueryTypeColumn) + " " + typeColumn + ")";
}

std::string queryColumnDeclaration(const TableColumn &c)
{
    std::string sql = affinityName(c.type);
    if (c.notNull)
        sql += " NOT NULL";
    if (c.defaultSql)
        sql += " DEFAULT (" + *c.defaultSql + ")";
    else if (c.notNull)
        sql += " DEFAULT ''";
    return sql;
}

std::vector<SchemaObject> layoutObjects(const std::vector<TableColumn> &dataColumns,
                                        const std::vector<TableColumn> &queryColumns)
{
    const std::string data = q(kRecipeDataTable), query = q(kRecipeQueryTable), view = q(kRecipeTable);
    const std::string v = q(kQueryValueColumn), t = q(kQueryTypeColumn);
    // The program's columns first, then the query columns, then the others:
    // the order of the one-table layout, where columns added later came last.
    std::vector<const TableColumn *> ours, others;
    bool rowidTaken = false;
    for (const auto &c : dataColumns) {
        if (c.name == "id")
            continue;
        (recipeColumnIndex(c.name) >= 0 ? ours : others).push_back(&c);
        rowidTaken = rowidTaken || asciiLower(c.name) == "rowid";
    }
    std::vector<const TableColumn *> shown = ours;
    shown.insert(shown.end(), others.begin(), others.end());

    std::string select = "d.\"id\" AS \"id\"";
    for (const auto *c : ours)
        select += ", d." + q(c->name) + " AS " + q(c->name);
    select += ", q." + v + " AS " + v + ", q." + t + " AS " + t;
    for (const auto *c : others)
        select += ", d." + q(c->name) + " AS " + q(c->name);
    if (!rowidTaken)
        select += ", d.\"id\" AS \"rowid\"";

    // An insert through the view cannot tell a column left out from one given
    // as NULL: both take the column's default. Generated columns are not written.
    const auto valueOrDefault = [](const TableColumn &c) {
        const std::string n = "new." + q(c.name);
        return c.defaultSql ? "coalesce(" + n + ", (" + *c.defaultSql + "))" : n;
    };
    std::string names, values, assign;
    for (const auto *c : shown) {
        if (c->hidden != 0)
            continue;
        const std::string n = q(c->name);
        names += ", " + n;
        values += ", " + valueOrDefault(*c);
        assign += ", " + n + " = new." + n;
    }
    std::string queryValues;
    for (const char *name : {kQueryValueColumn, kQueryTypeColumn}) {
        const auto c = std::find_if(queryColumns.begin(), queryColumns.end(),
                                    [&](const TableColumn &c) { return c.name == name; });
        queryValues += (queryValues.empty() ? "" : ", ") + q(name) + " = " +
                       (c != queryColumns.end() ? valueOrDefault(*c) : "new." + q(name));
    }
    // The row that an update through the view reaches must still be the row
    // the statement read: an earlier step of the same statement may have
    // moved another recipe onto its key (UPDATE OR REPLACE ... SET id = id + 1,
    // a swap of two keys), an UPDATE ... FROM whose source matches the row
    // twice reaches it a second time, and a trigger of another program on
    // 配方数据 may have changed it. A table would then go on from what it finds
    // there; the view's new values come from what was there before, so such
    // a statement is refused and changes nothing. Only named columns of the
    // row are read: the view row's own number (old."_rowid_") is no counter
    // in an UPDATE ... FROM, and SQLite fails when a trigger reads it there.
    std::string stored = "q." + v + ", q." + t, read = "old." + v + ", old." + t;
    for (const auto *c : shown) {
        stored += ", d." + q(c->name);
        read += ", old." + q(c->name);
    }
    // The key of the new row, and the key a row is given by an update (of "id" or of "rowid").
    const std::string insertKey = rowidTaken ? "new.\"id\"" : "coalesce(new.\"id\", new.\"rowid\")";
    const std::string newKey =
        rowidTaken ? "new.\"id\"" : "CASE WHEN new.\"rowid\" IS NOT old.\"rowid\" THEN new.\"rowid\" ELSE new.\"id\" END";

    std::vector<SchemaObject> objects;
    const auto add = [&](const char *name, std::string sql) { objects.push_back({name, std::move(sql)}); };
    // A recipe's query row comes and goes with it and follows a change of its key.
    add("配方数据_添加", "CREATE TRIGGER " + q("配方数据_添加") + " AFTER INSERT ON " + data +
                             " BEGIN INSERT OR IGNORE INTO " + query + " (\"id\") VALUES (new.\"id\"); END");
    add("配方数据_删除", "CREATE TRIGGER " + q("配方数据_删除") + " AFTER DELETE ON " + data + " BEGIN DELETE FROM " +
                             query + " WHERE \"id\" = old.\"id\"; END");
    add("配方数据_改键", "CREATE TRIGGER " + q("配方数据_改键") + " AFTER UPDATE OF \"id\" ON " + data +
                             " WHEN new.\"id\" IS NOT old.\"id\" BEGIN DELETE FROM " + query +
                             " WHERE \"id\" = new.\"id\"; UPDATE " + query +
                             " SET \"id\" = new.\"id\" WHERE \"id\" = old.\"id\"; END");
    add("配方", "CREATE VIEW " + view + " AS SELECT " + select + " FROM " + data + " AS d LEFT JOIN " + query +
                    " AS q ON q.\"id\" = d.\"id\"");
    // The query row is written only when the recipe's row was: changes() is 0
    // when an INSERT OR IGNORE or UPDATE OR IGNORE left it out. A new row's key
    // is its own "id"; when none was given, it is the rowid the insert just
    // made, which last_insert_rowid() gives inside the trigger.
    add("配方_添加", "CREATE TRIGGER " + q("配方_添加") + " INSTEAD OF INSERT ON " + view + " BEGIN INSERT INTO " +
                         data + " (\"id\"" + names + ") VALUES (" + insertKey + values + "); UPDATE " + query +
                         " SET " + queryValues + " WHERE changes() > 0 AND \"id\" = coalesce(" + insertKey +
                         ", last_insert_rowid()); END");
    const std::string refuseChanged =
        "SELECT RAISE(ABORT, '配方: 这条语句要改的一行已被它自己改过(如 UPDATE OR REPLACE 把几个键一起移动或互换),"
        "结果会与普通表不同,没有做任何改动') FROM " + data + " AS d LEFT JOIN " + query +
        " AS q ON q.\"id\" = d.\"id\" WHERE d.\"id\" = old.\"id\" AND (" + stored + ") IS NOT (" + read + "); ";
    add("配方_修改", "CREATE TRIGGER " + q("配方_修改") + " INSTEAD OF UPDATE ON " + view + " BEGIN " + refuseChanged +
                         "UPDATE " + data + " SET \"id\" = " + newKey + assign + " WHERE \"id\" = old.\"id\"; UPDATE " +
                         query + " SET " + v + " = new." + v + ", " + t + " = new." + t +
                         " WHERE changes() > 0 AND \"id\" = " + newKey + "; END");
    if (!rowidTaken) {
        // A table takes the key from whichever of "rowid" and "id" its SET
        // assigns last; a trigger sees only the values, not their order. A
        // trigger OF a column runs only when the SET assigns that column, and
        // where the other key column then changed as well, to another value,
        // the statement is refused.
        const std::string refuseBoth = "SELECT RAISE(ABORT, '配方: 这条语句给 rowid 和 id 赋了不同的值,普通表取后赋的那个,"
                                       "这里无法得知先后,没有做任何改动'); END";
        add("配方_改rowid", "CREATE TRIGGER " + q("配方_改rowid") + " INSTEAD OF UPDATE OF \"rowid\" ON " + view +
                                " WHEN new.\"id\" IS NOT old.\"id\" AND new.\"id\" IS NOT new.\"rowid\" BEGIN " +
                                refuseBoth);
        add("配方_改id", "CREATE TRIGGER " + q("配方_改id") + " INSTEAD OF UPDATE OF \"id\" ON " + view +
                             " WHEN new.\"rowid\" IS NOT old.\"rowid\" AND new.\"rowid\" IS NOT new.\"id\" BEGIN " +
                             refuseBoth);
    }
    add("配方_删除", "CREATE TRIGGER " + q("配方_删除") + " INSTEAD OF DELETE ON " + view + " BEGIN DELETE FROM " +
                         data + " WHERE \"id\" = old.\"id\"; END");
    return objects;
}

// --- Backups ----------------------------------------------------------------

namespace {

// Where an SQLite file keeps its application id: four bytes, big-endian.
constexpr std::size_t kApplicationIdAt = 68;

// After a backup's name, the name it is written under until it is whole,
// where the file system keeps no unnamed files.
constexpr std::string_view kPartSuffix = ".part";

} // namespace

bool isOwnBackup(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    char head[kApplicationIdAt + 4];
    if (!in.read(head, sizeof head) || std::memcmp(head, "SQLite format 3", 16) != 0)
        return false;
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < 4; ++i)
        id = id << 8 | static_cast<unsigned char>(head[kApplicationIdAt + i]);
    return id == kBackupMark;
}

std::string freeBackupName(const std::string &path)
{
    std::error_code ec;
    const auto exists = [&](const std::string &name) { return std::filesystem::exists(name, ec) || ec; };
    std::string name = path + ".bak";
    for (int n = 1; exists(name) || exists(name + std::string(kPartSuffix)); ++n)
        name = path + ".bak" + std::to_string(n);
    return name;
}

namespace {

// A file descriptor closed on every way out.
struct FileDescriptor {
    int fd;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool &unnamedBackups()
{
    static bool on = true;
    return on;
}

// Whether `file` is one that only a write of a backup cut short leaves: an
// empty file, or one with the backup mark.
bool isLeftPart(const std::filesystem::path &file)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) &&
           ((std::filesystem::file_size(file, ec) == 0 && !ec) || isOwnBackup(file));
}

// Gives the whole copy `from` the name `to`, never over a file of that name.
bool nameWhole(const std::string &from, const std::string &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system that cannot rename without replacing may still link.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // Neither: a file of that name made in between these two is replaced.
    std::error_code ec;
    return !std::filesystem::exists(to, ec) && !ec && ::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

void setUnnamedBackups(bool on) { unnamedBackups() = on; }

void writeBackup(sqlite3 *db, const std::string &to, const std::function<void(const char *)> &step)
{
    // The file is read through the connection's own handle. Opening it once
    // more in this process and closing it again would drop every lock that
    // SQLite holds on it (POSIX locks belong to the process, and any close
    // of the file releases them), and another program could then read, or
    // write, pages that are being changed.
    sqlite3_file *file = nullptr;
    sqlite3_int64 size = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        throw Failure(kErrFileAccess, "读不出数据库文件");
    // The copy is written without a name and gets `to` once it is whole and
    // on the disk, so that a copy cut short (the program killed, the power
    // gone) leaves nothing behind; and never over a file of that name. A file
    // system without unnamed files gets it written as "<to>.part", never over
    // a file either, and renamed once whole; removeOwnBackups takes what a
    // write cut short leaves there (empty, or with the mark in its first
    // block).
    const std::filesystem::path target(to);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    const std::string part = to + std::string(kPartSuffix);
    FileDescriptor out{unnamedBackups() ? ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1};
    const bool unnamed = out.fd >= 0;
    const Failure failed(kErrFileAccess, "备份 " + to + " 写不进去");
    if (!unnamed) {
        std::error_code ec;
        if (std::filesystem::exists(to, ec) || ec)
            throw failed;
        out.fd = ::open(part.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    }
    if (out.fd < 0)
        throw failed;
    // A partial copy under a name goes on every way out.
    struct Partial {
        std::string path;
        ~Partial()
        {
            std::error_code ec;
            if (!path.empty())
                std::filesystem::remove(path, ec);
        }
    } partial{unnamed ? std::string() : part};
    if (step)
        step("backup opened");
    std::vector<char> block(1 << 20);
    for (sqlite3_int64 at = 0; at < size;) {
        const auto n = static_cast<int>(std::min<sqlite3_int64>(static_cast<sqlite3_int64>(block.size()), size - at));
        if (file->pMethods->xRead(file, block.data(), n, at) != SQLITE_OK)
            throw failed;
        if (at == 0 && n >= static_cast<int>(kApplicationIdAt + 4))
            for (std::size_t i = 0; i < 4; ++i)
                block[kApplicationIdAt + i] = static_cast<char>(kBackupMark >> (8 * (3 - i)));
        if (!writeAll(out.fd, {block.data(), static_cast<std::size_t>(n)}))
            throw failed;
        at += n;
        if (step)
            step("backup block written");
    }
    if (::fdatasync(out.fd) != 0)
        throw failed;
    if (unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(out.fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0)
            throw failed;
    } else {
        if (!nameWhole(part, to))
            throw failed;
        partial.path.clear();
    }
}

void removeOwnBackups(const std::string &path)
{
    const std::filesystem::path file(path);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const std::string stem = file.filename().string() + ".bak";
    // "<stem>" or "<stem><digits>".
    const auto backupName = [&](std::string_view name) {
        return name.substr(0, stem.size()) == stem &&
               std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    std::error_code ec;
    std::vector<std::filesystem::path> own;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string_view view(name);
        if (backupName(view) ? entry.is_regular_file(ec) && isOwnBackup(entry.path())
                             : view.ends_with(kPartSuffix) &&
                                   backupName(view.substr(0, view.size() - kPartSuffix.size())) &&
                                   isLeftPart(entry.path()))
            own.push_back(entry.path());
    }
    for (const auto &p : own)
        std::filesystem::remove(p, ec);
}

} // namespace kx
