/*
 * Converts between local calendar time and stored seconds using a zone bias and a daylight-saving
 * rule, both process-wide atomics. The constructor adds the bias and tests two candidate values an
 * hour apart to settle the daylight-saving hour; GetLocalSeconds goes the other way. Both depend
 * on IsDaylightSaving, which works out the period's limits from the year of the value.
 */
#include "util/cPXTime.h"

#include "platform/PXPlatformClock.h"
#include "util/PXClock.h"
#include "util/cPXDate.h"

#include <atomic>

namespace
{

std::atomic<Sint32> sTimeZoneBias{28800};
std::atomic<bool> sDaylightSavingCorrection{true};

Uint32 _SundayOnOrBefore(Uint32 dayNumber)
{
    return dayNumber - cPXDate(dayNumber).GetDayOfWeek() % 7;
}

// Signed 64-bit arithmetic keeps days before 1970 negative instead of wrapping.
Sint64 _SecondsOfDay(Uint32 dayNumber)
{
    return (static_cast<Sint64>(dayNumber) - cPXTime::kEpochDayNumber) * 86400;
}

} // namespace

cPXTime::cPXTime(const cIPXDate& date, Uint32 hour, Uint32 minute, Uint32 second)
{
    if (date.GetDayNumber() == 0)
        return;
    const Sint64 days = static_cast<Sint64>(date.GetDayNumber()) - kEpochDayNumber;
    // One hour is taken off in advance. For midnight on 1 January 1970 with the default bias this
    // gives -3600, then 25200 with the bias, and the shifted value 28800 is kept.
    Uint32 value = static_cast<Uint32>(((days * 24 + hour - 1) * 60 + minute) * 60 + second);
    if (value != 0)
        value += static_cast<Uint32>(GetTimeZoneBias());
    // The hour taken off above comes back unless daylight saving already covers it.
    const Uint32 shifted = value + 3600;
    // On the starting day 02:30 gives false then true, the skipped hour, and yields 0; 03:30 gives
    // true twice and keeps the earlier value. On the ending day 01:30 gives true then false and is
    // taken as standard time.
    const bool before = IsDaylightSaving(value);
    const bool after = IsDaylightSaving(shifted);
    if (before && after)
        mSeconds = value;
    else if (!before && after)
        mSeconds = 0;
    else
        mSeconds = shifted;
}

Uint32 cPXTime::GetLocalSeconds() const
{
    const Uint32 local = mSeconds - static_cast<Uint32>(GetTimeZoneBias());
    return IsDaylightSaving(local) ? local + 3600 : local;
}

bool cPXTime::IsDaylightSaving(Uint32 seconds)
{
    if (!GetDaylightSavingCorrection())
        return false;
    const Uint32 year = cPXDate(seconds / 86400 + kEpochDayNumber).GetYear();
    Uint32 startDay = 0;
    if (year == 1974)
        startDay = cPXDate::DayNumberFromDate(1, 6, year);
    else if (year == 1975)
        startDay = cPXDate::DayNumberFromDate(2, 23, year);
    else
        startDay = _SundayOnOrBefore(cPXDate::DayNumberFromDate(4, 8, year));
    const Uint32 endDay = _SundayOnOrBefore(cPXDate::DayNumberFromDate(10, 31, year));
    const Sint64 bias = GetTimeZoneBias();
    const Sint64 start = _SecondsOfDay(startDay) + bias + 7200;
    const Sint64 end = _SecondsOfDay(endDay) + bias + 3600;
    // Compared in 64 bits, since limits late in the range, such as April 2106, no longer fit in
    // 32.
    const Sint64 t = seconds;
    return start <= t && t < end;
}

void cPXTime::SetTimeZoneBias(Sint32 secondsWestOfUtc)
{
    sTimeZoneBias.store(secondsWestOfUtc, std::memory_order_relaxed);
}

Sint32 cPXTime::GetTimeZoneBias()
{
    return sTimeZoneBias.load(std::memory_order_relaxed);
}

void cPXTime::SetDaylightSavingCorrection(bool on)
{
    sDaylightSavingCorrection.store(on, std::memory_order_relaxed);
}

bool cPXTime::GetDaylightSavingCorrection()
{
    return sDaylightSavingCorrection.load(std::memory_order_relaxed);
}

void cPXTime::UsePlatformTimeZone()
{
    bool hasDaylightSaving = false;
    // This call also fills in hasDaylightSaving, so it has to come before the next line.
    SetTimeZoneBias(PXPlatformTimeZoneOffset(hasDaylightSaving));
    SetDaylightSavingCorrection(hasDaylightSaving);
}

Uint32 PXGetCurrentTime()
{
    sPXCalendarTime now;
    // The year is tested before the cast below, which would turn a negative one into a huge
    // number.
    if (!PXGetClockSource().GetLocalTime(now) || now.year < 1)
        return 0;
    const cPXDate date(now.month, now.day, static_cast<Uint32>(now.year));
    return cPXTime(date, now.hour, now.minute, now.second).GetSeconds();
}

void PXGetCurrentTime(Uint32& seconds)
{
    seconds = PXGetCurrentTime();
}
