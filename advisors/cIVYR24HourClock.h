#pragma once

#include "city/cIVYRCitySubsystem.h"

constexpr Uint32 kVYR24HourClockIID = 0x681bd53a;
constexpr Uint32 kVYR24HourClockCID = 0xa7e7f929;
constexpr Uint32 kVYR24HourClockSysServiceId = 0xa7e7f92a;

// Data word 2: the new clock hour.
constexpr Uint32 kVYRMessageClockHourChanged = 0x44778230;
// Sent as the clock time changes.
constexpr Uint32 kVYRMessageClockTimeChanged = 0x44778231;
constexpr Uint32 kVYRMessageDisplayHourChanged = 0x44778232;
constexpr Uint32 kVYRMessageDisplayTimeChanged = 0x44778233;
// Data word 2: 0 when night begins, 1 when day begins.
constexpr Uint32 kVYRMessageDayNightChange = 0x44778234;
// Data word 2: 1 paused, 0 running.
constexpr Uint32 kVYRMessageClockPauseAChanged = 0x44778235;
constexpr Uint32 kVYRMessageClockPauseBChanged = 0x44778236;

// The clock's modes.
constexpr Uint32 kVYRClockModeCycle = 0;
constexpr Uint32 kVYRClockModeDayOnly = 1;
constexpr Uint32 kVYRClockModeNightOnly = 2;

// The city's time of day.
class cIVYR24HourClock : public cIVYRCitySubsystem
{
public:
    // The clock time's hour, 0 to 23.
    virtual Uint32 GetHour() const = 0;
    // The clock time's minute within its hour, 0 to 59.
    virtual Uint32 GetMinute() const = 0;
    // Running through day and night, or fixed at noon or midnight.
    virtual Uint32 GetMode() const = 0;
    virtual void SetDisplayMode(Sint32) = 0;
    // The clock hour lies in the night window, when street and vehicle lights are on.
    virtual bool IsLightingPeriod() const = 0;
    // The display hour lies in the night window.
    virtual bool IsNightNow() const = 0;
    // Nested pauses of the second kind, as effects that stop the clock raise them.
    virtual bool SetPausedB(bool) = 0;
    virtual bool IsPausedB() const = 0;
};
