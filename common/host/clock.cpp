/*
 * Takes one reading of the system clock and splits it into local calendar fields.
 */
#include "host/clock.h"

#include <sys/time.h>

#include <ctime>

namespace host {

LocalTime local_time() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm parts{};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &parts);
    LocalTime result;
    result.year = parts.tm_year + 1900;
    result.month = parts.tm_mon + 1;
    result.day = parts.tm_mday;
    result.hour = parts.tm_hour;
    result.minute = parts.tm_min;
    result.second = parts.tm_sec;
    // Microseconds are cut down, not rounded, so 999999 gives 99 and never 100.
    result.hundredths = static_cast<int>(now.tv_usec / 10000);
    return result;
}

}  // namespace host
