/*
 * Formats a broken-down time as year-month-day, adding hour-minute-second joined by dashes unless
 * the time is exactly midnight; the overload without arguments stamps the current local time.
 */
#include "print/stamp.h"

#include <cstdio>

namespace kx::print {

std::string timeStampText(const std::tm &t)
{
    char buf[64];
    // Only minutes and seconds are padded to two digits; for example 9:05:07 prints as 9-05-07.
    if (t.tm_hour == 0 && t.tm_min == 0 && t.tm_sec == 0)
        std::snprintf(buf, sizeof buf, "%d-%d-%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    else
        std::snprintf(buf, sizeof buf, "%d-%d-%d %d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                      t.tm_min, t.tm_sec);
    return buf;
}

std::string timeStampText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX reentrant form; it writes into local rather than into a shared
    // static result.
    localtime_r(&now, &local);
    return timeStampText(local);
}

} // namespace kx::print
