#pragma once

#include "util/PXTypes.h"

class cIPXDate;

// A time value on the library's time scale: 32-bit seconds since 1970-01-01 of local time, moved
// to standard time of the zone by the library's time-zone bias (seconds west of UTC) and, while
// the daylight-saving correction is on, by the daylight-saving hour. The bias and the correction
// are process-wide settings: 28800 seconds and on until set.
class cPXTime
{
public:
    cPXTime() = default;
    explicit cPXTime(Uint32 seconds) : mSeconds(seconds) {}
    // A date and a local time of day; a date with day number 0 gives 0, and so does a local time
    // that falls into the hour skipped when daylight saving starts.
    cPXTime(const cIPXDate& date, Uint32 hour, Uint32 minute, Uint32 second);

    Uint32 GetSeconds() const { return mSeconds; }
    // The value less the bias, plus 3600 when daylight saving holds for that shifted value.
    Uint32 GetLocalSeconds() const;
    // Hour 0-23 and minute 0-59 of the local seconds.
    Uint32 GetHour() const { return GetLocalSeconds() % 86400 / 3600; }
    Uint32 GetMinute() const { return GetLocalSeconds() % 3600 / 60; }

    bool IsDaylightSaving() const { return IsDaylightSaving(mSeconds); }
    // Whether a value lies in its year's daylight-saving period while the correction is on: from
    // the Sunday on or before 8 April at 02:00 standard time (6 January in 1974, 23 February in
    // 1975) to the Sunday on or before 31 October at 01:00 standard time.
    static bool IsDaylightSaving(Uint32 seconds);

    static void SetTimeZoneBias(Sint32 secondsWestOfUtc);
    static Sint32 GetTimeZoneBias();
    static void SetDaylightSavingCorrection(bool on);
    static bool GetDaylightSavingCorrection();
    // Takes the bias and the correction from the platform's time zone.
    static void UsePlatformTimeZone();

    // The day number of the time scale's first day, 1 January 1970.
    static constexpr Uint32 kEpochDayNumber = 2440588;

private:
    Uint32 mSeconds = 0;
};

// The current local time as a time value.
Uint32 PXGetCurrentTime();
void PXGetCurrentTime(Uint32& seconds);
