#pragma once
// Holds the main window's timers: each keeps its state (active, interval) but
// never fires by itself, so that whoever drives the window runs every tick by
// hand. Installed as an application event filter.
#include <QEvent>
#include <QObject>
#include <QTimer>

namespace kx {

class HeldTimers : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer && qobject_cast<QTimer *>(watched) &&
            watched->objectName().startsWith(QLatin1String("Timer")))
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace kx
