/*
 * Simulates lava as a depth on each vertex of the city's terrain grid, moves it downhill and draws
 * it as a translucent sheet. StartEruption marks the source and asks for animation ticks.
 * DoMessage passes each tick on, FlowStep adds, moves and cools lava, and UpdateMesh then
 * refreshes the vertices that Draw reads. These steps share mActiveRect, the bounds of the
 * vertices to process, so lava outside it is not moved. Cooling lava raises the ground and leaves
 * crust decals, while spreading lava can start fires and steam. Tunables and textures are shared
 * by all flows and loaded in Init, which must run first.
 */
#include "terrain/water/cTRNLavaFlow.h"

#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cIVYRApp.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRPropOccupantTerrainDecal.h"
#include "effects/cIVYRDisasterLayer.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/VYRCurrentView.h"
#include "render/VYRRenderApp.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRTextureManager.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/context/cVYRDrawContext.h"
#include "render/decals/cIVYRDecalShadowList.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRFlammabilitySimulator.h"
#include "terrain/TRNGrid.h"
#include "terrain/engine/cTRNTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

// Share of a border vertex's lava lost per unit of elapsed time: an elapsed value of 1000 drains
// 1000 * 1e-7, a ten-thousandth of what is there.
constexpr Float32 kLavaEdgeDrain = 1.0e-7f;
// Applied once, when the tunables are read: a flow rate property of 5 becomes 0.000005 per unit of
// elapsed time.
constexpr Float32 kLavaFlowRateScale = 1.0e-6f;
constexpr Float32 kLavaDiagonalFactor = 1.4142135f;
// Cooling removes lava below this depth outright. Scaling by kLavaThinKeep alone would shrink it
// for a very long time and keep the active rectangle large.
constexpr Float32 kLavaThinDepth = 0.1f;
constexpr Float32 kLavaThinKeep = 0.9f;
// Lava steams only while its surface lies less than this far below the water surface.
constexpr Float32 kLavaSteamBand = 2.0f;
constexpr Uint32 kLavaFireCellsDivisor = 6;
// The cause a fire that lava set carries.
constexpr Uint32 kLavaFireCause = 3;
constexpr Uint32 kLavaDecalType = 0x7ab50e44;
constexpr Uint32 kLavaDecalGroup = 0x891b0e1a;
constexpr Uint32 kLavaCrustInstance = 0x0999d1b7;
constexpr Uint32 kLavaNotifySource = 3;
// Row indices count from the first vertex of a row, so 256 cells on a tile of that width peak at
// 255 + 2 + 256 = 513, well inside 16 bits.
constexpr Uint32 kLavaMaxIndexedCells = 256;
constexpr Float32 kLavaTextureScale = 0.00109375f;
// Indexed by zoom level, so a zoom must be clamped to 0..4 before it is used here.
constexpr Float32 kLavaZoomScales[5] = {1.0f, 2.0f, 4.0f, 8.0f, 16.0f};
// Vertices added on every side of the camera's ground footprint: the lava stands above the
// ground plane the footprint lies on.
constexpr Sint32 kLavaFootprintMargin = 12;

// An empty rectangle has to be replaced, not extended: growing {0, 0, -1, -1} by the point (5, 7)
// with min and max alone would give {0, 0, 5, 7} and take in every vertex back to the corner.
void _LavaGrow(KWRect& rect, Sint32 x, Sint32 z)
{
    if (rect.left > rect.right || rect.top > rect.bottom)
        rect = {x, z, x, z};
    else
        rect = {std::min(rect.left, x), std::min(rect.top, z), std::max(rect.right, x),
                std::max(rect.bottom, z)};
}

// Both ends of a rectangle are inclusive, so left == right still holds one column and only crossed
// ends mean empty.
bool _LavaEmpty(const KWRect& rect)
{
    return rect.left > rect.right || rect.top > rect.bottom;
}

// A world coordinate to a whole number of cells, safe for any float.
Sint32 _LavaCells(Float32 value, Float32 cellSize, Sint32 limit)
{
    // Floor, not truncation, keeps positions left of the origin in negative cells: with a cell
    // size of 16, 40 gives 2 and -1 gives -1. The negated test below also catches NaN, which fails
    // every comparison, and the limits keep the cast to an integer in range.
    const Float32 cells = std::floor(value / cellSize);
    if (!(cells >= -static_cast<Float32>(limit)))
        return -limit;
    return cells > static_cast<Float32>(limit) ? limit : static_cast<Sint32>(cells);
}

// Builds two triangles for each cell of one row, to be reused for all rows by moving the start of
// the vertex stream. A row has n + 1 vertices, so the vertex beyond i in the next row is i + 1 +
// n: with 64 cells, cell 0 gives 0, 65, 66 and 0, 66, 1.
void _LavaBuildRowIndices(sTRNLavaData& data, Sint32 cellsX)
{
    const Uint32 cells = static_cast<Uint32>(std::clamp<Sint32>(cellsX, 0, kLavaMaxIndexedCells));
    if (data.rowIndexCells == cells && !data.rowIndices.empty())
        return;
    data.rowIndexCells = cells;
    data.rowIndices.clear();
    const Uint32 n = static_cast<Uint32>(std::max(cellsX, 0));
    for (Uint32 i = 0; i < cells; ++i)
        for (const Uint32 index : {i, i + 1 + n, i + 2 + n, i, i + 2 + n, i + 1})
            data.rowIndices.push_back(static_cast<Uint16>(index));
}

// Clearing each pointer after its release makes a second call harmless, which matters because both
// the shutdown callback and TRNReleaseLavaData come here.
void _LavaReleaseTextures(sTRNLavaData& data)
{
    for (cVYRTexture*& frames : data.frames)
    {
        if (frames)
            frames->Release();
        frames = nullptr;
    }
    if (data.sideWall)
        data.sideWall->Release();
    data.sideWall = nullptr;
}

void _LavaCleanUp(void*)
{
    // The textures are plain pointers, so they must be released before the assignment below
    // overwrites them.
    _LavaReleaseTextures(TRNGetLavaData());
    TRNGetLavaData() = sTRNLavaData{};
}

// The frame lists for the zoom levels have consecutive instance numbers. A failed lookup stores
// null, so the slot is drawn untextured and skipped on release.
void _LavaLoadTextures(sTRNLavaData& data)
{
    cKWRefPtr<cIVYRTextureManager> textures;
    if (!KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures))
        return;
    for (Uint32 zoom = 0; zoom < sTRNLavaData::kZoomLevels; ++zoom)
        if (!textures->GetTexture(sTRNLavaData::kFramesInstance + zoom, &data.frames[zoom]))
            data.frames[zoom] = nullptr;
    if (!textures->GetTexture(sTRNLavaData::kSideWallInstance, &data.sideWall))
        data.sideWall = nullptr;
}

// A handle the texture service let go of keeps no names.
bool _LavaHasFrames(const cVYRTexture* texture)
{
    return texture && texture->names && texture->nameCount > 0;
}

// Fills the shared data once. It is marked loaded even when the exemplar or a texture could not be
// found, so later Init calls do not search again.
void _LavaLoad(sTRNLavaData& data)
{
    if (cIVYRApp* app = VYRGetCachedApp())
        app->AddShutdownCallback(&_LavaCleanUp, nullptr);
    // Defaults go in first, because Read leaves a tunable as it is when its property is missing.
    data.tunables = {};
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (resources &&
        resources->GetResource(cKWPersistResourceKey(kKWExemplarType,
                                                     sTRNLavaTunables::kExemplarGroup,
                                                     sTRNLavaTunables::kExemplarInstance),
                               kKWExemplarIID, exemplar.AsPPVoid(), 0, 0))
        data.tunables.Read(exemplar->GetPropertySet());
    _LavaLoadTextures(data);
    // The ramp image has no resource key known to this program: without it the ramp stays
    // empty and UpdateMesh leaves the sheet uncoloured and clear.
    data.loaded = true;
}

} // namespace

void sTRNLavaTunables::Read(const cIKWPropertyHolder* properties)
{
    // A value that is not a finite number would spread into the lava and the ground it raises.
    const auto number = [properties](Uint32 id, Float32& value)
    {
        // Reading into a copy means that a missing or non-finite property leaves the earlier value
        // in place.
        Float32 read = value;
        if (GetPropertyFloat32(properties, id, read) && std::isfinite(read))
            value = read;
    };
    number(0x69987e60, colorScale);
    // The starting value is scaled below as well when the property is missing, so Read must work
    // on freshly reset tunables: running it twice could apply the scale twice.
    Float32 rate = flowRate;
    GetPropertyFloat32(properties, 0x69987e61, rate);
    // A negative rate would pour lava uphill out of vertices that have none.
    flowRate = rate >= 0.0f && std::isfinite(rate) ? rate * kLavaFlowRateScale : 0.0f;
    number(0x69987e62, flowFullDrop);
    number(0x69987e63, crustRaiseFactor);
    GetPropertyUint8(properties, 0x69987e64, minAlpha);
    number(0x69987e65, alphaLow);
    number(0x69987e66, alphaHigh);
    number(0x69987e67, crustSize);
    number(0x69987e68, waterCoolingFactor);
    number(0x69987e69, igniteDepth);
    number(0x69987e6a, burnDepth);
    GetPropertyUint32(properties, 0x69987e6b, frameTime);
    number(0x69987e6c, solidDepth);
    GetPropertyUint32(properties, 0x69987e6d, crustLifetime);
    number(0x69987e6e, crustFadeIn);
    number(0x69987e6f, crustFadeOut);
}

// Maps depth to opacity: clear without lava, minAlpha up to alphaLow, then a straight ramp to 255
// at alphaHigh. With alphaLow 1, alphaHigh 5 and minAlpha 55, a depth of 3 gives 55 + 2 / 4 * 200
// = 155.
Uint8 sTRNLavaTunables::AlphaOf(Float32 lava) const
{
    // Written as a negation so that NaN also counts as no lava.
    if (!(lava > 0.0f))
        return 0;
    if (lava <= alphaLow)
        return minAlpha;
    if (lava >= alphaHigh)
        return 255;
    // The divisor is above zero here: the two tests before it leave only depths greater than
    // alphaLow and less than alphaHigh.
    const Float32 alpha =
        minAlpha + (lava - alphaLow) / (alphaHigh - alphaLow) * (255.0f - minAlpha);
    return static_cast<Uint8>(std::clamp(alpha, 0.0f, 255.0f));
}

sTRNLavaData& TRNGetLavaData()
{
    // Constructed on first use and shared by every flow, so a change to it reaches all of them.
    static sTRNLavaData data;
    return data;
}

void TRNReleaseLavaData()
{
    if (!TRNGetLavaData().loaded)
        return;
    // _LavaLoad added this callback. Taking it away first keeps the application from calling
    // _LavaCleanUp later for data that is already released.
    if (cIVYRApp* app = VYRGetCachedApp())
        app->RemoveShutdownCallback(&_LavaCleanUp, nullptr);
    _LavaReleaseTextures(TRNGetLavaData());
    TRNGetLavaData() = sTRNLavaData{};
}

// ---- Life

cTRNLavaFlow::~cTRNLavaFlow()
{
    Shutdown();
}

bool cTRNLavaFlow::Init()
{
    // The shared data is checked even on a repeated Init, since TRNReleaseLavaData may have
    // emptied it while this flow stayed initialized.
    sTRNLavaData& data = TRNGetLavaData();
    if (!data.loaded)
        _LavaLoad(data);
    if (mbInitialized)
        return true;
    mbInitialized = true;
    if (cIVYRCity* city = VYRGetCity())
    {
        mCellsX = std::max(city->GetCellCountX(), 0);
        mCellsZ = std::max(city->GetCellCountZ(), 0);
    }
    // Crusts and steam are keyed by blocks of 4 by 4 cells, see CoarseKey.
    mCoarseW = mCellsX / 4;
    mCoarseH = mCellsZ / 4;
    // Lava lies on cell corners, so there is one more vertex than cells in each direction and
    // valid vertex coordinates run from 0 to mCellsX and mCellsZ inclusive.
    mVertexCountX = mCellsX + 1;
    mVertexCountZ = mCellsZ + 1;
    _LavaBuildRowIndices(data, mCellsX);
    // The terrain and its cell size must be known before the vertices are laid out below, which
    // take their positions and heights from them.
    mpTerrain = dynamic_cast<cTRNTerrain*>(
        VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain));
    if (mpTerrain)
        mCellSize = mpTerrain->GetCellSize();
    const size_t count = static_cast<size_t>(mVertexCountX) * static_cast<size_t>(mVertexCountZ);
    mLava.assign(count, 0.0f);
    mVertices.assign(count, sTRNLavaVertex{});
    for (Sint32 iz = 0; iz < mVertexCountZ; ++iz)
        for (Sint32 ix = 0; ix < mVertexCountX; ++ix)
        {
            const Uint32 v = static_cast<Uint32>(mVertexCountX * iz + ix);
            sTRNLavaVertex& vertex = mVertices[v];
            vertex.x = static_cast<Float32>(ix) * mCellSize;
            vertex.y = _Altitude(v);
            vertex.z = static_cast<Float32>(iz) * mCellSize;
        }
    Sint32 zoom = 0;
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        if (const cVYRCameraControl* camera = renderer->GetCameraControl())
            zoom = std::clamp(camera->GetZoom(), 0, 4);
    // Draw rebuilds the coordinates only when the zoom changes, so the first zoom needs them here.
    _SetTextureZoom(zoom);
    // Each of these services may be absent. The code that uses them tests for null and then goes
    // without steam, fires or crust occupants.
    mpEffects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    mpFire = VYRGetFireDisasterManager(
        VYRGetCachedCitySubsystemAs<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer));
    mpFlammability = VYRGetCachedCitySubsystemAs<cIVYRFlammabilitySimulator>(
        kVYRSubsystemFlammabilitySimulator);
    mpOccupants = VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    _Register(true);
    return true;
}

bool cTRNLavaFlow::Shutdown()
{
    if (!mbInitialized)
        return true;
    // Cleared first, so that DoMessage ignores whatever arrives from here on. A steam end message
    // raised by the Stop calls below therefore cannot erase from mSteamByCell while the loop walks
    // it.
    mbInitialized = false;
    // FlowStep leaves a deferral open after it raises ground, so it has to be ended here while the
    // terrain pointer is still held.
    if (mpTerrain)
        mpTerrain->EndDeferredNotify();
    const sTRNLavaTunables& tunables = TRNGetLavaData().tunables;
    // Clearing the map afterwards drops this flow's references, so the fade has to be started
    // before that.
    for (auto& [key, crust] : mCrusts)
        crust.decal->StartFade(tunables.crustFadeOut, kVYRDecalFadeRemoveProp, 1.0f, 0.0f);
    mCrusts.clear();
    for (auto& [key, steam] : mSteamByCell)
        if (steam.effect)
            steam.effect->Stop(1);
    mSteamByCell.clear();
    _Register(false);
    if (mbInView)
        if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
            renderer->RemoveRenderHook(this);
    mbInView = false;
    if (mbTicking)
        VYRRemoveAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kTickPriority);
    mbTicking = false;
    mpFire.Reset();
    mpEffects.Reset();
    mpFlammability = nullptr;
    mpOccupants = nullptr;
    mLava.clear();
    mVertices.clear();
    mpTerrain.Reset();
    return true;
}

void cTRNLavaFlow::_Register(bool add)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    // Adding and removing go through the same list of types, so the two cannot drift apart.
    // Animation ticks are not among them: StartEruption asks for those separately.
    auto* target = static_cast<cIKWMessageTarget*>(this);
    for (Uint32 type : {kVYRMessagePreCityShutdown, kTRNMessageLavaSteamEnded})
        add ? server->AddTarget(target, type) : server->RemoveTarget(target, type);
}

// Sets the area that gains lava and the area where fires break out. It adds no lava itself; that
// happens in FlowStep at mSourceRate.
void cTRNLavaFlow::StartEruption(Float32 x, Float32 z, Float32 radius, bool animate)
{
    // A bound just past the tile: positions far outside stay outside, but adding or subtracting
    // the radius cannot overflow.
    const Sint32 limit = std::max(mCellsX, mCellsZ) + 1;
    const Sint32 cx = _LavaCells(x, 16.0f, limit);
    const Sint32 cz = _LavaCells(z, 16.0f, limit);
    Sint32 r = 0;
    // Fractions of a cell are dropped: a radius of 40 with cells of 16 gives 2, a square of 5 by 5
    // vertices. A radius below one cell, or NaN, leaves only the centre vertex.
    const Float32 cells = radius / mCellSize;
    if (cells >= 1.0f)
        r = cells >= static_cast<Float32>(limit) ? limit : static_cast<Sint32>(cells);
    // Clipped to vertex coordinates. A centre too far outside gives crossed ends, which the loops
    // over the source treat as empty: centre 70 and radius 2 on 64 cells give 68 to 64.
    mSourceRect = {std::max(cx - r, 0), std::max(cz - r, 0), std::min(cx + r, mCellsX),
                   std::min(cz + r, mCellsZ)};
    mActiveRect = mSourceRect;
    // This rectangle holds cells, not vertices, so its upper ends stop one short of those of the
    // source.
    mFireRect = {std::max(cx - mFireRadius, 0), std::max(cz - mFireRadius, 0),
                 std::min(cx + mFireRadius, mCellsX - 1), std::min(cz + mFireRadius, mCellsZ - 1)};
    mFireCells.SetRect(mFireRect.left, mFireRect.top, mFireRect.right, mFireRect.bottom);
    mFireCells.Reset(true);
    // The flag stores whether the hook was accepted, so a refused one is tried again at the next
    // eruption and an accepted one is not added twice.
    if (!mbInView)
        if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
            mbInView = renderer->AddRenderHook(this, kVYRRenderHookAfterDynamic, 1000);
    // Without animate no ticks are requested here, and the lava moves only if Tick or FlowStep is
    // called directly.
    if (animate && !mbTicking)
        mbTicking = VYRAddAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kTickPriority);
}

Float32 cTRNLavaFlow::GetLavaAt(Sint32 ix, Sint32 iz) const
{
    // Computed in 64 bits so that extreme coordinates cannot wrap round into the valid range.
    // Before Init and after Shutdown the array is empty and the answer is 0.
    const Sint64 index = static_cast<Sint64>(mVertexCountX) * iz + ix;
    if (mLava.empty() || index < 0 || index >= static_cast<Sint64>(mLava.size()))
        return 0.0f;
    return mLava[static_cast<size_t>(index)];
}

void cTRNLavaFlow::SetLavaAt(Sint32 ix, Sint32 iz, Float32 lava)
{
    if (ix < 0 || iz < 0 || ix >= mVertexCountX || iz >= mVertexCountZ)
        return;
    mLava[static_cast<size_t>(mVertexCountX * iz + ix)] = lava;
    // The rectangle has to cover the new vertex, or FlowStep and UpdateMesh would pass it by. No
    // fires are lit on this path, since LavaArrives is not called.
    _LavaGrow(mActiveRect, ix, iz);
}

const sTRNLavaVertex* cTRNLavaFlow::GetRenderVertex(Sint32 ix, Sint32 iz) const
{
    if (ix < 0 || iz < 0 || ix >= mVertexCountX || iz >= mVertexCountZ)
        return nullptr;
    // Points into mVertices, so it is valid only until Init or Shutdown rebuilds or clears the
    // array.
    return &mVertices[static_cast<size_t>(mVertexCountX * iz + ix)];
}

Sint32 cTRNLavaFlow::CoarseKey(Sint32 x, Sint32 z) const
{
    // The last vertex row and column would fall in a block beyond the tile, so they are folded
    // into the last one. With 64 cells there are 16 blocks a row: x = 64, z = 9 gives 16 * 2 +
    // min(16, 15) = 47.
    return mCoarseW * std::min(z / 4, mCoarseH - 1) + std::min(x / 4, mCoarseW - 1);
}

Float32 cTRNLavaFlow::_Altitude(Uint32 vertex) const
{
    return mpTerrain ? mpTerrain->GetVertexAltitudeByIndex(vertex) : 0.0f;
}

bool cTRNLavaFlow::_UnderWater(Uint32 vertex) const
{
    return mpTerrain && mpTerrain->IsWetVertex(vertex);
}

// ---- Messages and time

bool cTRNLavaFlow::DoMessage(cIKWMessage* message)
{
    if (!message || !mbInitialized)
        return true;
    switch (message->GetType())
    {
    case kVYRMessagePreCityShutdown:
        Shutdown();
        break;
    case kTRNMessageLavaSteamEnded:
        // The first data word is the block key that LavaMeetsWater gave the effect. Erasing a key
        // that UpdateMesh has already removed does nothing.
        mSteamByCell.erase(static_cast<Sint32>(message->GetData1()));
        break;
    case kVYRMessageAnimationTick:
        Tick(message->GetData2());
        break;
    default:
        break;
    }
    return true;
}

// One step of the animation: advances the texture frame, moves the lava, spawns fires while the
// source is active, then ages the crusts.
void cTRNLavaFlow::Tick(Uint32 elapsed)
{
    const sTRNLavaData& data = TRNGetLavaData();
    const sTRNLavaTunables& tunables = data.tunables;
    if (const cVYRTexture* frames = data.frames[std::clamp(mZoomLevel, 0, 4)];
        _LavaHasFrames(frames))
    {
        // The addition stops at the largest 32-bit value, because wrapping round would make a long
        // wait look like a short one. Crust ages below are added up the same way.
        mFrameTime += std::min(elapsed, 0xffffffffu - mFrameTime);
        if (mFrameTime > tunables.frameTime)
        {
            // The excess is dropped, so even a long tick advances the texture by one frame at
            // most.
            mFrameTime = 0;
            mFrame = mFrame + 1 >= frames->nameCount ? 0 : mFrame + 1;
        }
    }
    FlowStep(elapsed);
    if (mSourceRate > 0.0f)
        SpawnFires();
    for (auto it = mCrusts.begin(); it != mCrusts.end();)
    {
        sCrust& crust = it->second;
        crust.age += std::min(elapsed, 0xffffffffu - crust.age);
        if (crust.age < tunables.crustLifetime)
        {
            ++it;
            continue;
        }
        crust.decal->StartFade(tunables.crustFadeOut, kVYRDecalFadeDrop, 1.0f, 0.0f);
        // Erasing the entry frees the block's key, so lava that is still cooling there can place a
        // new crust while the old one fades.
        it = mCrusts.erase(it);
    }
}

// Runs one step in a fixed order: feed the source, move and cool each vertex, widen the active
// rectangle, refresh the mesh, then tell the terrain what was raised. The mesh comes after the
// raising so that it picks up the new ground heights.
void cTRNLavaFlow::FlowStep(Uint32 elapsed)
{
    const sTRNLavaTunables& tunables = TRNGetLavaData().tunables;
    const Float32 tf = static_cast<Float32>(elapsed);
    const Float32 add = tf * mSourceRate;
    const Float32 edge = tf * kLavaEdgeDrain;
    // Capped at 1 so that a long tick turns at most all of a vertex's lava to ground, never more.
    const Float32 cool = std::min(tf * mCoolingRate, 1.0f);
    const Float32 coolWater = std::min(tunables.waterCoolingFactor * tf * mCoolingRate, 1.0f);
    // The thinning of shallow lava below does not depend on elapsed time, so it is skipped too
    // when no time has passed or the cooling rate is zero.
    const bool cooling = tf * mCoolingRate > 0.0f;
    KWRect changed{0, 0, -1, -1};
    if (!mbInitialized || mLava.empty())
        return;
    for (Sint32 z = mSourceRect.top; z <= mSourceRect.bottom; ++z)
        for (Sint32 x = mSourceRect.left; x <= mSourceRect.right; ++x)
        {
            // Source lava is added directly and does not go through LavaArrives, so it lights
            // nothing itself; fires near the source come from SpawnFires.
            mLava[static_cast<size_t>(mVertexCountX * z + x)] += add;
            _LavaGrow(mActiveRect, x, z);
        }
    const Sint32* offsets = mpTerrain ? mpTerrain->GetNeighbourOffsets() : nullptr;
    // The sweep works in place, so lava pushed to a vertex still ahead can move again in the same
    // step. Vertices outside the rectangle are not visited, so the lava gets at most one vertex
    // beyond it.
    for (Sint32 z = mActiveRect.top; z <= mActiveRect.bottom; ++z)
        for (Sint32 x = mActiveRect.left; x <= mActiveRect.right; ++x)
        {
            const Uint32 v = static_cast<Uint32>(mVertexCountX * z + x);
            Float32& lava = mLava[v];
            if (!(lava > 0.0f))
                continue;
            Float32 move = 0.0f;
            Sint64 to = -1;
            if (x == 0 || z == 0 || x == mCellsX || z == mCellsZ)
                // Lava on the tile's border leaves the tile.
                move = edge * lava;
            else if (const Sint32 k = offsets ? FlowDirection(v) : -1; k >= 0)
            {
                // Border vertices were handled above, so all eight neighbours of this one exist
                // and the sum stays inside the arrays.
                to = static_cast<Sint64>(v) + offsets[k];
                // Half the difference in surface height is what levels the two vertices: with
                // surfaces at 10 and 6, moving 2 leaves both at 8, and moving more would make the
                // lava slosh back.
                const Float32 drop =
                    ((_Altitude(v) + lava) - (_Altitude(static_cast<Uint32>(to)) + mLava[static_cast<size_t>(to)])) *
                    0.5f;
                // Gentle slopes flow slower in proportion: with flowFullDrop 4, a drop of 1 gets a
                // quarter of the rate. FlowDirection returns only downhill neighbours, so drop is
                // positive and a flowFullDrop of zero never reaches the division.
                const Float32 rate = drop < tunables.flowFullDrop
                                         ? tunables.flowRate * drop / tunables.flowFullDrop
                                         : tunables.flowRate;
                // Bounded by the lava present as well, since part of the drop may be bare ground.
                // The second min holds that bound however long the tick is.
                const Float32 cap = std::min(drop, lava);
                move = std::min(tf * cap * rate, cap);
            }
            if (move > 0.0f)
            {
                if (to >= 0)
                {
                    // Called before the addition, because it needs the depth on both sides of the
                    // change to see whether a threshold was crossed.
                    LavaArrives(static_cast<Uint32>(to), mLava[static_cast<size_t>(to)], move);
                    mLava[static_cast<size_t>(to)] += move;
                }
                lava -= move;
            }
            if (!cooling)
                continue;
            // Deep lava turns partly to ground, while shallower lava just fades by a tenth each
            // step and raises nothing. Without this split, thin films would go on building up the
            // terrain.
            if (lava >= tunables.solidDepth)
            {
                const Float32 solid = (_UnderWater(v) ? coolWater : cool) * lava;
                lava -= solid;
                PlaceCrust(x, z);
                if (mpTerrain)
                    mpTerrain->RaiseVertex(v, tunables.crustRaiseFactor * solid);
                _LavaGrow(changed, x, z);
            }
            else if (lava >= kLavaThinDepth)
                lava *= kLavaThinKeep;
            else
                lava = 0.0f;
        }
    // Takes in the one vertex by which the sweep may have pushed lava outwards. UpdateMesh, when
    // it has a colour ramp, shrinks the rectangle again to the vertices that really hold lava.
    if (!_LavaEmpty(mActiveRect))
        mActiveRect = {std::max(mActiveRect.left - 1, 0), std::max(mActiveRect.top - 1, 0),
                       std::min(mActiveRect.right + 1, mCellsX),
                       std::min(mActiveRect.bottom + 1, mCellsZ)};
    UpdateMesh();
    if (_LavaEmpty(changed) || !mpTerrain)
        return;
    // Only the vertices that were raised are reported; steps that raised nothing returned above
    // and do not count towards the flush.
    mpTerrain->NotifyChanged(true, true, &changed, kLavaNotifySource);
    if (++mNotifyCount >= static_cast<Sint32>(kNotifyFlushSteps))
    {
        mpTerrain->EndDeferredNotify();
        mNotifyCount = 0;
    }
    mpTerrain->BeginDeferredNotify();
}

// Picks the neighbour with the steepest drop between lava surfaces, or -1 when none is lower. Ties
// keep the neighbour tested first, because a later one must be strictly better.
Sint32 cTRNLavaFlow::FlowDirection(Uint32 vertex) const
{
    if (!mpTerrain)
        return -1;
    const Sint32 x = static_cast<Sint32>(vertex) % mVertexCountX;
    const Sint32 z = static_cast<Sint32>(vertex) / mVertexCountX;
    // The mask leaves out neighbours beyond the tile, so the offsets are never applied past an
    // edge.
    const Uint8 mask = TRNNeighbourMask(static_cast<Uint32>(x), static_cast<Uint32>(z),
                                        static_cast<Uint32>(mCellsX), static_cast<Uint32>(mCellsZ));
    const Sint32* offsets = mpTerrain->GetNeighbourOffsets();
    const Float32 surface = _Altitude(vertex) + mLava[vertex];
    Sint32 best = -1;
    Float32 bestDrop = 0.0f;
    const auto test = [&](Sint32 k)
    {
        if (!(mask & (1u << k)))
            return;
        const Uint32 n = static_cast<Uint32>(static_cast<Sint32>(vertex) + offsets[k]);
        const Float32 drop = surface - (_Altitude(n) + mLava[n]);
        if (drop > bestDrop)
        {
            best = k;
            bestDrop = drop;
        }
    };
    for (const Sint32 k : {0, 2, 4, 6})
        test(k);
    // A diagonal neighbour is 1.414 times as far away, so it must drop that much more to be as
    // steep. If the best straight drop is 3, a diagonal needs more than 4.24: 4 loses and 4.5
    // wins.
    bestDrop *= kLavaDiagonalFactor;
    for (const Sint32 k : {1, 3, 5, 7})
        test(k);
    return best;
}

// Acts only when this arrival crosses a threshold, not on every step spent above it. With
// igniteDepth 1, going from 0.8 to 1.1 ignites, and from 1.1 to 1.4 does not. An arrival that
// crosses both thresholds at once only ignites.
void cTRNLavaFlow::LavaArrives(Uint32 vertex, Float32 before, Float32 added)
{
    const sTRNLavaTunables& tunables = TRNGetLavaData().tunables;
    const Float32 after = before + added;
    if (before < tunables.igniteDepth && tunables.igniteDepth <= after)
        _IgniteAround(vertex, false);
    else if (before < tunables.burnDepth && tunables.burnDepth <= after)
        _IgniteAround(vertex, true);
}

void cTRNLavaFlow::_IgniteAround(Uint32 vertex, bool burn)
{
    if (!mpFlammability || !mpFire)
        return;
    const Sint32 x = static_cast<Sint32>(vertex) % mVertexCountX;
    const Sint32 z = static_cast<Sint32>(vertex) / mVertexCountX;
    // A vertex is the shared corner of four cells: vertex (5, 7) touches cells 4 and 5 in columns
    // 6 and 7 of z. On the border some of these lie off the tile and are skipped.
    for (Sint32 cz = z - 1; cz <= z; ++cz)
        for (Sint32 cx = x - 1; cx <= x; ++cx)
        {
            if (cx < 0 || cz < 0 || cx >= mCellsX || cz >= mCellsZ ||
                !mpFlammability->IsFlammable(cx, cz))
                continue;
            if (!burn)
            {
                mpFire->StartFireInCell(cx, cz, 0, 1, 0);
                mpFire->SetFireCause(kLavaFireCause);
            }
            // The fire manager gives no ignition of a cell's occupants: burning starts nothing.
        }
}

void cTRNLavaFlow::SpawnFires()
{
    // Integer division, so a radius of 10 gives 100 / 6 = 16 tries per tick and a radius below 3
    // gives none.
    const Sint32 turns = mFireRadius * mFireRadius / static_cast<Sint32>(kLavaFireCellsDivisor);
    for (Sint32 turn = 0; turn < turns; ++turn)
    {
        Sint32 x = 0, z = 0;
        if (!mFireCells.Next(x, z))
        {
            // When the cells of the rectangle are used up the sequence starts over, and this turn
            // is spent on the reset.
            mFireCells.Reset(true);
            continue;
        }
        if (mpFlammability && mpFire && mpFlammability->IsFlammable(x, z))
            mpFire->StartFireInCell(x, z, 0, 1, 0);
    }
}

// Keeps at most one crust in each block of 4 by 4 cells; the first vertex there to solidify
// decides the position. FlowStep calls this for every cooling vertex, so most calls should end at
// the key test.
void cTRNLavaFlow::PlaceCrust(Sint32 x, Sint32 z)
{
    const Sint32 key = CoarseKey(x, z);
    if (mCrusts.count(key))
        return;
    const sTRNLavaTunables& tunables = TRNGetLavaData().tunables;
    cKWRefPtr<cVYRPropOccupantTerrainDecal> decal(new cVYRPropOccupantTerrainDecal());
    decal->Init();
    sCrust crust;
    crust.decal = static_cast<cIVYRPropOccupantTerrainDecal*>(decal.get());
    crust.decal->SetTexture(cKWPersistResourceKey(kLavaDecalType, kLavaDecalGroup,
                                                  kLavaCrustInstance),
                            tunables.crustSize);
    // Fades in from clear to full strength, the reverse of the fade that Tick and Shutdown start.
    crust.decal->StartFade(tunables.crustFadeIn, kVYRDecalFadeKeep, 0.0f, 1.0f);
    const Uint32 v = static_cast<Uint32>(mVertexCountX * z + x);
    decal->SetPosition(static_cast<Float32>(x) * mCellSize, _Altitude(v),
                       static_cast<Float32>(z) * mCellSize);
    if (mpOccupants)
        mpOccupants->InsertOccupant(decal->GetOccupant(), 0);
    mCrusts.emplace(key, std::move(crust));
}

// The lava must be deep enough, on a wet vertex and just under the water surface. With water at
// 250 and ground at 245, a depth of 4 is 1 below and steams; a depth of 2 is 3 below and a depth
// of 6 rises above the water, so neither does.
bool cTRNLavaFlow::_QualifiesForSteam(Uint32 vertex) const
{
    if (!(mLava[vertex] > TRNGetLavaData().tunables.solidDepth) || !_UnderWater(vertex))
        return false;
    // No null test is needed for the terrain: _UnderWater returns false without one.
    const Float32 below = mpTerrain->GetWaterSurfaceAltitudeByIndex(vertex) -
                          (_Altitude(vertex) + mLava[vertex]);
    return below >= 0.0f && below < kLavaSteamBand;
}

void cTRNLavaFlow::UpdateMesh()
{
    // Ends steam first, so that a freed block can get a new effect from another of its vertices in
    // the pass below. Only the vertex that started the effect is checked, not the whole block.
    for (auto it = mSteamByCell.begin(); it != mSteamByCell.end();)
    {
        if (_QualifiesForSteam(it->second.vertex))
        {
            ++it;
            continue;
        }
        if (it->second.effect)
            it->second.effect->Stop(0);
        it = mSteamByCell.erase(it);
    }
    const sTRNLavaData& data = TRNGetLavaData();
    // Leaving here keeps the vertices and the active rectangle as they were.
    if (data.colourRamp.empty() || _LavaEmpty(mActiveRect))
        return;
    const sTRNLavaTunables& tunables = data.tunables;
    const Sint32 maxColour = static_cast<Sint32>(data.colourRamp.size()) - 1;
    // One vertex wider than the active rectangle, so that vertices the lava has just left are
    // written back to ground height and zero alpha.
    const KWRect area{std::max(mActiveRect.left - 1, 0), std::max(mActiveRect.top - 1, 0),
                      std::min(mActiveRect.right + 1, mCellsX),
                      std::min(mActiveRect.bottom + 1, mCellsZ)};
    KWRect active{0, 0, -1, -1};
    for (Sint32 z = area.top; z <= area.bottom; ++z)
        for (Sint32 x = area.left; x <= area.right; ++x)
        {
            const Uint32 v = static_cast<Uint32>(mVertexCountX * z + x);
            const Float32 lava = mLava[v];
            if (lava > 0.0f)
                _LavaGrow(active, x, z);
            sTRNLavaVertex& vertex = mVertices[v];
            vertex.y = _Altitude(v) + lava;
            if (_QualifiesForSteam(v))
                LavaMeetsWater(x, z);
            // The depth picks an entry of the ramp, held to its ends: with colorScale 10 and 256
            // entries, depth 3 gives 30 and depth 40 gives 255. Comparing as floats first keeps
            // huge values out of the cast, and NaN takes entry 0.
            const Float32 scaled = tunables.colorScale * lava;
            const Sint32 index =
                !(scaled > 0.0f) ? 0
                : scaled >= static_cast<Float32>(maxColour) ? maxColour
                                                            : static_cast<Sint32>(scaled);
            vertex.red = data.colourRamp[index][0];
            vertex.green = data.colourRamp[index][1];
            vertex.blue = data.colourRamp[index][2];
            vertex.alpha = tunables.AlphaOf(lava);
        }
    mActiveRect = active;
}

// Starts one steam effect per block. It may be called only for a vertex that passed
// _QualifiesForSteam, which guarantees the terrain used below.
void cTRNLavaFlow::LavaMeetsWater(Sint32 x, Sint32 z)
{
    const Sint32 key = CoarseKey(x, z);
    if (mSteamByCell.count(key) || !mpEffects)
        return;
    cIVYREffect* made = nullptr;
    if (!mpEffects->CreateEffect("lava_meets_water", &made) || !made)
        return;
    sSteam steam;
    steam.vertex = static_cast<Uint32>(mVertexCountX * z + x);
    steam.effect.Attach(made);
    // The key travels with the finish message, which lets DoMessage find and drop this record when
    // the effect ends by itself.
    steam.effect->SetFinishMessage(kTRNMessageLavaSteamEnded, static_cast<Uint32>(key));
    cVYRModelTransform at;
    at.translation[0] = static_cast<Float32>(x) * mCellSize;
    // Placed on the water surface, not on the lava, which lies below it here.
    at.translation[1] = mpTerrain->GetWaterSurfaceAltitudeByIndex(steam.vertex);
    at.translation[2] = static_cast<Float32>(z) * mCellSize;
    at.kind = cVYRModelTransform::kTranslationSet;
    steam.effect->Place(at);
    steam.effect->Start(0);
    mSteamByCell.emplace(key, std::move(steam));
}

// Draws the sheet and then its walls at the tile's edges, and returns true whether or not anything
// was drawn.
bool cTRNLavaFlow::Draw(cVYRDrawContext& context)
{
    if (_LavaEmpty(mActiveRect) || mVertices.empty())
        return true;
    cIVYRApp* app = VYRRenderApp();
    const cIVYRRenderSettings* settings = app ? app->GetRenderSettings() : nullptr;
    if (settings && !settings->GetBool(cIVYRRenderSettings::kRenderWaterEffects))
        return true;
    const KWRect visible = _VisibleRect(context);
    if (_LavaEmpty(visible))
        return true;
    // The texture coordinates are stored in the vertices, so a new zoom must rewrite them before
    // the rows are drawn.
    const Sint32 zoom = std::clamp(context.zoom, 0, 4);
    if (zoom != mZoomLevel)
        _SetTextureZoom(zoom);
    if (!context.GetDriver())
        return true;
    // A translucent sheet over the ground: blended by the vertices' alpha, depth-tested but
    // writing no depth, so that what is drawn after it still shows through.
    static const cVYRDrawStateBits state{true,
                                         false,
                                         true,
                                         false,
                                         true,
                                         1,
                                         false,
                                         kKWGDriverCompare_LessOrEqual,
                                         kKWGDriverBlend_SrcAlpha,
                                         kKWGDriverBlend_OneMinusSrcAlpha,
                                         cVYRDrawStateBits::kDontCare,
                                         cVYRDrawStateBits::kDontCareReference,
                                         1,
                                         cVYRDrawStateBits::kDontCare};
    context.FetchViewTransform();
    context.ApplyDrawState(state);
    const cVYRTexture* frames = TRNGetLavaData().frames[mZoomLevel];
    const bool textured = _LavaHasFrames(frames);
    context.SetTexturing(textured, 0);
    // The frame counts on from a zoom level whose list may have had more frames.
    if (textured)
        context.BindTexture(frames->names[mFrame < frames->nameCount ? mFrame : 0], 0);
    _DrawRows(context, visible);
    _DrawSideWalls(context, visible);
    // Texturing, blending and depth writing are put back, so that later drawing does not inherit
    // the settings of a translucent sheet.
    context.SetTexturing(false, 0);
    context.SetBlending(false);
    context.SetDepthWrite(true);
    return true;
}

// Cuts the active rectangle down to what the camera can see. The result may have crossed ends,
// which Draw tests for; without a view transform nothing is cut.
KWRect cTRNLavaFlow::_VisibleRect(cVYRDrawContext& context) const
{
    KWRect rect = mActiveRect;
    cVYRViewTransform* view = context.GetViewTransform();
    if (!view)
        return rect;
    const Sint32 limit = std::max(mCellsX, mCellsZ) + kLavaFootprintMargin + 1;
    const auto down = [&](Float32 value) { return _LavaCells(value, mCellSize, limit); };
    // Rounds up by flooring the negated value: with cells of 16, 33 becomes -floor(-2.06) = 3.
    // Lower bounds round down and upper ones up, so cells that are partly in view stay in.
    const auto up = [&](Float32 value) { return -_LavaCells(-value, mCellSize, limit); };
    const auto cut = [&rect](const KWRect& by)
    {
        rect = {std::max(rect.left, by.left), std::max(rect.top, by.top),
                std::min(rect.right, by.right), std::min(rect.bottom, by.bottom)};
    };
    Vec3 low, high;
    view->GetViewBounds(low, high);
    // Bounds no camera has set yet cut nothing, as for the ground.
    if (high.x > low.x && high.z > low.z)
        cut({std::max(down(low.x), 0), std::max(down(low.z), 0), std::min(up(high.x), mCellsX),
             std::min(up(high.z), mCellsZ)});
    // The footprint lies on the ground plane under the screen, which a view that no camera set
    // up has not got.
    if (view->valid)
    {
        view->GetGroundFootprint(nullptr, nullptr, &low, &high);
        cut({down(low.x) - kLavaFootprintMargin, down(low.z) - kLavaFootprintMargin,
             up(high.x) + kLavaFootprintMargin, up(high.z) + kLavaFootprintMargin});
    }
    return rect;
}

void cTRNLavaFlow::_DrawRows(cVYRDrawContext& context, const KWRect& visible)
{
    const sTRNLavaData& data = TRNGetLavaData();
    // Limited to the columns for which indices were built.
    const Sint32 cells = std::min(mCellsX, static_cast<Sint32>(data.rowIndexCells));
    if (cells <= 0 || data.rowIndices.size() < static_cast<size_t>(6 * cells))
        return;
    // The graphics settings report no hardware vertex buffers, as for the ground: each run goes
    // to the driver straight from the sheet's vertices.
    // The cells around the lava's vertices: those on its rim fade out to the clear ground.
    const Sint32 x0 = std::max(visible.left - 1, 0), x1 = std::min(visible.right, cells - 1);
    const Sint32 z0 = std::max(visible.top - 1, 0), z1 = std::min(visible.bottom, mCellsZ - 1);
    for (Sint32 z = z0; z <= z1; ++z)
    {
        const sTRNLavaVertex* row = &mVertices[static_cast<size_t>(mVertexCountX * z)];
        const sTRNLavaVertex* next = row + mVertexCountX;
        // A cell is drawn if at least one of its four corners has alpha: lit looks at the two
        // vertices of one column, shows at both columns.
        const auto lit = [&](Sint32 x) { return row[x].alpha != 0 || next[x].alpha != 0; };
        const auto shows = [&](Sint32 x) { return lit(x) || lit(x + 1); };
        bool streamed = false;
        for (Sint32 x = x0; x <= x1;)
        {
            if (!shows(x))
            {
                ++x;
                continue;
            }
            // Neighbouring visible cells are joined into one draw call. Cells 3 to 5, for example,
            // start at index 18 and use 18 indices, as each cell takes 6.
            Sint32 end = x + 1;
            while (end <= x1 && shows(end))
                ++end;
            // The stream starts at this row's first vertex, which is what the shared indices count
            // from. It is set once per row, and not at all for a row with nothing to show.
            if (!streamed)
                context.SetVertexStream(kTRNLavaVertexFormat, 0, row);
            streamed = true;
            context.DrawIndexed(kKWGDriverPrimitive_Triangles, static_cast<Uint32>(6 * (end - x)),
                                &data.rowIndices[static_cast<size_t>(6 * x)]);
            x = end;
        }
    }
}

// Closes the sheet where lava meets the edge of the tile, so that one cannot look underneath it.
// Each edge that is touched becomes one triangle strip of top and ground vertices in pairs.
void cTRNLavaFlow::_DrawSideWalls(cVYRDrawContext& context, const KWRect& visible)
{
    const cVYRTexture* texture = TRNGetLavaData().sideWall;
    const bool textured = _LavaHasFrames(texture);
    const Float32 scale = kLavaZoomScales[mZoomLevel] * kLavaTextureScale;
    const Sint32 x0 = std::max(visible.left - 1, 0), x1 = std::min(visible.right + 1, mCellsX);
    const Sint32 z0 = std::max(visible.top - 1, 0), z1 = std::min(visible.bottom + 1, mCellsZ);
    // Each edge the lava reaches: along x at rows 0 and cellsZ, along z at columns 0 and cellsX.
    const struct
    {
        bool touches;
        bool alongX;
        Sint32 fixed;
    } edges[4] = {{visible.top == 0, true, 0},
                  {visible.bottom == mCellsZ, true, mCellsZ},
                  {visible.left == 0, false, 0},
                  {visible.right == mCellsX, false, mCellsX}};
    bool first = true;
    for (const auto& edge : edges)
    {
        if (!edge.touches)
            continue;
        mWall.clear();
        const Sint32 from = edge.alongX ? x0 : z0, to = edge.alongX ? x1 : z1;
        for (Sint32 i = from; i <= to; ++i)
        {
            const Sint32 x = edge.alongX ? i : edge.fixed, z = edge.alongX ? edge.fixed : i;
            const Uint32 v = static_cast<Uint32>(mVertexCountX * z + x);
            const sTRNLavaVertex& top = mVertices[v];
            const Float32 along = edge.alongX ? top.x : top.z;
            // From the lava surface down to the ground, in the surface's colour and alpha.
            for (const Float32 y : {top.y, _Altitude(v)})
                mWall.push_back({top.x, y, top.z, top.blue, top.green, top.red, top.alpha,
                                 along * scale, y * scale});
        }
        // Two pairs are the least that make a piece of wall.
        if (mWall.size() < 4)
            continue;
        // The wall texture replaces the lava frames only once there is a wall to draw, and it then
        // stays bound for the remaining edges.
        if (first)
        {
            context.SetTexturing(textured, 0);
            if (textured)
                context.BindTexture(texture->names[0], 0);
            first = false;
        }
        context.DrawArrays(kKWGDriverPrimitive_TriangleStrip, kTRNLavaWallVertexFormat,
                           static_cast<Uint32>(mWall.size()), mWall.data());
    }
}

// Expects a zoom from 0 to 4 and vertices whose x and z are already set. At zoom 0 the texture
// repeats about every 914 world units (1 / 0.00109375), at zoom 4 about every 57.
void cTRNLavaFlow::_SetTextureZoom(Sint32 zoom)
{
    mZoomLevel = zoom;
    const Float32 scale = kLavaZoomScales[zoom] * kLavaTextureScale;
    for (Sint32 iz = 0; iz < mVertexCountZ; ++iz)
        for (Sint32 ix = 0; ix < mVertexCountX; ++ix)
        {
            sTRNLavaVertex& vertex = mVertices[static_cast<size_t>(mVertexCountX * iz + ix)];
            vertex.u = vertex.x * scale;
            vertex.v = vertex.z * scale;
        }
}
