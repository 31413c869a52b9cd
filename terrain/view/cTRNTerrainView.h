#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "render/cIVYRRenderLayer.h"
#include "render/decals/cIVYRDecalListOwner.h"
#include "render/decals/cVYRDecalShadowList.h"
#include "terrain/TRNGrid.h"
#include "terrain/cITRNTerrainView.h"
#include "terrain/view/TRNViewData.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cITRNSurfaceWater;
class cIVYRCity;
class cTRNShoreWaves;
class cVYRViewTransform;
struct cVYRTexture;
struct sTRNRenderVertex;
class cTRNTerrain;
class cTRNTerrainCellOverlay;

constexpr Uint32 kTRNTerrainViewCID = 0xc9b84e10;

// The two view volumes of the camera as the visibility reads them: a world z range, two boundary
// edges in the ground plane (x as a function of z along each) and a limiting plane
// nx x + ny y + nz z + d = 0.
struct sTRNViewVolume
{
    Float32 zMin = 0.0f;
    Float32 zMax = 0.0f;
    // Each edge is two points (x, z).
    Float32 edges[2][2][2] = {};
    Float32 plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
};

// The rows of one view volume: [first, end) with last = end - 1.
struct sTRNVolumeRows
{
    Sint32 rowFirst = 0, rowEnd = 0, rowLast = -1;
    Sint32 groundRowFirst = 0, groundRowEnd = 0, groundRowLast = -1;
    Sint32 waterRowFirst = 0, waterRowEnd = 0, waterRowLast = -1;
    Sint32 colMin = 0, colMax = 0;
};

// The cells [x0, x1) of row z that a partial draw covers.
struct sTRNRowSpan
{
    Sint32 z;
    Sint32 x0;
    Sint32 x1;
};

// The terrain's view: keeps a render copy of the height field and the water surface, follows the
// terrain's changes through messages and direct calls, draws the ground and the water as render
// layers and owns the cell overlay. One view exists per terrain; the terrain creates it when the
// city is ready and shuts it down before itself.
class cTRNTerrainView final : public cIVYRRenderLayer,
                              public cITRNTerrainView,
                              public cIKWMessageTarget,
                              public cIKWSerializableObject,
                              public cIVYRDecalListOwner
{
public:
    cTRNTerrainView();
    cTRNTerrainView(const cTRNTerrainView&) = delete;
    cTRNTerrainView& operator=(const cTRNTerrainView&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // What the decal lists ask of the ground under their decals; the secondary forms use the
    // secondary view volume.
    void GetVisibleRows(Sint32& first, Sint32& end) const override;
    void GetVisibleColumns(Sint32 row, Sint32& first, Sint32& end) const override;
    Uint32 AcquireVertexBatch(cVYRDrawContext& context) override;
    void ReleaseVertexBatch(Uint32 token) override;
    void RedrawCells(const cVYRDecalCellRect& cells, bool water) override;
    Uint32 CountWetPoints(const cVYRDecalCellRect& points) const override;
    void DrawGroundRect(cVYRDrawContext& context, const Sint32 (&points)[4],
                        bool secondary) override;
    void DrawGroundRectBatched(cVYRDrawContext& context, const Sint32 (&points)[4], Uint32 token,
                               bool secondary) override;
    void DrawWaterRect(cVYRDrawContext& context, const Sint32 (&points)[4],
                       bool secondary) override;
    void DrawTopSurfaceRect(cVYRDrawContext& context, const Sint32 (&points)[4],
                            bool secondary) override;

    // The render layer.
    bool Draw(cVYRDrawContext& context) override;
    bool Pick(const Float32 (&origin)[3], const Float32 (&direction)[3], Uint32 reserved,
              Float32 (&outHit)[3]) override;

    // The view interface.
    bool Pick(const Float32 (&origin)[3], const Float32 (&direction)[3], Uint32 reserved,
              Float32 (&outHit)[3], bool includeWater) override;
    bool SetCellDecalColour(const KWPoint& cell, const cKWPersistResourceKey& texture,
                            Uint8 rotation, bool flip, Uint32 rgba, Uint32 mode,
                            bool clearFirst) override;
    bool SetCellDecal(const KWPoint& cell, const cKWPersistResourceKey& texture, Uint8 rotation,
                      bool flip, Uint32 colourIndex, Uint8 brightness, bool clearFirst) override;
    bool SetCellColour(const KWPoint& cell, Uint32 colourIndex, bool clearFirst) override;
    bool SetRectColour(const KWRect& rect, Uint32 colourIndex, bool clearFirst) override;
    bool SetCellsColour(const std::vector<KWPoint>& cells, Uint32 colourIndex,
                        bool clearFirst) override;
    void RefreshOverlayStates() override;
    bool SetPickHighlight(bool on) override;
    bool IsWaterImageShading() const override { return mbWaterImageShading; }
    void SetWaterImageShading(bool on) override;
    void InvalidateLighting(const KWRect* rect) override;
    void DrawCell(cVYRDrawContext& context, Uint32 x, Uint32 z) override;
    void DrawCellWithCorners(cVYRDrawContext& context, Uint32 x, Uint32 z,
                             const Float32 (&corners)[8], Float32 alpha, bool force) override;
    void LevelCell(Sint32 x, Sint32 z, Float32 altitude) override;
    void UnlevelCell(Sint32 x, Sint32 z) override;
    cIKWUnknown* GetDecalList(Uint32 index) const override;
    bool RunCommand(std::vector<cPXString>& parameters) override;
    bool IsGridDisplayed() const override;
    void SetGridDisplayed(bool on) override;

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses every version but 1, leaving the grid flag as it was.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kTRNTerrainViewCID; }

    // What the terrain calls directly.
    bool Init(cTRNTerrain* terrain);
    bool Shutdown();
    bool IsInitialized() const { return mbInitialized; }
    void BuildCellTriangles(Uint32 z, Uint32 x);
    void OnHeightsChanged(const KWRect& rect);
    void OnWaterChanged(const KWRect& rect);
    Float32 GetDrawnMaxAltitude() const { return mDrawnMaxAltitude; }
    Float32 GetDrawnMinAltitude() const { return mDrawnMinAltitude; }
    cTRNTerrainCellOverlay* GetCellOverlay() const { return mpCellOverlay.get(); }
    cTRNShoreWaves* GetShoreWaves() const { return mpShoreWaves.get(); }

    // The render copy's texture coordinates for a zoom (0 to 4) and a rotation (0 to 3).
    void UpdateTextureCoordinates(Uint32 zoom, Uint32 rotation);

    // Visibility of one view volume (0 primary, 1 secondary).
    void ComputeVolumeRows(const sTRNViewVolume& volume, Uint32 which);
    const sTRNVolumeRows& GetVolumeRows(Uint32 which) const { return mRows[which]; }
    // The two map edges the camera looks across.
    void ComputeFacingSides(Uint32 edgeP, Uint32 edgeQ);
    Uint32 GetFacingSideA() const { return mFacingSideA; }
    Uint32 GetFacingSideB() const { return mFacingSideB; }
    // What DrawCell tests: the cell lies in the primary volume's rows and columns, on a
    // ground-visible row.
    bool IsCellVisible(Uint32 x, Uint32 z) const;
    // The rows and column spans a partial draw of the cell rectangle {x0, z0, x1, z1}, exclusive
    // at x1 and z1, covers on the ground (or the water) of a volume.
    void CollectRectSpans(Uint32 which, bool water, const KWRect& cells,
                          std::vector<sTRNRowSpan>& out) const;
    // What the renderer's decal and shadow lists read of the primary volume.
    void GetPrimaryRows(Sint32& rowFirst, Sint32& rowEnd, const Sint32*& colFirst,
                        const Sint32*& colEnd) const;

    // Ground textures of the current texture set, per zoom.
    void SetTextureSet(Uint32 set);
    void LoadZoomTextures(Uint32 zoom);
    void DropTextures();
    // The texture span cache of the rows of cells z0 to z1 is rebuilt before its next use.
    void MarkTextureRowsDirty(Uint32 z0, Uint32 z1);
    void RebuildTextureRow(Uint32 z);

    // The ground pass: the camera's volumes, zoom, rotation and the two map edges it faces bring
    // the render copy up to date.
    void PrepareGroundPass(const sTRNViewVolume& primary, const sTRNViewVolume& secondary,
                           Uint32 zoom, Uint32 rotation, Uint32 edgeP, Uint32 edgeQ);
    // The base colours (or the light colours) into the ground vertices of the primary rows.
    void CopyGroundColours(bool lit);
    // The texture layers' draws in their order, each id once, over the visible columns.
    void CollectTextureDraws(std::vector<sTRNTextureDraw>& out);
    // The id's weight into the alpha of the ground vertices under a draw.
    void ApplyTextureAlpha(const sTRNTextureDraw& draw);
    // The grid's alpha of the ground vertices of the primary rows.
    void ApplyGridAlpha();

    // The map edges and the water surface.
    void SetEdgeColumn(Uint32 side, Uint32 j, Float32 altitude, Float32 seaLevel);
    void UpdateWaterWalls();
    // light: the light colour (0 to 1) of each side's outward normal.
    void UpdateEdgeShading(const Float32 (&light)[4][3]);
    void UpdateWaterColours();
    // The positions [from, to] along a side that the primary volume sees.
    bool GetVisiblePositions(Uint32 side, Uint32& from, Uint32& to) const;
    // The runs of wall quads over the visible positions where the wall stands: layer 0 to 2 of
    // the strata, 3 the water wall.
    void CollectWallRuns(Uint32 side, Uint32 layer, std::vector<sTRNWallRun>& out) const;
    // Whether the water pass draws walls: the lowest ground is at or below the sea.
    bool HasWaterWalls() const;

    // The pending rectangles.
    bool IsLightingPending(KWRect& out) const;
    bool IsWaterColourPending(KWRect& out) const;
    Float32 GetWaterTint() const { return mWaterTint; }
    bool AreVolumesDirty() const { return mbVolumesDirty; }

    // In the underground view, after the ground pass: the cells coloured by their water
    // service, the cells that a pipe or a pipe's building shows for itself left out.
    void DrawUndergroundOverlay(cVYRDrawContext& context);

private:
    void _DrawGroundPass(cVYRDrawContext& context, const cVYRViewTransform& view);
    void _DrawWaterPass(cVYRDrawContext& context);
    // The rows of cells of the primary volume that show ground, or water.
    void _DrawRows(cVYRDrawContext& context, const sTRNRenderVertex* vertices, bool water);
    // The ground textures over the base, each id once over its spans.
    void _DrawTextureLayers(cVYRDrawContext& context);
    // The runs of one map edge's wall quads: layers 0 to 2 of the strata, 3 the water wall.
    void _DrawWallRuns(cVYRDrawContext& context, Uint32 side, Uint32 layer);
    // The strata walls of the two edges the camera faces.
    void _DrawEdgeWalls(cVYRDrawContext& context);
    // The grid texture over the ground, fading out toward the water.
    void _DrawGrid(cVYRDrawContext& context);
    void _ReleaseGridTexture();
    // The rows of the points' rectangle within the volume, ground or water, each with its cells.
    void _DrawRectRows(cVYRDrawContext& context, const Sint32 (&points)[4], bool secondary,
                       bool water);
    void _MakeDecalLists();
    void _DropDecalLists();
    static void _AddRect(bool& empty, KWRect& pending, const KWRect& rect);
    KWRect _WholeMap() const;
    // Calls function(x, z, index) for every vertex of the rectangle held to the grid, so that a
    // column never wraps into the next row; false when none of it lies on the grid.
    template <typename tFunction>
    bool _ForEachMapVertex(const KWRect& changed, KWRect& clipped, tFunction function) const
    {
        const sTRNViewData& data = TRNGetViewData();
        clipped = changed;
        if (!KWIntersectRects(clipped, _WholeMap()))
            return false;
        for (Sint32 z = clipped.top; z <= clipped.bottom; ++z)
            for (Sint32 x = clipped.left; x <= clipped.right; ++x)
            {
                const Uint32 ux = static_cast<Uint32>(x), uz = static_cast<Uint32>(z);
                function(ux, uz, data.vertexCountX * uz + ux);
            }
        return true;
    }
    void _Register(bool add);
    // The view and its cell overlay as hooks of the current renderer.
    void _RegisterLayers(bool add);
    void _ReleaseReferences();
    bool _RayHitsCell(const Float32 (&origin)[3], const Float32 (&direction)[3], Sint32 x,
                      Sint32 z, bool includeWater, Float32 (&outHit)[3]) const;
    Float32 _PickAltitude(Uint32 ix, Uint32 iz, bool includeWater) const;

    Uint32 mRefCount = 0;
    bool mbInitialized = false;
    bool mbLoadedFromSave = false;
    cIVYRCity* mpCity = nullptr;
    cKWRefPtr<cTRNTerrain> mpTerrain;
    cKWRefPtr<cITRNSurfaceWater> mpWater;
    bool mbPickHighlight = false;
    bool mbLightingRectEmpty = true;
    KWRect mLightingRect = TRNEmptyRect();
    Float32 mWaterTint = 0.0f;
    bool mbWaterColourRectEmpty = true;
    KWRect mWaterColourRect = TRNEmptyRect();
    bool mbWaterImageShading = true;
    Uint32 mFacingSideA = 0;
    Uint32 mFacingSideB = 0;
    Float32 mDrawnMaxAltitude = 3.4028235e38f;
    Float32 mDrawnMinAltitude = -3.4028235e38f;
    cKWRefPtr<cTRNTerrainCellOverlay> mpCellOverlay;
    cKWRefPtr<cTRNShoreWaves> mpShoreWaves;
    // The wall quads' indices of the sides along x (even) and along z (odd).
    std::vector<Uint16> mWallIndices[2];
    // Held from the texture manager while the view is initialised.
    cVYRTexture* mpGridTexture = nullptr;
    // Ground and water, each in the primary and the secondary volume.
    cKWRefPtr<cVYRDecalShadowList> mpDecalLists[4];
    sTRNVolumeRows mRows[2];
    sTRNViewVolume mPrimaryVolume;
    bool mbVolumesDirty = true;
};
