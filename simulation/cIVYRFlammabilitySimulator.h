#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRFlammabilitySimulatorIID = 0x48f41617;
constexpr Uint32 kVYRFlammabilitySimulatorCID = 0xe990c045;

// Posted when a sweep has visited every cell: data word 1 and object 2 the simulator.
constexpr Uint32 kMessageTypeFlammabilityCycleComplete = 0x08f415fe;

// How readily each city cell would burn, as the fire protection and its users read it.
class cIVYRFlammabilitySimulator : public cIVYRCitySubsystem
{
public:
    // The effective flammability by city cell; no reference added.
    virtual cIVYRZurGridUint8* GetFlammabilityGrid() const = 0;
    // False outside the city.
    virtual bool IsFlammable(Sint32 x, Sint32 z) const = 0;
    // The largest hot spot of the last sweep, its flammability and city cell; any pointer may be
    // null. False, writing nothing, when there is none or its cell does not burn.
    virtual bool GetHottestSpot(Uint8* value, Sint32* x, Sint32* z) const = 0;
    virtual Uint8 GetAverageFlammability() const = 0;
};
