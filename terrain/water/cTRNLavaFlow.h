#pragma once

#include "city/cIVYRPropOccupantTerrainDecal.h"
#include "city/cVYRRandomCellIterator.h"
#include "effects/cIVYRDisasterLayer.h"
#include "effects/cIVYREffectsManager.h"
#include "terrain/view/cTRNLayerTarget.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <map>
#include <vector>

class cIKWPropertyHolder;
class cIVYRFlammabilitySimulator;
class cIVYROccupantManager;
class cTRNTerrain;
struct cVYRTexture;

// A steam effect where lava meets water has ended; data word 1 is its block's key.
constexpr Uint32 kTRNMessageLavaSteamEnded = 0x69e65264;

struct sTRNLavaTunables
{
    static constexpr Uint32 kExemplarGroup = 0x88cd66e9;
    static constexpr Uint32 kExemplarInstance = 5;

    Float32 colorScale = 6.4f;
    // Per unit of elapsed time once read from the exemplar.
    Float32 flowRate = 8.0e-7f;
    Float32 flowFullDrop = 12.0f;
    Float32 crustRaiseFactor = 0.8f;
    Uint8 minAlpha = 20;
    Float32 alphaLow = 0.6f;
    Float32 alphaHigh = 2.0f;
    Float32 crustSize = 60.0f;
    Float32 waterCoolingFactor = 5.0f;
    Float32 igniteDepth = 0.01f;
    Float32 burnDepth = 2.0f;
    Uint32 frameTime = 80000;
    Float32 solidDepth = 2.0f;
    Uint32 crustLifetime = 20000000;
    Float32 crustFadeIn = 2.2f;
    Float32 crustFadeOut = 6.1f;

    // A missing property keeps its value; the flow rate is scaled by 1.0e-6 and a rate that
    // is not a number of at least 0 stops the flow.
    void Read(const cIKWPropertyHolder* properties);
    // The alpha of a vertex holding that much lava.
    Uint8 AlphaOf(Float32 lava) const;
};

// What every lava flow of the program shares, loaded on the first Init.
struct sTRNLavaData
{
    static constexpr Uint32 kZoomLevels = 5;
    // Texture instances in the default texture group: the frames of zoom level k are the list
    // at kFramesInstance + k.
    static constexpr Uint32 kFramesInstance = 0x09909b00;
    static constexpr Uint32 kSideWallInstance = 0x699ca236;

    bool loaded = false;
    sTRNLavaTunables tunables;
    // One row of red, green, blue; empty until the ramp image is read.
    std::vector<std::array<Uint8, 3>> colourRamp;
    // Null where the texture service has none; one reference each, released with the data.
    cVYRTexture* frames[kZoomLevels] = {};
    cVYRTexture* sideWall = nullptr;
    // Six indices per cell of one row of cells.
    std::vector<Uint16> rowIndices;
    Uint32 rowIndexCells = 0;
};
sTRNLavaData& TRNGetLavaData();
void TRNReleaseLavaData();

// A vertex of the lava sheet as the renderer takes it: the driver's vertex format 11, whose
// colour reads as 0xAARRGGBB, so blue comes first in memory.
struct sTRNLavaVertex
{
    Float32 x = 0.0f, y = 0.0f, z = 0.0f;
    Uint8 blue = 0, green = 0, red = 0, alpha = 0;
    Float32 u = 0.0f, v = 0.0f;
    Float32 unused[2] = {0.0f, 0.0f};
};
static_assert(sizeof(sTRNLavaVertex) == 32);
constexpr Uint32 kTRNLavaVertexFormat = 11;

// A vertex of the side walls where the lava runs off the tile: format 10.
struct sTRNLavaWallVertex
{
    Float32 x = 0.0f, y = 0.0f, z = 0.0f;
    Uint8 blue = 0, green = 0, red = 0, alpha = 0;
    Float32 u = 0.0f, v = 0.0f;
};
static_assert(sizeof(sTRNLavaWallVertex) == 24);
constexpr Uint32 kTRNLavaWallVertexFormat = 10;

// The molten rock of one eruption: lava per terrain vertex that wells up over a source, runs
// downhill, leaves the tile at its edges, sets fire to what it reaches and cools into new
// ground. The volcano makes one per eruption; it runs itself from the animation tick.
class cTRNLavaFlow final : public cTRNLayerTarget
{
public:
    static constexpr Uint32 kTickPriority = 192;
    static constexpr Uint32 kNotifyFlushSteps = 100;

    cTRNLavaFlow() = default;
    ~cTRNLavaFlow() override;

    bool Draw(cVYRDrawContext& context) override;
    bool DoMessage(cIKWMessage* message) override;

    bool Init();
    bool Shutdown();
    void SetSourceRate(Float32 rate) { mSourceRate = rate; }
    void SetCoolingRate(Float32 rate) { mCoolingRate = rate; }
    void StartEruption(Float32 x, Float32 z, Float32 radius, bool animate);
    Float32 GetLavaAt(Sint32 ix, Sint32 iz) const;

    void Tick(Uint32 elapsed);
    void FlowStep(Uint32 elapsed);
    // The steepest way down from the vertex (0..7), -1 when nothing is lower.
    Sint32 FlowDirection(Uint32 vertex) const;
    void LavaArrives(Uint32 vertex, Float32 before, Float32 added);
    void SpawnFires();
    void PlaceCrust(Sint32 x, Sint32 z);
    void UpdateMesh();
    void LavaMeetsWater(Sint32 x, Sint32 z);
    Sint32 CoarseKey(Sint32 x, Sint32 z) const;

    // Tests set the lava of a vertex directly.
    void SetLavaAt(Sint32 ix, Sint32 iz, Float32 lava);
    const KWRect& GetSourceRect() const { return mSourceRect; }
    const KWRect& GetActiveRect() const { return mActiveRect; }
    const KWRect& GetFireRect() const { return mFireRect; }
    const sTRNLavaVertex* GetRenderVertex(Sint32 ix, Sint32 iz) const;
    size_t GetCrustCount() const { return mCrusts.size(); }
    size_t GetSteamCount() const { return mSteamByCell.size(); }
    bool IsTicking() const { return mbTicking; }
    Uint32 GetFrame() const { return mFrame; }

private:
    struct sSteam
    {
        Uint32 vertex = 0;
        cKWRefPtr<cIVYREffect> effect;
    };
    struct sCrust
    {
        cKWRefPtr<cIVYRPropOccupantTerrainDecal> decal;
        Uint32 age = 0;
    };

    void _Register(bool add);
    // Texture coordinates of every render vertex for the zoom level 0 to 4.
    void _SetTextureZoom(Sint32 zoom);
    bool _QualifiesForSteam(Uint32 vertex) const;
    Float32 _Altitude(Uint32 vertex) const;
    bool _UnderWater(Uint32 vertex) const;
    void _IgniteAround(Uint32 vertex, bool burn);
    // The active rectangle cut to what the camera sees; empty when it sees none of it.
    KWRect _VisibleRect(cVYRDrawContext& context) const;
    void _DrawRows(cVYRDrawContext& context, const KWRect& visible);
    void _DrawSideWalls(cVYRDrawContext& context, const KWRect& visible);

    bool mbInitialized = false;
    bool mbTicking = false;
    bool mbInView = false;
    cKWRefPtr<cTRNTerrain> mpTerrain;
    cKWRefPtr<cIVYREffectsManager> mpEffects;
    cKWRefPtr<cIVYRFireDisasterManager> mpFire;
    cIVYRFlammabilitySimulator* mpFlammability = nullptr;
    cIVYROccupantManager* mpOccupants = nullptr;
    Float32 mCellSize = 16.0f;
    Sint32 mCellsX = 0;
    Sint32 mCellsZ = 0;
    Sint32 mCoarseW = 0;
    Sint32 mCoarseH = 0;
    Sint32 mVertexCountX = 0;
    Sint32 mVertexCountZ = 0;
    std::vector<sTRNLavaVertex> mVertices;
    std::vector<Float32> mLava;
    KWRect mSourceRect{0, 0, -1, -1};
    KWRect mActiveRect{0, 0, -1, -1};
    Float32 mSourceRate = 5.0e-6f;
    Float32 mCoolingRate = 0.0f;
    std::map<Sint32, sSteam> mSteamByCell;
    std::map<Sint32, sCrust> mCrusts;
    Sint32 mZoomLevel = 0;
    Uint32 mFrameTime = 0;
    Uint32 mFrame = 0;
    // Kept between draws, so that drawing the walls allocates nothing.
    std::vector<sTRNLavaWallVertex> mWall;
    KWRect mFireRect{0, 0, -1, -1};
    cVYRRandomCellIterator mFireCells;
    Sint32 mFireRadius = 7;
    Sint32 mNotifyCount = 100;
};
