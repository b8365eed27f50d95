#include "shell/panels/detail_panel.h"

#include "shell/vbcolor.h"

#include <QLabel>
#include <QPushButton>

namespace kx {

DetailPanel::DetailPanel(QWidget *parent, SheetBuilder &b) : QFrame(parent)
{
    b.frameStyle(this, "Picture3", -1, {1500, 1500, 11325, 5355}, kDetailBack, true);
    Command7 = b.button(this, "Command7", -1, QStringLiteral("×"), {10980, 60, 255, 240});
    for (int i = 1; i <= 7; ++i) {
        const int left = 1560 + 1140 * (i - 1);
        if (i <= 6) {
            xiangxi_cang.at(i) = b.label(this, "xiangxi_cang", i, QString(), {left, 600, 1035, 195});
            xiangxi_shaikongfanwei.at(i) =
                b.label(this, "xiangxi_shaikongfanwei", i, QString(), {840, 1200 + 360 * (i - 1), 675, 195});
        }
        xiangxi_Text20.at(i) = b.label(this, "xiangxi_Text20", i, QString(), {left, 4200, 1035, 195});
        xiangxi_shaipeihebi.at(i) = b.label(this, "xiangxi_shaipeihebi", i, QString(), {left, 4560, 1035, 195});
    }
    // The matrix: a row per hot bin, a column per cold bin, with their headers.
    for (int k = 1; k <= 7; ++k) {
        const int top = 1200 + 360 * (k - 1);
        const int left = 1560 + 1140 * (k - 1);
        Lab_re.at(k) = b.label(this, "Lab_re", k, k <= 6 ? QStringLiteral("%1#筛").arg(k) : QStringLiteral("7#矿粉"),
                               {240, top, 600, 195});
        Lab_leng.at(k) = b.label(this, "Lab_leng", k,
                                 k <= 6 ? QStringLiteral("%1#料仓").arg(k) : QStringLiteral("7#矿粉"), {left, 300, 1035, 195});
        for (int m = 1; m <= 7; ++m) {
            QLabel *cell = b.label(this, QStringLiteral("xiangxi_bili%1").arg(k), m, QString(),
                                   {1560 + 1140 * (m - 1), top, 1035, 195});
            cell->setAlignment(Qt::AlignCenter);
            xiangxi_bili[k].at(m) = cell;
        }
    }
    xiangxi_shaipeihebi.at(20) = b.label(this, "xiangxi_shaipeihebi", 20, QString(), {1560 + 1140 * 7, 4560, 1035, 195});
    setVisible(false);
}

} // namespace kx
