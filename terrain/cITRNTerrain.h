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
    virtual Uint32 GetCellCountX() const = 0;
    virtual Uint32 GetCellCountZ() const = 0;
    // Vertices are numbered z * (cells along x + 1) + x; heights are 0.0 off the vertex grid.
    virtual Float32 GetVertexAltitude(Uint32 x, Uint32 z) const = 0;
    virtual Float32 GetVertexAltitudeByIndex(Uint32 index) const = 0;
    // The ground plus the water standing on it.
    virtual Float32 GetWaterSurfaceAltitudeByIndex(Uint32 index) const = 0;
};
