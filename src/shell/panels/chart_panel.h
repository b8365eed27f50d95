#pragma once
// The chart `Picture1` right of the sheet: the gradation chart that every full
// refresh clears and redraws (kept as a picture the panel paints), its axis
// labels `Lab_x`(1..15) (sieve sizes from 0.075 at the left to 53 at the
// right) and `Lab_y`(0..14) (0 .. 100, then the legend captions) with the
// legend lines `Line7`(0..3), all at the grid positions of the chart's
// scales, and the magnifier `Picture4`.
#include "analysis/chart.h"
#include "shell/controls.h"

#include <QFrame>

class QLabel;

namespace kx {

class ChartPanel : public QFrame {
    Q_OBJECT
public:
    ChartPanel(QWidget *parent, SheetBuilder &b);

    ControlArray<QLabel, 1, 15> Lab_x;
    ControlArray<QLabel, 0, 14> Lab_y;
    ControlArray<QFrame, 0, 3> Line7;
    QLabel *Picture4 = nullptr; // the magnifier, hidden at start

    // The chart's picture and the scales of its inner area (pixels).
    GradationChart &picture() { return picture_; }
    const GradationChart &picture() const { return picture_; }
    ChartScale scale() const;
    // Shows what was drawn into the picture since the last paint.
    void showPicture() { update(contentsRect()); }

signals:
    // The cursor in the chart's inner pixels; buttons 1 left, 2 right, 4 middle.
    void mouseMoved(int button, int shift, int x, int y);
    void mouseReleased(int button, int shift, int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void layAxes();

    GradationChart picture_;
};

} // namespace kx
