/*
 * Builds the table of assigned undo slots in snapshot order on first use, and walks that table to
 * compare, take and write back the sheet's values. Text slots and check slots number their storage
 * separately in that order, so Snapshot::texts and Snapshot::checks are filled without gaps.
 * bySlot maps a slot number to its place in the order, so slotInfo needs one lookup.
 */
#include "undo/snapshot.h"

namespace kx::undo {

namespace {

struct Tables {
    std::array<SlotInfo, kAssigned> order{};
    std::array<int, kSlotCount> bySlot{}; // position in `order`, -1 when unassigned

    Tables()
    {
        bySlot.fill(-1);
        // Slots that no field element maps to keep their zero value here; the runs below pass over
        // 202..216.
        std::array<SlotInfo, kSlotCount> all{};
        for (const FieldElement &e : fieldElements()) {
            const int slot = undoSlot(e);
            if (slot >= 0)
                all[slot] = {slot, e.field, e.row, e.element, e.from->kind == FieldKind::CheckBox, 0};
        }
        // Snapshot order: 0..169, 198..201, 170..176, 217..231, 177..197, 232..236.
        const std::pair<int, int> runs[] = {{0, 169}, {198, 201}, {170, 176}, {217, 231}, {177, 197}, {232, 236}};
        int n = 0, texts = 0, checks = 0;
        // The run lengths 170, 4, 7, 15, 21 and 5 add up to 222, so n ends at kAssigned. The first
        // check box met gets checks index 0, whatever its slot number.
        for (auto [from, to] : runs)
            for (int slot = from; slot <= to; ++slot) {
                SlotInfo info = all[slot];
                info.storage = info.check ? checks++ : texts++;
                bySlot[slot] = n;
                order[n++] = info;
            }
    }
};

const Tables &tables()
{
    // A function-local static is built once, on the first call, and C++ makes that initialisation
    // thread-safe.
    static const Tables t;
    return t;
}

} // namespace

const std::array<SlotInfo, kAssigned> &snapshotOrder() { return tables().order; }

const SlotInfo *slotInfo(int slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    const int at = tables().bySlot[slot];
    // Slots in the gap hold -1 in bySlot; out-of-range numbers were already rejected before
    // indexing.
    return at < 0 ? nullptr : &tables().order[at];
}

int slotOf(Field field, int row, int index)
{
    const FieldElement *e = fieldElement(field, row, index);
    // Either lookup can give no slot: an unknown control, or a control that undoSlot does not
    // assign.
    return e ? undoSlot(*e) : -1;
}

bool differs(const SheetValues &sheet, const Snapshot &snapshot)
{
    for (const SlotInfo &s : snapshotOrder()) {
        if (s.check) {
            if (sheet.checkState(s.storage) != snapshot.checks[s.storage])
                return true;
        } else if (sheet.text(s.storage) != snapshot.texts[s.storage]) {
            return true; // a null text (nothing) equals the empty text
        }
    }
    return false;
}

Snapshot take(const SheetValues &sheet, const Snapshot &previous)
{
    Snapshot taken;
    for (const SlotInfo &s : snapshotOrder()) {
        if (s.check) {
            taken.checks[s.storage] = static_cast<std::int16_t>(sheet.checkState(s.storage));
        } else {
            QString text = sheet.text(s.storage);
            const QString &before = previous.texts[s.storage];
            // An equal text reuses the previous QString, so snapshots share one copy. A null
            // previous text is not reused even though it equals an empty sheet text, so the empty
            // text read from the sheet is stored instead.
            taken.texts[s.storage] = text == before && !before.isNull() ? before : std::move(text);
        }
    }
    return taken;
}

void writeBack(SheetValues &sheet, const Snapshot &snapshot)
{
    for (const SlotInfo &s : snapshotOrder()) {
        if (s.check) {
            const int state = snapshot.checks[s.storage];
            if (sheet.checkState(s.storage) != state)
                sheet.setCheckState(s.storage, state);
        } else {
            const QString &text = snapshot.texts[s.storage];
            if (sheet.text(s.storage) != text)
                sheet.setText(s.storage, text);
        }
    }
}

} // namespace kx::undo
