#pragma once
// Clock values for tests that set or compare times of the local time zone.

#include <cstdint>
#include <ctime>

namespace quelmarin {
namespace testing {

// The epoch seconds of a local date and time (month and day from 1; the
// zone's daylight saving time as it applies on that date).
inline int64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

}  // namespace testing
}  // namespace quelmarin
