#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "terrain/TRNGreyImage.h"
#include "terrain/TRNGrid.h"
#include "terrain/cITRNSurfaceWater.h"
#include "terrain/cITRNTerrain.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class cIKWCommandServer;
class cIVYRCity;
class cIVYRDecalShadowList;
class cIVYREffectsManager;
class cIVYRFloraSimulator;
class cIVYRSimulator;
class cIVYRWeatherSimulator;
class cKWCommandParameters;
class cTRNSurfaceWater;
class cTRNShoreWaves;
class cTRNTerrainView;
struct cTRNWaterVertex;
struct sTRNTerrainTunables;
struct sTRNTextureSplat;
class cIKWDBSegment;

constexpr Uint32 kTRNTerrainCID = 0xe98f9525;

// Vertex flags.
constexpr Uint16 kTRNVertexVisited = 0x0001;
constexpr Uint16 kTRNVertexSmoothZone = 0x0002;
constexpr Uint16 kTRNVertexOutcrop = 0x0004;
constexpr Uint16 kTRNVertexCliff = 0x0008;
constexpr Uint16 kTRNVertexShore = 0x0010;
constexpr Uint16 kTRNVertexHideFirstTriangle = 0x0020;
constexpr Uint16 kTRNVertexHideSecondTriangle = 0x0040;
constexpr Uint16 kTRNVertexReverseWinding = 0x0200;
constexpr Uint16 kTRNVertexGroundMark = 0x0400;
constexpr Uint16 kTRNVertexCliffSplit = 0x0800;
constexpr Uint16 kTRNVertexSplitA = 0x1000;
constexpr Uint16 kTRNVertexSplitB = 0x2000;
constexpr Uint16 kTRNVertexLocked = 0x4000;

// The water erosion settings of the debugging panel, used instead of the tunables on request.
struct sTRNAlternativeErosion
{
    Sint32 passes = 0;
    Sint32 steps = 0;
    Sint32 windIterations = 0;
};
sTRNAlternativeErosion& TRNGetAlternativeErosion();

// What a new city's ground is made from: a saved terrain segment, a grey heightmap image or the
// name of its file, else flat ground at the region's ground level or the tunables' altitude.
struct sTRNNewGround
{
    std::string name;
    const sTRNGreyImage* image = nullptr;
    cIKWDBSegment* segment = nullptr;
    bool hasRegion = false;
    Sint32 regionGroundLevel = 0;
};

// A city tile's place in the region, in region cells of 64 city cells.
struct sTRNRegionTile
{
    Sint32 originX = 0;
    Sint32 originZ = 0;
    Sint32 width = 1;
    Sint32 height = 1;
};

// Target altitudes of edge vertices by vertex index.
using tTRNEdgeTargets = std::map<Uint32, Float32>;
using tTRNVertexTest = std::function<bool(Uint32)>;
// The wet neighbour, the shore vertex and the five vertices straight inland from it.
using tTRNOutcropSite = std::array<Uint32, 7>;

// The terrain's save records: type, instance and record version; the group is the class id.
constexpr Uint16 kTRNTerrainVersion = 2;
constexpr Uint32 kTRNHeaderRecordType = 0x8a91e7e3;
constexpr Uint32 kTRNHeaderRecordInstance = 3;
constexpr Uint16 kTRNHeaderRecordVersion = 2;
constexpr Uint32 kTRNAltitudeRecordType = 0xa9dd6ff4;
constexpr Uint32 kTRNAltitudeRecordInstance = 1;
constexpr Uint16 kTRNAltitudeRecordVersion = 2;
constexpr Uint32 kTRNFlagRecordType = 0x8a91e7e0;
constexpr Uint32 kTRNFlagRecordInstance = 2;
constexpr Uint16 kTRNFlagRecordVersion = 1;
// Instance 100 + edge: 0 the column x = 0, 1 the row z = 0, 2 the column x = cellsX, 3 the row
// z = cellsZ.
constexpr Uint32 kTRNEdgeRecordInstance = 100;
constexpr Uint16 kTRNEdgeRecordVersion = 1;

// The terrain's commands.
constexpr Uint32 kTRNCommandGetAltitude = 0x0c4a6af0;
constexpr Uint32 kTRNCommandSetAltitude = 0x0c4a6af1;
constexpr Uint32 kTRNCommandGetCellAltitude = 0x0c4a6af2;
constexpr Uint32 kTRNCommandSetCellAltitude = 0x0c4a6af3;
constexpr Uint32 kTRNCommandGetSeaLevel = 0x0c4a6af4;
constexpr Uint32 kTRNCommandSetSeaLevel = 0x0c4a6af5;
constexpr Uint32 kTRNCommandApplyTerrainBrush = 0x0c4a6af6;

// The message the terrain posts to itself to reconcile its edges once no capture is held.
constexpr Uint32 kTRNMessageDeferredReconcile = 0x2a612643;

// One vertex of the height field; the terrain view reads the array as it stands.
struct sTRNVertex
{
    Float32 altitude;
    Float32 normal[3];
    Uint8 lightColour[3];
    Uint8 baseColour[3];
    struct
    {
        Uint16 textureId;
        Uint16 weight;
    } textureLayers[3];
    Uint16 flags;
};

// The city's terrain engine: the height field of one city tile with its sea level, vertex flags
// and the machinery that edits and saves them. One object serves the terrain interface, the
// message target and the stored form.
class cTRNTerrain final : public cITRNTerrain,
                          public cIKWMessageTarget,
                          public cIKWSerializableObject
{
public:
    cTRNTerrain();
    cTRNTerrain(const cTRNTerrain&) = delete;
    cTRNTerrain& operator=(const cTRNTerrain&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;

    bool IsInitialized() const override { return mbInitialized; }
    Float32 GetCellSize() const override { return 16.0f; }
    Uint32 GetCellCountX() const override { return mCellsX; }
    Uint32 GetCellCountZ() const override { return mCellsZ; }
    Uint32 GetVertexIndex(Uint32 ix, Uint32 iz) const override { return mVertexCountX * iz + ix; }
    void GetVertexXZ(Uint32 index, Uint32& ix, Uint32& iz) const override;
    bool IsInside(Float32 x, Float32 z) const override;
    Float32 GetVertexAltitudeByIndex(Uint32 index) const override;
    Float32 GetAltitude(Float32 x, Float32 z) const override;
    Float32 GetVertexAltitude(Uint32 ix, Uint32 iz) const override;

    void CopyAltitudes(const KWRect& rect, Float32* out, Uint32 rowStride,
                       Uint32 elementStride) const override;
    void CopyWaterDepths(const KWRect& rect, Float32* out, Uint32 rowStride,
                         Uint32 elementStride) const override;
    void GetCellCornerAltitudes(Uint32 cx, Uint32 cz, Float32 (&out)[4]) const override;
    Float32 GetCellTopAltitude(Uint32 cx, Uint32 cz) const override;
    Float32 GetNearestVertexAltitude(Float32 x, Float32 z) const override;
    Float64 SumAltitudes(const KWRect& rect) const override;
    Float32 GetMinAltitude() const override { return mMinAltitude; }
    Float32 GetMaxAltitude() const override { return mMaxAltitude; }
    Float32 GetAltitudeFloor() const override;
    Float32 GetAltitudeCeiling() const override;
    Uint32 GetVertexIndexAt(Float32 x, Float32 z) const override;
    void GetSurfaceNormal(Float32 x, Float32 z, Float32 (&out)[3]) const override;
    void GetSmoothNormal(Float32 x, Float32 z, Float32 (&out)[3]) const override;
    void GetVertexNormal(Uint32 ix, Uint32 iz, Float32 (&out)[3]) const override;
    Float32 GetSeaLevel() const override { return mSeaLevel; }
    Float32 GetWaterSurfaceAltitude(Float32 x, Float32 z) const override;
    Float32 GetWaterSurfaceAltitudeByIndex(Uint32 index) const override;
    Float32 GetSmoothWaterSurfaceAltitude(Float32 x, Float32 z) const override;
    Float32 GetVertexWaterDepth(Uint32 ix, Uint32 iz) const override;
    bool CellHasWater(Uint32 cx, Uint32 cz) const override;
    bool CellHasDryCorner(Uint32 cx, Uint32 cz) const override;
    bool AnyCornerAboveZero(Sint32 cx, Sint32 cz) const override;
    bool IsVertexDry(Uint32 ix, Uint32 iz) const override;
    bool IsVertexWet(Uint32 ix, Uint32 iz) const override;
    bool IsVertexBelowSeaLevel(Uint32 ix, Uint32 iz) const override;
    bool IsRectBelowSeaLevel(const KWRect& rect) const override;

    void OnPostCityInit() override;
    bool SetTerrainType(Uint32 type) override;
    Uint32 GetTerrainType() const override { return mTerrainType; }
    void LevelPlateaus(bool notify) override;
    bool ShapeShores(bool notify) override;
    bool SetSeaLevel(Float32 level) override;
    void StepSeaLevel(bool up) override;
    Float32 GetRaiseLowerAllAmount() const override;
    void RaiseLowerAll(bool raise, Float32 amount) override;
    void SetRectAltitude(const KWRect& rect, Float32 altitude, bool notify, Uint32 source) override;
    void SetVertexHeights(const KWRect& vertices, Float32 height, bool update,
                          bool notify) override;
    void SetVertexAltitudeByIndex(Uint32 index, Float32 altitude) override;
    void SetVertexAltitude(Uint32 ix, Uint32 iz, Float32 altitude) override;
    void SetRectLocked(const KWRect& rect, bool locked) override;
    Uint32 CountWetVertices(const KWRect& rect) const override;
    Uint32 GetWetVertexCount() const override { return mWetVertexCount; }
    Float32 GetSedimentAt(Float32 x, Float32 z) const override;
    void AddTestWater() override;
    bool ApplyBrush(Uint32 brushId, sTRNBrushOperation& record) override;
    bool GetStandardBrushId(Uint32 index, Uint32& id) const override;
    void BeginBrushStroke(Uint32 brushId, Uint32 value) override;
    void EndBrushStroke(Uint32 brushId, Uint32 a, Uint32 b) override;
    Float32 GetBrushSize(Uint32 brushId) const override;
    Sint32 GetBrushCursorSize(Uint32 brushId) const override;
    bool GetBrushCursor(Uint32 brushId, Uint32 (&out)[10]) const override;
    bool GetBrushDescription(Uint32 brushId, sTRNBrushDescription& out) const override;
    Sint64 GetBrushCost(Uint32 brushId) const override;
    void PlaceShoreObjects() override;
    bool TestFootprint(Float32 x, Float32 z, Float32 angle, cIKWUnknown* placer) override;
    cIKWUnknown* GetViewInterface() const override;
    void UpdateVertexLighting(const KWRect& rect) override;
    void NotifyChanged(bool heights, bool water, const KWRect* rect, Uint32 source) override;
    void NotifyCellsChanged(bool heights, bool water, const KWPoint* cellA, const KWPoint* cellB,
                            Uint32 source) override;

    bool IsCellSplit(Uint32 ix, Uint32 iz) const override;
    void SetCellHidden(Uint32 ix, Uint32 iz, bool on) override;
    void SetFirstTriangleHidden(Uint32 ix, Uint32 iz, bool on) override;
    void SetSecondTriangleHidden(Uint32 ix, Uint32 iz, bool on) override;
    bool IsFirstTriangleHidden(Uint32 ix, Uint32 iz) const override;
    bool IsSecondTriangleHidden(Uint32 ix, Uint32 iz) const override;
    bool IsCellHidden(Uint32 ix, Uint32 iz) const override;
    bool IsHiddenAt(Float32 x, Float32 z) const override;
    void BeginDeferredNotify() override;
    void EndDeferredNotify() override;
    bool IsNotifyDeferred() const override { return mbNotifyDeferred; }
    bool SetCellDrawFlags(Uint32 ix, Uint32 iz, Uint32 bits) override;
    Uint32 GetCellDrawFlags(Uint32 ix, Uint32 iz) const override;
    bool IsWaterSurfaceEnabled() const override { return mbWaterSurfaceEnabled; }
    void SetWaterSurfaceEnabled(bool on) override;
    bool IsUndergroundView() const override;
    void SetUndergroundView(bool on) override;
    void PostLongOperationBegin() override;
    void PostLongOperationEnd() override;
    void Reconcile(bool requested, bool interactive, bool useRegionMap) override;
    bool WriteTemplateToSegment(cIKWDBSegment* segment) override;
    ~cTRNTerrain() override;
    Float32 GetWaterDepthByIndex(Uint32 index) const override;
    void SetVertexSplitA(Uint32 ix, Uint32 iz, bool on) override;
    void SetVertexSplitB(Uint32 ix, Uint32 iz, bool on) override;
    bool ReadSegment(cIKWDBSegment* segment) override { return ReadFromSegment(segment); }
    bool ReadFromSegment(cIKWDBSegment* segment) override;
    bool WriteToSegment(cIKWDBSegment* segment) override;

    void AddLevelledCell(Sint32, Sint32, Float32) override {}
    void RemoveLevelledCell(Sint32, Sint32) override {}
    cITRNCellOverlay* GetCellOverlay() const override;
    cIVYRDecalShadowList* GetOverlayList() const override { return mpDecals.get(); }

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses a version above 2; the segment records follow the stream's record.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kTRNTerrainCID; }

    // Erosion.
    // 0 water erosion, 1 wind erosion; other kinds do nothing. Neither notifies.
    void DoErosion(Uint32 kind, bool useAlternativeSettings);
    void WindErosion(Sint32 iterations);
    void WaterErosion(const KWRect& rect, Sint32 steps);
    // The direction 0 to 7 of the lowest water surface around the vertex, or -1.
    Sint32 FindSteepestDescent(Uint32 index) const;
    // Water erosion around the vertex nearest the point; out is the eroded rectangle.
    void ErodeAround(const Float32 (&point)[2], Sint32 size, KWRect& out, Sint32 passes,
                     Sint32 steps);
    bool IsWaterPending() const { return mbWaterPending; }

    // Texturing.
    void UpdateShoreDistance(const KWRect& rect);
    Uint8 GetShoreDistance(Uint32 ix, Uint32 iz) const;
    void AddTextureWeight(Uint32 index, Uint16 textureId, Float32 weight);
    void NormaliseTextureWeights(const KWRect& rect);
    void ClearTextureLayers(const KWRect& rect);
    void UpdateTextures(const KWRect& rect) { _Retexture(rect); }
    void QueueGroundMark(const KWRect& rect);
    size_t GetGroundMarkCount() const { return mGroundMarks.size(); }

    // New ground.
    void CreateGround(const sTRNNewGround& ground);
    // The ground of a new city from the application's new-city settings: a pending height map,
    // else flat ground.
    void CreateNewCityGround();
    // False, leaving the ground, for an image without usable pixels.
    bool ImportHeightmap(const sTRNGreyImage& image);
    bool LoadHeightmap(const std::string& name);
    void ClampToFloor();
    bool IsHeightmapImported() const { return mbHeightmapImported; }

    // Region edges.
    void AddRegionGroundTargets(Uint32 edge, Sint32 cellX, Sint32 cellZ, const sTRNRegionTile& tile,
                                Float32 ground, tTRNEdgeTargets& targets) const;
    // The neighbour's facing edge record from its save; false when it gives nothing.
    bool AddNeighbourEdgeTargets(Uint32 edge, const sTRNRegionTile& tile,
                                 const sTRNRegionTile& neighbour, cIKWDBSegment* save,
                                 tTRNEdgeTargets& targets) const;
    // Empties the targets when every one is within the tolerance, else drops the equal ones.
    void MatchEdgeTargets(tTRNEdgeTargets& targets) const;
    // The reconciliation once the targets are known; true when the edges were blended.
    bool ReconcileTargets(tTRNEdgeTargets& targets, bool requested, bool interactive);
    void CollectBlendRegion(const tTRNEdgeTargets& targets, std::unordered_set<Uint32>& vertices,
                            std::unordered_set<Uint32>& cells) const;
    void ApplyEdgeTargets(const tTRNEdgeTargets& targets,
                          const std::unordered_set<Uint32>& vertices);

    // Vertex-flag tools.
    void MaskedThermalSmooth(const KWRect& rect, Uint32 iterations, Uint16 mask);
    void MarkNear(Sint32 radius, const tTRNVertexTest& testA, const tTRNVertexTest& testB,
                  Uint16 flag);
    KWRect GetFlagBounds(Uint16 mask) const;
    void ClearFlags(const KWRect& rect, Uint16 mask);
    void ClearAllFlags(Uint16 mask);
    bool IsShoreVertex(Uint32 index) const;
    void MarkShoreVertices();
    // Marks the line's vertices visited; the caller clears the flag.
    std::deque<Uint32> TraceShoreLine(Uint32 start);
    Sint32 FindNeighbourBelowSea(Uint32 index) const;

    // Shaping passes. A plateau of more than PlateauMinSize vertices near the seed's altitude
    // is levelled and keeps the mark; a smaller one is unmarked again.
    bool FloodPlateau(Uint32 seed, Float32 tolerance, Uint16 mark);
    bool FindOutcropRuns(const std::deque<Uint32>& line);
    void RaiseOutcrops(const std::vector<tTRNOutcropSite>& run);
    Uint32 GetReconcileTickCount() const { return mReconcileTickCount; }

    // Direct operations, beside the interface.
    Uint8 GetNeighbourMask(Uint32 ix, Uint32 iz) const
    {
        return TRNNeighbourMask(ix, iz, mCellsX, mCellsZ);
    }
    const Sint32 (&GetNeighbourOffsets() const)[kTRNNeighbourCount] { return mNeighbourOffsets; }
    KWRect& GrowRect(KWRect& rect, Sint32 n) const;
    void GetSquareRect(KWRect& out, Sint32 ix, Sint32 iz, Sint32 r) const;
    const KWRect& GetWholeRect() const { return mWholeRect; }
    Uint32 GetVertexCount() const { return mVertexCount; }
    void RaiseVertex(Uint32 index, Float32 amount);
    void LowerVertex(Uint32 index, Float32 amount);
    bool IsWetVertex(Uint32 index) const { return _Depth(index) > 0.0f; }
    bool IsDryVertex(Uint32 index) const { return _Depth(index) <= 0.0f; }
    // The water-flow test keeps the depths' bits while it runs.
    void SaveWaterDepths(const KWRect& rect);
    void RestoreWaterDepths(const KWRect& rect);
    const sTRNVertex* GetVertices() const { return mVertices.empty() ? nullptr : mVertices.data(); }
    Uint16 GetVertexFlags(Uint32 index) const { return mVertices[index].flags; }
    void SetVertexFlags(Uint32 index, Uint16 flags) { mVertices[index].flags = flags; }
    bool IsLoadedFromSave() const { return mbLoadedFromSave; }
    Float32 GetSizeValue() const { return mSizeValue; }
    bool IsViewReady() const { return mbViewReady; }
    Uint32 GetZoomLevel() const { return mZoomLevel; }
    cTRNTerrainView* GetView() const { return mpView.get(); }

private:
    void _SetSize(Uint32 cellsX, Uint32 cellsZ);
    bool _IsVertex(Uint32 ix, Uint32 iz) const { return ix < mVertexCountX && iz < mVertexCountZ; }
    bool _IsCell(Uint32 cx, Uint32 cz) const { return cx < mCellsX && cz < mCellsZ; }
    bool _RectOnGrid(const KWRect& rect) const;
    // The cell under the point, clamped to the last one, and the offsets in it.
    void _CellAt(Float32 x, Float32 z, Uint32& cx, Uint32& cz, Float32& fx, Float32& fz) const;
    cTRNWaterVertex* _Water(Uint32 index) const;
    Float32 _Depth(Uint32 index) const;
    void _SetDepth(Uint32 index, Float32 depth);
    void _SeaRule(Uint32 index);
    void _RecomputeMinMax();
    void _RecomputeNormals(const KWRect& rect);
    void _AltitudeBounds(const KWRect& rect, Float32& lower, Float32& upper) const;
    void _Retexture(const KWRect& rect);
    void _RebuildCell(Uint32 ix, Uint32 iz);
    bool _ChangeFlags(Uint32 ix, Uint32 iz, Uint16 mask, bool on);
    // The flags of a cell, its triangles rebuilt in a ready view; nothing off the cells.
    void _SetCellFlags(Uint32 ix, Uint32 iz, Uint16 mask, bool on);
    // Calls the function with the index of every vertex of the rectangle clipped to the grid.
    template <typename tFunction>
    void _ForEachVertex(const KWRect& rect, tFunction function) const
    {
        KWRect clipped = rect;
        if (TRNIsEmptyRect(rect) || !KWIntersectRects(clipped, mWholeRect))
            return;
        for (Sint32 z = clipped.top; z <= clipped.bottom; ++z)
            for (Sint32 x = clipped.left; x <= clipped.right; ++x)
                function(GetVertexIndex(x, z));
    }
    void _PostRect(Uint32 type, const KWRect& rect, Uint32 word3, Uint32 source) const;
    void _Register(bool add);
    void _DoCommand(Uint32 id, const cKWCommandParameters* input, cKWCommandParameters* output);
    void _OnAnimationTick(Uint32 milliseconds);
    bool _BrushWrite(Uint32 index, Float32 altitude);
    bool _BrushMoveTowards(Uint32 index, Float32 target, Float32 step, bool keepSurface);
    bool _ThermalStep(Uint32 index, Float32 scale);
    bool _ErodeVertex(Uint32 index, Float32 scale);
    void _WaterFlowTick();
    void _RecomputeCliffs(const KWRect& rect);
    void _RebuildShoreDistance();
    bool _IsBeachVertex(Uint32 ix, Uint32 iz) const;
    Uint16 _TextureVariant(Uint32 texture, Uint32 ix, Uint32 iz) const;
    // Spreads the texture around vertex (x, z) into the area; wetness 1 only onto wet vertices,
    // -1 only onto dry ones.
    void _Splat(const KWRect& area, Sint32 x, Sint32 z, const sTRNTextureSplat& splat, Uint16 id,
                Float32 factor, int wetness);
    void _AssignTextures(const KWRect& area);
    void _ApplyGroundMarks(const KWRect& area);
    void _AgeGroundMarks(Uint32 milliseconds);
    void _CollectEdgeTargets(tTRNEdgeTargets& targets, bool useRegionMap);
    bool _ReadHeader(cIKWDBSegment* segment);
    bool _ReadAltitudes(cIKWDBSegment* segment);
    bool _ReadFlags(cIKWDBSegment* segment);
    void _ReleaseReferences();

    Uint32 mRefCount = 0;
    bool mbInitialized = false;
    bool mbPostCityInitDone = false;
    Uint32 mTerrainType = 0;
    cIVYRCity* mpCity = nullptr;
    cKWRefPtr<cIVYRSimulator> mpSimulator;
    cKWRefPtr<cITRNSurfaceWater> mpWater;
    // The water records, when the surface water is this program's own.
    cTRNSurfaceWater* mpWaterRecords = nullptr;
    Uint32 mCellsX = 0;
    Uint32 mCellsZ = 0;
    Uint32 mVertexCountX = 0;
    Uint32 mVertexCountZ = 0;
    KWRect mWholeRect{};
    Uint32 mSizeIndex = 0;
    Uint32 mVertexCount = 0;
    bool mbLoadedFromSave = false;
    std::vector<sTRNVertex> mVertices;
    Float32 mMinAltitude = 0.0f;
    Float32 mMaxAltitude = 0.0f;
    Float32 mSizeValue = 0.0f;
    Float32 mSeaLevel = 0.0f;
    Sint32 mNeighbourOffsets[kTRNNeighbourCount] = {};
    KWRect mPendingShoreRect = TRNEmptyRect();
    Uint32 mZoomLevel = 0;
    bool mbNotifyDeferred = false;
    KWRect mDeferredRect = TRNEmptyRect();
    bool mbWaterSurfaceEnabled = true;
    std::vector<Uint32> mSavedDepths;
    Uint32 mWetVertexCount = 0;
    cKWRefPtr<cTRNTerrainView> mpView;
    // The view's surf, kept while the view is.
    cKWRefPtr<cTRNShoreWaves> mpShoreWaves;
    bool mbViewReady = false;
    std::vector<Float32> mNormalRows[2];
    cPXRandom mRandom{16};
    std::vector<std::vector<Uint8>> mShoreDistance;
    Uint32 mShoreTimer = 0;
    struct sTRNGroundMark
    {
        KWRect rect;
        Uint32 age;
    };
    std::vector<sTRNGroundMark> mGroundMarks;
    // The flora types of the planting brush, asked for once.
    std::vector<Uint32> mFloraTypes;
    bool mbWaterPending = false;
    KWRect mTestWaterRect = TRNEmptyRect();
    Uint32 mTestWaterTicks = 0;
    bool mbHeightmapImported = false;
    Uint32 mReconcileTickCount = 0;
    cKWRefPtr<cIVYRWeatherSimulator> mpWeather;
    cKWRefPtr<cIVYRFloraSimulator> mpFlora;
    cKWRefPtr<cIVYREffectsManager> mpEffects;
    // The view's first decal list, where the scatter brush lays its objects.
    cKWRefPtr<cIVYRDecalShadowList> mpDecals;
    // What one brush stroke has placed in each cell, by cell index.
    std::unordered_map<Uint32, Uint32> mStrokeCellCounts;
};
