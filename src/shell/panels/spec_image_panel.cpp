#include "shell/panels/spec_image_panel.h"

#include "shell/vbcolor.h"

#include <QPushButton>

namespace kx {

SpecImagePanel::SpecImagePanel(QWidget *parent, SheetBuilder &b) : QFrame(parent)
{
    b.frameStyle(this, "Picture2", -1, {1500, 1500, 15225, 8325}, kWhite, true);
    Command8 = b.button(this, "Command8", -1, QStringLiteral("×"), {14880, 60, 255, 240});
    setVisible(false);
}

} // namespace kx
