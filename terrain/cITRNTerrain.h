#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

class cITRNCellOverlay;
struct KWRect;

constexpr Uint32 kTRNTerrainIID = 0xc70bd37e;

// The city's terrain, as far as zones, lots and the traffic network map ask it.
class cITRNTerrain : public cIVYRCitySubsystem
{
public:
    // The side of one cell in world units.
    virtual Float32 GetCellSize() const = 0;
    // The ground height at a world point; 0.0 outside the terrain.
    virtual Float32 GetAltitude(Float32 x, Float32 z) const = 0;
    // False outside the terrain; true when water stands above any corner of the cell.
    virtual bool IsWaterCell(Uint32 x, Uint32 z) const = 0;
    // The levelling map: a registered cell is held at the height.
    virtual void AddLevelledCell(Sint32 x, Sint32 z, Float32 height) = 0;
    virtual void RemoveLevelledCell(Sint32 x, Sint32 z) = 0;
    virtual Uint32 GetCellCountX() const = 0;
    virtual Uint32 GetCellCountZ() const = 0;

    // Vertex operations. Vertices are numbered z * (cells along x + 1) + x; rectangles are
    // inclusive vertex rectangles. Heights are 0.0 and wetness false off the vertex grid.
    virtual Float32 GetVertexAltitude(Uint32 x, Uint32 z) const = 0;
    virtual Float32 GetVertexAltitudeByIndex(Uint32 index) const = 0;
    // The ground plus the water standing on it.
    virtual Float32 GetWaterSurfaceAltitudeByIndex(Uint32 index) const = 0;
    // Water stands on the vertex.
    virtual bool IsVertexWet(Uint32 x, Uint32 z) const = 0;
    // (rectangle, altitude, notify, source)
    virtual void SetRectAltitude(const KWRect& rect, Float32 altitude, bool notify,
                                 Uint32 source) = 0;
    // Listeners are not told; the caller decides when to call NotifyChanged.
    virtual void SetVertexAltitude(Uint32 x, Uint32 z, Float32 altitude) = 0;
    // (heights, water, rectangle, source)
    virtual void NotifyChanged(bool heights, bool water, const KWRect* rect, Uint32 source) = 0;

    // Which diagonal divides the cell's surface: false from corner (x, z) to (x + 1, z + 1),
    // true across the other two. A terrain that never flips a cell keeps these answers.
    virtual bool IsCellSplit(Uint32, Uint32) const { return false; }
    // Whether drawn surfaces ride on the water standing over the ground.
    virtual bool IsWaterSurfaceEnabled() const { return false; }
    // 0.0 off the vertex grid.
    virtual Float32 GetVertexWaterDepth(Uint32, Uint32) const { return 0.0f; }
    // The overlay of cells, without a new reference; null for a terrain that draws none.
    virtual cITRNCellOverlay* GetCellOverlay() const { return nullptr; }
};

// Terrain messages. A height change packs the changed cells as data word 1 = (x1 << 16) | x2 and
// word 2 = (z1 << 16) | z2, with the kind of terrain operation in word 4.
constexpr Uint32 kVYRMessageTerrainHeightsChanged = 0x278e6003;
constexpr Uint32 kVYRMessageLongTerrainOperationBegin = 0xea3b0af1;
constexpr Uint32 kVYRMessageLongTerrainOperationEnd = 0x6a3b0afd;
constexpr Uint32 kVYRMessageWaterSurfaceStateChanged = 0x6ab97795;
