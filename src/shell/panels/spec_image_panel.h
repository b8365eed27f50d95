#pragma once
// The aggregate-grade picture `Picture2` (aggregate sizes) with its close
// button `Command8`; hidden at start. The picture `guige_tu` at its top left
// is the table of aggregate grades, drawn from the program folder's table
// when the panel is first shown.
#include "shell/controls.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace kx {

class SpecImagePanel : public QFrame {
    Q_OBJECT
public:
    SpecImagePanel(QWidget *parent, SheetBuilder &b);

    QPushButton *Command8 = nullptr;
    QLabel *guige_tu = nullptr;

    void setVisible(bool visible) override;

private:
    bool drawn_ = false;
};

} // namespace kx
