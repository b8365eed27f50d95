/*
 * Builds the hidden busy panel: the builder frames it white and places the wait text, the
 * remaining-time text and the stop button.
 */
#include "shell/panels/busy_panel.h"

#include "shell/vbcolor.h"

#include <QLabel>
#include <QPushButton>

namespace kx {

BusyPanel::BusyPanel(QWidget *parent, SheetBuilder &b) : QFrame(parent)
{
    b.frameStyle(this, "Picture1_jisuan", -1, {3480, 2640, 6255, 1815}, kWhite, true);
    // Index 0 holds the wait message, index 1 the remaining time.
    Label1_jisuan.at(0) =
        b.label(this, "Label1_jisuan", 0, QStringLiteral("正在计算，请等待...(按Esc键停止计算)"), {240, 240, 5775, 255});
    Label1_jisuan.at(1) = b.label(this, "Label1_jisuan", 1, QStringLiteral("预计剩余时间:0分0秒"), {240, 660, 5775, 255});
    Command1_jisuan = b.button(this, "Command1_jisuan", -1, QStringLiteral("停止计算"), {2280, 1140, 1455, 435});
    setVisible(false);
}

} // namespace kx
