#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

constexpr Uint32 kTRNTerrainIID = 0xc70bd37e;

// The city's terrain, as far as zones, lots and the traffic network map ask it.
class cITRNTerrain : public cIVYRCitySubsystem
{
public:
    // The ground height at a world point; 0.0 outside the terrain.
    virtual Float32 GetAltitude(Float32 x, Float32 z) const = 0;
    // False outside the terrain; true when water stands above any corner of the cell.
    virtual bool IsWaterCell(Uint32 x, Uint32 z) const = 0;
    // The levelling map: a registered cell is held at the height.
    virtual void AddLevelledCell(Sint32 x, Sint32 z, Float32 height) = 0;
    virtual void RemoveLevelledCell(Sint32 x, Sint32 z) = 0;
};
