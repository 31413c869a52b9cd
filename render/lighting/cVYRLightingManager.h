#pragma once

#include "framework/cIKWMessageTarget.h"
#include "render/cIVYRLightingManager.h"
#include "render/decals/cIVYRShadowLighting.h"
#include "render/lighting/cVYRColourTable.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <memory>
#include <vector>

class cIKWPropertyHolder;
class cITRNTerrain;
struct KWRect;

// The values of the lighting tunables exemplar, shared by every lighting manager.
struct sVYRLightingTunables
{
    Float32 ambientScale = 0.1f;
    bool useShadingTables = true;
    bool buildTestTables = false;
    Float32 terrainPointWeight = 0.6f;
    bool randomOccupantColours = false;
    Float32 dayColour[3] = {1.0f, 1.0f, 1.0f};
    Float32 nightColour[3] = {1.0f, 1.0f, 1.0f};
    Float32 occupantWeightGroupA = 0.6f;
    Float32 occupantWeight = 0.6f;
    Float32 occupantWeightGroupB = 0.6f;
    Float32 hazeColour[3] = {0.0f, 0.5f, 1.0f};
    Float32 hazeStrengthByDay = 0.5f;
    Float32 changeThreshold = 0.0001f;
    Float32 nightThreshold = 0.8f;
    Float32 projectedA = 0.5f;
    Float32 projectedB = 0.0f;
    Uint32 projectedInstance = 0x0917660e;
    Float32 projectedD[2] = {0.0f, 0.0f};
    Float32 projectedC = 8.0f;
    Float32 projectedE[3] = {0.0f, 0.0f, 0.0f};
    Float32 sunAzimuth = 90.0f;
    Float32 sunElevation = 45.0f;
    Float32 shadowBend = 1.0f;
    Float32 shadowSlope = 0.7f;
    Float32 shadowDepthRange = 50.0f;
    Float32 shadowDarkening = 0.6f;

    // Overwrites each value whose property the set holds in the right form; a null set changes
    // nothing.
    void Read(const cIKWPropertyHolder* set);
    // The projected-texture values alone.
    void ReadProjected(const cIKWPropertyHolder* set);
};

// The program-wide tunables.
sVYRLightingTunables& VYRLightingTunables();

// The lighting of one 3D view: the renderer creates it, calls Init and hands it to its draw
// context. The terrain's shadow field lives here too (cVYRLightingShadows.cpp); the decal and
// shadow lists read their shadow values through its shadow face.
class cVYRLightingManager final : public cIVYRLightingManager,
                                  public cIVYRShadowLighting,
                                  public cIKWMessageTarget
{
public:
    cVYRLightingManager();
    ~cVYRLightingManager() override;
    cVYRLightingManager(const cVYRLightingManager&) = delete;
    cVYRLightingManager& operator=(const cVYRLightingManager&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    Float32 GetHour() const override { return mHour; }
    bool SetHour(Float32 hour) override;
    void SetLightOverride(const Float32 (&rgb)[3], Float32 amount) override;
    void ClearLightOverride() override;
    bool IsNight() const override { return mbNight; }
    void GetLightColour(Float32 (&rgb)[3]) const override;
    bool GetOccupantLightColour(cIKWUnknown* drawObject, Float32 (&rgb)[3]) override;
    void GetTerrainPointColour(const Float32 (&position)[3], Uint8 (&rgb)[3]) const override;
    void GetSunDirection(Float32 (&direction)[3]) const override;
    void GetProjectedTextureScale(Float32& a, Float32& b, Float32 (&c)[3]) const override;
    Float32 GetShadowFactor(const Float32 (&xz)[2]) const override;
    void GetProjectedTextureParams(const cIKWPropertyHolder* set, Uint32& instance, Float32& a,
                                   Float32& b, Float32& c, Float32 (&d)[2],
                                   Float32 (&e)[3]) const override;
    bool FitShadowProjection(Uint32 count, const Float32* points, const Float32* uvs,
                             const cVYRModelTransform& transform,
                             Float32 (&matrix)[16]) const override;
    bool GetShadowExtent(const Float32 (&box)[6], Sint32 (&rect)[4]) const override;
    void GetShadedColourBytes(Uint8 (&rgb)[3], const Float32 (&normal)[3],
                              const Float32 (&position)[3]) const override;
    void GetColourBytes(Uint8 (&rgb)[3], const Float32 (&normal)[3]) const override;
    void GetFlatColourBytes(Uint8 (&rgb)[3]) const override;
    void GetShadedColour(Float32 (&rgb)[3], const Float32 (&normal)[3],
                         const Float32 (&position)[3]) const override;
    void ShadeNormal(Float32 (&rgb)[3], const Float32 (&normal)[3]) const override;
    void GetFlatColour(Float32 (&rgb)[3]) const override;
    void GetHazedColourBytes(Uint8 (&rgb)[3], const Float32 (&normal)[3],
                             const Float32 (&position)[3]) const override;
    void GetSecondaryColourBytes(Uint8 (&rgb)[3], const Float32 (&normal)[3],
                                 const Float32 (&position)[3]) const override;
    void ShadeModelVertices(Uint32 count, const Float32* normals, Uint32 normalStride,
                            Uint8* colours, Uint32 colourStride,
                            const Float32 (&matrix)[9]) const override;
    void ShadeTerrainVertices(Sint32 iz, Sint32 ix0, Uint32 count, const Float32* normals,
                              Uint32 normalStride, Uint8* out, Uint32 outStride) const override;

    bool DoMessage(cIKWMessage* message) override;

    // The shadow face: the projected-texture scale is the shadow alpha, the alpha-test fraction
    // and the shadow colour; the strength is the shadow factor. For a model's shadow, the model
    // data are its points (three floats each), the given points their outline coordinates and
    // the projection data its placement (null: where it stands).
    void GetShadowValues(Float32& alpha, Float32& testFraction, Float32 (&rgb)[3]) override;
    Float32 GetShadowStrength(Float32 x, Float32 z) override;
    void GetSunDirection(Float32 (&direction)[3]) override;
    bool ComputeShadowProjection(Uint32 pointCount, const void* modelData, const Float32* points,
                                 const void* projectionData, Float32 (&matrix)[16]) override;
    bool ComputeShadowCells(Uint32 pointCount, const void* modelData, const Float32 (&bounds)[6],
                            Sint32 (&cells)[4]) override;

    // The renderer hands over its terrain once the city is up; null forgets it.
    void SetTerrain(cITRNTerrain* terrain);

    // Reads the program-wide tunables from the set (null keeps them) and rebuilds the colour
    // keys from them.
    void LoadTunables(const cIKWPropertyHolder* set);
    // Turns the fixed lights, the sun and the haze to the view and rebuilds the shadow field.
    void ApplyView(Sint32 zoom, Sint32 rotation);
    // The table lookup of ShadeNormal read from table B.
    void ShadeNormalB(Float32 (&rgb)[3], const Float32 (&normal)[3]) const;
    // n + (k depth / 100) fill light 2, normalised.
    void BendNormal(Float32 (&out)[3], const Float32 (&normal)[3], Float32 depth) const;
    Float32 ShadowDepth(const Float32 (&position)[3]) const;
    Float32 HeightAboveTerrain(const Float32 (&position)[3]) const;

    bool IsInitialised() const { return mbInitialised; }
    Uint32 GetMonth() const { return mMonth; }
    bool AreShadowsEnabled() const { return mbShadowsEnabled; }
    void GetSunColour(Float32 (&rgb)[3]) const;
    void GetHaze(Float32 (&colour)[3], Float32& strength) const;
    Float32 GetDayLevel() const { return mDayLevel; }
    Float32 GetNightLevel() const { return mNightLevel; }
    Float32 GetChangeThreshold() const { return mChangeThreshold; }
    // The colour tables A to D (0 to 3); null when missing.
    const cVYRColourTable* GetTable(Uint32 which) const;

    // The shadow field in the view's grid order: element (ix, iz) at
    // strideX ix + strideZ iz + base.
    const std::vector<Float32>& GetHeights() const { return mHeights; }
    const std::vector<Float32>& GetShadowHeights() const { return mShadowHeights; }
    void GetGridStrides(Sint32& strideX, Sint32& strideZ, Sint32& base) const;
    // Smallest changed position in a line, first line, largest position, last line.
    void GetChangedRect(Sint32 (&rect)[4]) const;
    // How many sweeps ran since the terrain was taken.
    Uint32 GetSweepCount() const { return mSweepCount; }
    // The rectangle of cells waiting for the end of a long terrain operation.
    void GetDeferredRect(Sint32 (&rect)[4]) const;

private:
    void _LoadTables();
    void _ComputeColours();
    void _SampleKeys(const std::vector<std::array<Float32, 3>>& keys, Float32 t,
                     Float32 (&out)[3]) const;
    Float32 _SampleKeys(const std::vector<Float32>& keys, Float32 t) const;
    void _ReapplyHour();
    void _RedrawAll() const;
    void _ReadRenderSettings();
    void _TakeTerrain();
    void _LookupTable(const cVYRColourTable& table, const Float32 (&normal)[3],
                      Float32 (&rgb)[3]) const;
    Float32 _Haze(const Float32 (&position)[3]) const;
    // Shadow field.
    void _SetStrides(Sint32 rotation);
    void _CopyHeights(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1);
    void _Sweep();
    // Returns whether the terrain was redrawn, and then the world rectangle redrawn.
    bool _TerrainChanged(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1, KWRect* redrawn = nullptr);
    // The last sweep's changed rectangle turned back to the world; false when nothing changed.
    bool _ChangedWorldRect(KWRect& out) const;
    void _RedrawTerrain(const KWRect& rect);
    size_t _VertexAt(const Float32 (&position)[3]) const;

    Uint32 mRefCount = 0;
    bool mbInitialised = false;
    bool mbViewSet = false;
    cKWRefPtr<cIKWUnknown> mpTunables;
    cKWRefPtr<cITRNTerrain> mpTerrain;
    Float32 mHour = 12.0f;
    Uint32 mMonth = 0;
    bool mbNight = false;
    std::vector<std::array<Float32, 3>> mSunColourKeys;
    std::vector<Float32> mHazeStrengthKeys;
    std::vector<std::array<Float32, 3>> mHazeColourKeys;
    Float32 mFillLight2Dir[3] = {};
    Float32 mFillLight1Dir[3] = {};
    Float32 mSunDirView[3] = {};
    Float32 mAmbient[3] = {};
    Float32 mRotation2x2[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    Float32 mLightColour[3] = {1.0f, 1.0f, 1.0f};
    Float32 mSunColour[3] = {1.0f, 1.0f, 1.0f};
    Float32 mPrevLightColour[3] = {};
    Float32 mPrevSunColour[3] = {};
    Float32 mDayLevel = 1.0f;
    Float32 mNightLevel = 0.0f;
    std::unique_ptr<cVYRColourTable> mpTables[4];
    Float32 mMinSunRed = 0.0f;
    Float32 mSunDir[3] = {1.0f, -1.0f, -1.0f};
    Float32 mLightCube[6][3] = {};
    Float32 mChangeThreshold = 0.0001f;
    // Terrain grid.
    Float32 mCellsX = 0.0f;
    Float32 mCellsZ = 0.0f;
    Float32 mVerticesX = 0.0f;
    Float32 mVerticesZ = 0.0f;
    Float32 mWorldSizeX = 0.0f;
    Float32 mWorldSizeZ = 0.0f;
    Float32 mCellSize = 16.0f;
    Float32 mInvCellSize = 0.0625f;
    Float32 mHazeOrigin[3] = {};
    Float32 mHazeAxis[3] = {};
    Float32 mHazeStrength = 0.0f;
    Float32 mHazeColour[3] = {};
    bool mbOverride = false;
    Float32 mOverrideColour[3] = {1.0f, 1.0f, 1.0f};
    Float32 mOverrideAmount = 0.0f;
    std::vector<Float32> mHeights;
    std::vector<Float32> mShadowHeights;
    Sint32 mStrideX = 0;
    Sint32 mStrideZ = 0;
    Sint32 mBase = 0;
    // The view rotation the strides were set for.
    Sint32 mStrideRotation = 0;
    Sint32 mChangedRect[4] = {-1, -1, 0, 0};
    bool mbDeferring = false;
    Sint32 mDeferredRect[4] = {1, 1, 0, 0};
    bool mbShadowsEnabled = false;
    Uint32 mSweepCount = 0;
};
