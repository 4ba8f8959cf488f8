// The date and time of day, as the DOS clock gives them.
#pragma once

namespace host {

struct LocalTime {
    int year = 1980;
    int month = 1;  // 1-12
    int day = 1;
    int hour = 0;  // 0-23
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};

// The system's local date and time.
LocalTime local_time();

}  // namespace host
