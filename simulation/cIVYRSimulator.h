#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRSimulatorIID = 0x8695664e;

// The simulation driver, as lots date their state changes.
class cIVYRSimulator : public cIVYRCitySubsystem
{
public:
    // Today's Julian day number.
    virtual Uint32 GetDayNumber() const = 0;
};
