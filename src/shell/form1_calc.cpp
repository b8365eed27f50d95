// The window side of the gradation calculation and its editing tools: the
// calculation of the recipe shown, the conversions of passing percentages, the
// rescale of the proportions, the target and preset commands, the stop
// switches and the sheet's right-click menus. Every handler reads the controls
// into the calculation core's inputs, calls the core and writes the results.
#include "shell/form1.h"

#include "calc/conversions.h"
#include "base/failure.h"
#include "calc/gradation.h"
#include "calc/menus.h"
#include "calc/numtext.h"
#include "calc/preset.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "shell/panels/notes_frame.h"
#include "shell/vbcolor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include <exception>

namespace kx {

namespace {

// Qt's std::string conversions use UTF-8 in both directions, so the core always receives and
// returns UTF-8 text.
std::string utf8(const QString &s) { return s.toStdString(); }
QString fromUtf8(const std::string &s) { return QString::fromStdString(s); }

// Any state other than Unchecked counts, so a partially checked box also reads as ticked.
bool ticked(const QCheckBox *c) { return c->checkState() != Qt::Unchecked; }

// Passes the button releases of the sheet's labels and stop switches to the
// window's handlers; the events go on to their controls unchanged.
class SheetMouse : public QObject {
public:
    // Kind selects which window handler a release is sent to. Plain passes no index; the other
    // kinds pass the index given to watch.
    enum Kind { Plain, Hecheng, Label2, Check2, Label5 };
    // The filter is parented to the window, so Qt deletes it together with the window.
    SheetMouse(Form1 *form) : QObject(form), form_(form) {}

    // Null widgets are skipped, so arrays with empty slots can be passed whole. Watching the same
    // widget again replaces its kind and index in the hash.
    void watch(QWidget *w, Kind kind, int index)
    {
        if (!w)
            return;
        targets_.insert(w, {kind, index});
        w->installEventFilter(this);
    }

protected:
    // Only button releases on registered widgets are acted on, and every path returns false, so
    // each event still reaches its control.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        // One filter serves every registered control; the watched object is the key that finds its
        // kind and index.
        const auto it = targets_.constFind(watched);
        if (it == targets_.constEnd())
            return false;
        auto *me = static_cast<QMouseEvent *>(event);
        // buttonCode turns the released Qt button into the integer code the handlers compare; the
        // Label5 case below treats 1 as the left button.
        const int button = buttonCode(me->button());
        const int index = it->index;
        switch (it->kind) {
        case Plain:
            form_->sheetLabel_MouseUp(button);
            break;
        case Hecheng:
            form_->hecheng_MouseUp(index, button);
            break;
        case Label2:
            form_->Label2_MouseUp(index, button);
            break;
        case Check2:
            form_->Check2_MouseUp(index, button);
            break;
        // The position is checked against the label's own rect, so pressing on the label and
        // releasing elsewhere does not count.
        case Label5:
            // A click: the left button released over the label.
            if (button == 1 && static_cast<QWidget *>(watched)->rect().contains(me->position().toPoint()))
                form_->Label5_Click(index);
            break;
        }
        return false;
    }

private:
    // The kind and index passed to watch, stored for each watched object.
    struct Target {
        Kind kind;
        int index;
    };
    Form1 *form_;
    QHash<QObject *, Target> targets_;
};

} // namespace

// Reads the sheet afresh on each call and hands it to the core function of the same name; the
// optional result and the failure out-parameter come straight from the core.
std::optional<double> Form1::jisuanwucha(int *failure) const
{
    return kx::jisuanwucha(sheet_->read(), failure);
}

// ---------------------------------------------------------------- Command1: the calculation

void Form1::Command1_Click()
{
    // The results are written before the failure is checked, so whatever the core produced before
    // the failing step still shows on the sheet.
    const SheetResults res = calculateSheet(sheet_->read());
    sheet_->write(res);

    // A step that failed stopped the calculation there; its caller decides.
    if (res.failure != 0)
        throw Failure(res.failure, "the calculation of the recipe stopped at a number beyond the double range");
}

// ---------------------------------------------------------------- conversions

void Form1::chu_Click(int k, int index)
{
    double percent = 0.0;
    double fraction = 0.0;
    // Indices 0 to 9 take a fixed percentage and fraction from the core, 11 asks the user, and any
    // other index ends the handler.
    if (index >= 0 && index <= 9) {
        percent = finesItemPercent(index);
        fraction = finesItemFraction(index);
    } else if (index == 11) {
        const std::optional<QString> answer =
            dialogs().input(QStringLiteral("请输入除粉百分比(0-100，100表示完全除粉)%"), QString());
        // A cancelled dialog is passed on as an empty string, and parseFinesPercent classifies it.
        // Invalid shows a warning; Nothing returns without a message.
        const FinesAnswer a = parseFinesPercent(answer ? utf8(*answer) : std::string());
        if (a.kind == FinesAnswer::Invalid) {
            dialogs().message(QStringLiteral("输入除粉百分比错误！"));
            return;
        }
        if (a.kind == FinesAnswer::Nothing)
            return;
        percent = a.percent;
        // The typed percentage becomes a fraction by dividing by 100, e.g. 25 gives 0.25.
        fraction = a.percent / 100.0;
    } else {
        return; // the separator
    }
    // The sheet is left unchanged unless the user confirms. The question text is built from k and
    // the percentage.
    if (!dialogs().yesNo(fromUtf8(finesConfirmText(k, percent))))
        return;
    // A k of 0 covers columns 1 through 6; any other k covers that one column, e.g. k 3 gives
    // first = last = 3.
    const int first = k == 0 ? 1 : k;
    const int last = k == 0 ? 6 : k;
    // The whole passing table is read, adjusted by the core and written back in one step.
    sheet_->writeCells(removeFines(sheet_->readPassing(), first, last, fraction));
}

void Form1::chufeiliao1_Click(int index)
{
    // topWasteBins gives the column range for the menu item; a first of 0 marks an item that has
    // no range.
    const auto [first, last] = topWasteBins(index);
    if (first == 0)
        return; // the separator
    if (!dialogs().yesNo(fromUtf8(topWasteConfirmText(index))))
        return;
    sheet_->writeCells(removeTopWaste(sheet_->readPassing(), first, last));
}

void Form1::kuangzhuanhuan1_Click(int)
{
    if (!dialogs().yesNo(QStringLiteral("确实要_将矿料配合比转换为100%_吗?")))
        return;
    RecipeSheet &s = *sheet_;
    std::array<std::string, kBinColumns> proportions;
    std::array<bool, kBinColumns> stopped{};
    // Controls are indexed from 1 and the arrays from 0, hence the i - 1.
    for (int i = 1; i <= kBinColumns; ++i) {
        proportions[i - 1] = utf8(s.Text20[i]->text());
        stopped[i - 1] = ticked(s.Check2[i]);
    }
    // The core also receives hecheng[20]'s text. A bin whose result is empty keeps its box as it
    // was; only returned values are written.
    const auto written = rescaleProportions(proportions, stopped, utf8(s.hecheng[20]->text()));
    for (int i = 1; i <= kBinColumns; ++i)
        if (const auto &t = written[i - 1])
            setBoxText(s.Text20[i], fromUtf8(*t));
}

// ---------------------------------------------------------------- targets and presets

void Form1::fuzhi_mubiao_Click()
{
    // The copy goes into the window member fuzhi_hecheng and stays there until a later paste by
    // shiyong_fuzhi_mubiao_Click. Nothing on screen changes.
    if (!dialogs().yesNo(QStringLiteral("确实要_复制当前“合成级配”数值_吗?")))
        return;
    for (int r = 1; r <= kSieveRows; ++r)
        fuzhi_hecheng[r - 1] = sheet_->hecheng[r]->text();
}

void Form1::shiyong_fuzhi_mubiao_Click()
{
    std::array<std::string, kSieveRows> buffer;
    for (int r = 0; r < kSieveRows; ++r)
        buffer[r] = utf8(fuzhi_hecheng[r]);
    // The emptiness test runs before the confirmation, so an empty buffer never reaches the
    // question.
    if (copiedBlendIsEmpty(buffer)) {
        dialogs().message(QStringLiteral("复制的“合成级配”数值为空！"));
        return;
    }
    if (!dialogs().yesNo(QStringLiteral("确实要_使用复制的“合成级配”数值作为“目标级配”_吗?")))
        return;
    // Rows 1 to kSieveRows of mubiao receive buffer entries 0 to kSieveRows - 1.
    for (int r = 1; r <= kSieveRows; ++r)
        setBoxText(sheet_->mubiao[r], fuzhi_hecheng[r - 1]);
}

void Form1::pingjun_mubiao_Click()
{
    if (!dialogs().yesNo(QStringLiteral("确实要_使用下限和上限平均值作为“目标级配”_吗?")))
        return;
    // The targets come from the lower and upper limit columns. Rows for which meanTargets gives no
    // value keep their old target.
    const auto targets = meanTargets(sheet_->readColumn(kLowerElement), sheet_->readColumn(kUpperElement));
    for (int r = 1; r <= kSieveRows; ++r)
        if (const auto &t = targets[r - 1])
            setBoxText(sheet_->mubiao[r], fromUtf8(*t));
}

// Loads the preset file named by the menu item into the limits and targets. Once the user
// confirms, Command2_Click then runs on every path, even when the file is missing or failed to
// read.
void Form1::quzheng_Click(int index)
{
    QAction *item = menuItem(QStringLiteral("quzheng"), index);
    // A missing menu item for the index ends the handler without a message.
    if (!item)
        return;
    const QString caption = item->text();
    if (!dialogs().yesNo(QStringLiteral("确实要_") + caption + QStringLiteral("_吗?")))
        return;
    // The preset name comes from the caption; when presetNameFromCaption finds none, the name is
    // empty.
    const QString name = fromUtf8(presetNameFromCaption(utf8(caption)).value_or(std::string()));
    // The file that was listed, in the spelling of its name (".TXT" too).
    const QString listed = item->data().toString();
    // The path is the program folder, then 型号, then the file. When the item carries no file name
    // in its data, the caption's name plus .txt is used.
    const std::string path = joinPath(joinPath(programFolder(), "型号"), listed.isEmpty() ? utf8(name) + ".txt" : utf8(listed));

    if (!fileExists(path)) {
        dialogs().message(name + QStringLiteral("设计级配文件不存在！"));
    } else {
        const auto lines = readAnsiLines(path); // the file is closed again once read
        // Whether the targets are kept depends on Label9's text and the caption, as decided by
        // presetKeepsTargets.
        const bool keep = presetKeepsTargets(utf8(sheet_->Label9->text()), utf8(caption));
        PresetOutcome out;
        // A file that could not be read is recorded as kErrFileAccess, and applyPreset is not
        // called.
        if (lines)
            out = applyPreset(*lines, sheet_->readColumn(kLowerElement), sheet_->readColumn(kUpperElement), keep);
        else
            out.failure = kErrFileAccess;
        // The limits read before a line that failed stay written.
        for (int r = 1; r <= kSieveRows; ++r) {
            if (const auto &l = out.lower[r - 1])
                setBoxText(sheet_->Text[r][kLowerElement], fromUtf8(*l));
            if (const auto &u = out.upper[r - 1])
                setBoxText(sheet_->Text[r][kUpperElement], fromUtf8(*u));
            if (const auto &t = out.target[r - 1])
                setBoxText(sheet_->mubiao[r], fromUtf8(*t));
        }
        if (out.failure != 0)
            dialogs().message(QStringLiteral("quzheng_Click错误,错误号:") + QString::number(out.failure));
    }

    // A failure in Command2_Click is shown by its number instead of being passed on to the caller.
    try {
        Command2_Click();
    } catch (const std::exception &e) {
        dialogs().message(QStringLiteral("quzheng_Click错误,错误号:") + QString::number(errorNumberOf(e)));
    }
}

// ---------------------------------------------------------------- stop switches and selection

void Form1::Check2_Click(int index)
{
    // Timer1 is stopped while the proportion and the analysis are updated, and it is started again
    // whether or not they failed.
    Timer1->stop();
    try {
        QLineEdit *proportion = sheet_->Text20[index];
        // stopSwitchProportion decides from the edit mode, the box state and the current text
        // whether the proportion changes. No value leaves the box as it is.
        if (const auto t = stopSwitchProportion(bianji_moshi, ticked(sheet_->Check2[index]), utf8(proportion->text())))
            setBoxText(proportion, fromUtf8(*t));
        // The hot-bin analysis is rerun after the switch changes.
        Command4_Click();
    } catch (const std::exception &) {
        // The analysis skips what fails; the timer runs again all the same.
    }
    Timer1->start();
}

void Form1::Check3_Click(int)
{
    Timer1->stop();
    try {
        Command4_Click();
    } catch (const std::exception &) {
        // As for the bin stop boxes.
    }
    Timer1->start();
}

void Form1::Check1_Click(int)
{
    // Every bin is re-evaluated, not only the one clicked. Each proportion box is enabled only
    // while its Check1 box is clear.
    for (int i = 1; i <= kBinColumns; ++i)
        sheet_->Text20[i]->setEnabled(!ticked(sheet_->Check1[i]));
}

void Form1::Label5_Click(int index)
{
    // Index 0 ticks every box, and any other index clears them all.
    const bool all = index == 0;
    for (int i = 1; i <= kBinColumns; ++i)
        sheet_->Check1[i]->setChecked(all); // a changed box runs Check1_Click
}

// ---------------------------------------------------------------- the bin clipboard

void Form1::fuzhicang1_Click(int index)
{
    // The bin number is read from the caption of paste item 1, which openPopup wrote when the menu
    // opened; val parses its leading number.
    QAction *paste = menuItem(QStringLiteral("fuzhicang1"), 1);
    const double n = val(utf8(paste->text()));
    // A value outside 1 to kBinColumns, or one with a fraction, ends the handler; e.g. 0 or 7.5.
    if (n < 1 || n > kBinColumns || n != static_cast<int>(n))
        return; // the captions always begin with a bin number 1..7
    const int bin = static_cast<int>(n);
    const QString number = QString::number(bin);
    // Index 0 copies the bin's sieve column into zhantieban, and index 1 pastes zhantieban into
    // the bin; other indices do nothing.
    if (index == 0) {
        if (!dialogs().yesNo(QStringLiteral("确实要_复制") + number + QStringLiteral("#仓筛分数据_吗?")))
            return;
        for (int r = 1; r <= kSieveRows; ++r)
            zhantieban[r - 1] = sheet_->Text[r][bin]->text();
    } else if (index == 1) {
        if (!dialogs().yesNo(QStringLiteral("确实要_在") + number + QStringLiteral("#仓使用“粘贴板”筛分数据_吗?")))
            return;
        for (int r = 1; r <= kSieveRows; ++r)
            setBoxText(sheet_->Text[r][bin], zhantieban[r - 1]);
    }
}

// ---------------------------------------------------------------- right-click menus

namespace {

// Maps a PopupChoice to a menu name. For the bin copy menu, both item captions are rewritten
// first, and fuzhicang1_Click later reads the chosen bin back from them.
void openPopup(const Form1 &f, const PopupChoice &choice)
{
    const char *name = nullptr;
    switch (choice.menu) {
    case Popup::None:
        return;
    case Popup::Jisuan:
        name = "jisuan";
        break;
    case Popup::Kuangzhuanhuan:
        name = "kuangzhuanhuan";
        break;
    case Popup::Fuzhicang: {
        name = "fuzhicang";
        const auto captions = fuzhicangCaptions(choice.bin);
        f.menuItem(QStringLiteral("fuzhicang1"), 0)->setText(fromUtf8(captions[0]));
        f.menuItem(QStringLiteral("fuzhicang1"), 1)->setText(fromUtf8(captions[1]));
        break;
    }
    }
    // A menu that cannot be found is not shown; otherwise it opens at the cursor's current screen
    // position.
    if (QMenu *m = f.menu(QString::fromLatin1(name)))
        m->popup(QCursor::pos());
}

} // namespace

// Each MouseUp handler lets the core choose the menu from the button and, where they are passed,
// the control's index and the edit mode.
void Form1::sheetLabel_MouseUp(int button) { openPopup(*this, popupForPlain(button)); }

void Form1::hecheng_MouseUp(int index, int button)
{
    openPopup(*this, popupForHecheng(index, button, bianji_moshi));
}

void Form1::Label2_MouseUp(int index, int button)
{
    openPopup(*this, popupForLabel2(index, button, bianji_moshi));
}

void Form1::Check2_MouseUp(int index, int button) { openPopup(*this, popupForCheck2(index, button)); }

// Registers one SheetMouse, owned by the window, on the sheet's labels and controls. The index
// ranges follow each array's populated slots.
void Form1::wireCalcControls()
{
    const RecipeSheet &s = *sheet_;
    auto *mouse = new SheetMouse(this);
    auto plain = [&](QWidget *w) { mouse->watch(w, SheetMouse::Plain, -1); };
    auto plainRange = [&](const auto &array, int from, int to) {
        for (int i = from; i <= to; ++i)
            plain(array[i]);
    };
    for (int r = 1; r <= kSieveRows; ++r)
        for (int e : kGridElements)
            plain(s.Lab_Text[r][e]);
    plainRange(s.Lab_Text20, 1, 7);
    plainRange(s.Lab_mubiao, 1, 15);
    plainRange(s.Lab_cang, 1, 6);
    plainRange(s.Lab_shaikongfanwei, 1, 6);
    plainRange(s.Lab_chandi, 1, 7);
    plainRange(s.Lab_huayandanhao, 1, 7);
    plainRange(s.Lab_jiage, 1, 7);
    plain(s.Lab_shuoming);
    plainRange(s.chazhi, 1, 15);
    plain(s.wuchazhi);
    plainRange(s.shaikong, 1, 15);
    plainRange(s.taile, 1, 15);
    // Only these six Label1 entries are watched.
    for (int i : {0, 1, 13, 17, 20, 22})
        plain(s.Label1[i]);
    plainRange(notes_->Label3, 0, 6);
    plainRange(s.Label4, 0, 2);
    plain(s.Label7);
    plain(s.Label8);
    for (int r = 1; r <= kSieveRows; ++r)
        mouse->watch(s.hecheng[r], SheetMouse::Hecheng, r);
    // Besides rows 1 to kSieveRows, hecheng entry 20 is watched, and its index 20 is passed to
    // hecheng_MouseUp.
    mouse->watch(s.hecheng[20], SheetMouse::Hecheng, 20);
    for (int i = 0; i <= 46; ++i)
        if (i <= 24 || i >= 28)
            mouse->watch(s.Label2[i], SheetMouse::Label2, i);
    for (int i = 1; i <= kBinColumns; ++i)
        mouse->watch(s.Check2[i], SheetMouse::Check2, i);
    for (int i = 0; i <= 2; ++i)
        mouse->watch(s.Label5[i], SheetMouse::Label5, i);
}

} // namespace kx
