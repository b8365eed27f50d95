/*
 * Builds the chart frame and paints its picture. The constructor sizes a GradationChart to the
 * inner area and creates the axis and legend controls with empty rectangles, which layAxes then
 * places by that area's chart scale. paintEvent draws the picture at the inner area's top-left,
 * and the mouse handlers give positions relative to that corner, so pointer and picture pixels
 * agree.
 */
#include "shell/panels/chart_panel.h"

#include "calc/gradation.h"
#include "shell/vbcolor.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kx {

namespace {

// One legend entry: its caption, the colour handed to the builder's frame, and the line's
// thickness in pixels.
struct LegendLine {
    const char *caption;
    uint32_t colour;
    int width;
};
// Lab_y(11..14) with Line7(0..3).
constexpr std::array<LegendLine, 4> kLegend = {{
    {"上限", 0x0000FF, 2},
    {"目标", 0x00C000, 1},
    {"下限", 0x0000FF, 2},
    {"合成", 0x000000, 2},
}};

} // namespace

// picture_ starts at 1 x 1 and is replaced once frameStyle has given the frame its size.
ChartPanel::ChartPanel(QWidget *parent, SheetBuilder &b) : QFrame(parent), picture_(1, 1)
{
    b.frameStyle(this, "Picture1", -1, {13560, 900, 5295, 8355}, kWhite, true);
    picture_ = GradationChart(contentsRect().width(), contentsRect().height());
    setMouseTracking(true);
    // Lab_x(k) shows kSieveSizes[15 - k], so Lab_x(1) gets the last entry and Lab_x(15) the first.
    for (int k = 1; k <= 15; ++k)
        Lab_x.at(k) = b.label(this, "Lab_x", k, QString::fromUtf8(kSieveSizes[15 - k]), {0, 0, 0, 0});
    for (int k = 0; k <= 10; ++k)
        Lab_y.at(k) = b.label(this, "Lab_y", k, QString::number(10 * k), {0, 0, 0, 0});
    // Lab_y(11..14) and Line7(0..3) both come from kLegend[k - 11].
    for (int k = 11; k <= 14; ++k) {
        Lab_y.at(k) = b.label(this, "Lab_y", k, QString::fromUtf8(kLegend[k - 11].caption), {0, 0, 0, 0});
        Line7.at(k - 11) = b.frame(this, "Line7", k - 11, {0, 0, 0, 0}, kLegend[k - 11].colour, false);
    }
    layAxes();
    Picture4 = new QLabel(this);
    Picture4->setFrameStyle(QFrame::Box | QFrame::Plain);
    Picture4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    b.place(Picture4, QStringLiteral("Picture4"), -1, {2400, 2400, 2355, 2115});
    setBackColor(Picture4, kWhite);
    Picture4->setVisible(false);
}

ChartScale ChartPanel::scale() const
{
    return chartScale(contentsRect().width(), contentsRect().height());
}

void ChartPanel::layAxes()
{
    const ChartScale s = scale();
    const QPoint inner = contentsRect().topLeft();
    QFont small = font();
    small.setPixelSize(9);
    const int labelHeight = 10;
    const double bottom = s.y(0);
    // Sieve sizes under the grid, centred on their lines, in three staggered
    // rows (the fine sieves lie close), all three inside the picture box.
    const int gridBottom = toChartPixel(bottom);
    // Three label rows share the space under the grid, each 1 to 10 pixels high. With 30 free
    // pixels a row gets (30 - 1) / 3 = 9; with 60 free pixels it gets 19, clamped to 10.
    const int rowHeight = std::clamp((contentsRect().height() - gridBottom - 1) / 3, 1, labelHeight);
    for (int k = 1; k <= 15; ++k) {
        QLabel *l = Lab_x[k];
        l->setFont(small);
        l->setAlignment(Qt::AlignCenter);
        const int x = toChartPixel(s.x(QString::fromUtf8(kTaylorTexts[15 - k]).toDouble()));
        // Labels 1, 4, 7 ... take the first row, 2, 5, 8 ... the second, and 3, 6, 9 ... the
        // third.
        const int y = gridBottom + 1 + rowHeight * ((k - 1) % 3);
        l->setGeometry(QRect(inner + QPoint(x - 14, y), QSize(28, rowHeight)));
    }
    // Percentages left of the grid, centred on their lines.
    const int left = toChartPixel(s.x(QString::fromUtf8(kTaylorTexts[14]).toDouble()));
    for (int k = 0; k <= 10; ++k) {
        QLabel *l = Lab_y[k];
        l->setFont(small);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int y = toChartPixel(s.y(10.0 * k));
        l->setGeometry(QRect(inner + QPoint(0, y - labelHeight / 2), QSize(left - 1, labelHeight)));
    }
    // The legend along the top: a short line before each caption.
    const int right = toChartPixel(s.x(QString::fromUtf8(kTaylorTexts[0]).toDouble()));
    const int step = (right - left) / 4;
    const int middle = toChartPixel(s.y(100) / 2);
    for (int k = 0; k < 4; ++k) {
        const int x = left + step * k + 4;
        QFrame *line = Line7[k];
        line->setGeometry(QRect(inner + QPoint(x, middle - kLegend[k].width / 2), QSize(20, kLegend[k].width)));
        QLabel *l = Lab_y[11 + k];
        l->setGeometry(QRect(inner + QPoint(x + 24, middle - 7), QSize(step - 28, 14)));
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void ChartPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.drawImage(contentsRect().topLeft(), picture_.image());
}

void ChartPanel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint() - contentsRect().topLeft();
    emit mouseMoved(buttonCode(event->buttons()), shiftCode(event->modifiers()), at.x(), at.y());
}

void ChartPanel::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint() - contentsRect().topLeft();
    // The release reports the button that changed, unlike the move, which reports every button
    // held.
    emit mouseReleased(buttonCode(event->button()), shiftCode(event->modifiers()), at.x(), at.y());
}

} // namespace kx
