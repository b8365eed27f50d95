#pragma once
// The record set that the navigator walks: a keyset of rows in the order of
// its source text, one current row, and the pending row of an add or edit.
// Every failure is thrown as kx::Failure and leaves the state as it was,
// but for CancelUpdate, moveToNearest and deleteUnlessLast, which say what
// they leave.
#include "store/recipe_database.h"
#include "store/source_text.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

class Recordset {
public:
    enum class EditMode { None, Edit, Add };

    explicit Recordset(RecipeDatabase &db);

    // Runs `source` (see translateSource); the first row becomes current.
    // For a source that filters on the query text, `queryText` is the text
    // this program's query wrote into the query columns: the filter goes by
    // it, as another copy's query may have written its own text since.
    // Without it the filter goes by the text the file holds.
    void open(const std::string &source, const std::optional<std::string> &queryText = std::nullopt);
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
    // Opens the current row for change; throws (kErrNoCurrentRecord) when
    // another program deleted it from the file.
    void Edit();
    EditMode editMode() const { return mode_; }
    // Ends the pending row. A new row goes without reading the file: the row
    // current before AddNew is current again with the values read before
    // (read again only when AddNew came while a row was open for change).
    // An edited row is read again from the file; when that fails the edit
    // ends all the same before the failure is thrown: a row deleted in the
    // file leaves the set and the nearest row becomes current
    // (moveToNearest(position, +1)), else the values read before the edit
    // stay current.
    void CancelUpdate();

    // A column of the current (or pending) row.
    const std::string &Field(std::string_view column) const;
    void setField(std::string_view column, std::string value);

    // Stores the fields set since Edit (or inserts the pending new row).
    // A row another program deleted meanwhile throws kErrNoCurrentRecord and
    // stays open for change.
    void Update();
    // Stores `bound` (216 texts, boundColumns() order) into the current row,
    // or inserts them after AddNew. On failure nothing is written and the row
    // stays pending. A row whose bound values changed in the file since this
    // record set read them (another program saved it meanwhile) is not
    // written over: that throws Failure(kErrChangedElsewhere), and
    // replaceStored() then lets the next UpdateRecord write over the version
    // the file held at that moment, and only that one. The check and the
    // write are one transaction.
    void UpdateRecord(const std::vector<std::string> &bound);
    // Takes the row as the file held it when UpdateRecord or deleteUnlessLast
    // last found it changed for the row this set read: the next UpdateRecord
    // writes over that version, and the next deleteUnlessLast deletes it,
    // each only while the file still holds it. A row open for change keeps
    // its pending values; a row in view shows the version taken.
    void replaceStored();
    // The row as the file held it when UpdateRecord or deleteUnlessLast last
    // found it changed (recipeColumns() order); empty otherwise.
    const RowTexts &storedElsewhere() const { return storedElsewhere_; }
    // Deletes the current row; no row is current until the next move, and
    // MoveNext then lands on the row that followed it.
    void Delete();
    // The same, but never the last row of the set that the file holds: the
    // rows the file no longer holds leave the set (dropDeleted), and the
    // count and the delete are one write transaction, so that another
    // program deleting at the same moment cannot make both take the last
    // one. Returns false when the count finds one row or none left: then
    // nothing is deleted. When the current row is already gone, nothing is
    // deleted either and true is returned. A failure deletes nothing, but the
    // rows found gone before it have left the set.
    // Under `AsRead` the row is deleted only while its bound values are the
    // ones this set read: a row that another program changed or replaced
    // since, or a new one that took its key, throws
    // Failure(kErrChangedElsewhere) and stays, with storedElsewhere() holding
    // it (see replaceStored). `AnyVersion` deletes what the key holds.
    enum class DeleteCheck { AsRead, AnyVersion };
    bool deleteUnlessLast(DeleteCheck check = DeleteCheck::AsRead);

    // Current row values in recipeColumns() order (218 texts).
    const RowTexts &current() const;
    // Key of the current row (0 for a pending new row). Throws with no current row.
    int64_t currentKey() const;
    const std::vector<int64_t> &keys() const { return keys_; }
    // Makes the row at `position` current; throws when it is out of range.
    void moveTo(long position);
    // The same for the navigator's buttons, where another program may have
    // deleted rows since the set was read: a row found gone leaves the set,
    // and the nearest row beyond it in the direction `step` (+1 or -1)
    // becomes current, or failing that the nearest the other way. Throws
    // when no row of the set is left.
    void moveToNearest(long position, int step);
    // Rows of the set that another program deleted from the file since the
    // set was read leave it, so that RecordCount counts the rows still
    // there. When the current row is among them (and no row is pending), no
    // row is current afterwards, as after Delete.
    void dropDeleted();
    // With no row current after a delete (Delete, or dropDeleted finding the
    // current row gone): the row that followed it becomes current, or the
    // last row when it was the last, passing over rows found gone
    // (moveToNearest). Does nothing while a row is current; throws when no
    // row of the set is left.
    void moveOffDeleted();

    // Called after every change of the current row (a move, AddNew, a re-run),
    // so bound controls can show it.
    void setOnCurrentChanged(std::function<void()> f) { onChanged_ = std::move(f); }

private:
    void load(long position);
    void requireCurrent() const;
    // The current row was deleted from the file: it leaves the set, as Delete says.
    void currentDeleted();
    void changed();
    void stored(int64_t key, RowTexts row);
    std::vector<int64_t> filtered(const SourceQuery &q, std::vector<int64_t> keys,
                                  const std::optional<std::string> &queryText);
    RowTexts readRow(int64_t key);
    // Whether the file holds row `key` with the bound values this set read;
    // when not, storedElsewhere() holds what it holds. Throws when it is gone.
    bool readAsStored(int64_t key);

    RecipeDatabase &db_;
    std::string source_;
    std::vector<int64_t> keys_;
    long pos_ = -1; // -1 before the first; keys_.size() past the last
    bool deleted_ = false;
    EditMode mode_ = EditMode::None;
    RowTexts row_;
    RowTexts storedElsewhere_; // what the file held when UpdateRecord found the row changed
    std::optional<RowTexts> beforeAdd_; // the current row's values when AddNew came
    std::vector<bool> dirty_;
    std::function<void()> onChanged_;
};

} // namespace kx
