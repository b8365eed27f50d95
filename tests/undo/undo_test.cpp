/*
 * Tests of the undo core in three groups. First come the slot rule, which turns a field, row and
 * element into a snapshot slot, and the order in which slots are read and written. Then snapshots
 * are compared with, taken from and written back to a FakeSheet. Last, History is driven through
 * act with the record, undo and redo words. The caller owns the position and newest counters and
 * passes them into every act call, which updates them in place.
 */
#include "fake_sheet.h"
#include "undo/history.h"

#include <gtest/gtest.h>

#include <set>

using namespace kx::undo;
using kx::undo::test::FakeSheet;
using kx::undo::test::storageOf;

// ---------------------------------------------------------------- the slot rule

TEST(SnapshotSlots, SlotRuleTable)
{
    // A slot of -1 means the element has no place in a snapshot; an index of -1 marks a field with
    // a single control.
    struct Case {
        Field field;
        int row, index, slot;
    } cases[] = {
        {Field::fuhefeimingcheng, 0, -1, 0}, {Field::peifangbianhao, 0, -1, 1},
        {Field::cang, 0, 1, 2},              {Field::cang, 0, 6, 7},
        {Field::shaikongfanwei, 0, 1, 8},    {Field::shaikongfanwei, 0, 6, 13},
        {Field::TextRow, 1, 1, 14},          {Field::TextRow, 1, 7, 20},
        {Field::TextRow, 1, 11, 21},         {Field::TextRow, 1, 12, 22},
        {Field::TextRow, 2, 1, 23},          {Field::TextRow, 3, 11, 39},
        {Field::TextRow, 15, 12, 148},       {Field::chandi, 0, 1, 149},
        {Field::huayandanhao, 0, 7, 162},    {Field::jiage, 0, 1, 163},
        {Field::Text20, 0, 1, 170},          {Field::Text20, 0, 7, 176},
        {Field::Check1, 0, 1, 177},          {Field::Check2, 0, 3, 186},
        {Field::Check3, 0, 7, 197},          {Field::youshibi, 0, -1, 198},
        {Field::liqingsunhao, 0, -1, 201},   {Field::mubiao, 0, 1, 217},
        {Field::mubiao, 0, 15, 231},         {Field::shuoming, 0, -1, 232},
        {Field::ri, 0, -1, 236},
        // Not in a snapshot: elements 8..10 of a row, rows outside 1..15, indices past the array.
        {Field::TextRow, 1, 8, -1},          {Field::TextRow, 1, 13, -1},
        {Field::TextRow, 16, 1, -1},         {Field::cang, 0, 7, -1},
        {Field::Text20, 0, 0, -1},           {Field::nian, 0, 1, -1},
    };
    // Worked examples of the rule: row r, element e of TextRow lies at 14 + 9*(r-1) plus e-1 for e
    // in 1..7, or e-4 for e 11..12. So row 3, element 11 gives 14 + 18 + 7 = 39, and row 15,
    // element 12 gives 148.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(slotOf(c.field, c.row, c.index), c.slot);
        if (c.slot >= 0) {
            const SlotInfo *info = slotInfo(c.slot);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->field, c.field);
            EXPECT_EQ(info->index, c.index);
        }
    }
    // The targets fill 217..231 without gaps, one slot per index from 1 to 15.
    for (int r = 1; r <= 15; ++r)
        EXPECT_EQ(slotOf(Field::mubiao, 0, r), 216 + r);
}

// Ties the catalogue to the slot rule. Each undoable element must map to a slot whose info gives
// back the same field, row and element, and it is a check slot exactly when the element is a check
// box.
TEST(SnapshotSlots, EveryUndoableFieldOfTheCatalogueHasItsSlot)
{
    int undoable = 0;
    for (const kx::FieldElement &e : kx::fieldElements()) {
        if (!e.from->undoable)
            continue;
        ++undoable;
        const SlotInfo *info = slotInfo(slotOf(e.field, e.row, e.element));
        ASSERT_NE(info, nullptr) << kx::controlName(e.field, e.row) << " " << e.element;
        EXPECT_EQ(info->field, e.field);
        EXPECT_EQ(info->row, e.row);
        EXPECT_EQ(info->index, e.element);
        EXPECT_EQ(info->check, e.from->kind == kx::FieldKind::CheckBox);
    }
    // The undoable elements and the assigned slots are the same in number, so no slot is left over
    // for an element outside the catalogue.
    EXPECT_EQ(undoable, kAssigned);
}

// Each slot appears in the order once. The text and check entries fill kTextSlots and kCheckSlots,
// and slots 202..216 form an unassigned gap.
TEST(SnapshotSlots, OrderCoversTheAssignedSlotsOnce)
{
    std::set<int> seen;
    int texts = 0, checks = 0;
    for (const SlotInfo &s : snapshotOrder()) {
        EXPECT_TRUE(seen.insert(s.slot).second);
        EXPECT_FALSE(s.slot >= 202 && s.slot <= 216);
        (s.check ? checks : texts)++;
    }
    EXPECT_EQ(texts, kTextSlots);
    EXPECT_EQ(checks, kCheckSlots);
    for (int slot = 202; slot <= 216; ++slot)
        EXPECT_EQ(slotInfo(slot), nullptr);
    EXPECT_EQ(slotInfo(-1), nullptr);
    EXPECT_EQ(slotInfo(237), nullptr);

    // Proportions come after the cost inputs and before the targets and the switches.
    const auto &order = snapshotOrder();
    // After slot 169 the order goes to 198..201 before it returns to 170, where the proportions
    // start.
    const int expected[] = {169, 198, 199, 200, 201, 170};
    int at = 0;
    while (order[at].slot != 169)
        ++at;
    for (int slot : expected)
        EXPECT_EQ(order[at++].slot, slot);
    // Slot 197 is the last switch and lies six from the end; the last entry of all is 236.
    EXPECT_EQ(order[kAssigned - 6].slot, 197);
    EXPECT_EQ(order[kAssigned - 1].slot, 236);
}

// ---------------------------------------------------------------- compare, take, write back

TEST(Snapshot, EmptySheetEqualsNothing)
{
    // A default Snapshot matches a sheet whose texts are empty and whose checks are all 0.
    FakeSheet sheet;
    const Snapshot nothing;
    EXPECT_FALSE(differs(sheet, nothing));
    // A greyed state (2) on a single switch is enough to make the sheet differ.
    sheet.check(Field::Check3, 7) = 2;
    EXPECT_TRUE(differs(sheet, nothing));
}

TEST(Snapshot, TextsCompareCharacterForCharacter)
{
    struct Case {
        const char16_t *stored, *shown;
        bool differ;
    } cases[] = {
        {u"5.0", u"5", true}, {u"ABC", u"abc", true}, {u"12", u"12 ", true},
        {u"停用", u"停用", false}, {u"", u"", false}, {u"0", u"", true},
    };
    // Here a difference means any change in the characters. "5.0" against "5", a change of case, a
    // trailing space and "0" against "" all differ.
    for (const Case &c : cases) {
        FakeSheet sheet;
        sheet.at(Field::TextRow, 3, 11) = QString::fromUtf16(c.stored);
        // Taking against an empty previous snapshot stores every text anew.
        const Snapshot stored = take(sheet, Snapshot());
        sheet.at(Field::TextRow, 3, 11) = QString::fromUtf16(c.shown);
        EXPECT_EQ(differs(sheet, stored), c.differ) << QString::fromUtf16(c.shown).toStdString();
    }
}

TEST(Snapshot, GreyedStateRoundTrips)
{
    FakeSheet sheet;
    sheet.check(Field::Check1, 4) = 2;
    const Snapshot s = take(sheet, Snapshot());
    EXPECT_EQ(s.checks[storageOf(Field::Check1, 0, 4)], 2);
    sheet.check(Field::Check1, 4) = 0;
    writeBack(sheet, s);
    EXPECT_EQ(sheet.check(Field::Check1, 4), 2);
    EXPECT_FALSE(differs(sheet, s));
}

// take reuses the previous snapshot's string for every text that is unchanged, and the test checks
// this through equal data pointers.
TEST(Snapshot, TakeSharesUnchangedTexts)
{
    FakeSheet sheet;
    for (int i = 0; i < kTextSlots; ++i)
        sheet.texts[i] = QString::number(i * 1.5);
    const Snapshot first = take(sheet, Snapshot());
    // The loop makes new strings so that the sheet shares no storage with first. Any pointer equal
    // to first's after this must come from take's reuse.
    for (int i = 0; i < kTextSlots; ++i)
        sheet.texts[i] = QString::number(i * 1.5); // equal texts in fresh storage
    sheet.at(Field::jiage, 0, 2) = QStringLiteral("88");
    const Snapshot second = take(sheet, first);
    for (int i = 0; i < kTextSlots; ++i) {
        if (i == storageOf(Field::jiage, 0, 2))
            EXPECT_EQ(second.texts[i], QStringLiteral("88"));
        else
            EXPECT_EQ(second.texts[i].constData(), first.texts[i].constData()) << i;
    }
}

TEST(Snapshot, WriteBackOfAnEqualSnapshotWritesNothing)
{
    FakeSheet sheet;
    sheet.at(Field::Text20, 0, 2) = QStringLiteral("停用");
    sheet.check(Field::Check2, 2) = 1;
    sheet.check(Field::Check3, 5) = 1;
    const Snapshot s = take(sheet, Snapshot());
    writeBack(sheet, s);
    // writeBack compares each value before it writes, so an equal snapshot causes no writes and
    // sets off no reactions.
    EXPECT_EQ(sheet.writes, 0);
    EXPECT_TRUE(sheet.reactions.empty());
}

// Proportions are written before the stop switches, so a switch's reaction
// sees the proportion just restored.
TEST(Snapshot, StopSwitchWriteBackOrder)
{
    // The snapshot order puts the proportions ahead of the switches, and that order is what the
    // two cases below rely on.
    const int slot3 = slotOf(Field::Check2, 0, 3);
    {
        // Snapshot unticked with "12.5"; sheet ticked with "停用".
        FakeSheet sheet;
        sheet.at(Field::Text20, 0, 3) = QStringLiteral("12.5");
        const Snapshot s = take(sheet, Snapshot());
        sheet.check(Field::Check2, 3) = 1;
        sheet.at(Field::Text20, 0, 3) = QStringLiteral("停用");
        // The proportion "12.5" is written first, and the untick that follows leaves it alone,
        // because the reaction only rewrites "停用".
        writeBack(sheet, s);
        EXPECT_EQ(sheet.at(Field::Text20, 0, 3), QStringLiteral("12.5"));
        EXPECT_EQ(sheet.check(Field::Check2, 3), 0);
        EXPECT_EQ(sheet.reactions, std::vector<int>{slot3});
    }
    {
        // Snapshot ticked with "7"; sheet unticked: the reaction runs after the proportion.
        FakeSheet sheet;
        sheet.check(Field::Check2, 3) = 1;
        sheet.at(Field::Text20, 0, 3) = QStringLiteral("7");
        const Snapshot s = take(sheet, Snapshot());
        sheet.check(Field::Check2, 3) = 0;
        sheet.at(Field::Text20, 0, 3) = QStringLiteral("9");
        // "7" is written back first. Then the tick's reaction overwrites it with "停用", so the
        // sheet ends up differing from the snapshot.
        writeBack(sheet, s);
        EXPECT_EQ(sheet.at(Field::Text20, 0, 3), QStringLiteral("停用"));
        EXPECT_EQ(sheet.reactions, std::vector<int>{slot3});
        EXPECT_TRUE(differs(sheet, s)); // the next tick records the reaction's change
    }
}

// ---------------------------------------------------------------- the history

struct HistoryFixture : ::testing::Test {
    FakeSheet sheet;
    History history;
    // Snapshots are numbered from 1 and 0 means none is current. newest is the last one that redo
    // can reach.
    int position = 0, newest = 0;

    void tick() { history.act(kRecord, position, newest, sheet); }
    void undo() { history.act(kUndo, position, newest, sheet); }
    void redo() { history.act(kRedo, position, newest, sheet); }
    QString &price() { return sheet.at(Field::jiage, 0, 1); }
    void expectAt(int p, int n)
    {
        EXPECT_EQ(position, p);
        EXPECT_EQ(newest, n);
        // History keeps at least six spare places beyond newest.
        EXPECT_GE(history.room(), newest + 6);
    }
};

TEST_F(HistoryFixture, RecordUndoRedo)
{
    price() = QStringLiteral("1");
    tick();
    tick(); // no change: nothing recorded
    expectAt(1, 1);
    // The status text shows each counter less one: (1,1) reads 0/0 and (4,4) reads 3/3.
    EXPECT_EQ(statusText(position, newest), QStringLiteral("操作: 0/0"));
    for (const char *p : {"2", "3", "4"}) {
        price() = QString::fromLatin1(p);
        tick();
    }
    expectAt(4, 4);
    EXPECT_EQ(statusText(position, newest), QStringLiteral("操作: 3/3"));
    EXPECT_TRUE(buttonsFor(position, newest).undo);
    EXPECT_FALSE(buttonsFor(position, newest).redo);

    undo();
    undo();
    // Each undo moves position down by one and writes that snapshot back, and newest stays at 4 so
    // that redo can return.
    expectAt(2, 4);
    EXPECT_EQ(price(), QStringLiteral("2"));
    tick(); // the sheet equals the snapshot written back
    expectAt(2, 4);
    EXPECT_EQ(statusText(position, newest), QStringLiteral("操作: 1/3"));
    EXPECT_TRUE(buttonsFor(position, newest).undo);
    EXPECT_TRUE(buttonsFor(position, newest).redo);
    undo();
    expectAt(1, 4);
    EXPECT_EQ(price(), QStringLiteral("1"));
    EXPECT_FALSE(buttonsFor(position, newest).undo);
    // Undo is disabled once position reaches 1, which is why the press here writes nothing.
    undo(); // at snapshot 1: nothing written
    expectAt(1, 4);
    redo();
    expectAt(2, 4);
    EXPECT_EQ(price(), QStringLiteral("2"));
}

// Recording while position is below newest puts the new snapshot at position+1 and makes it the
// newest, which drops the later snapshots.
TEST_F(HistoryFixture, AnEditInTheMiddleDropsTheRedoTail)
{
    for (const char *p : {"1", "2", "3", "4"}) {
        price() = QString::fromLatin1(p);
        tick();
    }
    undo();
    undo();
    expectAt(2, 4);
    price() = QStringLiteral("x");
    tick();
    expectAt(3, 3);
    EXPECT_FALSE(buttonsFor(position, newest).redo);
    EXPECT_EQ(history.at(3).texts[storageOf(Field::jiage, 0, 1)], QStringLiteral("x"));
    // After that record, room follows newest down: 3 + 6 = 9.
    EXPECT_EQ(history.room(), 9);
    redo(); // nothing to redo
    expectAt(3, 3);
    EXPECT_EQ(price(), QStringLiteral("x"));
}

// A tick compares the sheet with the current snapshot only, so an edit that is undone by hand
// before the tick leaves no record.
TEST_F(HistoryFixture, RevertedEditAndOtherWordsRecordNothing)
{
    price() = QStringLiteral("1");
    tick();
    price() = QStringLiteral("2");
    price() = QStringLiteral("1");
    tick();
    expectAt(1, 1);
    // Any word other than the record, undo or redo constants does nothing, and this includes a
    // spaced variant and the empty word. The sheet keeps its "5".
    history.act(u"记 录", position, newest, sheet);
    history.act(u"", position, newest, sheet);
    price() = QStringLiteral("5");
    history.act(u"保存", position, newest, sheet);
    expectAt(1, 1);
    EXPECT_EQ(price(), QStringLiteral("5"));
}

// An empty sheet already equals the empty snapshot, so position stays 0 and the status shows
// -1/-1.
TEST_F(HistoryFixture, AllEmptySheetRecordsNothing)
{
    tick();
    tick();
    expectAt(0, 0);
    EXPECT_EQ(statusText(position, newest), QStringLiteral("操作: -1/-1"));
    EXPECT_FALSE(buttonsFor(position, newest).undo);
    EXPECT_FALSE(buttonsFor(position, newest).redo);
}

// View mode resets position and newest to 0; the snapshots of that stay are
// still stored, but buttons pressed before the first tick write none of them.
TEST_F(HistoryFixture, ANewStayStartsAtSnapshotOne)
{
    for (const char *p : {"1", "2", "3"}) {
        price() = QString::fromLatin1(p);
        tick();
    }
    undo();
    position = newest = 0; // view mode
    sheet.writes = 0;
    // With position at 0, neither undo nor redo has a snapshot to write.
    undo();
    redo();
    EXPECT_EQ(sheet.writes, 0);
    expectAt(0, 0);
    EXPECT_FALSE(buttonsFor(position, newest).undo);
    EXPECT_FALSE(buttonsFor(position, newest).redo);
    price() = QStringLiteral("9");
    tick();
    expectAt(1, 1);
    // Recording from 0 starts again at snapshot 1, and room drops to 1 + 6.
    EXPECT_EQ(history.room(), 7);
}

TEST_F(HistoryFixture, FailingReadRecordsNothing)
{
    price() = QStringLiteral("1");
    tick();
    price() = QStringLiteral("2");
    // Slot 236 comes last in the order, so every other read has already succeeded when this one
    // throws. Even then no snapshot is stored and the counters keep their values.
    sheet.failingSlot = slotOf(Field::ri, 0, -1);
    EXPECT_THROW(tick(), kx::Failure);
    expectAt(1, 1);
    sheet.failingSlot = -1;
    tick();
    expectAt(2, 2);
}

TEST_F(HistoryFixture, FailingWriteStopsAtThatValue)
{
    sheet.at(Field::fuhefeimingcheng, 0, -1) = QStringLiteral("AC-13");
    sheet.at(Field::mubiao, 0, 1) = QStringLiteral("100");
    tick();
    sheet.at(Field::fuhefeimingcheng, 0, -1) = QStringLiteral("AC-20");
    sheet.at(Field::mubiao, 0, 1) = QStringLiteral("95");
    tick();
    sheet.failingSlot = slotOf(Field::Text20, 0, 1); // before the targets in the order
    EXPECT_THROW(undo(), kx::Failure);
    // position has already moved to 1 although the write threw.
    expectAt(1, 2);
    // Slot 0 comes before the proportions and was restored, while the target comes after them and
    // keeps "95".
    EXPECT_EQ(sheet.at(Field::fuhefeimingcheng, 0, -1), QStringLiteral("AC-13"));
    EXPECT_EQ(sheet.at(Field::mubiao, 0, 1), QStringLiteral("95"));
    // The next tick records the sheet as it stands, so every step is a real state.
    sheet.failingSlot = -1;
    // The mixed state differs from snapshot 1, so it is recorded as the new snapshot 2 and
    // replaces the old one.
    tick();
    expectAt(2, 2);
    undo();
    EXPECT_EQ(sheet.at(Field::mubiao, 0, 1), QStringLiteral("100"));
}
