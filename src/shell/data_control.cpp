/*
 * Shows a record navigator: four arrow buttons around a caption label, each button's index going
 * to userMove, which moves the record set. The control owns the database and the record set.
 * Refresh creates them on first use and re-runs the record source. When the current row changes,
 * the record set calls showCurrent, which sends the row's bound texts to the sheet and emits
 * rowShown. setSheet and setDatabaseName must come before Refresh; recordset() throws until
 * Refresh has created the set.
 */
#include "data_control.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace kx {

DataControl::DataControl(QWidget *parent) : QWidget(parent)
{
    setObjectName("data1");
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The array order is the button index, and userMove's switch reads the same index: 0 first, 1
    // previous, 2 next, 3 last.
    const char *arrows[4] = {"|◀", "◀", "▶", "▶|"};
    caption_ = new QLabel(QString::fromUtf8("正在读取数据,请稍侯..."), this);
    // Plain text, so a caption containing markup-like characters shows as written.
    caption_->setTextFormat(Qt::PlainText);
    caption_->setFrameShape(QFrame::Panel);
    caption_->setFrameShadow(QFrame::Sunken);
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new QToolButton(this);
        buttons_[i]->setText(QString::fromUtf8(arrows[i]));
        buttons_[i]->setAutoRaise(false);
        // i is captured by value, so each button passes its own index.
        connect(buttons_[i], &QToolButton::clicked, this, [this, i] { userMove(i); });
    }
    layout->addWidget(buttons_[0]);
    layout->addWidget(buttons_[1]);
    // Stretch 1 gives the caption all spare width while the buttons keep their size hints.
    layout->addWidget(caption_, 1);
    layout->addWidget(buttons_[2]);
    layout->addWidget(buttons_[3]);
}

DataControl::~DataControl() = default;

void DataControl::setDatabaseName(const QString &path)
{
    // Setting the same path keeps the open database and the current position.
    if (path == databaseName_)
        return;
    databaseName_ = path;
    // The set was built from *db_, so it is released before the database; the next Refresh reopens
    // both.
    recordset_.reset();
    db_.reset();
}

void DataControl::Refresh()
{
    if (!db_) {
        db_ = RecipeDatabase::open(databaseName_.toStdString());
        recordset_ = std::make_unique<Recordset>(*db_);
        // The callback captures this, and recordset_ is owned by this, so it cannot outlive the
        // control.
        recordset_->setOnCurrentChanged([this] { showCurrent(); });
    }
    try {
        recordset_->open(recordSource_.toStdString(), queryText_);
    } catch (...) {
        // An unsaved new row goes also when the set cannot be read again.
        if (recordset_->editMode() == Recordset::EditMode::Add)
            recordset_->CancelUpdate();
        // Rethrown so the caller reports it; the navigator shows no message.
        throw;
    }
}

Recordset &DataControl::recordset()
{
    if (!recordset_)
        throw Failure(kErrNoCurrentRecord, "the record navigator is not open");
    return *recordset_;
}

void DataControl::UpdateRecord()
{
    if (!sheet_)
        throw Failure(kErrInvalidCall, "no sheet bound");
    recordset().UpdateRecord(sheet_->boundTexts());
}

void DataControl::UpdateControls()
{
    Recordset &rs = recordset();
    // In Add mode there is no stored row to restore and CancelUpdate is not called, so the new row
    // stays.
    if (rs.editMode() == Recordset::EditMode::Add) {
        showCurrent(); // the new row's own (empty) values
        return;
    }
    rs.CancelUpdate();
    showCurrent();
}

QString DataControl::Caption() const { return caption_->text(); }

void DataControl::setCaption(const QString &text) { caption_->setText(text); }

void DataControl::setButtonsEnabled(bool enabled)
{
    for (auto *b : buttons_)
        b->setEnabled(enabled);
}

void DataControl::showCurrent()
{
    if (sheet_ && recordset_ && recordset_->hasCurrent()) {
        const RowTexts &row = recordset_->current();
        // The row must hold at least kBoundColumnCount texts; only that prefix reaches the sheet.
        sheet_->showBound(std::vector<std::string>(row.begin(), row.begin() + kBoundColumnCount));
    }
    // Emitted even when nothing could be shown.
    emit rowShown();
}

void DataControl::userMove(int which)
{
    if (!recordset_ || recordset_->RecordCount() == 0)
        return;
    Recordset &rs = *recordset_;
    const long last = rs.RecordCount() - 1;
    // While adding, or with no current row, moves count from the last row. Example: 5 rows,
    // current 2: previous gives 1 with step -1, and next gives 3.
    long pos = rs.hasCurrent() && rs.editMode() != Recordset::EditMode::Add ? rs.AbsolutePosition() : last;
    int step = 1; // where to look on when another program deleted the row
    switch (which) {
    case 0:
        pos = 0;
        break;
    case 1:
        pos = pos > 0 ? pos - 1 : 0; // stays on the first row
        step = -1;
        break;
    case 2:
        pos = pos < last ? pos + 1 : last; // stays on the last row
        break;
    default:
        pos = last;
        step = -1;
        break;
    }
    try {
        // Failure is swallowed, so a click on a vanished or unreadable set does nothing; other
        // exceptions pass on.
        rs.moveToNearest(pos, step);
    } catch (const Failure &) {
        // Every row of the set is gone, or the file cannot be read just now.
    }
}

} // namespace kx
