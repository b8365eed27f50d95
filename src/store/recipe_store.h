#pragma once
// The recipe database (an SQLite file, table 配方, every column text) and the
// record set that the navigator walks: a keyset of rows in the order of its
// source text, one current row, and the pending row of an add or edit.
// Every failure is thrown as kx::Failure and leaves the state as it was.
#include "calc/failure.h"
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
    // throws, saying why.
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
    // The first column of the first row of `sql` run with `value` bound to
    // its one parameter (NULL as empty); nothing when there is no row.
    std::optional<std::string> firstText(const char *sql, const char *value);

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

    // Runs `work` in one transaction: committed when it returns, rolled back
    // when it throws (the exception goes on).
    void transaction(const std::function<void()> &work);
    // The same inside a transaction or out of one: all of `work` or nothing.
    void savepoint(const std::function<void()> &work);

    // Test seam: `hook` runs each time a save of the record set has committed,
    // before the record set goes on (tests take a lock there).
    void setOnCommitted(std::function<void()> hook) { onCommitted_ = std::move(hook); }
    void committed() const
    {
        if (onCommitted_)
            onCommitted_();
    }

private:
    RecipeDatabase(sqlite3 *db, std::string path);
    void migrate();
    std::string unmovableReason(const std::vector<TableColumn> &old);
    void makeLayout(const std::vector<SchemaObject> &objects);
    void makeLayout();
    void ensureLayout();
    sqlite3 *db_;
    std::string path_;
    std::vector<std::pair<std::string, sqlite3_stmt *>> cache_;
    std::function<void()> onCommitted_;
};

// The order and filter of a record source text, as SQLite runs it.
struct SourceQuery {
    std::string filterColumn; // instr(filterColumn, valueColumn) > 0; empty: no filter
    std::string valueColumn;
    std::vector<std::string> orderColumns; // concatenated as text; empty: the stored order
    std::string keysSql;                   // SELECT of every row key in that order, unfiltered
    std::string filterSql;                 // SELECT of the keys of the rows the filter keeps
};

// The text key of an order: the columns concatenated, a missing value as empty.
std::string orderKeyExpression(const std::vector<std::string> &columns);

// Translates the table name "配方" or a select text of the forms
//   select * from 配方 [where instr(col,col)>0] [order by col & col & ...]
// (keywords in any case, blanks free) into SQLite. `&` concatenates text, a
// missing value reads as empty, ties keep the stored order. Throws
// Failure(kErrBadSource) for any other text or a column that is not ours.
SourceQuery translateSource(std::string_view source);

class Recordset {
public:
    enum class EditMode { None, Edit, Add };

    explicit Recordset(RecipeDatabase &db);

    // Runs `source` (see translateSource); the first row becomes current.
    void open(const std::string &source);
    const std::string &source() const { return source_; }

    long RecordCount() const { return static_cast<long>(keys_.size()); }
    // Zero-based position of the current row; -1 while adding. Throws with no current row.
    long AbsolutePosition() const;
    bool Eof() const; // EOF: past the last row, or an empty set
    bool Bof() const; // BOF: before the first row, or an empty set
    bool hasCurrent() const;

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(long n);

    void AddNew();
    void Edit();
    EditMode editMode() const { return mode_; }
    void CancelUpdate();

    // A column of the current (or pending) row.
    const std::string &Field(std::string_view column) const;
    void setField(std::string_view column, std::string value);

    // Stores the fields set since Edit (or inserts the pending new row).
    void Update();
    // Stores `bound` (216 texts, boundColumns() order) into the current row,
    // or inserts them after AddNew. On failure nothing is written and the row
    // stays pending.
    void UpdateRecord(const std::vector<std::string> &bound);
    // Deletes the current row; no row is current until the next move, and
    // MoveNext then lands on the row that followed it.
    void Delete();

    // Current row values in recipeColumns() order (218 texts).
    const RowTexts &current() const;
    // Key of the current row (0 for a pending new row). Throws with no current row.
    int64_t currentKey() const;
    const std::vector<int64_t> &keys() const { return keys_; }
    // Makes the row at `position` current; throws when it is out of range.
    void moveTo(long position);

    // Called after every change of the current row (a move, AddNew, a re-run),
    // so bound controls can show it.
    void setOnCurrentChanged(std::function<void()> f) { onChanged_ = std::move(f); }

private:
    void load(long position);
    void requireCurrent() const;
    void changed();
    void stored(int64_t key, RowTexts row);
    std::vector<int64_t> filtered(const SourceQuery &q, std::vector<int64_t> keys);
    RowTexts readRow(int64_t key);

    RecipeDatabase &db_;
    std::string source_;
    std::vector<int64_t> keys_;
    long pos_ = -1; // -1 before the first; keys_.size() past the last
    bool deleted_ = false;
    EditMode mode_ = EditMode::None;
    RowTexts row_;
    std::vector<bool> dirty_;
    std::function<void()> onChanged_;
};

} // namespace kx
