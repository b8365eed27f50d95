// The floating panels: the view switch under the chart, the aggregate-grade
// picture, the detail panel and the sieve-analysis calculator with its data file
// and its copy menu, and their dragging.
#include "shell/form1.h"

#include "analysis/sieve_file.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "shell/panels/chart_panel.h"
#include "shell/panels/detail_panel.h"
#include "shell/panels/floating_panel.h"
#include "shell/panels/notes_frame.h"
#include "shell/panels/sieve_calc_panel.h"
#include "shell/panels/spec_image_panel.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>

#include <exception>

namespace kx {

namespace {

void popupAtPointer(QMenu *m)
{
    if (m)
        m->popup(QCursor::pos());
}

} // namespace

void Form1::wirePanels()
{
    // The aggregate-grade picture: hand cursor, calculation menu, closed by a double click.
    Picture2_mouse = new FloatingPanel(specImage_);
    Picture2_mouse->handCursor = true;
    Picture2_mouse->popup = [this] { popupAtPointer(menu(QStringLiteral("jisuan"))); };
    Picture2_mouse->doubleClick = [this] { Command5_Click(0); };
    Picture2_mouse->addCloseButton(specImage_->Command8);

    // The detail panel: the same, and every label on it drags it without a menu.
    Picture3_mouse = new FloatingPanel(detail_);
    Picture3_mouse->handCursor = true;
    Picture3_mouse->popup = Picture2_mouse->popup;
    Picture3_mouse->doubleClick = [this] { Command5_Click(0); };
    Picture3_mouse->addCloseButton(detail_->Command7);
    for (QLabel *l : detail_->findChildren<QLabel *>())
        Picture3_mouse->addLabel(l, [this](double x, double y) { Picture3_yidong(x, y); });

    // The calculator: its copy menu on the surface and on the labels; the totals take no part.
    Picture5_mouse = new FloatingPanel(sieveCalc_);
    Picture5_mouse->popup = [this] { popupAtPointer(menu(QStringLiteral("fuzhishu"))); };
    Picture5_mouse->addCloseButton(sieveCalc_->Command9);
    SieveCalcPanel &c = *sieveCalc_;
    sieveCalc_->Label_shaifen->setAttribute(Qt::WA_TransparentForMouseEvents); // the title is bare surface
    auto label = [&](QLabel *l) {
        Picture5_mouse->addLabel(l, [this](double x, double y) { Picture5_yidong(x, y); }, Picture5_mouse->popup);
    };
    for (int i = 0; i <= 32; ++i)
        label(c.shai[i]);
    for (int i = 0; i <= 16; ++i) {
        label(c.fenji1[i]);
        label(c.fenji2[i]);
    }
    for (int i = 0; i <= 15; ++i) {
        label(c.leiji1[i]);
        label(c.leiji2[i]);
    }
    for (int i = 0; i <= 14; ++i) {
        label(c.tongguo1[i]);
        label(c.tongguo2[i]);
        label(c.pingjun[i]);
    }
    for (int j = 0; j <= 2; ++j) {
        Picture5_mouse->addInert(c.zong1[j]);
        Picture5_mouse->addInert(c.zong2[j]);
    }
}

void Form1::Picture3_yidong(double x, double y) { Picture3_mouse->MouseMove(x, y); }
void Form1::Picture5_yidong(double x, double y) { Picture5_mouse->MouseMove(x, y); }

// ---------------------------------------------------------------- views

void Form1::Command5_Click(int index)
{
    if (index < 0 || index > 2)
        return;
    if (index == 1)
        chart_->setVisible(false);
    else if (chart_->isHidden())
        chart_->setVisible(true);
    notes_->setVisible(index == 1);
    specImage_->setVisible(index == 2);
    if (index == 2)
        specImage_->move(toPixels({3600, 900, 0, 0}).topLeft());
    detail_->setVisible(false);
}

void Form1::Command6_Click()
{
    notes_->setVisible(false);
    specImage_->setVisible(false);
    detail_->setVisible(true);
    detail_->move(toPixels({1320, 1620, 0, 0}).topLeft());
}

void Form1::chakanshaikong_Click()
{
    try {
        Command6_Click();
    } catch (const std::exception &) {
        // skipped
    }
}

void Form1::Command7_Click() { Command5_Click(0); }
void Form1::Command8_Click() { Command5_Click(0); }

// ---------------------------------------------------------------- the calculator

void Form1::shaifenjisuan_Click() { sieveCalc_->setVisible(true); }
void Form1::Command9_Click() { sieveCalc_->setVisible(false); }

void Form1::Timer2_Timer()
{
    if (sieveCalc_->isHidden())
        return;
    try {
        sieveCalc_->showResult(computeSieve(sieveCalc_->inputs()));
    } catch (const std::exception &) {
        // a failed tick leaves the labels as they were
    }
}

void Form1::Command10_Click(int index)
{
    if (index == 0) {
        if (!dialogs().yesNo(QStringLiteral("确实要_保存筛分数据_吗?")))
            return;
        const std::string path = joinPath(programFolder(), sieveFileName());
        // Written beside the old file and renamed over it; a refusal or a failure leaves the old one and is said.
        const SieveFileWrite written = writeSieveFile(path, sieveFileLines(sieveCalc_->inputs()));
        if (written.fault != SieveLineFault::None) {
            const char *why = written.fault == SieveLineFault::NotOneLine ? "含有换行符或空字符"
                              : written.fault == SieveLineFault::NoCode   ? "含有 GB18030 文件存不下的字符"
                                                                          : "太长,存成文件超过 64 KiB";
            dialogs().message(QStringLiteral("筛分数据没有保存:%1的文字%2,存进文件后读不回原样。请改好再保存,原来的文件没有改动。")
                                  .arg(sieveCalc_->lineCaption(written.line), QString::fromUtf8(why)));
        } else if (!written) {
            dialogs().message(QStringLiteral("筛分数据没有保存:文件“%1”写不进去。").arg(QString::fromStdString(path)));
        }
    } else if (index == 1) {
        if (!dialogs().yesNo(QStringLiteral("确实要_清空所有筛分数据_吗?")))
            return;
        sieveCalc_->setInputs({});
    }
}

void Form1::fuzhishu1_Click(int index)
{
    QAction *item = menuItem(QStringLiteral("fuzhishu1"), index);
    if (!item)
        return;
    const QString caption = item->text().trimmed();
    const QString action = caption.left(caption.size() - 4); // without "(&A)"
    if (!dialogs().yesNo(QStringLiteral("确实要_") + action + QStringLiteral("_吗?")))
        return;
    const SieveCalcPanel &c = *sieveCalc_;
    const ControlArray<QLabel, 0, 14> &source = index == 0 ? c.tongguo1 : index == 1 ? c.tongguo2 : c.pingjun;
    for (int r = 1; r <= kSieveCalcSieves; ++r)
        zhantieban[r - 1] = source[r - 1]->text();
}

// ---------------------------------------------------------------- the window

void Form1::openMaximised()
{
    if (QScreen *s = screen())
        setGeometry(s->availableGeometry());
    showMaximized();
}

} // namespace kx
