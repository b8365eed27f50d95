#include "store/recordset.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_set>

namespace kx {

Recordset::Recordset(RecipeDatabase &db) : db_(db) {}

void Recordset::open(const std::string &source, const std::optional<std::string> &queryText)
{
    SourceQuery q = translateSource(source);
    std::vector<int64_t> keys = db_.keys(db_.statement(q.keysSql));
    if (!q.filterColumn.empty())
        keys = filtered(q, std::move(keys), queryText);
    RowTexts first;
    if (!keys.empty())
        first = readRow(keys.front());
    source_ = source;
    keys_ = std::move(keys);
    mode_ = EditMode::None;
    deleted_ = false;
    pos_ = keys_.empty() ? -1 : 0;
    row_ = std::move(first);
    dirty_.assign(recipeColumns().size(), false);
    changed();
}

std::vector<int64_t> Recordset::filtered(const SourceQuery &q, std::vector<int64_t> keys,
                                         const std::optional<std::string> &queryText)
{
    const auto collect = [&](sqlite3_stmt *st) {
        const std::vector<int64_t> found = db_.keys(st);
        return std::unordered_set<int64_t>(found.begin(), found.end());
    };
    std::unordered_set<int64_t> kept;
    std::optional<std::string> value;
    if (q.valueColumn == kQueryValueColumn && queryText) {
        value = queryText;
    } else if (q.valueColumn == kQueryValueColumn) {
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
    keys.erase(std::remove_if(keys.begin(), keys.end(), [&](int64_t k) { return !kept.count(k); }), keys.end());
    return keys;
}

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

long Recordset::AbsolutePosition() const
{
    if (mode_ == EditMode::Add)
        return -1;
    requireCurrent();
    return pos_;
}

bool Recordset::Eof() const
{
    return keys_.empty() || pos_ >= static_cast<long>(keys_.size());
}

bool Recordset::Bof() const { return keys_.empty() || pos_ < 0; }

void Recordset::changed()
{
    // Another row is current: what a refused save of the one before found goes.
    storedElsewhere_.clear();
    if (onChanged_)
        onChanged_();
}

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

void Recordset::moveTo(long position)
{
    if (position < 0 || position >= static_cast<long>(keys_.size()))
        throw Failure(kErrNoCurrentRecord, "no such row");
    load(position);
}

void Recordset::moveToNearest(long position, int step)
{
    if (keys_.empty())
        throw Failure(kErrNoCurrentRecord, "no current record");
    // Positions past the ends stand on the end rows.
    position = std::clamp(position, 0L, static_cast<long>(keys_.size()) - 1);
    const auto loads = [&](long at) {
        try {
            load(at);
            return true;
        } catch (const Failure &f) {
            if (f.number() != kErrNoCurrentRecord)
                throw;
        }
        // Deleted in the file: the row leaves the set. When it was the
        // current one, the row after it stands in its place, as after Delete.
        keys_.erase(keys_.begin() + at);
        if (pos_ > at)
            --pos_;
        else if (pos_ == at)
            deleted_ = true;
        return false;
    };
    // The rows from `position` on in the direction of `step`, then those
    // the other way; each one found gone shifts the later ones down.
    for (long at = position; at >= 0 && at < static_cast<long>(keys_.size()); at += step < 0 ? -1 : 0)
        if (loads(at))
            return;
    if (step < 0) {
        for (long at = 0; at < static_cast<long>(keys_.size());)
            if (loads(at))
                return;
    } else {
        for (long at = static_cast<long>(keys_.size()) - 1; at >= 0; --at)
            if (loads(at))
                return;
    }
    load(-1); // every row of the set is gone
    throw Failure(kErrNoCurrentRecord, "no current record");
}

void Recordset::dropDeleted()
{
    const std::vector<int64_t> inFile =
        db_.keys(db_.statement("SELECT \"id\" FROM " + quoteIdentifier(kRecipeDataTable)));
    const std::unordered_set<int64_t> present(inFile.begin(), inFile.end());
    const long n = static_cast<long>(keys_.size());
    const bool onRow = mode_ == EditMode::None && !deleted_ && pos_ >= 0 && pos_ < n;
    const bool pending = mode_ != EditMode::None;
    std::vector<int64_t> kept;
    kept.reserve(keys_.size());
    long pos = pos_;
    bool currentGone = false;
    for (long i = 0; i < n; ++i) {
        if (present.count(keys_[i]) || (pending && i == pos_))
            kept.push_back(keys_[i]);
        else if (i < pos_)
            --pos; // a gone row before the current one: it moves up
        else if (onRow && i == pos_)
            currentGone = true; // the row after it moves into its place
    }
    keys_ = std::move(kept);
    pos_ = pos;
    if (currentGone) {
        deleted_ = true;
        row_.clear();
    }
}

void Recordset::moveOffDeleted()
{
    if (deleted_)
        moveToNearest(pos_, 1);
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
    if (deleted_) {
        load(pos_ - 1);
        return;
    }
    if (Bof() || mode_ == EditMode::Add)
        throw Failure(kErrNoCurrentRecord, "no current record");
    load(pos_ - 1);
}

void Recordset::Move(long n)
{
    requireCurrent();
    if (mode_ == EditMode::Add)
        throw Failure(kErrNoCurrentRecord, "no current record");
    const long target = pos_ + n;
    const long count = static_cast<long>(keys_.size());
    load(target < 0 ? -1 : (target >= count ? count : target));
}

void Recordset::AddNew()
{
    // What the set showed before, for a cancel that cannot read the file.
    if (mode_ == EditMode::None)
        beforeAdd_ = row_;
    else if (mode_ == EditMode::Edit)
        beforeAdd_.reset(); // the row as read is no longer at hand
    mode_ = EditMode::Add;
    row_.assign(recipeColumns().size(), std::string());
    dirty_.assign(recipeColumns().size(), false);
    changed();
}

void Recordset::Edit()
{
    requireCurrent();
    if (mode_ != EditMode::None)
        return;
    // A row that another program deleted since this set read it cannot be
    // changed: the edit does not start, so that nothing is typed into a row
    // whose save can only fail. A file that cannot be read just now does not
    // stop it; the save tells.
    try {
        readRow(keys_[pos_]);
    } catch (const Failure &f) {
        if (f.number() == kErrNoCurrentRecord)
            throw;
    }
    mode_ = EditMode::Edit;
}

void Recordset::CancelUpdate()
{
    if (mode_ == EditMode::Add) {
        // The set stands where it stood before AddNew, with the values it
        // had read, so the file is not read: another program holding it
        // cannot keep the new row pending.
        mode_ = EditMode::None;
        if (!beforeAdd_) {
            load(pos_);
            return;
        }
        row_ = std::move(*beforeAdd_);
        beforeAdd_.reset();
        dirty_.assign(recipeColumns().size(), false);
        changed();
        return;
    }
    if (mode_ != EditMode::Edit)
        return;
    // The edit ends also when the row cannot be read again, and the failure
    // is passed on after that: a row another program deleted meanwhile leaves
    // the set, and the nearest row still in the file is shown, as by the
    // navigator's buttons; a file that cannot be read just now leaves the
    // values shown that this set read before the edit.
    try {
        load(pos_);
    } catch (const Failure &f) {
        mode_ = EditMode::None;
        dirty_.assign(recipeColumns().size(), false);
        if (f.number() == kErrNoCurrentRecord) {
            try {
                moveToNearest(pos_, 1);
            } catch (const Failure &) {
                // Every row is gone, or the next one cannot be read: none is current.
            }
        } else {
            changed();
        }
        throw;
    }
}

const std::string &Recordset::Field(std::string_view column) const
{
    requireCurrent();
    int i = recipeColumnIndex(column);
    if (i < 0)
        throw Failure(kErrInvalidCall, "unknown column " + std::string(column));
    return row_[i];
}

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
        db_.savepoint([&] {
            readRow(keys_[pos_]); // a row another program deleted fails here: nothing is written
            db_.setColumns(keys_[pos_], values);
        });
        db_.committed();
    }
    mode_ = EditMode::None;
    dirty_.assign(cols.size(), false);
}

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
    // The row is written only over the values this record set read: what
    // another program saved since then is never replaced unasked. Reading
    // and writing hold the write lock throughout, so that nothing slips in
    // between. On any failure the row stays open for change.
    const int64_t key = keys_[pos_];
    storedElsewhere_.clear();
    db_.transaction([&] {
        if (!readAsStored(key)) // a row another program deleted fails here
            throw Failure(kErrChangedElsewhere, "the row changed in the file since it was read");
        sqlite3_stmt *st = db_.statement(sql);
        for (size_t i = 0; i < bound.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), bound[i].data(), static_cast<int>(bound[i].size()),
                              SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, static_cast<int>(bound.size() + 1), key);
        db_.run(st);
    });
    db_.committed();
    for (size_t i = 0; i < bound.size(); ++i)
        row_[i] = bound[i];
    mode_ = EditMode::None;
    dirty_.assign(recipeColumns().size(), false);
}

void Recordset::replaceStored()
{
    if (storedElsewhere_.empty())
        return;
    if (mode_ == EditMode::Edit) {
        std::copy(storedElsewhere_.begin(), storedElsewhere_.begin() + kBoundColumnCount, row_.begin());
        storedElsewhere_.clear();
    } else if (mode_ == EditMode::None && hasCurrent()) {
        row_ = std::move(storedElsewhere_);
        storedElsewhere_.clear();
        dirty_.assign(recipeColumns().size(), false);
        changed();
    }
}

void Recordset::Delete()
{
    requireCurrent();
    if (mode_ == EditMode::Add)
        throw Failure(kErrInvalidCall, "a new row cannot be deleted");
    db_.deleteRow(keys_[pos_]);
    currentDeleted();
}

void Recordset::currentDeleted()
{
    keys_.erase(keys_.begin() + pos_);
    mode_ = EditMode::None;
    deleted_ = true;
    row_.clear();
}

bool Recordset::readAsStored(int64_t key)
{
    RowTexts stored = readRow(key);
    if (std::equal(row_.begin(), row_.begin() + kBoundColumnCount, stored.begin()))
        return true;
    storedElsewhere_ = std::move(stored);
    return false;
}

bool Recordset::deleteUnlessLast(DeleteCheck check)
{
    if (mode_ == EditMode::Add)
        throw Failure(kErrInvalidCall, "a new row cannot be deleted");
    if (!hasCurrent() && !deleted_)
        throw Failure(kErrNoCurrentRecord, "no current record");
    // The count is read under the write lock: a delete that another program
    // committed a moment ago is counted, and none can commit until this one
    // has. So is the row compared: what another program writes comes before
    // the comparison or after the delete.
    bool last = false, deleting = false;
    storedElsewhere_.clear();
    db_.transaction([&] {
        dropDeleted();
        last = RecordCount() <= 1;
        deleting = !last && hasCurrent();
        if (deleting && check == DeleteCheck::AsRead && !readAsStored(keys_[pos_]))
            throw Failure(kErrChangedElsewhere, "the row changed in the file since it was read");
        if (deleting)
            db_.deleteRow(keys_[pos_]);
    });
    if (deleting) {
        currentDeleted();
        db_.committed();
    }
    return !last;
}

const RowTexts &Recordset::current() const
{
    requireCurrent();
    return row_;
}

int64_t Recordset::currentKey() const
{
    requireCurrent();
    return mode_ == EditMode::Add ? 0 : keys_[pos_];
}

} // namespace kx
