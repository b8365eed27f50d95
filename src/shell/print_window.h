#pragma once
// The print window `qvt_dayin`: a second top-level window around the report
// grid, caption "打印沥青级配". The main window closes it when the program ends.
#include <QWidget>

namespace kx {

class PrintWindow : public QWidget {
    Q_OBJECT
public:
    explicit PrintWindow(QWidget *parent = nullptr);
};

} // namespace kx
