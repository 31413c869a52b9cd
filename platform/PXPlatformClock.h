#pragma once

#include <cstdint>

// The system clocks, as thin calls over POSIX.

// A broken-down calendar time: month 1-12, day 1-31, hour 0-23, minute 0-59, second 0-60.
struct sPXCalendarTime
{
    std::int32_t year = 0;
    std::uint32_t month = 0;
    std::uint32_t day = 0;
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
    std::uint32_t second = 0;
};

// Nanoseconds of a clock that never goes back and does not follow changes of the wall clock.
std::uint64_t PXPlatformMonotonicNanoseconds();

// Seconds since 1970-01-01 00:00 UTC.
std::int64_t PXPlatformCalendarSeconds();

// The local date and time of a calendar time in seconds; false when it cannot be converted.
bool PXPlatformLocalTime(std::int64_t calendarSeconds, sPXCalendarTime& out);

// The local zone's standard offset in seconds west of UTC, and whether the zone keeps daylight
// saving time.
std::int32_t PXPlatformTimeZoneOffset(bool& hasDaylightSaving);
