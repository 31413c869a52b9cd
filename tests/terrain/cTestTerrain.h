/*
 * Implements the terrain interface without holding any state, so a derived class overrides only
 * the calls its test depends on. Setters discard their arguments and getters return constants,
 * which means a value set here is never read back. Methods that answer through reference or
 * pointer parameters leave those untouched. Related answers are not derived from one another, so a
 * derived class that changes one has to override its companions to stay consistent.
 */
#pragma once

// A terrain whose every operation gives the neutral answer (0.0, false, nothing): stand-ins of
// the tests and benchmarks override what they need. The base operations stay theirs.

#include "terrain/cITRNTerrain.h"

class cTestTerrain : public cITRNTerrain
{
public:
    // Code that checks this before using the terrain takes its uninitialised path unless a derived
    // class returns true.
    bool IsInitialized() const override { return false; }
    // Zero is no usable divisor: turning a world position into a cell by dividing by this gives
    // infinity or NaN, so tests working with positions need a real size.
    Float32 GetCellSize() const override { return 0.0f; }
    // With no cells in either direction, a loop up to the count does not run. An expression such
    // as count - 1 wraps to 4294967295 in Uint32, so code computing a last cell needs a real
    // count.
    Uint32 GetCellCountX() const override { return 0; }
    Uint32 GetCellCountZ() const override { return 0; }
    // Every pair of coordinates maps to index 0, so distinct vertices cannot be told apart by
    // index until this is overridden.
    Uint32 GetVertexIndex(Uint32, Uint32) const override { return 0; }
    // The two outputs are not assigned. A caller that passes uninitialised variables must not read
    // them afterwards, and GetVertexIndex is not undone by this call.
    void GetVertexXZ(Uint32, Uint32&, Uint32&) const override {}
    bool IsInside(Float32, Float32) const override { return false; }
    Float32 GetVertexAltitudeByIndex(Uint32) const override { return 0.0f; }
    Float32 GetAltitude(Float32, Float32) const override { return 0.0f; }
    Float32 GetVertexAltitude(Uint32, Uint32) const override { return 0.0f; }
    // Nothing is copied, so the destination buffer keeps its earlier contents instead of being
    // filled with zeros. The water depth copy below behaves the same way.
    void CopyAltitudes(const KWRect&, Float32*, Uint32, Uint32) const override {}
    void CopyWaterDepths(const KWRect&, Float32*, Uint32, Uint32) const override {}
    // The corner array stays unwritten although the single altitude getters return 0. A derived
    // class with its own heights must supply this method separately.
    void GetCellCornerAltitudes(Uint32, Uint32, Float32 (&)[4]) const override {}
    Float32 GetCellTopAltitude(Uint32, Uint32) const override { return 0.0f; }
    Float32 GetNearestVertexAltitude(Float32, Float32) const override { return 0.0f; }
    Float64 SumAltitudes(const KWRect&) const override { return 0.0; }
    // Minimum and maximum are both 0, so the altitude range is empty and scaling by their
    // difference would divide by zero.
    Float32 GetMinAltitude() const override { return 0.0f; }
    Float32 GetMaxAltitude() const override { return 0.0f; }
    Float32 GetAltitudeFloor() const override { return 0.0f; }
    Float32 GetAltitudeCeiling() const override { return 0.0f; }
    Uint32 GetVertexIndexAt(Float32, Float32) const override { return 0; }
    // None of the three normal getters writes its vector, not even an upward one; lighting or
    // slope code needs an override.
    void GetSurfaceNormal(Float32, Float32, Float32 (&)[3]) const override {}
    void GetSmoothNormal(Float32, Float32, Float32 (&)[3]) const override {}
    void GetVertexNormal(Uint32, Uint32, Float32 (&)[3]) const override {}
    Float32 GetSeaLevel() const override { return 0.0f; }
    Float32 GetWaterSurfaceAltitude(Float32, Float32) const override { return 0.0f; }
    Float32 GetWaterSurfaceAltitudeByIndex(Uint32) const override { return 0.0f; }
    Float32 GetSmoothWaterSurfaceAltitude(Float32, Float32) const override { return 0.0f; }
    Float32 GetVertexWaterDepth(Uint32, Uint32) const override { return 0.0f; }
    // Wet and dry are answered independently: a cell has neither water nor a dry corner, and a
    // vertex below is neither dry nor wet. Code that infers one from the negation of the other
    // gets a different result from code that asks directly.
    bool CellHasWater(Uint32, Uint32) const override { return false; }
    bool CellHasDryCorner(Uint32, Uint32) const override { return false; }
    bool AnyCornerAboveZero(Sint32, Sint32) const override { return false; }
    bool IsVertexDry(Uint32, Uint32) const override { return false; }
    bool IsVertexWet(Uint32, Uint32) const override { return false; }
    bool IsVertexBelowSeaLevel(Uint32, Uint32) const override { return false; }
    bool IsRectBelowSeaLevel(const KWRect&) const override { return false; }
    void OnPostCityInit() override {}
    bool SetTerrainType(Uint32) override { return false; }
    Uint32 GetTerrainType() const override { return 0; }
    void LevelPlateaus(bool) override {}
    bool ShapeShores(bool) override { return false; }
    // The level is refused and not stored: after SetSeaLevel(250), GetSeaLevel still returns 0.
    bool SetSeaLevel(Float32) override { return false; }
    void StepSeaLevel(bool) override {}
    Float32 GetRaiseLowerAllAmount() const override { return 0.0f; }
    void RaiseLowerAll(bool, Float32) override {}
    void SetRectAltitude(const KWRect&, Float32, bool, Uint32) override {}
    void SetVertexHeights(const KWRect&, Float32, bool, bool) override {}
    void SetVertexAltitudeByIndex(Uint32, Float32) override {}
    void SetVertexAltitude(Uint32, Uint32, Float32) override {}
    void SetRectLocked(const KWRect&, bool) override {}
    Uint32 CountWetVertices(const KWRect&) const override { return 0; }
    Uint32 GetWetVertexCount() const override { return 0; }
    Float32 GetSedimentAt(Float32, Float32) const override { return 0.0f; }
    void AddTestWater() override {}
    // Returns failure with the operation record unchanged. The brush getters below likewise leave
    // their output arguments alone when they return false.
    bool ApplyBrush(Uint32, sTRNBrushOperation&) override { return false; }
    bool GetStandardBrushId(Uint32, Uint32&) const override { return false; }
    void BeginBrushStroke(Uint32, Uint32) override {}
    void EndBrushStroke(Uint32, Uint32, Uint32) override {}
    Float32 GetBrushSize(Uint32) const override { return 0.0f; }
    Sint32 GetBrushCursorSize(Uint32) const override { return 0; }
    bool GetBrushCursor(Uint32, Uint32 (&)[10]) const override { return false; }
    bool GetBrushDescription(Uint32, sTRNBrushDescription&) const override { return false; }
    Sint64 GetBrushCost(Uint32) const override { return 0; }
    void PlaceShoreObjects() override {}
    bool TestFootprint(Float32, Float32, Float32, cIKWUnknown*) override { return false; }
    cIKWUnknown* GetViewInterface() const override { return nullptr; }
    void UpdateVertexLighting(const KWRect&) override {}
    // No listener is told of a change; a test that counts notifications has to override this and
    // the cell version below.
    void NotifyChanged(bool, bool, const KWRect*, Uint32) override {}
    void NotifyCellsChanged(bool, bool, const KWPoint*, const KWPoint*, Uint32) override {}
    bool IsCellSplit(Uint32, Uint32) const override { return false; }
    // Hiding is not remembered: the matching queries return false even straight after a call with
    // true.
    void SetCellHidden(Uint32, Uint32, bool) override {}
    void SetFirstTriangleHidden(Uint32, Uint32, bool) override {}
    void SetSecondTriangleHidden(Uint32, Uint32, bool) override {}
    bool IsFirstTriangleHidden(Uint32, Uint32) const override { return false; }
    bool IsSecondTriangleHidden(Uint32, Uint32) const override { return false; }
    bool IsCellHidden(Uint32, Uint32) const override { return false; }
    bool IsHiddenAt(Float32, Float32) const override { return false; }
    // Begin and End keep no nesting count, so IsNotifyDeferred returns false even between them.
    void BeginDeferredNotify() override {}
    void EndDeferredNotify() override {}
    bool IsNotifyDeferred() const override { return false; }
    bool SetCellDrawFlags(Uint32, Uint32, Uint32) override { return false; }
    Uint32 GetCellDrawFlags(Uint32, Uint32) const override { return 0; }
    bool IsWaterSurfaceEnabled() const override { return false; }
    void SetWaterSurfaceEnabled(bool) override {}
    bool IsUndergroundView() const override { return false; }
    void SetUndergroundView(bool) override {}
    void PostLongOperationBegin() override {}
    void PostLongOperationEnd() override {}
    void Reconcile(bool, bool, bool) override {}
    // The segment is not touched, here or in the other segment methods below, so null is
    // acceptable to this class.
    bool WriteTemplateToSegment(cIKWDBSegment*) override { return false; }
    Float32 GetWaterDepthByIndex(Uint32) const override { return 0.0f; }
    void SetVertexSplitA(Uint32, Uint32, bool) override {}
    void SetVertexSplitB(Uint32, Uint32, bool) override {}
    bool ReadSegment(cIKWDBSegment*) override { return false; }
    bool ReadFromSegment(cIKWDBSegment*) override { return false; }
    bool WriteToSegment(cIKWDBSegment*) override { return false; }
    void AddLevelledCell(Sint32, Sint32, Float32) override {}
    void RemoveLevelledCell(Sint32, Sint32) override {}
    // No overlay and no list exist by default; callers that draw into them need a derived class
    // which returns real ones.
    cITRNCellOverlay* GetCellOverlay() const override { return nullptr; }
    cIVYRDecalShadowList* GetOverlayList() const override { return nullptr; }
};
