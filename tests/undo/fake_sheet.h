#pragma once
// A sheet of plain values for the undo core, with the stop switches' reaction
// (a ticked switch writes "停用" into its proportion, an unticked one writes
// "0" over "停用") and a control that can be made to fail.
#include "base/failure.h"
#include "undo/snapshot.h"

#include <array>
#include <vector>

namespace kx::undo::test {

inline int storageOf(Field field, int row, int index)
{
    return slotInfo(slotOf(field, row, index))->storage;
}

class FakeSheet : public SheetValues {
public:
    std::array<QString, kTextSlots> texts;
    std::array<int, kCheckSlots> checks{};
    std::vector<int> reactions;    // slot numbers of check boxes whose reaction ran
    int writes = 0;
    int failingSlot = -1;          // reading or writing this slot throws

    QString text(int storage) const override
    {
        failIfAsked(storage, false);
        return texts[storage];
    }
    int checkState(int storage) const override
    {
        failIfAsked(storage, true);
        return checks[storage];
    }
    void setText(int storage, const QString &text) override
    {
        failIfAsked(storage, false);
        ++writes;
        texts[storage] = text;
    }
    void setCheckState(int storage, int state) override
    {
        failIfAsked(storage, true);
        ++writes;
        if (checks[storage] == state)
            return;
        checks[storage] = state;
        const SlotInfo &s = info(storage, true);
        reactions.push_back(s.slot);
        if (s.field == Field::Check2) {
            QString &proportion = texts[storageOf(Field::Text20, 0, s.index)];
            if (state == 1)
                proportion = QStringLiteral("停用");
            else if (state == 0 && proportion == QStringLiteral("停用"))
                proportion = QStringLiteral("0");
        }
    }

    QString &at(Field field, int row, int index) { return texts[storageOf(field, row, index)]; }
    int &check(Field field, int index) { return checks[storageOf(field, 0, index)]; }

private:
    static const SlotInfo &info(int storage, bool check)
    {
        for (const SlotInfo &s : snapshotOrder())
            if (s.check == check && s.storage == storage)
                return s;
        throw Failure(kErrInvalidCall, "no such control");
    }
    void failIfAsked(int storage, bool check) const
    {
        if (failingSlot >= 0 && info(storage, check).slot == failingSlot)
            throw Failure(kErrInvalidCall, "control failed");
    }
};

} // namespace kx::undo::test
