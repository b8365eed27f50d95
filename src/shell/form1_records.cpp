// The main window's record handlers: the status timer, the change watcher,
// the full refresh, the number normalisation, the record
// commands (add, copy, modify, delete, delete all), save and cancel.
#include "shell/form1.h"

#include "analysis/chart.h"
#include "base/failure.h"
#include "calc/numtext.h"
#include "platform/busy.h"
#include "platform/dialogs.h"
#include "shell/form_text.h"
#include "store/columns.h"
#include "store/fields.h"
#include "store/normalise.h"
#include "store/queries.h"
#include "undo/history.h"
#include "shell/panels/chart_panel.h"
#include "shell/panels/detail_panel.h"
#include "shell/vbcolor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace kx {

namespace {

const QString kStopped = QStringLiteral("停用");

// Runs `step`, skipping a failure silently (the timers' rule).
template <class F>
void skip(F &&step)
{
    try {
        step();
    } catch (const std::exception &) {
    }
}

// The recipe that a save or a delete finds changed by another program since
// it was read, named by its number and type as this window read them and,
// where the other program changed either, as the file holds it now, so that
// Yes never replaces or deletes a recipe the question did not name.
QString changedElsewhere(const Recordset &rs, const QString &since)
{
    const auto column = [](SheetField f) { return columnName(*fieldElement(f, 0, -1)); };
    const auto name = [&](const auto &valueOf) {
        const QString number = QString::fromStdString(valueOf(column(SheetField::peifangbianhao))).trimmed();
        const QString type = QString::fromStdString(valueOf(column(SheetField::fuhefeimingcheng))).trimmed();
        return QStringLiteral("配方 ") + number + (type.isEmpty() ? QString() : QStringLiteral(" (") + type + QStringLiteral(")"));
    };
    const QString read = name([&](const std::string &c) { return rs.Field(c); });
    QString now;
    if (!rs.storedElsewhere().empty())
        now = name([&](const std::string &c) { return rs.storedElsewhere()[recipeColumnIndex(c)]; });
    return read + since + (now.isEmpty() || now == read ? QString() : QStringLiteral(",现为 ") + now) +
           QStringLiteral(".\n\n");
}

QString changedElsewhereQuestion(const Recordset &rs)
{
    return changedElsewhere(rs, QStringLiteral(" 在您修改期间已被另一个程序改过并保存")) +
           QStringLiteral("是: 用您的修改替换已保存的配方\n"
                          "否: 保留已保存的配方,您的修改仍在屏幕上,可以继续修改或取消");
}

QString deleteChangedQuestion(const Recordset &rs)
{
    return changedElsewhere(rs, QStringLiteral(" 在本窗口读出之后已被另一个程序改过或替换")) +
           QStringLiteral("是: 删除现在保存的配方\n"
                          "否: 不删除,显示现在保存的配方");
}

} // namespace

// ---------------------------------------------------------------- helpers


Form1::Busy::Busy(Form1 &f) : f_(f)
{
    f_.Timer1->stop();
    f_.setCursor(Qt::WaitCursor);
    ++f_.busyDepth_;
}

Form1::Busy::~Busy()
{
    --f_.busyDepth_;
    f_.Timer1->start();
    f_.unsetCursor();
}

Form1::Quiet::Quiet(Form1 &f) : f_(f)
{
    if (f_.quietDepth_++ == 0)
        f_.data1()->setSheet(nullptr);
}

Form1::Quiet::~Quiet()
{
    if (--f_.quietDepth_ != 0)
        return;
    DataControl *d = f_.data1();
    d->setSheet(f_.sheet_.get());
    try {
        if (d->isOpen() && d->recordset().hasCurrent() && d->recordset().editMode() == Recordset::EditMode::None)
            d->UpdateControls(); // shows the current row
    } catch (const std::exception &) {
        // The row went away: the sheet keeps what it shows.
    }
}

void Form1::pause(double seconds, const QString &caption)
{
    ++busyDepth_;
    try {
        busyPause(seconds, [&] {
            if (!caption.isEmpty())
                data1()->setCaption(caption);
        });
    } catch (...) {
        --busyDepth_;
        throw;
    }
    --busyDepth_;
}

// ---------------------------------------------------------------- Timer1

void Form1::Timer1_Timer()
{
    // 1. Start-up work, once.
    skip([&] { chengxukaishi(); });
    // 2. Caption with the version.
    skip([&] {
        static const QString caption = QString::fromStdString(programCaption());
        if (windowTitle() != caption)
            setWindowTitle(caption);
    });
    // 3. The record counter, centred on ten cells.
    skip([&] {
        QString counter;
        if (data1()->isOpen()) {
            Recordset &rs = data1()->recordset();
            const long position = rs.hasCurrent() ? rs.AbsolutePosition() : -1;
            const auto number = [](long v) { return (v < 0 ? QString() : QStringLiteral(" ")) + QString::number(v); };
            counter = QStringLiteral("记录: ") + number(position + 1) + QStringLiteral("/") + number(rs.RecordCount());
        }
        // The display width is measured again only when the counter changes.
        if (counter != counterText_) {
            const int w = zifuchangdu(counter.toStdString());
            const int n = static_cast<int>(std::floor(10.0 - w / 2.0));
            counterText_ = counter;
            counterCentred_ = n > 0 ? QString(n, QLatin1Char(' ')) + counter : counter;
        }
        if (data1()->Caption() != counterCentred_)
            data1()->setCaption(counterCentred_);
    });
    // 4. and 6. Proportion boxes, and the greying of stopped bins and screens.
    RecipeSheet &s = *sheet_;
    std::array<bool, 7> binStopped{}, screenStopped{};
    for (int i = 1; i <= 7; ++i) {
        binStopped[i - 1] = s.Check2[i]->isChecked();
        screenStopped[i - 1] = s.Check3[i]->isChecked();
        setEnabledIfChanged(s.Text20[i], !binStopped[i - 1] && !s.Check1[i]->isChecked());
        setVisibleIfChanged(s.Check1[i], bianji_moshi && !binStopped[i - 1]);
    }
    s.greyStopped(binStopped, screenStopped);
    // 5. Undo status.
    skip([&] {
        if (bianji_moshi) {
            skip([&] { chexiao_huifu_shuju(undo::kRecord); });
            setBoxText(s.Label6, undo::statusText(caozuo_weizhi, caozuo_zuida));
        } else {
            caozuo_weizhi = 0;
            caozuo_zuida = 0;
        }
    });
}

// ---------------------------------------------------------------- Timer4

void Form1::Timer4_Timer()
{
    // A tick inside a running refresh waits for the next one: the refresh
    // then sees everything this tick would have synced.
    if (refreshing_)
        return;
    RecipeSheet &s = *sheet_;
    bool changed = false;
    // 2..9. Every text box into its view label; the date alone refreshes nothing.
    // Only a box whose text changed since the last tick can differ from its label.
    const std::vector<QWidget *> &boxes = s.boundControls();
    const std::vector<QLabel *> &labels = s.viewLabels();
    for (size_t i : s.takeChangedBoxes()) {
        QLabel *label = labels[i];
        const QString text = boxText(boxes[i]);
        if (boxes[i] == s.nian || boxes[i] == s.yue || boxes[i] == s.ri) {
            setBoxText(label, text);
        } else if (label->text() != text) {
            label->setText(text);
            changed = true;
        }
    }
    // An empty copy equals an unticked box, an empty text and a hidden frame.
    const auto same = [](const QString &copy, const QString &value, const QString &emptyMeans) {
        return copy.isEmpty() ? (value == emptyMeans || value.isEmpty()) : copy == value;
    };
    // 10. Bin stop boxes.
    std::array<QString, 7> now;
    bool differs = false;
    for (int i = 1; i <= 7; ++i) {
        now[i - 1] = s.Check2[i]->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        differs = differs || !same(bianhua_beifen[i - 1], now[i - 1], QStringLiteral("0"));
    }
    if (differs) {
        for (int i = 0; i < 7; ++i)
            bianhua_beifen[i] = now[i];
        changed = true;
    }
    // 11. Over-limit factor.
    const QString factor = s.Combo1->currentText();
    if (!same(bianhua_beifen[7], factor, QString())) {
        bianhua_beifen[7] = factor;
        changed = true;
    }
    // 12. Stopped bins.
    for (int i = 1; i <= 7; ++i) {
        if (!s.Check2[i]->isChecked())
            continue;
        if (s.Text20[i]->text() != kStopped) {
            setBoxText(s.Text20[i], kStopped);
            changed = true;
        }
        if (s.Check1[i]->isChecked()) {
            s.Check1[i]->setChecked(false); // its change handler runs
            changed = true;
        }
    }
    // 13. Range warning.
    const QString visible = s.Shape2[12]->isHidden() ? QStringLiteral("0") : QStringLiteral("1");
    if (!same(bianhua_beifen[8], visible, QStringLiteral("0"))) {
        bianhua_beifen[8] = visible;
        changed = true;
    }
    // 14, 15. The detail panel against its sources.
    const DetailPanel &d = *detail_;
    for (int i = 1; i <= 6; ++i)
        if (d.xiangxi_shaikongfanwei[i]->text() != s.shaikongfanwei[i]->text() ||
            d.xiangxi_cang[i]->text() != s.cang[i]->text())
            changed = true;
    for (int i = 1; i <= 7; ++i)
        if (d.xiangxi_Text20[i]->text() != s.Text20[i]->text() ||
            d.xiangxi_shaipeihebi[i]->text() != s.Lab_shaipeihebi[i]->text())
            changed = true;
    // 16. The full refresh; its failure ends it and the tick silently.
    if (changed)
        skip([&] { Command2_Click(); });
}

// ---------------------------------------------------------------- full refresh

void Form1::Command2_Click()
{
    // Never nested: a refresh asked for while one runs makes that one run again.
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    struct Done {
        Form1 &f;
        ~Done() { f.refreshing_ = false; }
    } done{*this};
    do {
        refreshAgain_ = false;
        // Pending events run once; inside a busy pause the user's input waits.
        QCoreApplication::processEvents(busyDepth_ > 0 ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
        chart_->picture().clear();
        chart_->showPicture(); // what the steps below draw shows, also when one fails
        geshihuashuzi_Click();
        Command1_Click();
        Command4_Click();
        drawChart();
        setTypeCaption();
    } while (refreshAgain_);
}

void Form1::setTypeCaption()
{
    const RecipeSheet &s = *sheet_;
    std::array<double, kSieveRows> lower{}, upper{};
    for (int r = 1; r <= kSieveRows; ++r) {
        lower[r - 1] = val(s.Text[r][kLowerElement]->text().toStdString());
        upper[r - 1] = val(s.Text[r][kUpperElement]->text().toStdString());
    }
    std::vector<std::string> names, signatures;
    for (size_t i = 0; i < xinghao_fanwei.size() && i < xinghao_mingcheng.size(); ++i) {
        names.push_back(xinghao_mingcheng[i].toStdString());
        signatures.push_back(xinghao_fanwei[i].toStdString());
    }
    setBoxText(s.Label9, QString::fromStdString(gradationType(rangeText(lower, upper), names, signatures)));
}

// ---------------------------------------------------------------- normalisation

void Form1::allowNormalisationOnce() { geshihua_xuke = QString::fromUtf8(kNormalisePermission); }

void Form1::geshihuashuzi_Click()
{
    std::string permission = geshihua_xuke.toStdString();
    const bool run = takeNormalisePermission(permission, bianji_moshi);
    geshihua_xuke = QString::fromStdString(permission);
    if (!run)
        return;
    std::array<bool, 7> stopped{};
    for (int i = 1; i <= 7; ++i)
        stopped[i - 1] = sheet_->Check2[i]->isChecked();
    const std::vector<std::string> before = sheet_->boundTexts();
    const NormaliseResult result = normaliseRecord(before, stopped);
    for (size_t i = 0; i < before.size() && i < result.texts.size(); ++i)
        if (result.texts[i] != before[i])
            setBoxText(sheet_->boundControls()[i], QString::fromStdString(result.texts[i]));
    if (result.failure)
        throw Failure(result.failure, "a number beyond the range of a double");
}

// ---------------------------------------------------------------- record commands

void Form1::qvt_tianjia_Click()
{
    skip([&] { bianji_Click(0); });
}

void Form1::qvt_fuzhi_Click()
{
    skip([&] { bianji_Click(1); });
}

void Form1::bianji_Click(int index)
{
    if (!mayStart())
        return;
    static const char *const kActions[] = {"添加", "复制", "", "修改", "", "删除", "删除全部记录", "", ""};
    try {
        // Every click: the row shown, the action word, the selection cleared.
        bianji_qian_jilu = rowIdentity(sheet_->boundTexts());
        bianji_dongzuo = index >= 0 && index <= 8 ? QString::fromUtf8(kActions[index]) : QString();
        for (int i = 1; i <= 7; ++i)
            sheet_->Check1[i]->setChecked(false);

        // The number of a new recipe follows the largest one the file holds
        // as the command runs, so that a recipe another copy saved since
        // counts, and never falls below the last numbering walk's figure,
        // which delete all leaves as it was. When the file cannot be read,
        // the command ends here, before the new row starts.
        const auto newNumber = [this] {
            RecipeDatabase *db = data1()->database();
            if (!db)
                throw Failure(kErrNoCurrentRecord, "the record navigator is not open");
            return QString::fromStdString(newRecipeNumber(std::max(bianhaomax, scanNumbering(*db).bianhaomax)));
        };
        const auto showNumberAndDate = [this](const QString &number) {
            setBoxText(sheet_->peifangbianhao, number);
            const QDate today = QDate::currentDate();
            const auto date = newRecipeDate(today.year(), today.month(), today.day());
            setBoxText(sheet_->nian, QString::fromStdString(date[0]));
            setBoxText(sheet_->yue, QString::fromStdString(date[1]));
            setBoxText(sheet_->ri, QString::fromStdString(date[2]));
        };

        switch (index) {
        case 0: { // add
            if (!dialogs().yesNo(QStringLiteral("确实要_添加_吗?")))
                return;
            const QString number = newNumber();
            data1()->recordset().AddNew();
            showNumberAndDate(number);
            pause(0.2);
            nengfoubianji(true);
            break;
        }
        case 1: { // copy
            if (!dialogs().yesNo(QStringLiteral("确实要_复制_吗?")))
                return;
            const std::vector<std::string> values = sheet_->boundTexts();
            const QString number = newNumber();
            data1()->recordset().AddNew();
            sheet_->showBound(values);
            showNumberAndDate(number);
            pause(0.2);
            nengfoubianji(true);
            break;
        }
        case 3: // modify
            if (!dialogs().yesNo(QStringLiteral("确实要_修改_吗?")))
                return;
            data1()->recordset().Edit();
            nengfoubianji(true);
            break;
        case 5: { // delete
            Recordset &rs = data1()->recordset();
            // The delete counts the recipes again as it writes.
            if (refusedAsLastRecipe())
                return;
            if (!dialogs().yesNo(QStringLiteral("确实要_删除_吗?")))
                return;
            // Only the recipe as this window read it is deleted unasked: one
            // that another program changed or replaced since is named as it
            // is stored now, and deleted only on Yes; No shows it.
            bool deleted = false;
            for (bool changed = true; changed;) {
                changed = false;
                {
                    Busy busy(*this);
                    pause(0.1, QStringLiteral("  正在删除,请稍侯..."));
                    Quiet quiet(*this);
                    try {
                        deleted = rs.deleteUnlessLast();
                    } catch (const Failure &f) {
                        if (f.number() != kErrChangedElsewhere)
                            throw;
                        changed = true;
                    }
                    if (deleted) {
                        rs.moveOffDeleted();
                        zhizheng = rs.AbsolutePosition();
                        xunzhaobianhaomax_and_chongzhichaxuncaidan();
                        // The same position in the order read again, or its last
                        // row when another program's deletes made it shorter.
                        rs.moveToNearest(zhizheng, 1);
                    }
                }
                if (changed) {
                    const bool yes = dialogs().yesNo(deleteChangedQuestion(rs));
                    rs.replaceStored();
                    if (!yes)
                        return;
                }
            }
            if (!deleted)
                refuseLastRecipe();
            break;
        }
        case 6: { // delete all, one row per Timer3 tick
            Recordset &rs = data1()->recordset();
            if (refusedAsLastRecipe())
                return;
            if (!dialogs().yesNo(QStringLiteral("确实要_删除全部记录_吗?")))
                return;
            if (rs.RecordCount() == 0)
                return; // nothing to delete; the window stays enabled
            // On the first row before the window stops taking input, so that
            // a move that fails (the file held) leaves it usable; rows that
            // another program deleted, also while the question stood open,
            // are passed over.
            rs.moveToNearest(rs.RecordCount() - 1, -1);
            rs.moveToNearest(0, 1);
            // The window takes no input but Esc (caught at the window itself).
            centralWidget()->setEnabled(false);
            menuBar()->setEnabled(false);
            setFocus();
            QLabel *title = sheet_->Label1[0];
            deleteAllTitle_ = title->text();
            title->setText(QStringLiteral("严重警告!正在删除数据库全部记录!按 Esc 键停止"));
            Timer3->start();
            break;
        }
        default:
            break;
        }
    } catch (const std::exception &) {
        // A record-store step that fails ends the command without a message.
    }
}

bool Form1::refusedAsLastRecipe()
{
    Recordset &rs = data1()->recordset();
    rs.dropDeleted();
    if (rs.RecordCount() != 1)
        return false;
    refuseLastRecipe();
    return true;
}

void Form1::refuseLastRecipe()
{
    Recordset &rs = data1()->recordset();
    {
        Quiet quiet(*this);
        skip([&] { rs.moveOffDeleted(); });
    }
    // With every recipe of the set gone from the file (another program
    // deleted them), there was nothing to delete: that ends silently, as a
    // delete on an empty set does.
    if (rs.RecordCount() > 0)
        dialogs().message(QStringLiteral("不能删除最后一个记录!"));
}

bool Form1::deletingAll() const { return Timer3->isActive(); }

void Form1::stopDeleteAll()
{
    Timer3->stop();
    centralWidget()->setEnabled(true);
    menuBar()->setEnabled(true);
    if (!deleteAllTitle_.isEmpty())
        sheet_->Label1[0]->setText(deleteAllTitle_);
}

void Form1::Timer3_Timer()
{
    try {
        Recordset &rs = data1()->recordset();
        // Each tick counts the recipes of the set that the file holds as it
        // deletes: another program's deletes, also at the same moment, are
        // counted, and the last one stays.
        if (!rs.deleteUnlessLast(Recordset::DeleteCheck::AnyVersion)) {
            Timer3->stop();
            refuseLastRecipe();
            stopDeleteAll();
            return;
        }
        Quiet quiet(*this);
        rs.moveToNearest(0, 1); // the next tick deletes the row now first
    } catch (const std::exception &) {
        // A failing step stops delete-all as Esc does; what is deleted stays deleted.
        stopDeleteAll();
    }
}

// ---------------------------------------------------------------- save and cancel

void Form1::baocun_Click()
{
    if (!mayStart())
        return;
    // 1. Normalise with the one-shot permission, before the question.
    allowNormalisationOnce();
    skip([&] { geshihuashuzi_Click(); });
    // The question; anything but Yes keeps the edit.
    if (!dialogs().yesNo(QStringLiteral("确实要_保存_吗?")))
        return;
    // Busy, with the saving caption for a moment.
    Busy busy(*this);
    skip([&] { pause(0.1, QStringLiteral("  正在保存,请稍侯...")); });
    // 5., 6. A row that cannot be stored stays pending with every value, in
    // edit mode, so that the user can save again or cancel. So does one that
    // another program saved since it was read, unless the user chooses to
    // replace what that program saved.
    RowIdentity id;
    try {
        id = rowIdentity(sheet_->boundTexts());
        for (;;) {
            try {
                data1()->UpdateRecord();
                break;
            } catch (const Failure &e) {
                if (e.number() != kErrChangedElsewhere)
                    throw;
                if (!dialogs().yesNo(changedElsewhereQuestion(data1()->recordset())))
                    return;
                data1()->recordset().replaceStored();
            }
        }
    } catch (const std::exception &e) {
        dialogs().message(QStringLiteral("保存_出现错误!错误号:") + QString::number(errorNumberOf(e)));
        return;
    }
    // 7.-12. The whole table in date order, standing on the saved row.
    std::optional<long> found;
    {
        Quiet quiet(*this);
        try {
            const Numbering n = numberingWalk(&id);
            found = firstPosition(data1()->recordset(), n.matching);
        } catch (const std::exception &) {
            found.reset();
        }
        skip([&] { nengfoubianji(false); });
        skip([&] {
            Recordset &rs = data1()->recordset();
            if (found)
                rs.moveTo(*found);
            else
                rs.MoveLast();
        });
    }
}

void Form1::quxiao_Click()
{
    if (!mayStart())
        return;
    if (!dialogs().yesNo(QStringLiteral("确实要_取消_吗?")))
        return;
    const auto step = [](auto &&work) {
        try {
            work();
        } catch (const std::exception &) {
            dialogs().message(QStringLiteral("取消_出现错误!请检查..."));
        }
    };
    step([&] { data1()->UpdateControls(); });
    if (bianji_dongzuo != QStringLiteral("修改")) {
        Quiet quiet(*this);
        step([&] { data1()->Refresh(); });
        step([&] {
            Recordset &rs = data1()->recordset();
            if (rs.RecordCount() == 0)
                return;
            if (const auto at = findRow(*data1()->database(), rs, bianji_qian_jilu))
                rs.moveTo(*at);
            else
                rs.MoveLast();
        });
    }
    nengfoubianji(false);
}

} // namespace kx
