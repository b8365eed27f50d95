/*
 * Waits for a span of wall-clock time while still pumping non-input events, reading the time of
 * day from Qt unless a test has installed its own clock.
 */
#include "busy.h"

#include <QCoreApplication>
#include <QThread>
#include <QTime>

#include <cmath>

namespace kx {

namespace {
std::function<double()> &clockOverride()
{
    static std::function<double()> c;
    return c;
}
} // namespace

double timeOfDaySeconds()
{
    if (clockOverride())
        return clockOverride()();
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

void setTimeOfDayClock(std::function<double()> clock) { clockOverride() = std::move(clock); }

void busyPause(double seconds, const std::function<void()> &eachTurn)
{
    const double start = timeOfDaySeconds();
    for (;;) {
        if (eachTurn)
            eachTurn();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The absolute difference makes the day's wrap-around jump end the pause; eachTurn and one
        // pump run even when seconds is 0. The test clock loop skips the sleep so it never waits
        // on real time.
        if (std::fabs(timeOfDaySeconds() - start) > seconds)
            break;
        if (!clockOverride())
            QThread::msleep(1);
    }
}

} // namespace kx
