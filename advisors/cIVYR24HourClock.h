#pragma once

#include "city/cIVYRCitySubsystem.h"

constexpr Uint32 kVYR24HourClockIID = 0x681bd53a;

// Sent as the clock time changes.
constexpr Uint32 kVYRMessageClockTimeChanged = 0x44778231;
// Data word 2: 0 when night begins, 1 when day begins.
constexpr Uint32 kVYRMessageDayNightChange = 0x44778234;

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
    virtual Uint32 GetMode() const { return kVYRClockModeCycle; }
};
