#pragma once

#include "terrain/view/cTRNLayerTarget.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"

#include <utility>
#include <vector>

class cIKWPropertyHolder;
class cIKWMessage;
class cPXRandom;
class cTRNTerrain;
struct cVYRTexture;

// The surf tunables, one value per camera zoom level 0 to 4 where an array.
struct sTRNShoreWaveTunables
{
    static constexpr Uint32 kZoomLevels = 5;
    static constexpr Uint32 kExemplarGroup = 0x88cd66e9;
    static constexpr Uint32 kExemplarInstance = 2;

    bool enabled = true;
    Uint32 minShoreLength = 10;
    Float32 spacing[kZoomLevels] = {6.0f, 5.0f, 4.0f, 3.0f, 2.0f};
    Float32 height = 2.0f;
    Float32 texStep[kZoomLevels] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
    Float32 offset[kZoomLevels] = {6.0f, 5.0f, 4.0f, 3.0f, 2.0f};
    Float32 width[kZoomLevels] = {12.0f, 10.0f, 8.0f, 6.0f, 4.0f};
    Uint32 framePeriod = 1000000;
    Uint8 outerAlpha[kZoomLevels] = {160, 160, 160, 160, 160};
    Uint8 innerAlpha[kZoomLevels] = {96, 96, 96, 96, 96};
    Float32 amplitude[kZoomLevels] = {0.3f, 0.3f, 0.3f, 0.3f, 0.3f};
    // Radians.
    Float32 maxBend[kZoomLevels] = {0.7854f, 0.7854f, 0.7854f, 0.7854f, 0.7854f};
    Uint32 rebuildArea = 850;
    Uint32 fadeLength = 5;

    // A missing property keeps its value; a minimum shore length below 2 becomes 2.
    void Read(const cIKWPropertyHolder* properties);
};

// Read from the exemplar on the first call, kept until released.
const sTRNShoreWaveTunables& TRNGetShoreWaveTunables();
sTRNShoreWaveTunables& TRNEditShoreWaveTunables();
void TRNReleaseShoreWaveTunables();
// The program's generator of the waves' frames and periods.
cPXRandom& TRNGetShoreWaveRandom();

// A vertex of a wave strip as the renderer takes it.
struct sTRNWaveVertex
{
    Float32 x = 0.0f, y = 0.0f, z = 0.0f;
    Uint8 red = 255, green = 255, blue = 255, alpha = 0;
    Float32 u = 0.0f, v = 0.0f;
};
static_assert(sizeof(sTRNWaveVertex) == 24);

// One ribbon of surf: vertex pairs, inner (at the sea) then outer (at the wave altitude).
struct sTRNWaveLine
{
    std::vector<sTRNWaveVertex> vertices;
    // The cells under each run of 20 vertices, and their union.
    std::vector<KWRect> chunks;
    KWRect cells{0, 0, -1, -1};
    Uint32 frame = 0;
    Uint32 frameTimer = 0;
    Uint32 framePeriod = 0;
};

struct sTRNShoreSegment
{
    // World x and z of the traced shore vertices, in line order.
    std::vector<std::pair<Float32, Float32>> points;
    std::vector<sTRNWaveLine> lines;
    KWRect cells{0, 0, -1, -1};
    Float32 box[6] = {};
};

// Lines of surf along the tile's shores. The terrain view owns one and draws it as a render
// layer; it follows the sea level, ground changes and the animation tick, and builds its
// geometry on the first draw.
class cTRNShoreWaves final : public cTRNLayerTarget
{
public:
    static constexpr Uint32 kTickPriority = 192;
    static constexpr Uint32 kRebuildDelay = 2000000;
    static constexpr Uint32 kPairsPerLine = 1002;
    static constexpr Uint32 kMinLineVertices = 8;
    static constexpr Uint32 kChunkVertices = 20;
    // The wave texture list: one frame an image.
    static constexpr Uint32 kTextureGroup = 0x891b0e1a;
    static constexpr Uint32 kTextureInstance = 0xe9a44a88;

    cTRNShoreWaves() = default;
    ~cTRNShoreWaves() override;


    bool Draw(cVYRDrawContext& context) override;
    bool DoMessage(cIKWMessage* message) override;

    bool Init(cTRNTerrain* terrain);
    bool Shutdown();

    void BuildSegments();
    void BuildWaves();
    void Tick(Uint32 elapsed);
    // The changed cell rectangle, packed as the terrain posts it.
    void OnHeightsChanged(Uint32 packedX, Uint32 packedZ);
    // Keeps the line when long enough, giving it its frame, period, end fades and chunks.
    bool FinishLine(sTRNWaveLine& line);

    const std::vector<sTRNShoreSegment>& GetSegments() const { return mSegments; }
    bool IsBuilt() const { return mbBuilt; }
    bool IsRebuildPending() const { return mbRebuildPending; }
    Sint32 GetZoomLevel() const { return mZoomLevel; }
    // The frames of the wave texture list; none until the textures are loaded.
    void SetFrameCount(Uint32 count) { mFrameCount = count; }
    Uint32 GetFrameCount() const { return mFrameCount; }

private:
    void _Register(bool add);
    // The wave texture list from the texture service, asked for once.
    void _LoadTextures();
    void _ReleaseTextures();
    void _DrawLines(cVYRDrawContext& context);
    void _GenerateLines(sTRNShoreSegment& segment);
    void _UpdateBounds(sTRNShoreSegment& segment) const;
    Uint32 _DrawPeriod() const;
    bool _InsideTile(Float32 x, Float32 z) const;

    bool mbInitialized = false;
    bool mbBuilt = false;
    cKWRefPtr<cTRNTerrain> mpTerrain;
    Float32 mSizeX = 0.0f;
    Float32 mSizeZ = 0.0f;
    Uint32 mVertexCountX = 0;
    Uint32 mVertexCountZ = 0;
    std::vector<sTRNShoreSegment> mSegments;
    Sint32 mZoomLevel = 0;
    Float32 mSeaLevel = 0.0f;
    Float32 mWaveAltitude = 0.0f;
    bool mbRebuildPending = false;
    Uint32 mRebuildTimer = 0;
    Uint8 mInnerStart = 0, mOuterStart = 0, mInnerStep = 0, mOuterStep = 0;
    Uint8 mInnerAlpha = 0, mOuterAlpha = 0;
    Float32 mAmplitude = 0.0f;
    Float32 mPhase = 0.0f;
    Uint32 mChangedArea = 0;
    KWRect mDirty{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};
    Uint32 mWetVertexCount = 0;
    Float32 mBounds[4] = {};
    Uint32 mFrameCount = 0;
    bool mbTexturesAsked = false;
    cVYRTexture* mpTextures = nullptr;
};
