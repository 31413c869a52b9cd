#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/KWRect.h"
#include "util/PXTypes.h"

class cIKWDBSegment;
class cITRNCellOverlay;
class cIVYRDecalShadowList;
struct sTRNBrushDescription;
struct sTRNBrushOperation;

constexpr Uint32 kTRNTerrainIID = 0xc70bd37e;
// The terrain answers this id with its terrain interface too.
constexpr Uint32 kTRNTerrainAltIID = 0xab953253;

// The city's ground: a height field of (cells + 1) x (cells + 1) vertices over 16 m cells, with
// the sea level, vertex flags and the water that the surface water keeps per vertex. Vertex
// (ix, iz) has index (cellsX + 1) * iz + ix and lies at world (16 ix, 16 iz). A rectangle is a
// vertex rectangle {x0, z0, x1, z1} held as {left, top, right, bottom}, inclusive at both ends;
// x0 > x1 or z0 > z1 is empty. Out-of-range queries answer 0.0, false or nothing, as noted.
//
// The order of the operations is the interface's own: callers elsewhere reach them by position,
// so new operations go at the end.
class cITRNTerrain : public cIVYRCitySubsystem
{
public:
    // Base, identity and sampling.
    virtual bool IsInitialized() const = 0;
    // 16.0.
    virtual Float32 GetCellSize() const = 0;
    virtual Uint32 GetCellCountX() const = 0;
    virtual Uint32 GetCellCountZ() const = 0;
    // No range check.
    virtual Uint32 GetVertexIndex(Uint32 ix, Uint32 iz) const = 0;
    virtual void GetVertexXZ(Uint32 index, Uint32& ix, Uint32& iz) const = 0;
    // Both bounds inclusive: the east and south edges are inside.
    virtual bool IsInside(Float32 x, Float32 z) const = 0;
    virtual Float32 GetVertexAltitudeByIndex(Uint32 index) const = 0;
    // Interpolated over the cell's triangle split from (cx, cz) to (cx + 1, cz + 1), whatever the
    // cell's draw flags say.
    virtual Float32 GetAltitude(Float32 x, Float32 z) const = 0;
    virtual Float32 GetVertexAltitude(Uint32 ix, Uint32 iz) const = 0;

    // Bulk reads, normals, water and sea queries. The copies advance elementStride floats per
    // vertex and rowStride floats per row.
    virtual void CopyAltitudes(const KWRect& rect, Float32* out, Uint32 rowStride,
                               Uint32 elementStride) const = 0;
    virtual void CopyWaterDepths(const KWRect& rect, Float32* out, Uint32 rowStride,
                                 Uint32 elementStride) const = 0;
    // Corners (cx, cz), (cx, cz + 1), (cx + 1, cz + 1), (cx + 1, cz).
    virtual void GetCellCornerAltitudes(Uint32 cx, Uint32 cz, Float32 (&out)[4]) const = 0;
    // The highest ground or water surface over the four corners.
    virtual Float32 GetCellTopAltitude(Uint32 cx, Uint32 cz) const = 0;
    virtual Float32 GetNearestVertexAltitude(Float32 x, Float32 z) const = 0;
    // 0.0 when a corner is off the vertex grid.
    virtual Float64 SumAltitudes(const KWRect& rect) const = 0;
    // The lowest and highest vertex, as last computed before a change notification.
    virtual Float32 GetMinAltitude() const = 0;
    virtual Float32 GetMaxAltitude() const = 0;
    // The bounds that every vertex altitude is kept within.
    virtual Float32 GetAltitudeFloor() const = 0;
    virtual Float32 GetAltitudeCeiling() const = 0;
    // Rounded to the nearest vertex; no range check.
    virtual Uint32 GetVertexIndexAt(Float32 x, Float32 z) const = 0;
    virtual void GetSurfaceNormal(Float32 x, Float32 z, Float32 (&out)[3]) const = 0;
    virtual void GetSmoothNormal(Float32 x, Float32 z, Float32 (&out)[3]) const = 0;
    virtual void GetVertexNormal(Uint32 ix, Uint32 iz, Float32 (&out)[3]) const = 0;
    virtual Float32 GetSeaLevel() const = 0;
    // Ground plus water depth; the depth is negative on dry ground.
    virtual Float32 GetWaterSurfaceAltitude(Float32 x, Float32 z) const = 0;
    virtual Float32 GetWaterSurfaceAltitudeByIndex(Uint32 index) const = 0;
    virtual Float32 GetSmoothWaterSurfaceAltitude(Float32 x, Float32 z) const = 0;
    virtual Float32 GetVertexWaterDepth(Uint32 ix, Uint32 iz) const = 0;
    // Water stands over some corner of the cell.
    virtual bool CellHasWater(Uint32 cx, Uint32 cz) const = 0;
    virtual bool CellHasDryCorner(Uint32 cx, Uint32 cz) const = 0;
    // Some corner of the cell stands above altitude 0; false outside the terrain.
    virtual bool AnyCornerAboveZero(Sint32 cx, Sint32 cz) const = 0;
    virtual bool IsVertexDry(Uint32 ix, Uint32 iz) const = 0;
    virtual bool IsVertexWet(Uint32 ix, Uint32 iz) const = 0;
    virtual bool IsVertexBelowSeaLevel(Uint32 ix, Uint32 iz) const = 0;
    // True for an empty rectangle with corners on the grid.
    virtual bool IsRectBelowSeaLevel(const KWRect& rect) const = 0;

    // Lifecycle hooks, terrain type, sea level and editing.
    virtual void OnPostCityInit() = 0;
    virtual bool SetTerrainType(Uint32 type) = 0;
    virtual Uint32 GetTerrainType() const = 0;
    virtual void LevelPlateaus(bool notify) = 0;
    virtual bool ShapeShores(bool notify) = 0;
    // False, changing nothing, outside the sea-level bounds (both bounds allowed).
    virtual bool SetSeaLevel(Float32 level) = 0;
    virtual void StepSeaLevel(bool up) = 0;
    virtual Float32 GetRaiseLowerAllAmount() const = 0;
    virtual void RaiseLowerAll(bool raise, Float32 amount) = 0;
    // Locked vertices keep their altitude; with notify the water is reset to the sea and
    // listeners are told.
    virtual void SetRectAltitude(const KWRect& rect, Float32 altitude, bool notify,
                                 Uint32 source) = 0;
    // Every vertex of the inclusive vertex rectangle to the height; with update the water
    // depths there follow the new ground, with notify listeners are told.
    virtual void SetVertexHeights(const KWRect& vertices, Float32 height, bool update,
                                  bool notify) = 0;
    virtual void SetVertexAltitudeByIndex(Uint32 index, Float32 altitude) = 0;
    // Listeners are not told; the caller decides when to call NotifyChanged.
    virtual void SetVertexAltitude(Uint32 ix, Uint32 iz, Float32 altitude) = 0;
    virtual void SetRectLocked(const KWRect& rect, bool locked) = 0;
    virtual Uint32 CountWetVertices(const KWRect& rect) const = 0;
    virtual Uint32 GetWetVertexCount() const = 0;
    virtual Float32 GetSedimentAt(Float32 x, Float32 z) const = 0;
    virtual void AddTestWater() = 0;
    virtual bool ApplyBrush(Uint32 brushId, sTRNBrushOperation& record) = 0;
    // The index-th standard brush (0 to 7); false with id 0 past the last.
    virtual bool GetStandardBrushId(Uint32 index, Uint32& id) const = 0;
    virtual void BeginBrushStroke(Uint32 brushId, Uint32 value) = 0;
    virtual void EndBrushStroke(Uint32 brushId, Uint32 a, Uint32 b) = 0;
    virtual Float32 GetBrushSize(Uint32 brushId) const = 0;
    virtual Sint32 GetBrushCursorSize(Uint32 brushId) const = 0;
    virtual bool GetBrushCursor(Uint32 brushId, Uint32 (&out)[10]) const = 0;
    // False for an unknown brush, out left as it was.
    virtual bool GetBrushDescription(Uint32 brushId, sTRNBrushDescription& out) const = 0;
    // The price of one application at strength 1; 0 for an unknown brush.
    virtual Sint64 GetBrushCost(Uint32 brushId) const = 0;
    virtual void PlaceShoreObjects() = 0;
    virtual bool TestFootprint(Float32 x, Float32 z, Float32 angle, cIKWUnknown* placer) = 0;
    // The view's second interface without a new reference; null without a view.
    virtual cIKWUnknown* GetViewInterface() const = 0;
    virtual void UpdateVertexLighting(const KWRect& rect) = 0;
    // (heights, water, rectangle, source). Posts the height, water and redisplay messages.
    virtual void NotifyChanged(bool heights, bool water, const KWRect* rect, Uint32 source) = 0;
    // The two cells {x, z} span the rectangle, one vertex wider towards larger x and z.
    virtual void NotifyCellsChanged(bool heights, bool water, const KWPoint* cellA,
                                    const KWPoint* cellB, Uint32 source) = 0;

    // Vertex flags, deferral, switches, long operations, save. A cell's flags live on its low
    // corner vertex.
    // Which diagonal divides the cell's surface: false from corner (x, z) to (x + 1, z + 1),
    // true across the other two.
    virtual bool IsCellSplit(Uint32 ix, Uint32 iz) const = 0;
    virtual void SetCellHidden(Uint32 ix, Uint32 iz, bool on) = 0;
    virtual void SetFirstTriangleHidden(Uint32 ix, Uint32 iz, bool on) = 0;
    virtual void SetSecondTriangleHidden(Uint32 ix, Uint32 iz, bool on) = 0;
    virtual bool IsFirstTriangleHidden(Uint32 ix, Uint32 iz) const = 0;
    virtual bool IsSecondTriangleHidden(Uint32 ix, Uint32 iz) const = 0;
    virtual bool IsCellHidden(Uint32 ix, Uint32 iz) const = 0;
    virtual bool IsHiddenAt(Float32 x, Float32 z) const = 0;
    virtual void BeginDeferredNotify() = 0;
    virtual void EndDeferredNotify() = 0;
    virtual bool IsNotifyDeferred() const = 0;
    // Bits: 1 hide the first triangle, 2 the second, 4 reverse winding, 8 split B. True when
    // the flags changed.
    virtual bool SetCellDrawFlags(Uint32 ix, Uint32 iz, Uint32 bits) = 0;
    virtual Uint32 GetCellDrawFlags(Uint32 ix, Uint32 iz) const = 0;
    // Whether drawn surfaces ride on the water standing over the ground.
    virtual bool IsWaterSurfaceEnabled() const = 0;
    virtual void SetWaterSurfaceEnabled(bool on) = 0;
    // One switch for the whole program, not per terrain.
    virtual bool IsUndergroundView() const = 0;
    virtual void SetUndergroundView(bool on) = 0;
    virtual void PostLongOperationBegin() = 0;
    virtual void PostLongOperationEnd() = 0;
    virtual void Reconcile(bool requested, bool interactive, bool useRegionMap) = 0;
    virtual bool WriteTemplateToSegment(cIKWDBSegment* segment) = 0;

protected:
    ~cITRNTerrain() override = default;

public:
    virtual Float32 GetWaterDepthByIndex(Uint32 index) const = 0;
    virtual void SetVertexSplitA(Uint32 ix, Uint32 iz, bool on) = 0;
    virtual void SetVertexSplitB(Uint32 ix, Uint32 iz, bool on) = 0;
    virtual bool ReadSegment(cIKWDBSegment* segment) = 0;
    virtual bool ReadFromSegment(cIKWDBSegment* segment) = 0;
    virtual bool WriteToSegment(cIKWDBSegment* segment) = 0;

    // Beyond the table. The levelling map of the lots: the terrain records nothing of it, since
    // the altitudes of levelled lots are the zone developer's to answer.
    virtual void AddLevelledCell(Sint32 x, Sint32 z, Float32 height) = 0;
    virtual void RemoveLevelledCell(Sint32 x, Sint32 z) = 0;
    // The view's overlay of cells, without a new reference; null while there is no view.
    virtual cITRNCellOverlay* GetCellOverlay() const = 0;
    // The overlays laid on the ground, as the height contour, without a new reference; null
    // while there is no view.
    virtual cIVYRDecalShadowList* GetOverlayList() const = 0;
};

// Terrain messages. A change packs its vertex rectangle as data word 1 = (x0 << 16) + x1 and
// word 2 = (z0 << 16) + z1, with the source of the change in word 4: 1 erosion and edge blending,
// 2 a command or script, 3 a tool, 0 whole-terrain operations.
constexpr Uint32 kVYRMessageTerrainHeightsChanged = 0x278e6003;
constexpr Uint32 kVYRMessageWaterHeightsChanged = 0x678e6e3a;
// Word 3 packs the altitude bounds of the rectangle: (lower << 16) + upper.
constexpr Uint32 kVYRMessageRedisplayTerrain = 0x870bc918;
constexpr Uint32 kVYRMessageSeaLevelChanged = 0x89171496;
constexpr Uint32 kVYRMessageTerrainDoErosion = 0x470bd214;
constexpr Uint32 kVYRMessageTerrainReconcilation = 0xca63d517;
constexpr Uint32 kVYRMessageLongTerrainOperationBegin = 0xea3b0af1;
constexpr Uint32 kVYRMessageLongTerrainOperationEnd = 0x6a3b0afd;
constexpr Uint32 kVYRMessageWaterSurfaceStateChanged = 0x6ab97795;
