/*
 * Creates the print window as its own top-level window, with object name and caption.
 */
#include "shell/print_window.h"

namespace kx {

PrintWindow::PrintWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("qvt_dayin"));
    setWindowTitle(QStringLiteral("打印沥青级配"));
}

} // namespace kx
