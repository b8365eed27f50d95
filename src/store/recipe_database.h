#pragma once
// The recipe database: an SQLite file whose table 配方 is a view over
// 配方数据 and 配方查询, opened, created and moved from the earlier one-table
// layout here, with the statements and transactions the record set runs.
// Every failure is thrown as kx::Failure and leaves the state as it was.
#include "base/failure.h"
#include "store/columns.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kx {

struct TableColumn;
struct SchemaObject;

// Values of one row in recipeColumns() order (218 texts).
using RowTexts = std::vector<std::string>;

class RecipeDatabase {
public:
    // Opens an existing recipe database; never creates one. Throws when the
    // file is missing, unreadable or has no table 配方 with our columns. A
    // file where 配方 is still one wide table (the earlier layout) is moved to
    // the present one in one transaction, with every column and index it
    // has; a marked copy of it ("<file>.bak") stays beside it until that has
    // committed, and then it goes with any marked copy that an interrupted
    // move left. A file that cannot be moved is left as it was and the open
    // throws, saying why. A file whose 配方数据 gives keys without
    // AUTOINCREMENT gets it, once, in the same way, in the journal mode it
    // has (a file in WAL mode stays in it also when the change is cut short);
    // one that cannot be changed so opens as it is.
    static std::unique_ptr<RecipeDatabase> open(const std::string &path);
    // Creates a new database file with an empty table 配方 (the build's starter
    // database and tests). Throws when the file exists or cannot be written.
    static std::unique_ptr<RecipeDatabase> create(const std::string &path);

    ~RecipeDatabase();
    RecipeDatabase(const RecipeDatabase &) = delete;
    RecipeDatabase &operator=(const RecipeDatabase &) = delete;

    sqlite3 *handle() const { return db_; }
    const std::string &path() const { return path_; }

    // Creates the indexes of the program's sort orders, of the stored order
    // and of the numbering scan when they are missing.
    void ensureSortIndexes();
    // The type of the schema object `name` ("table", "view", "index"), empty when there is none.
    std::string objectType(const char *name);
    // The SQL text that made the schema object `name`, empty when there is none.
    std::string schemaSql(const char *name);
    // The first column of the first row of `sql` run with `value` and
    // `second` bound to its parameters, where given (NULL as empty); nothing
    // when there is no row.
    std::optional<std::string> firstText(const char *sql, const char *value = nullptr,
                                         const char *second = nullptr);

    // Runs `sql` (our own text, no values) and throws on failure.
    void exec(const std::string &sql);
    // A cached prepared statement for `sql`, reset and with its bindings cleared.
    sqlite3_stmt *statement(const std::string &sql);
    // Throws the database's last error as a Failure.
    [[noreturn]] void fail(int rc) const;

    // Inserts a row; `values` pairs our column names with texts. Returns its key.
    int64_t insertRow(const std::vector<std::pair<std::string, std::string>> &values);
    // Sets columns of the row `key`, whichever table holds them.
    void setColumns(int64_t key, const std::vector<std::pair<std::string, std::string>> &values);
    void deleteRow(int64_t key);
    // Steps `st` to its end and resets it; throws on failure.
    void run(sqlite3_stmt *st);
    // The same, giving the first column of each row as a key, in row order.
    std::vector<int64_t> keys(sqlite3_stmt *st);
    // The same, giving the first column of each row as a text.
    std::vector<std::string> texts(sqlite3_stmt *st);

    // Runs `work` in one transaction: committed when it returns, rolled back
    // whole when it or the commit throws (the exception goes on). Either way
    // no transaction stays open.
    void transaction(const std::function<void()> &work);
    // The same inside a transaction or out of one: all of `work` or nothing.
    void savepoint(const std::function<void()> &work);

    // Test seam: `hook` runs each time a save or a delete of the record set
    // has committed, before the record set goes on (tests take a lock, or
    // write as another program, there).
    void setOnCommitted(std::function<void()> hook) { onCommitted_ = std::move(hook); }
    void committed() const
    {
        if (onCommitted_)
            onCommitted_();
    }

    // Test seam: `hook` is called with the name of each step of a change of
    // the file at its open (a move from the one-table layout, the rebuild of
    // 配方数据), so that a test can end the process there or fail the step.
    static void setOnChangeStep(std::function<void(const char *)> hook);

private:
    RecipeDatabase(sqlite3 *db, std::string path);
    // Steps `st` to its end, calling `row` at each row, and resets it; throws on an error.
    void eachRow(sqlite3_stmt *st, const std::function<void()> &row);
    void changeFile(const std::function<bool()> &needed, const std::function<void()> &change, bool keepJournalMode);
    void migrate();
    // Whether 配方数据 gives each key once (AUTOINCREMENT).
    bool keysLast();
    void makeKeysLast();
    // The text that makes 配方数据 again with AUTOINCREMENT, once SQLite has
    // taken it for a table of the same columns; throws where it does not.
    std::string lastingDataTableSql();
    // Makes 配方数据 again by `made`, with every row, index and trigger.
    void rebuildDataTable(const std::string &made);
    std::string unmovableReason(const std::vector<TableColumn> &old);
    std::string whatNeeds(const char *column);
    std::vector<SchemaObject> currentLayout();
    void makeLayout(const std::vector<SchemaObject> &objects);
    void makeLayout();
    void ensureLayout();
    sqlite3 *db_;
    std::string path_;
    std::vector<std::pair<std::string, sqlite3_stmt *>> cache_;
    std::function<void()> onCommitted_;
};

} // namespace kx
