#include "platform/PXPlatformClock.h"

#include <ctime>

std::uint64_t PXPlatformMonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

std::int64_t PXPlatformCalendarSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

bool PXPlatformLocalTime(std::int64_t calendarSeconds, sPXCalendarTime& out)
{
    const time_t seconds = static_cast<time_t>(calendarSeconds);
    tm local{};
    if (!localtime_r(&seconds, &local))
        return false;
    out.year = local.tm_year + 1900;
    out.month = static_cast<std::uint32_t>(local.tm_mon + 1);
    out.day = static_cast<std::uint32_t>(local.tm_mday);
    out.hour = static_cast<std::uint32_t>(local.tm_hour);
    out.minute = static_cast<std::uint32_t>(local.tm_min);
    out.second = static_cast<std::uint32_t>(local.tm_sec);
    return true;
}

std::int32_t PXPlatformTimeZoneOffset(bool& hasDaylightSaving)
{
    tzset();
    hasDaylightSaving = daylight != 0;
    return static_cast<std::int32_t>(timezone);
}
