#include "shell/panels/spec_image_panel.h"

#include "platform/files.h"
#include "shell/panels/spec_image.h"
#include "shell/vbcolor.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace kx {

SpecImagePanel::SpecImagePanel(QWidget *parent, SheetBuilder &b) : QFrame(parent)
{
    b.frameStyle(this, "Picture2", -1, {1500, 1500, 15225, 8325}, kWhite, true);
    // The picture is the panel's own surface: the mouse acts on the panel through it.
    guige_tu = new QLabel(this);
    guige_tu->setObjectName(QStringLiteral("guige_tu"));
    guige_tu->setAttribute(Qt::WA_TransparentForMouseEvents);
    guige_tu->setGeometry(0, 0, kSpecImageWidth, kSpecImageHeight);
    Command8 = b.button(this, "Command8", -1, QString(), {14880, 60, 255, 240});
    setVisible(false);
}

void SpecImagePanel::setVisible(bool visible)
{
    if (visible && guige_tu && !drawn_) { // the builder shows the panel before the picture exists
        std::string error;
        const auto table = readAggregateTable(joinPath(programFolder(), aggregateTableFileName()), &error);
        guige_tu->setPixmap(QPixmap::fromImage(drawAggregateTable(table, error)));
        drawn_ = true;
    }
    QFrame::setVisible(visible);
}

} // namespace kx
