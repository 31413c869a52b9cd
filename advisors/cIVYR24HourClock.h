#pragma once

#include "city/cIVYRCitySubsystem.h"

constexpr Uint32 kVYR24HourClockIID = 0x681bd53a;

// The city's time of day.
class cIVYR24HourClock : public cIVYRCitySubsystem
{
public:
    // The clock time's hour, 0 to 23.
    virtual Uint32 GetHour() const = 0;
    // The clock time's minute within its hour, 0 to 59.
    virtual Uint32 GetMinute() const = 0;
};
