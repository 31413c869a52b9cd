#pragma once

#include "gfx/driver/KWGDriverOverrides.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/soft/KWSoftSpanRoutine.h"
#include "gfx/soft/cKWSoftSpanCache.h"
#include "gfx/software/SWClipper.h"
#include "gfx/software/SWTextureStore.h"
#include "util/cKWRefCount.h"

#include <memory>
#include <vector>

class cIKWSoftPresenter;
class cKWSoftPresentation;

constexpr Uint32 kKWGDriverSoftwareFilteredID = 0x086bb8c1;

// Driver commands of the software driver.
constexpr Uint32 kKWSWCommandImageBlend = 0x6c4236e7;
constexpr Uint32 kKWSWCommandBlendSource = 0x8a8cafb7;

// Fields of the render word beyond the span key's: the texture environment of unit 0.
constexpr Uint32 kKWSWRenderTexEnvShift = 17;
constexpr Uint32 kKWSWRenderTexEnvMask = 7u << kKWSWRenderTexEnvShift;

// Unit flags.
constexpr Uint8 kKWSWUnitTexturing = 0x01;
constexpr Uint8 kKWSWUnitMagLinear = 0x02;
constexpr Uint8 kKWSWUnitMinLinear = 0x04;
constexpr Uint8 kKWSWUnitMipmapped = 0x08;
constexpr Uint8 kKWSWUnitClamp = 0x10;

// A vertex ready for the triangle set-up: x and y in sixteenths of a pixel, z the 16-bit depth,
// colour 0xAARRGGBB, s and t in sixteenths of a texel.
struct SWScreenVertex
{
    Sint32 x;
    Sint32 y;
    Sint32 z;
    Sint32 colour;
    Sint32 s;
    Sint32 t;
};

struct SWTextureUnit
{
    Uint32 texture = 0;
    float widthScale = 0.0f;
    float heightScale = 0.0f;
    // 8 x the texture-coordinate set the unit reads.
    Uint32 coordinateSet = 0;
    Uint32 coordinateOffset = 0;
    Uint32 replaceMaskLow = 0;
    Uint32 replaceMaskHigh = 0;
    Uint8 flags = 0;
};

// Values every software driver shares with the span and present stages: one driver draws at a
// time.
class cKWGDriverSoftware;

struct SWModuleState
{
    // The packed clear colour twice, the 16-bit clear depth four times.
    Uint64 clearColour = 0;
    Uint64 clearDepth = ~Uint64(0);
    cKWGDriverSoftware* currentDriver = nullptr;
    // Twice the signed area of the last triangle set up, in sixteenths squared; 0 when it was
    // rejected.
    Sint64 determinant = 0;
};
SWModuleState& KWSWGetModuleState();

// The graphics driver that draws without graphics hardware: all state is kept here, vertices
// are transformed and clipped on the processor and compiled span routines fill a 32-bit colour
// buffer and a 16-bit depth buffer in main memory.
class cKWGDriverSoftware : public cIKWGDriverBufferRegion,
                           public cIKWGDriverScreenCapture,
                           public cIKWGDriver,
                           public cPXRefCounted
{
public:
    // The cIKWGDriver part of a new driver with count 0, bilinear filtering off; null when it
    // cannot be made.
    static cIKWUnknown* Create();

    explicit cKWGDriverSoftware(bool bilinearAllowed);
    ~cKWGDriverSoftware() override;
    cKWGDriverSoftware(const cKWGDriverSoftware&) = delete;
    cKWGDriverSoftware& operator=(const cKWGDriverSoftware&) = delete;

    KW_GDRIVER_OVERRIDES

    // Deletes every buffer region and the table.
    void FreeAllBufferRegions();

    // Installs a frame of width x height for the current mode and puts the state into its
    // defaults. A driver without a window (tests, off-screen drawing) enters such a mode
    // directly through SetupMemoryFrame.
    void SetupFrame();
    void SetupMemoryFrame(Uint32 width, Uint32 height);
    void FreeFrame();

    // Draws the triangle with the current span routine when (a, b, c) is not turned away from
    // the viewer; interpolants are the routine's attribute flags.
    void SetupTriangle(const SWScreenVertex& a, const SWScreenVertex& b, const SWScreenVertex& c,
                       Uint32 interpolants);
    // The routine the next triangles are drawn with.
    KWSoftSpanRoutine spanRoutine = nullptr;

    // Bytes of the frame: colour row y at colourBase + colourPitch * y, depth row y at
    // depthBase + depthPitch * y.
    Uint8* GetColourBase() const { return colourBase; }
    Uint8* GetDepthBase() const { return depthBase; }
    Uint32 GetColourPitch() const { return colourPitch; }
    Uint32 GetFrameWidth() const { return frameWidth; }
    Uint32 GetFrameHeight() const { return frameHeight; }

    // The state the draw path reads, open to the driver's other stages and tests.
    Uint32 renderMode = 0;
    Uint32 combineMode = 0;
    Uint32 viewX = 0;
    Uint32 viewY = 0;
    Uint32 viewWidth = 0;
    Uint32 viewHeight = 0;
    // Row-major (transposed) matrices.
    float modelView[16] = {};
    float projection[16] = {};
    float composite[16] = {};
    float depthA = 0.0f;
    float depthB = 0.0f;
    bool orthographic = false;
    float clipRect[4] = {};
    float nearInvW = 0.0f;
    float farInvW = 0.0f;
    float depthBias = 0.5f;
    Sint32 polygonOffsetUnits = 0;
    Uint32 alphaRef = 0;
    Uint32 ambientColour = 0;
    bool depthTest = false;
    bool depthWrite = false;
    bool cullFace = false;
    bool blend = false;
    bool alphaTest = false;
    bool smoothShading = false;
    bool stateChanged = true;
    bool unitParamsFollowTexture = true;
    bool bilinearAllowed = false;
    bool imageBlend = false;
    bool textureMatrixOn = false;
    bool eyeLinearTexCoords = false;
    float texRowS[4] = {};
    float texRowT[4] = {};
    float eyeRowS[4] = {};
    float eyeRowT[4] = {};
    Sint32 vertexFormat = 0;
    Uint32 vertexStride = 0;
    Uint32 texCoordSetCount = 0;
    const Uint8* vertexData = nullptr;
    Uint32 texCoordOffset = 0;
    Uint32 colourOffset = 0;
    bool formatHasColour = false;
    bool useVertexRGB = true;
    bool useVertexAlpha = true;
    bool formatHasTexCoords = false;
    Uint32 activeUnit = 0;
    Uint32 unitLimit = 0;
    SWTextureUnit units[8];
    SWTextureStore textures;

private:
    // The body of the six image draws: blendSource for the coloured ones, alphaTestOnly for
    // the plain ones while image blending is on.
    void SWDrawPixels(Sint32 x, Sint32 y, Sint32 dstWidth, Sint32 dstHeight, Sint32 srcWidth,
                      Sint32 srcHeight, Uint32 format, Uint32 type, const void* pixels,
                      bool useColorKey, const void* colorKey, Uint32 colour, bool blendSource,
                      bool alphaTestOnly);
    // Flushes the queued triangles before a change the queued ones must not see.
    void _FlushTriangles();
    void _RecomputeComposite();
    void _RecomputeClipParameters();
    void _ResetRenderState();
    // Selects the unit the texture slots apply to; false when there is none.
    SWTextureUnit* _ActiveUnit();
    // Binds without touching the unit's flags; the scales follow the texture's size.
    void _SetUnitTexture(SWTextureUnit& unit, Uint32 texture);

    struct SWQueuedTriangle
    {
        SWScreenVertex v[3];
        Sint32 texture;
        Uint8 alphaRef;
        Uint8 cullFace;
        Uint8 unitFlags;
        Uint32 renderMode;
        Uint32 combineMode;
    };
    struct SWVertexCacheSet
    {
        SWVertex vertices[4];
        Uint32 indices[4];
        Uint8 flags[4];
        Uint8 state;
        Uint32 stamps[4];
    };
    void _InstallPrimitiveHandlers();
    void _Draw(Uint32 primitive, Sint32 count);
    void _DrawLines(Uint32 primitive, Sint32 count);
    Uint32 _NextIndex();
    void _Fetch(SWVertex& out, Uint8& flags);
    void _Transform(Uint32 index, SWVertex& out, Uint8& flags, bool full);
    SWScreenVertex _ToScreen(const SWVertex& v) const;

public:
    // Queues one triangle of clipped vertices, flushing a full queue first.
    void QueueTriangle(const SWVertex& a, const SWVertex& b, const SWVertex& c);

private:
    struct SWBufferRegion
    {
        std::vector<Uint8> pixels;
        Uint32 serial = 0;
        Uint32 saveCount = 0;
        Sint32 originX = 0;
        Sint32 originY = 0;
        Sint32 width = 0;
        Sint32 height = 0;
        Sint32 bytesPerPixel = 0;
        Sint32 pitch = 0;
        Sint32 kind = 0;
        bool inUse = false;
    };
    static cKWSoftPresentation* _NewPresentation(cKWGDriverSoftware& driver);
    void _Present();
    bool _StartPresentation();
    void _StopPresentation();
    // On activation: a driver left on the window-surface presenter tries the streaming one.
    void _RetryStreamingPresenter();
    static std::intptr_t _WindowProcedure(sPXWindow* window, const sPXWindowMessage& message);
    sPXWindow* window = nullptr;
    PXWindowProcedure clientWndProc = nullptr;
    bool skipPresenterPrepare = false;
    bool presentationRunning = false;
    bool paintHandled = false;
    bool initialised = false;
    // Only a driver that registered the window class unregisters it: another driver may use it.
    bool ownsWindowClass = false;
    void _ProbeSurfaceFormat();
    void _ResizePresentedTiles();
    void _BuildDirtyRuns();
    std::unique_ptr<cKWSoftPresentation> presentation;
    std::vector<Uint8> dirtyRuns;
    bool output565 = false;
    std::vector<SWBufferRegion> regions;
    Uint32 liveRegions = 0;
    std::vector<SWQueuedTriangle> triangleRing;
    std::vector<SWVertexCacheSet> vertexCache;
    Uint32 ringRead = 0;
    Uint32 ringWrite = 0;
    const void* indexData = nullptr;
    Uint32 indexType = 0;
    Uint32 nextIndex = 0;
    cKWSoftSpanCache spanCache;
    float* currentMatrix = modelView;
    Sint32 unpackRowLength = 0;
    Uint32 frameWidth = 0;
    Uint32 frameHeight = 0;
    Uint8* colourBase = nullptr;
    Uint32 colourPitch = 0;
    Uint8* depthBase = nullptr;
    Uint32 depthPitch = 0;
    std::vector<Uint8> frameBlock;
    Uint32 error = 0;
    std::vector<GDriverDisplayMode> modes;
    GDriverDisplayMode currentMode;
    Uint32 tilesPerRow = 0;
    Uint32 tileRows = 0;

public:
    // One word per 16 x 16 tile of the frame, row by row: 0 for a tile whose content must be
    // presented, else the signature of the saved image it holds.
    std::vector<Uint32> tileWords;
    const std::vector<Uint32>& GetTileWords() const { return tileWords; }
    // Reopens presentation after a resize or when the retry timer fires.
    bool ReopenPresentation();
    // The presenter frames are shown through (a display mode chooses one); null for none.
    void UsePresenter(cIKWSoftPresenter* presenter);
    // Shows the frame, or with useRuns the runs of tiles changed since they were last shown.
    void ShowFrame(Sint32 x, Sint32 y, Sint32 width, Sint32 height, bool useRuns);
    const std::vector<Uint8>& GetDirtyRuns() const { return dirtyRuns; }
    cKWSoftPresentation& GetPresentation() { return *presentation; }

    // Draws every queued triangle.
    void FlushTriangles() { _FlushTriangles(); }
    Uint32 drawCallCounter = 0;
    Uint32 queuedTriangles = 0;
    Uint32 drawRenderMode = 0;
    Uint32 drawCombineMode = 0;
    Uint32 vertexColourMask = 0;
    // Sets the words of the tiles the frame rectangle touches to 0.
    void MarkTilesDrawn(Sint32 x, Sint32 y, Sint32 width, Sint32 height);
};
