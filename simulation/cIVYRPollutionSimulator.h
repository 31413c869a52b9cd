#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"

constexpr Uint32 kVYRPollutionSimulatorIID = 0x877181ec;

// The kinds of pollution grid.
constexpr Uint32 kVYRPollutionKindCount = 4;

// The pollution simulator, as the aura reads its grids.
class cIVYRPollutionSimulator : public cIVYRCitySubsystem
{
public:
    // The grid of the kind (0 air, 1 water, 2 garbage, 3 radiation), no reference added; null
    // for another kind.
    virtual cIVYRZurGridSint16* GetPollutionGrid(Uint32 kind) = 0;
    // What the sources of the kind emit at the city cell; 0 where nothing is known.
    virtual Sint16 GetEmissionValue(Uint32, Sint32, Sint32) { return 0; }
    // Spreads radiation from the world position over the radius, the centre value falling to 0
    // at its edge.
    virtual void AddRadiation(const Float32 (&)[3], Float32, Float32) {}

    // The garbage figures the neighbour deals weigh: what the disposal facilities take a month
    // and what the city produced last month; none until the simulator counts them.
    virtual Uint32 GetIncineratorCapacity() const { return 0; }
    virtual Uint32 GetWasteToEnergyCapacity() const { return 0; }
    virtual Uint64 GetOverflowLastMonth() const { return 0; }
    virtual Sint64 GetLastMonthProduced() const { return 0; }
    virtual Sint64 GetLastMonthRecycled() const { return 0; }
};
