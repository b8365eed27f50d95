// Undo and redo on the main window: the sheet's 222 undoable input fields
// in the snapshot order, the history action `chexiao_huifu_shuju` and
// the two buttons. A check box written with a new state runs its click
// reaction (the boxes' handlers run on every change of state); text boxes
// have none, the change watcher picks their new texts up.
#include "base/failure.h"
#include "shell/form1.h"
#include "shell/recipe_sheet.h"
#include "undo/history.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace kx {

// The sheet's side of the snapshots: every text box and check box of a
// snapshot, by its place in the snapshot's storage.
class UndoSheet : public undo::SheetValues {
public:
    explicit UndoSheet(RecipeSheet &s)
    {
        for (const undo::SlotInfo &slot : undo::snapshotOrder()) {
            QWidget *w = s.field(slot.field, slot.row, slot.index);
            if (slot.check) {
                checks_[slot.storage] = qobject_cast<QCheckBox *>(w);
                continue;
            }
            TextBox &box = texts_[slot.storage];
            box.line = qobject_cast<QLineEdit *>(w);
            box.plain = qobject_cast<QPlainTextEdit *>(w);
        }
    }

    QString text(int storage) const override
    {
        const TextBox &box = texts_[storage];
        if (box.line)
            return box.line->text();
        if (box.plain)
            return box.plain->toPlainText();
        throw Failure(kErrNoObject, "a text box of the sheet is gone");
    }
    void setText(int storage, const QString &text) override
    {
        const TextBox &box = texts_[storage];
        if (box.line)
            box.line->setText(text);
        else if (box.plain)
            box.plain->setPlainText(text);
        else
            throw Failure(kErrNoObject, "a text box of the sheet is gone");
    }
    // Check states as the sheet keeps them: 0 unticked, 1 ticked, 2 greyed.
    int checkState(int storage) const override
    {
        switch (box(storage)->checkState()) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        default: return 0;
        }
    }
    // The states come from snapshots of this sheet, so always 0..2.
    void setCheckState(int storage, int state) override
    {
        QCheckBox *b = box(storage);
        if (state == 2)
            b->setTristate(true);
        b->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    }

private:
    struct TextBox {
        QPointer<QLineEdit> line;
        QPointer<QPlainTextEdit> plain;
    };
    QCheckBox *box(int storage) const
    {
        QCheckBox *b = checks_[storage];
        if (!b)
            throw Failure(kErrNoObject, "a check box of the sheet is gone");
        return b;
    }
    std::array<TextBox, undo::kTextSlots> texts_;
    std::array<QPointer<QCheckBox>, undo::kCheckSlots> checks_;
};

void Form1::chexiao_huifu_shuju(QStringView xiang)
{
    if (!undoSheet_) {
        undoSheet_ = std::make_shared<UndoSheet>(*sheet_);
        chexiao_lishi_ = std::make_shared<undo::History>();
    }
    // The buttons follow the position also when a control failed; the failure goes on to the caller.
    const auto updateButtons = [this] {
        const undo::Buttons b = undo::buttonsFor(caozuo_weizhi, caozuo_zuida);
        sheet_->Command_chexiao->setEnabled(b.undo);
        sheet_->Command_huifu->setEnabled(b.redo);
    };
    try {
        chexiao_lishi_->act(xiang, caozuo_weizhi, caozuo_zuida, *undoSheet_);
    } catch (...) {
        updateButtons();
        throw;
    }
    updateButtons();
}

void Form1::Command_chexiao_Click()
{
    try {
        chexiao_huifu_shuju(undo::kUndo);
    } catch (const std::exception &e) {
        showMessageForFailure(QStringLiteral("撤消_出现错误!错误号:"), errorNumberOf(e));
    }
}

void Form1::Command_huifu_Click()
{
    try {
        chexiao_huifu_shuju(undo::kRedo);
    } catch (const std::exception &e) {
        showMessageForFailure(QStringLiteral("恢复_出现错误!错误号:"), errorNumberOf(e));
    }
}

} // namespace kx
