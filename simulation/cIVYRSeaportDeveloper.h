#pragma once

#include "simulation/cIVYRPortDeveloper.h"

constexpr Uint32 kVYRSeaportDeveloperIID = 0xca22fe3e;
constexpr Uint32 kVYRSeaportDeveloperCID = 0xea230a28;

// Told to the advisor system when a seaport may grow, and when seaports lack sea access.
constexpr Uint32 kVYRMessageGrowSeaport = 0x8a394dc4;
constexpr Uint32 kVYRMessageSeaportBadLocation = 0x4a490d33;

// The seaport developer: the city's seaports, their use and growth, and which water reaches
// the map's edge.
class cIVYRSeaportDeveloper : public cIVYRPortDeveloper
{
public:
    virtual Uint32 GetPortCount() = 0;
    // Whether the last map build found water on a map edge.
    virtual bool HasEdgeWater() = 0;
    // The goods the seaports carry, as the advisors read it.
    Uint32 GetVolume() const { return GetTotalUsage(); }
    // Bit 7 water; bits 0 to 3 the edges z = 0, x = 0, x = last and z = last the water reaches.
    virtual Uint8 GetSeaAccess(Sint32, Sint32) = 0;
};
