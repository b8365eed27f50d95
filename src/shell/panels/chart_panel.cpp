#include "shell/panels/chart_panel.h"

#include "shell/recipe_sheet.h"
#include "shell/vbcolor.h"

#include <QLabel>

namespace kx {

ChartPanel::ChartPanel(QWidget *parent, SheetBuilder &b) : QFrame(parent)
{
    b.frameStyle(this, "Picture1", -1, {13560, 900, 5295, 8355}, kWhite, true);
    const int plotLeft = 600, plotWidth = 4395, plotTop = 300, plotHeight = 7500;
    for (int k = 1; k <= 15; ++k) {
        const double t = QString::fromUtf8(kTaylorTexts[15 - k]).toDouble();
        const int centre = plotLeft + static_cast<int>(plotWidth * t / 6.0);
        Lab_x.at(k) = b.label(this, "Lab_x", k, QString::fromUtf8(kSieveSizes[15 - k]),
                              {centre - 240, plotTop + plotHeight + (k % 2 ? 60 : 255), 480, 195});
        Lab_x[k]->setAlignment(Qt::AlignCenter);
    }
    for (int k = 0; k <= 10; ++k) {
        Lab_y.at(k) = b.label(this, "Lab_y", k, QString::number(10 * k),
                              {120, plotTop + plotHeight - plotHeight * k / 10 - 97, 435, 195});
        Lab_y[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    static constexpr std::array<const char *, 4> legend = {"上限", "目标", "下限", "合成"};
    for (int k = 11; k <= 14; ++k)
        Lab_y.at(k) = b.label(this, "Lab_y", k, QString::fromUtf8(legend[k - 11]), {4200, 360 + 240 * (k - 11), 735, 195});
    Picture4 = b.frame(this, "Picture4", -1, {2400, 2400, 1800, 1800}, kWhite, true);
    Picture4->setVisible(false);
}

} // namespace kx
