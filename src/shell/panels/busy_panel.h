#pragma once
// The optimisation busy panel `Picture1_jisuan`: the texts `Label1_jisuan`(0)
// and (1) (the remaining time) and the stop button `Command1_jisuan`; hidden
// at start.
#include "shell/controls.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace kx {

class BusyPanel : public QFrame {
    Q_OBJECT
public:
    BusyPanel(QWidget *parent, SheetBuilder &b);

    ControlArray<QLabel, 0, 1> Label1_jisuan;
    QPushButton *Command1_jisuan = nullptr;
};

} // namespace kx
