#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRPlumbingSimulatorIID = 0x47782ccc;
constexpr Uint32 kVYRPlumbingSimulatorCID = 0x0990c075;

// The plumbing simulator, as the neighbour deals weigh the city's water trade.
class cIVYRPlumbingSimulator : public cIVYRCitySubsystem
{
public:
    // What the city's water sources produce.
    virtual Sint32 GetWaterProduction() const = 0;
    // What the city's buildings ask for.
    virtual Sint32 GetWaterDemand() const = 0;
    // Whether city cell (x, z) has water.
    virtual bool HasWater(Sint32, Sint32) const { return false; }
};
