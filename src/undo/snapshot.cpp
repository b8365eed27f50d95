#include "undo/snapshot.h"

namespace kx::undo {

namespace {

struct Range {
    int first; // first slot
    Field field;
    int count;
    bool check;
};

// The slot table outside the sieve rows: each range covers `count` consecutive
// slots, element 1 (or the single control) first.
constexpr Range kRanges[] = {
    {0, Field::fuhefeimingcheng, 1, false},
    {1, Field::peifangbianhao, 1, false},
    {2, Field::cang, 6, false},
    {8, Field::shaikongfanwei, 6, false},
    // 14..148: the sieve rows, see rowSlot()
    {149, Field::chandi, 7, false},
    {156, Field::huayandanhao, 7, false},
    {163, Field::jiage, 7, false},
    {170, Field::Text20, 7, false},
    {177, Field::Check1, 7, true},
    {184, Field::Check2, 7, true},
    {191, Field::Check3, 7, true},
    {198, Field::youshibi, 1, false},
    {199, Field::liqingjiage, 1, false},
    {200, Field::kuangliaosunhao, 1, false},
    {201, Field::liqingsunhao, 1, false},
    {217, Field::mubiao, 15, false},
    {232, Field::shuoming, 1, false},
    {233, Field::zhibiao, 1, false},
    {234, Field::nian, 1, false},
    {235, Field::yue, 1, false},
    {236, Field::ri, 1, false},
};

constexpr int kFirstRowSlot = 14;
constexpr int kRowElements[] = {1, 2, 3, 4, 5, 6, 7, 11, 12};
constexpr int kPerRow = 9;

int rowSlot(int row, int element)
{
    if (row < 1 || row > 15)
        return -1;
    for (int k = 0; k < kPerRow; ++k)
        if (kRowElements[k] == element)
            return kFirstRowSlot + kPerRow * (row - 1) + k;
    return -1;
}

struct Tables {
    std::array<SlotInfo, kAssigned> order{};
    std::array<int, kSlotCount> bySlot{}; // position in `order`, -1 when unassigned

    Tables()
    {
        bySlot.fill(-1);
        std::array<SlotInfo, kSlotCount> all{};
        for (const Range &r : kRanges)
            for (int e = 0; e < r.count; ++e) {
                const int slot = r.first + e;
                all[slot] = {slot, r.field, 0, r.count == 1 ? -1 : e + 1, r.check, 0};
            }
        for (int row = 1; row <= 15; ++row)
            for (int element : kRowElements) {
                const int slot = rowSlot(row, element);
                all[slot] = {slot, Field::TextRow, row, element, false, 0};
            }
        // Snapshot order: 0..169, 198..201, 170..176, 217..231, 177..197, 232..236.
        const std::pair<int, int> runs[] = {{0, 169}, {198, 201}, {170, 176}, {217, 231}, {177, 197}, {232, 236}};
        int n = 0, texts = 0, checks = 0;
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
    return at < 0 ? nullptr : &tables().order[at];
}

int slotOf(Field field, int row, int index)
{
    if (field == Field::TextRow)
        return rowSlot(row, index);
    if (row != 0)
        return -1;
    for (const Range &r : kRanges)
        if (r.field == field) {
            if (r.count == 1)
                return index == -1 ? r.first : -1;
            return index >= 1 && index <= r.count ? r.first + index - 1 : -1;
        }
    return -1;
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
