#pragma once
// The bin-by-screen detail panel `Picture3` with its close button `Command7`:
// per bin its size range `xiangxi_cang`(1..6), proportion `xiangxi_Text20`(1..7)
// and screen share `xiangxi_shaipeihebi`(1..7, 20), per hot screen its range
// `xiangxi_shaikongfanwei`(1..6); the hot-bin detail matrix `xiangxi_bili1`..
// `xiangxi_bili7` (row k = hot bin k, element m = cold bin m) with its row
// headers `Lab_re`(1..7) and column headers `Lab_leng`(1..7); the captions of
// the proportion and share rows `Label888`(48, 49) and the two notes on the
// matrix `Label888`(0, 1); hidden at start.
#include "shell/controls.h"

#include <QFrame>

#include <array>

class QLabel;
class QPushButton;

namespace kx {

class DetailPanel : public QFrame {
    Q_OBJECT
public:
    DetailPanel(QWidget *parent, SheetBuilder &b);

    QPushButton *Command7 = nullptr;
    ControlArray<QLabel, 1, 6> xiangxi_cang;
    ControlArray<QLabel, 1, 6> xiangxi_shaikongfanwei;
    ControlArray<QLabel, 1, 7> xiangxi_Text20;
    ControlArray<QLabel, 1, 20> xiangxi_shaipeihebi; // 1..7 and 20
    std::array<ControlArray<QLabel, 1, 7>, 8> xiangxi_bili; // [k][m], k = 1..7
    ControlArray<QLabel, 1, 7> Lab_re;
    ControlArray<QLabel, 1, 7> Lab_leng;
    ControlArray<QLabel, 0, 52> Label888; // 0, 1 the notes, 48, 49 the row captions
};

} // namespace kx
