#include "shell/panels/floating_panel.h"

#include "shell/controls.h"

#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <cmath>

namespace kx {

namespace {

constexpr double kTwipsPerPixel = 15;

} // namespace

FloatingPanel::FloatingPanel(QWidget *panel) : QObject(panel), panel_(panel)
{
    panel->setMouseTracking(true);
    panel->installEventFilter(this);
}

void FloatingPanel::addLabel(QWidget *label, std::function<void(double, double)> yidong, std::function<void()> labelPopup)
{
    if (!label)
        return;
    labels_.insert(label, {std::move(yidong), std::move(labelPopup)});
    label->setCursor(Qt::ArrowCursor); // labels keep the default pointer
    label->installEventFilter(this);
}

void FloatingPanel::addInert(QWidget *control)
{
    if (!control)
        return;
    inert_.insert(control);
    control->setCursor(Qt::ArrowCursor);
    control->installEventFilter(this);
}

void FloatingPanel::addCloseButton(QPushButton *button)
{
    button->setText(QString());
    button->setIcon(closeMark());
    button->setIconSize(QSize(13, 13));
    button->setMouseTracking(true);
    closeButtons_.insert(button);
    button->installEventFilter(this);
}

void FloatingPanel::MouseDown(int button, double x, double y)
{
    if (button != 1)
        return;
    grip = grabAt(x, y);
    tuodong = true;
}

void FloatingPanel::MouseMove(double x, double y)
{
    if (!tuodong)
        return;
    const QRect g = panel_->geometry();
    const QRect outer = panel_->window()->frameGeometry(); // read afresh: the window may have been resized
    const PanelRect rect{g.x() * kTwipsPerPixel, g.y() * kTwipsPerPixel, g.width() * kTwipsPerPixel,
                         g.height() * kTwipsPerPixel};
    const DragStep s = dragStep(rect, outer.width() * kTwipsPerPixel, outer.height() * kTwipsPerPixel, grip, x, y);
    grip = s.grip;
    panel_->move(static_cast<int>(std::lround(s.left / kTwipsPerPixel)),
                 static_cast<int>(std::lround(s.top / kTwipsPerPixel)));
}

void FloatingPanel::MouseUp(int button)
{
    if (button == 1)
        tuodong = false;
}

bool FloatingPanel::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == panel_ && type == QEvent::Hide) {
        tuodong = false; // a hidden panel gets no release: its drag ends here
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    if (closeButtons_.contains(watched)) {
        if (type != QEvent::MouseMove)
            return false;
        panel_->unsetCursor();
        // A move with no button held would go on to the panel, which would set the hand again.
        return static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton;
    }
    if (inert_.contains(watched))
        return true; // neither the control nor the panel under it reacts

    auto *me = static_cast<QMouseEvent *>(event);
    const double x = me->position().x() * kTwipsPerPixel, y = me->position().y() * kTwipsPerPixel;
    const int button = buttonCode(me->button());
    const auto label = labels_.constFind(watched);
    const bool onLabel = label != labels_.constEnd();
    if (!onLabel && watched != panel_)
        return false;

    switch (type) {
    case QEvent::MouseButtonDblClick:
        if (!onLabel && doubleClick) {
            doubleClick();
            return true;
        }
        [[fallthrough]];
    case QEvent::MouseButtonPress:
        MouseDown(button, x, y);
        return true; // the pressed control keeps the mouse until the release
    case QEvent::MouseMove:
        if (onLabel) {
            if (label->yidong)
                label->yidong(x, y);
        } else {
            MouseMove(x, y);
            if (handCursor)
                panel_->setCursor(handPointer());
        }
        return true;
    case QEvent::MouseButtonRelease: {
        const auto open = onLabel ? label->popup : popup;
        if (button == 2 && open)
            open();
        MouseUp(button);
        return true;
    }
    default:
        return false;
    }
}

QCursor FloatingPanel::handPointer()
{
    // Drawn once, on the first move over a panel (after the application exists).
    static const QCursor hand = [] {
        // An open hand: palm, four fingers and a thumb, black outline on white.
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::white);
            const int fingers[4][2] = {{9, 8}, {13, 4}, {17, 3}, {21, 6}}; // left, top of each finger
            for (const auto &f : fingers)
                p.drawRoundedRect(f[0], f[1], 4, 14, 2, 2);
            p.drawRoundedRect(3, 13, 8, 4, 2, 2);   // thumb
            p.drawRoundedRect(8, 14, 18, 14, 4, 4); // palm
            p.setPen(Qt::NoPen);
            p.drawRect(9, 13, 16, 3); // the fingers join the palm
        }
        return QCursor(pm, 16, 14);
    }();
    return hand;
}

QIcon FloatingPanel::closeMark()
{
    QPixmap pm(13, 13);
    pm.fill(QColor(0, 0, 255));
    QPainter p(&pm);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(3, 3, 9, 9);
    p.drawLine(9, 3, 3, 9);
    return QIcon(pm);
}

} // namespace kx
