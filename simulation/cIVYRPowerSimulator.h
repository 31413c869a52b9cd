#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRPowerSimulatorIID = 0xe9e7bff5;

// The power simulator, as the developers ask whether a cell has power.
class cIVYRPowerSimulator : public cIVYRCitySubsystem
{
public:
    // Whether the city cell had power after the last completed cycle.
    virtual bool IsPoweredAt(Sint32 x, Sint32 z) = 0;
};
