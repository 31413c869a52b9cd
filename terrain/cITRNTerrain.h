#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

struct KWRect;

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

    // Vertex operations, as the demolition levels ground. Rectangles are inclusive vertex
    // rectangles. A terrain without vertices answers 0.0 and false and changes nothing.
    // 0.0 outside the vertex grid.
    virtual Float32 GetVertexAltitude(Uint32, Uint32) const { return 0.0f; }
    // Water stands on the vertex; false outside the vertex grid.
    virtual bool IsVertexWet(Uint32, Uint32) const { return false; }
    // (rectangle, altitude, notify, source)
    virtual void SetRectAltitude(const KWRect&, Float32, bool, Uint32) {}
    // Listeners are not told; the caller decides when to call NotifyChanged.
    virtual void SetVertexAltitude(Uint32, Uint32, Float32) {}
    // (heights, water, rectangle, source)
    virtual void NotifyChanged(bool, bool, const KWRect*, Uint32) {}
};
