#pragma once
// Busy pauses: wait a little while the window keeps painting and the timers
// keep ticking, with the user's clicks and keys held back until the pause ends.
#include <functional>

namespace kx {

// Seconds since midnight, with milliseconds.
double timeOfDaySeconds();

// Pauses until the absolute difference between the time of day and its start
// exceeds `seconds` (so a pause across midnight ends at once). `eachTurn` runs
// before every pump of pending events (user input excluded).
void busyPause(double seconds, const std::function<void()> &eachTurn = {});

// Tests replace the clock; an empty function restores the real one.
void setTimeOfDayClock(std::function<double()> clock);

} // namespace kx
