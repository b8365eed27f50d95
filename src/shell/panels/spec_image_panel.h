#pragma once
// The specification picture `Picture2` (aggregate sizes) with its close
// button `Command8`; hidden at start.
#include "shell/controls.h"

#include <QFrame>

class QPushButton;

namespace kx {

class SpecImagePanel : public QFrame {
    Q_OBJECT
public:
    SpecImagePanel(QWidget *parent, SheetBuilder &b);

    QPushButton *Command8 = nullptr;
};

} // namespace kx
