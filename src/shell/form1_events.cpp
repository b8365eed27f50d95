// The main window's own handlers: loading, opening the records, the timers'
// start-up steps, the switch between view and edit mode, and shutdown.
#include "shell/form1.h"

#include "analysis/sieve_file.h"
#include "base/failure.h"
#include "platform/busy.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "print/print_window.h"
#include "shell/form_text.h"
#include "shell/panels/busy_panel.h"
#include "shell/panels/chart_panel.h"
#include "shell/panels/detail_panel.h"
#include "shell/panels/notes_frame.h"
#include "shell/panels/sieve_calc_panel.h"
#include "shell/panels/spec_image_panel.h"
#include "shell/vbcolor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>

#include <exception>

namespace kx {

namespace {

const char *const kOverLimitFactors[] = {"0", "10", "20", "50", "100", "200", "500", "1000"};


} // namespace

void Form1::showMessageForFailure(const QString &prefix, int number)
{
    dialogs().message(prefix + QString::number(number));
}

void Form1::Form_Load()
{
    RecipeSheet &s = *sheet_;
    // 1. The over-limit factors.
    const QString factor = s.Combo1->currentText();
    s.Combo1->clear();
    for (const char *f : kOverLimitFactors)
        s.Combo1->addItem(QString::fromLatin1(f));
    s.Combo1->setEditText(factor);

    // 2. Register the curve component: our own tool and library from the
    //    program folder, by absolute path; nothing waits for it, a failed start is ignored.
    const std::string &folder = programFolder();
    const RegistrationCommand registration = curveRegistrationCommand(folder);
    startDetached(registration.program, registration.arguments);

    // 3. The chart measures in pixels already.
    // 4. The start-up work runs on the first tick of Timer1.
    kaishi_biaozhi = QStringLiteral("开始");
    // 5. The database; it is opened once the window shows.
    s.data1->setDatabaseName(QString::fromStdString(joinPath(joinPath(folder, "数据库"), "沥青配方表")));
    // 6. The notes frame.
    notes_->move(toPixels({13560, 780, 0, 0}).topLeft());
    // 7. Every view label over its box.
    s.layViewLabels();
    // 8. The optimisation busy panel.
    busyPanel_->move(toPixels({3480, 2640, 0, 0}).topLeft());
    // 9. View mode.
    nengfoubianji(false);
    // 10. The sieve calculator's inputs, if saved before.
    const std::string shaifen = joinPath(folder, sieveFileName());
    if (fileExists(shaifen))
        sieveCalc_->readShaifen(shaifen);
    // 11. The floating panels.
    for (QWidget *panel : std::initializer_list<QWidget *>{specImage_, detail_, sieveCalc_})
        panel->move(toPixels({1500, 1500, 0, 0}).topLeft());
}

void Form1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!opened_) {
        opened_ = true;
        QTimer::singleShot(0, this, [this] { openRecords(); });
    }
}

void Form1::openRecords()
{
    opened_ = true;
    try {
        data1()->Refresh();
    } catch (const std::exception &e) {
        // The sheet keeps its design texts; the program goes on without records.
        // Past a missing file, the message says why the database did not open.
        // A file held by another program is read again by the start-up work,
        // once the message is answered.
        heldAtOpen_ = errorNumberOf(e) == kErrBusy;
        QString message = QStringLiteral("打不开配方数据库“%1”,错误号:%2")
                              .arg(data1()->DatabaseName(), QString::number(errorNumberOf(e)));
        if (errorNumberOf(e) != kErrFileNotFound)
            message += QStringLiteral("\n") + QString::fromUtf8(e.what());
        dialogs().message(message);
    }
    Timer1->start();
    Timer4->start();
}

void Form1::nengfoubianji(bool k)
{
    // 1. The mode flag.
    bianji_moshi = k;
    try {
        // 2. The window's Close: refused by closeEvent while bianji_moshi holds.
        // 3. Title-bar redraw through the small window.
        if (!Form8) {
            auto *f8 = new QWidget(this, Qt::Tool | Qt::FramelessWindowHint);
            f8->setObjectName(QStringLiteral("Form8"));
            f8->setAttribute(Qt::WA_ShowWithoutActivating);
            f8->resize(twipsToPixels(105), twipsToPixels(90));
            setBackColor(f8, kWhite);
            Form8 = f8;
        }
        Form8->show();
        Form8->hide();
        // 4.-6. Visibility, sheet headers, remarks colours.
        sheet_->setEditMode(k);
        // 7. Menus.
        auto enable = [this](const QString &name, int index, bool on) {
            QAction *a = menuItem(name, index);
            if (!a)
                throw Failure(kErrNoSuchControl, "no menu item " + name.toStdString());
            a->setEnabled(on);
        };
        for (const char *name : {"baocun", "quxiao", "jisuanpeifang", "geshihuashuzi", "choufenhou", "shejijipei",
                                 "pingjun_mubiao", "shiyong_fuzhi_mubiao"})
            enable(QString::fromLatin1(name), -1, k);
        for (QAction *a : menu(QStringLiteral("shejijipei"))->actions())
            if (a->objectName().startsWith(QLatin1String("quzheng_")))
                a->setEnabled(k);
        enable(QStringLiteral("fuzhicang1"), 1, k);
        for (const char *name : {"tuichu", "qvt_tianjia", "qvt_fuzhi", "chamingcheng", "chakanbianhao", "jingxingpaixu"})
            enable(QString::fromLatin1(name), -1, !k);
        for (int i : {0, 1, 2, 3, 5, 6})
            enable(QStringLiteral("bianji"), i, !k);
        // 8. The navigator's buttons only in view mode.
        data1()->setButtonsEnabled(!k);
        // 9. The quick-query pair is hidden either way.
        sheet_->Lab_cha->setVisible(false);
        sheet_->Text1_cha->setVisible(false);
    } catch (const std::exception &e) {
        showMessageForFailure(QStringLiteral("Sub nengfoubianji(k As Boolean)错误,错误号:"), errorNumberOf(e));
    }
}

void Form1::tuichu_Click()
{
    try {
        if (!dialogs().yesNo(QStringLiteral("确实要_退出_吗?")))
            return;
        close();
    } catch (const std::exception &e) {
        showMessageForFailure(QStringLiteral("tuichu_Click()错误,错误号:"), errorNumberOf(e));
    }
}

void Form1::closeEvent(QCloseEvent *event)
{
    // No Close while a record is being edited: the request is ignored.
    if (bianji_moshi || unloading_) {
        event->ignore();
        return;
    }
    event->accept();
    Form_Unload();
}

void Form1::Form_Unload()
{
    unloading_ = true;
    quxian.reset();
    delete Form8.data();
    if (qvt_dayin)
        qvt_dayin->close();
    busyPause(0.2);
    unloading_ = false;
    if (endProgram)
        endProgram();
}

void Form1::Form_Click() {}

void Form1::Form_KeyPress(int keyAscii)
{
    if (keyAscii != 27)
        return;
    if (deletingAll())
        stopDeleteAll(); // Esc stops delete-all
    else
        tingzhi = QStringLiteral("停止");
}

void Form1::Form_MouseMove(int, int, int, int)
{
    chart_->Picture4->setVisible(false);
}

void Form1::Form_MouseUp(int button, int, int, int)
{
    if (button != 2)
        return;
    try {
        QMenu *m = menu(QStringLiteral("jisuan"));
        if (!m)
            throw Failure(kErrNoSuchControl, "no menu jisuan");
        m->popup(QCursor::pos());
    } catch (const std::exception &e) {
        showMessageForFailure(QStringLiteral("Form_MouseUp错误,错误号:"), errorNumberOf(e));
    }
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Once per key: at the control that has the focus (or the window itself).
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || w->window() != this)
            break;
        QWidget *focus = QApplication::focusWidget();
        if (w != (focus ? focus : this))
            break;
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            Form_KeyPress(27);
        break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonPress: {
        if (watched != sheet_->surface() && watched != scroll_->viewport())
            break;
        auto *surface = static_cast<QWidget *>(watched);
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint p = me->position().toPoint();
        if (surface->childAt(p))
            break; // over a control: not the window's own
        const int x = p.x() * 15, y = p.y() * 15;
        // The released button, or those held during a move.
        const Qt::MouseButtons held = event->type() == QEvent::MouseMove ? me->buttons() : Qt::MouseButtons(me->button());
        const int button = buttonCode(held);
        const int shift = shiftCode(me->modifiers());
        if (event->type() == QEvent::MouseMove) {
            Form_MouseMove(button, shift, x, y);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            if (me->button() == Qt::LeftButton)
                Form_Click();
            Form_MouseUp(button, shift, x, y);
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace kx
