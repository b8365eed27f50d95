#pragma once
// The chart `Picture1` right of the sheet: the plot area with its axis labels
// `Lab_x`(1..15) (sieve sizes from 0.075 at the left to 53 at the right) and
// `Lab_y`(0..14) (0 .. 100, then the legend), and the magnifier `Picture4`.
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
    QFrame *Picture4 = nullptr; // the magnifier, hidden at start
};

} // namespace kx
