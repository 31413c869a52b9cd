#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRPowerSimulatorIID = 0xe9e7bff5;
constexpr Uint32 kVYRPowerSimulatorCID = 0x0990c005;

// The power simulator, as the neighbour deals weigh the city's power trade.
class cIVYRPowerSimulator : public cIVYRCitySubsystem
{
public:
    // What the city's consumers ask for.
    virtual Sint32 GetTotalDemand() const = 0;
    // What the city's plants can produce.
    virtual Sint32 GetCapacity() const = 0;
};
