// Undo and redo on the main window: every step runs through real Timer1
// ticks (run by hand) and the two buttons, with the check boxes' reactions.
#include "shell/form1.h"
#include "shell/recipe_sheet.h"
#include "support/fixture_db.h"
#include "support/scripted_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

struct UndoWindow : ::testing::Test {
    ProgramFolder folder{"undo_window"};
    Form1 f;
    RecipeSheet &s = f.sheet();

    UndoWindow()
    {
        s.fuhefeimingcheng->setText(QStringLiteral("AC-13"));
        s.Text20[1]->setText(QStringLiteral("30"));
        s.Text20[3]->setText(QStringLiteral("12.5"));
        s.jiage[1]->setText(QStringLiteral("0"));
        f.nengfoubianji(true);
    }
    void tick() { f.Timer1_Timer(); }
    QString status() const { return s.Label6->text(); }
    void undo() { s.Command_chexiao->click(); } // a disabled button does nothing
    void redo() { s.Command_huifu->click(); }
    void expectButtons(bool undoOn, bool redoOn)
    {
        EXPECT_EQ(s.Command_chexiao->isEnabled(), undoOn);
        EXPECT_EQ(s.Command_huifu->isEnabled(), redoOn);
    }
    void clearSheet()
    {
        for (QLineEdit *box : s.surface()->findChildren<QLineEdit *>())
            box->clear();
        s.shuoming->clear();
        for (auto *boxes : {&s.Check1, &s.Check2, &s.Check3})
            for (int i = 1; i <= 7; ++i)
                (*boxes)[i]->setCheckState(Qt::Unchecked);
    }
};

} // namespace

TEST_F(UndoWindow, StepsBackAndForth)
{
    tick();
    EXPECT_EQ(status(), QStringLiteral("操作: 0/0"));
    expectButtons(false, false);
    for (const char *price : {"1", "2", "3"}) {
        s.jiage[1]->setText(QString::fromLatin1(price));
        tick();
    }
    EXPECT_EQ(status(), QStringLiteral("操作: 3/3"));
    expectButtons(true, false);

    undo();
    undo();
    EXPECT_EQ(s.jiage[1]->text(), QStringLiteral("1"));
    EXPECT_EQ(status(), QStringLiteral("操作: 3/3")); // the buttons leave the status line to the next tick
    tick();
    EXPECT_EQ(status(), QStringLiteral("操作: 1/3"));
    expectButtons(true, true);
    undo();
    EXPECT_EQ(s.jiage[1]->text(), QStringLiteral("0"));
    expectButtons(false, true);
    redo();
    EXPECT_EQ(s.jiage[1]->text(), QStringLiteral("1"));
    tick();
    EXPECT_EQ(status(), QStringLiteral("操作: 1/3"));

    // An edit at 2 of 4 drops the tail.
    s.jiage[1]->setText(QStringLiteral("x"));
    tick();
    EXPECT_EQ(status(), QStringLiteral("操作: 2/2"));
    expectButtons(true, false);

    // A reverted edit, and the over-limit factor alone, record nothing.
    s.jiage[1]->setText(QStringLiteral("y"));
    s.jiage[1]->setText(QStringLiteral("x"));
    s.Combo1->setCurrentText(QStringLiteral("100"));
    tick();
    EXPECT_EQ(status(), QStringLiteral("操作: 2/2"));
    undo();
    EXPECT_EQ(s.jiage[1]->text(), QStringLiteral("1"));
    EXPECT_EQ(s.Combo1->currentText(), QStringLiteral("100"));
}

TEST_F(UndoWindow, TextsCompareExactly)
{
    s.Text[3][11]->setText(QStringLiteral("5.0"));
    tick();
    for (const char *other : {"5", "5.0 ", "abc", "ABC"}) {
        s.Text[3][11]->setText(QString::fromLatin1(other));
        tick();
    }
    EXPECT_EQ(status(), QStringLiteral("操作: 4/4"));
    const QString remarks = s.shuoming->toPlainText();
    s.shuoming->setPlainText(QStringLiteral("第一行\n第二行"));
    tick();
    undo();
    EXPECT_EQ(s.shuoming->toPlainText(), remarks);
    EXPECT_EQ(s.Text[3][11]->text(), QStringLiteral("ABC"));
}

TEST_F(UndoWindow, StopSwitchesFollowTheirProportions)
{
    tick(); // 1: unticked, "12.5"
    s.Check2[3]->setChecked(true); // the reaction writes "停用"
    EXPECT_EQ(s.Text20[3]->text(), QStringLiteral("停用"));
    tick(); // 2
    undo(); // the proportion first, then the switch: its reaction keeps "12.5"
    EXPECT_EQ(s.Text20[3]->text(), QStringLiteral("12.5"));
    EXPECT_FALSE(s.Check2[3]->isChecked());
    EXPECT_TRUE(f.timer(QStringLiteral("Timer1"))->isActive());
    tick();
    EXPECT_EQ(status(), QStringLiteral("操作: 0/1"));
    redo();
    EXPECT_EQ(s.Text20[3]->text(), QStringLiteral("停用"));
    EXPECT_TRUE(s.Check2[3]->isChecked());

    // A ticked switch over a proportion typed afterwards: the reaction, run
    // after the proportion was written back, ends with "停用".
    s.Text20[3]->setText(QStringLiteral("7"));
    tick(); // 3: ticked, "7"
    s.Check2[3]->setChecked(false);
    tick(); // 4: unticked, "7"
    undo();
    EXPECT_TRUE(s.Check2[3]->isChecked());
    EXPECT_EQ(s.Text20[3]->text(), QStringLiteral("停用"));
    tick(); // the reaction's change is a step of its own
    EXPECT_EQ(status(), QStringLiteral("操作: 3/3"));

    // A greyed box is stored and written back greyed.
    s.Check1[4]->setTristate(true);
    s.Check1[4]->setCheckState(Qt::PartiallyChecked);
    tick();
    s.Check1[4]->setCheckState(Qt::Unchecked);
    tick();
    undo();
    EXPECT_EQ(s.Check1[4]->checkState(), Qt::PartiallyChecked);
}

TEST_F(UndoWindow, AnEmptySheetRecordsNothing)
{
    clearSheet();
    tick();
    tick();
    EXPECT_EQ(status(), QStringLiteral("操作: -1/-1"));
    expectButtons(false, false);
}

TEST_F(UndoWindow, ANewStayInEditModeStartsOver)
{
    tick();
    for (const char *price : {"1", "2", "3"}) {
        s.jiage[1]->setText(QString::fromLatin1(price));
        tick();
    }
    undo();
    expectButtons(true, true);
    f.nengfoubianji(false);
    tick(); // view mode: position and newest 0, the status line and the buttons stay
    EXPECT_EQ(f.caozuo_weizhi, 0);
    EXPECT_EQ(f.caozuo_zuida, 0);
    EXPECT_EQ(status(), QStringLiteral("操作: 3/3"));
    f.nengfoubianji(true);
    expectButtons(true, true);
    s.jiage[1]->setText(QStringLiteral("9"));
    undo(); // before the first tick: nothing of the last stay comes back
    EXPECT_EQ(s.jiage[1]->text(), QStringLiteral("9"));
    expectButtons(false, false);
    tick();
    EXPECT_EQ(status(), QStringLiteral("操作: 0/0"));
}

TEST_F(UndoWindow, AFailingWriteBackIsReportedAndTheHistoryStaysUsable)
{
    s.mubiao[5]->setText(QStringLiteral("60"));
    tick();
    s.jiage[1]->setText(QStringLiteral("1"));
    s.Check3[2]->setChecked(true);
    tick();
    delete s.mubiao[5]; // a control that fails: the targets come before the check boxes
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("撤消_出现错误!错误号:91"));
        undo();
    }
    EXPECT_EQ(s.jiage[1]->text(), QStringLiteral("0")); // written before the failure
    EXPECT_TRUE(s.Check3[2]->isChecked());              // never reached
    EXPECT_EQ(f.caozuo_weizhi, 1);
    expectButtons(false, true);
    tick(); // the compare fails as well: skipped, the status line is written
    EXPECT_EQ(status(), QStringLiteral("操作: 0/1"));
}
