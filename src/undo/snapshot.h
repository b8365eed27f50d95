#pragma once
// One state of the recipe being edited: the 222 input values of the sheet that
// the user can change in edit mode, under the slot numbers 0..236 (202..216
// stay unassigned). Text boxes give their text character for character, check
// boxes their check state 0, 1 or 2. No widgets here: the window reaches its
// controls through SheetValues.
#include "store/fields.h"

#include <QString>

#include <array>
#include <cstdint>

namespace kx::undo {

// The controls of the sheet that a snapshot holds: the undoable fields of
// the sheet's field catalogue.
using Field = SheetField;

inline constexpr int kSlotCount = 237;   // slot numbers 0..236
inline constexpr int kAssigned = 222;
inline constexpr int kTextSlots = 201;
inline constexpr int kCheckSlots = 21;

// One assigned slot: its number, its control (row 0 and index -1 where the
// control is no array), and where its value lies in a Snapshot.
struct SlotInfo {
    int slot;
    Field field;
    int row;     // sieve row 1..15 for TextRow, else 0
    int index;   // element index, -1 for a single control
    bool check;  // a check box (else a text box)
    int storage; // index into Snapshot::texts or Snapshot::checks
};

// The assigned slots in the snapshot order, which compare, take and write
// back all walk: 0..169, 198..201, 170..176, 217..231, 177..197, 232..236.
const std::array<SlotInfo, kAssigned> &snapshotOrder();

// Slot number of a control, or -1 when the snapshot does not hold it.
int slotOf(Field field, int row, int index);
// The slot's description, or nullptr for an unassigned or out-of-range number.
const SlotInfo *slotInfo(int slot);

// A stored state. A slot never recorded holds nothing, which compares and
// writes back as the empty text or state 0. Texts are shared between
// snapshots (QString is implicitly shared), so an unchanged text costs no copy.
struct Snapshot {
    std::array<QString, kTextSlots> texts;
    std::array<std::int16_t, kCheckSlots> checks{};
};

// The window's side: the 222 controls addressed by their storage index.
// A control that fails throws; the action then stops at that value.
class SheetValues {
public:
    virtual ~SheetValues() = default;
    virtual QString text(int storage) const = 0;
    virtual int checkState(int storage) const = 0;
    virtual void setText(int storage, const QString &text) = 0;
    // A check box whose state changes runs its click reaction.
    virtual void setCheckState(int storage, int state) = 0;
};

// Whether the sheet differs from the snapshot; stops at the first difference.
bool differs(const SheetValues &sheet, const Snapshot &snapshot);
// Reads the sheet. Texts equal to those of `previous` share its storage.
Snapshot take(const SheetValues &sheet, const Snapshot &previous);
// Writes the snapshot into the sheet in the snapshot order; a control whose
// value is already the stored one is left alone, so no reaction runs for it.
void writeBack(SheetValues &sheet, const Snapshot &snapshot);

} // namespace kx::undo
