/*
 * Keeps a city's ground as a grid of vertices and answers height, water, normal and visibility
 * queries from it. Init sizes the grid and registers for messages, OnPostCityInit attaches the
 * view and computes normals and textures, and Shutdown releases what they acquired. Height changes
 * are reported through NotifyChanged, which refreshes the altitude range and the normals before it
 * posts messages. Water depths are kept apart, in the surface water's records, under the same
 * vertex index. Cell flags sit on the vertex at the cell's low x and low z corner.
 */
#include "terrain/engine/cTRNTerrain.h"

#include "app/VYRAppMessages.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWMessages.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWMessage.h"
#include "render/cIVYRLightingManager.h"
#include "render/decals/cIVYRDecalShadowList.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRWeatherSimulator.h"
#include "terrain/TRNBrushOperation.h"
#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/view/cTRNShoreWaves.h"
#include "terrain/view/cTRNTerrainCellOverlay.h"
#include "terrain/view/cTRNTerrainView.h"
#include "terrain/water/cTRNSurfaceWater.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{

constexpr Uint32 kTerrainTickPriority = 192;
constexpr Uint32 kTerrainEventPriority = 2;
constexpr Uint32 kZurNewMonthKind = 6;
constexpr Uint32 kVYRMessageWeatherCycleCompleted = 0x6716a4e6;

constexpr Uint32 kTerrainMessages[] = {kVYRMessagePostCityInit, kVYRMessageTerrainDoErosion,
                                       kVYRMessageWeatherCycleCompleted, kVYRMessageViewZRChange3};

// The id serves twice: the command server knows the command by it, and the message that carries
// the command has it as its type.
struct sTerrainCommand
{
    Uint32 id;
    const char* name;
    const char* arguments;
};

const sTerrainCommand kTerrainCommands[] = {
    {kTRNCommandGetAltitude, "GetAltitude", "x:float z:float"},
    {kTRNCommandSetAltitude, "SetAltitude", "x:float z:float altitude:float"},
    {kTRNCommandGetCellAltitude, "GetCellAltitude", "x:int z:int"},
    {kTRNCommandSetCellAltitude, "SetCellAltitude",
     "x:int z:int altitude:float ; x1:int z1:int x2:int z2:int altitude:float"},
    {kTRNCommandGetSeaLevel, "GetSeaLevel", ""},
    {kTRNCommandSetSeaLevel, "SetSeaLevel", "level:float"},
    {kTRNCommandApplyTerrainBrush, "ApplyTerrainBrush",
     "brush:int fromX:float fromZ:float toX:float toZ:float strength:float? size:float?"},
};

// The closing 0 stands for no brush: GetStandardBrushId answers false for it as it does for an
// index past the end.
const Uint32 kStandardBrushIds[] = {0xea312ef9, 0xca313035, 0xea312f77, 0x2a312f97,
                                    0xea313bb9, 0x8a31301c, 0x2a31304e, 0};

// Shown by every terrain of the program at once.
bool sbUndergroundView = false;

// A zero vector has no direction, so it yields the unit diagonal, about 0.577 in each part,
// instead of a division by zero.
void _Normalise(Float32 x, Float32 y, Float32 z, Float32 (&out)[3])
{
    const Float32 length = std::sqrt(x * x + y * y + z * z);
    if (length <= 0.0f)
    {
        const Float32 unit = 1.0f / std::sqrt(3.0f);
        out[0] = out[1] = out[2] = unit;
        return;
    }
    out[0] = x / length;
    out[1] = y / length;
    out[2] = z / length;
}

// Two 16-bit values in one word: (2, 5) gives 0x00020005. The halves are added, so a negative low
// half takes one from the high half: (2, -1) gives 0x0001FFFF.
Uint32 _Pack(Sint32 high, Sint32 low)
{
    return (static_cast<Uint32>(high) << 16) + static_cast<Uint32>(low);
}

} // namespace

cTRNTerrain::cTRNTerrain() = default;

cTRNTerrain::~cTRNTerrain()
{
    if (mbInitialized)
        Shutdown();
}

cIKWUnknown* cTRNTerrain::Create()
{
    return static_cast<cITRNTerrain*>(new cTRNTerrain());
}

// On success the caller receives a reference of its own. An unknown id returns false and leaves
// out untouched. The casts matter because the pointer travels as void and must already be that of
// the interface asked for.
bool cTRNTerrain::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kTRNTerrainIID || iid == kTRNTerrainAltIID || iid == kKWUnknownIID)
        *out = static_cast<cITRNTerrain*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cTRNTerrain::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

// ---- Life

void cTRNTerrain::_SetSize(Uint32 cellsX, Uint32 cellsZ)
{
    // There is one more vertex than cells along an axis: 64 x 64 cells have 65 x 65 = 4225
    // vertices. mWholeRect counts vertices with both ends included, here 0 to 64.
    mCellsX = cellsX;
    mCellsZ = cellsZ;
    mVertexCountX = cellsX + 1;
    mVertexCountZ = cellsZ + 1;
    mVertexCount = mVertexCountX * mVertexCountZ;
    mWholeRect = {0, 0, static_cast<Sint32>(cellsX), static_cast<Sint32>(cellsZ)};
    TRNFillNeighbourOffsets(mNeighbourOffsets, mVertexCountX);
}

// May be called again; it then shuts down first, which also drops the vertices. Vertices present
// before the call survive only if the terrain was not initialised and their count matches the
// city's size.
bool cTRNTerrain::Init()
{
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    if (mbInitialized)
        Shutdown();
    mbInitialized = true;
    mpCity = VYRGetCity();
    mpWater = VYRGetCachedCitySubsystemAs<cITRNSurfaceWater>(kVYRSubsystemSurfaceWater);
    // The terrain reads and writes the records of its own kind of surface water directly.
    mpWaterRecords = dynamic_cast<cTRNSurfaceWater*>(mpWater.get());
    const Sint32 cellsX = mpCity ? mpCity->GetCellCountX() : 0;
    const Sint32 cellsZ = mpCity ? mpCity->GetCellCountZ() : 0;
    _SetSize(static_cast<Uint32>(std::max(cellsX, 0)), static_cast<Uint32>(std::max(cellsZ, 0)));
    mSizeIndex = mpCity ? mpCity->GetCitySizeClass() : 0;
    if (mSizeIndex < tunables.sizeValues.size())
        mSizeValue = tunables.GetSizeValue(mSizeIndex);
    mShoreDistance.assign(mVertexCountZ, std::vector<Uint8>(mVertexCountX, 0));
    mpWeather = VYRGetCachedCitySubsystemAs<cIVYRWeatherSimulator>(kVYRSubsystemWeatherSimulator);
    mpFlora = VYRGetCachedCitySubsystemAs<cIVYRFloraSimulator>(kVYRSubsystemFloraSimulator);
    mpEffects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    mRandom.Seed(16);
    mSeaLevel = tunables.defaultSeaLevel;
    // Vertices of another count cannot belong to this city, so they are replaced with fresh ones
    // and the ground counts as new.
    if (mVertices.size() != mVertexCount)
    {
        mVertices.assign(mVertexCount, sTRNVertex{});
        mbLoadedFromSave = false;
    }
    // Three floats for each of the two triangles of a cell, one row of cells per buffer: 64 cells
    // need 384.
    mNormalRows[0].assign(2 * mCellsX * 3, 0.0f);
    mNormalRows[1].assign(2 * mCellsX * 3, 0.0f);
    if (mSavedDepths.size() != mVertexCount)
        mSavedDepths.assign(mVertexCount, 0);
    _Register(true);
    // Ground from a save is kept as it is. For a new city the water is initialised before the
    // ground is made.
    if (!mbLoadedFromSave)
    {
        if (mpWater)
            mpWater->Init();
        CreateNewCityGround();
    }
    return true;
}

bool cTRNTerrain::Shutdown()
{
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    _Register(false);
    // The waves and decals came from the view, so they are let go before it shuts down.
    mpShoreWaves.Reset();
    mpDecals.Reset();
    if (mpView)
        mpView->Shutdown();
    mpView.Reset();
    mbViewReady = false;
    _ReleaseReferences();
    mSavedDepths.clear();
    mVertices.clear();
    mbLoadedFromSave = false;
    return true;
}

void cTRNTerrain::_ReleaseReferences()
{
    mpEffects.Reset();
    mpFlora.Reset();
    mpWeather.Reset();
    mpSimulator.Reset();
    // A second pointer to the object that mpWater holds, so it must not outlast that reference.
    mpWaterRecords = nullptr;
    mpWater.Reset();
    mpCity = nullptr;
}

// Adds or removes the terrain everywhere by one path, so the two directions stay in step. A server
// that does not exist is skipped.
void cTRNTerrain::_Register(bool add)
{
    auto* target = static_cast<cIKWMessageTarget*>(this);
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
    {
        for (Uint32 type : kTerrainMessages)
            add ? server->AddTarget(target, type) : server->RemoveTarget(target, type);
        for (const sTerrainCommand& command : kTerrainCommands)
            add ? server->AddTarget(target, command.id) : server->RemoveTarget(target, command.id);
    }
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        for (const sTerrainCommand& command : kTerrainCommands)
            add ? commands->RegisterCommand(command.id, command.name, command.arguments)
                : commands->UnregisterCommand(command.id);
    // The simulator found here is kept in mpSimulator so that the removal goes to the very object
    // that was registered with.
    if (add)
    {
        mpSimulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
        if (mpSimulator)
            mpSimulator->AddZurEventNotification(target, kZurNewMonthKind, cPXString("cTRNTerrain"),
                                                 kTerrainEventPriority);
        VYRAddAnimationTickTarget(target, kTerrainTickPriority);
    }
    else
    {
        VYRRemoveAnimationTickTarget(target, kTerrainTickPriority);
        if (mpSimulator)
            mpSimulator->RemoveAllZurEventNotifications(target);
        mpSimulator.Reset();
    }
}

// Runs once; the flag is set before the work so that a nested call returns. The view is created
// here, then normals are computed before texturing.
void cTRNTerrain::OnPostCityInit()
{
    if (mbPostCityInitDone)
        return;
    mbPostCityInitDone = true;
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    mZoomLevel = view ? static_cast<Uint32>(std::clamp(view->zoomIndex, 0, 4)) : 0;
    if (!mpView)
    {
        void* raw = nullptr;
        if (cIKWCOM* com = KWGetCOM())
            com->GetClassObject(kTRNTerrainViewCID, kTRNTerrainViewIID, &raw);
        cKWRefPtr<cITRNTerrainView> asked;
        asked.Attach(static_cast<cITRNTerrainView*>(raw));
        // The class registered under the id may be another implementation. It is then refused and
        // the terrain's own view class is used.
        mpView = dynamic_cast<cTRNTerrainView*>(asked.get());
        if (!mpView)
            mpView = new cTRNTerrainView();
    }
    mpView->Init(this);
    // From here on, a changed cell flag also rebuilds the cell's triangles; before, it is only
    // stored.
    mbViewReady = true;
    mpShoreWaves = mpView->GetShoreWaves();
    mpDecals.Reset();
    if (cIKWUnknown* decals = mpView->GetDecalList(0))
        decals->QueryInterface(kVYRDecalShadowListIID, mpDecals.AsPPVoid());
    // The weather's moisture follows the ground, so it starts once the ground is there.
    if (cIVYRWeatherSimulator* weather =
            mpWeather
                ? mpWeather.get()
                : VYRGetCachedCitySubsystemAs<cIVYRWeatherSimulator>(kVYRSubsystemWeatherSimulator))
        weather->Start();
    // The ground made or read before the view was ready changed no normals: without them the
    // lighting leaves the whole ground dark, and the cliff marks the texturing reads are unset.
    _RecomputeNormals(mWholeRect);
    _Retexture(mWholeRect);
}

// Answers true whatever the message, a null one included. Commands arrive here as messages too.
bool cTRNTerrain::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    const Uint32 type = message->GetType();
    switch (type)
    {
        case kVYRMessagePostCityInit:
            OnPostCityInit();
            break;
        case kVYRMessageTerrainDoErosion:
            DoErosion(message->GetData1(), false);
            NotifyChanged(true, true, &mWholeRect, 1);
            break;
        case kVYRMessageViewZRChange3:
            if (message->GetData2() != mZoomLevel)
            {
                mZoomLevel = message->GetData2();
                _Retexture(mWholeRect);
            }
            break;
        case kVYRMessageAnimationTick:
            _OnAnimationTick(message->GetData2());
            break;
        case kTRNMessageDeferredReconcile:
            // The question must not open while a window holds the mouse: ask again later.
            if (cIKWWinMgr* windows = KWGetCachedWinManager())
            {
                cIKWMessageServer* server = KWGetCachedMessageServer();
                // While the mouse is captured a fresh copy of the message is posted to this
                // terrain, which repeats the test on its arrival. Without a message server nothing
                // is posted and the question is dropped.
                if (!windows->GetCapture())
                    Reconcile(false, true, true);
                else if (cKWRefPtr<cKWMessage> again =
                             server ? KWCreateMessage(kTRNMessageDeferredReconcile) : nullptr)
                    server->PostToTarget(again.get(), static_cast<cIKWMessageTarget*>(this));
            }
            break;
        default:
            // The type is compared with the command ids, and other messages pass without effect.
            // Both parameter blocks are handed on as they are.
            for (const sTerrainCommand& command : kTerrainCommands)
                if (command.id == type)
                    _DoCommand(type, message->GetDataAs<cKWCommandParameters>(1),
                               message->GetDataAs<cKWCommandParameters>(2));
            break;
    }
    return true;
}

// ---- Sampling

void cTRNTerrain::GetVertexXZ(Uint32 index, Uint32& ix, Uint32& iz) const
{
    // Before the size is set the row length is 0 and the division below would fail. With 65
    // vertices a row, index 200 is ix 5, iz 3.
    if (mVertexCountX == 0)
    {
        ix = iz = 0;
        return;
    }
    ix = index % mVertexCountX;
    iz = index / mVertexCountX;
}

// The far edges belong to the tile, so x can be exactly 16 * mCellsX, where no cell starts.
// _CellAt moves such a position into the last cell.
bool cTRNTerrain::IsInside(Float32 x, Float32 z) const
{
    return x >= 0.0f && x <= 16.0f * mCellsX && z >= 0.0f && z <= 16.0f * mCellsZ;
}

Float32 cTRNTerrain::GetVertexAltitudeByIndex(Uint32 index) const
{
    return index < mVertexCount ? mVertices[index].altitude : 0.0f;
}

Float32 cTRNTerrain::GetVertexAltitude(Uint32 ix, Uint32 iz) const
{
    return _IsVertex(ix, iz) ? mVertices[GetVertexIndex(ix, iz)].altitude : 0.0f;
}

// Splits a position into its cell and the offset inside it, from 0 to 16. With 64 cells x = 1024
// gives cell 63 and offset 16, not cell 64. Needs at least one cell each way, because mCellsX - 1
// wraps for 0; callers test that first or have a bounds test that implies it.
void cTRNTerrain::_CellAt(Float32 x, Float32 z, Uint32& cx, Uint32& cz, Float32& fx,
                          Float32& fz) const
{
    const Float32 fcx = std::floor(x / 16.0f);
    const Float32 fcz = std::floor(z / 16.0f);
    cx = std::min(static_cast<Uint32>(std::max(fcx, 0.0f)), mCellsX - 1);
    cz = std::min(static_cast<Uint32>(std::max(fcz, 0.0f)), mCellsZ - 1);
    fx = x - 16.0f * static_cast<Float32>(cx);
    fz = z - 16.0f * static_cast<Float32>(cz);
}

// Interpolates on the triangle that holds the point; the cell is divided along the line from its
// low corner to its high corner. With h00 = 10, h10 = 14, h11 = 20, fx = 8 and fz = 4 the result
// is 10 + (4 * 8 + 6 * 4) / 16 = 13.5. Outside the tile it is 0.
Float32 cTRNTerrain::GetAltitude(Float32 x, Float32 z) const
{
    if (!IsInside(x, z) || mCellsX == 0 || mCellsZ == 0)
        return 0.0f;
    Uint32 cx, cz;
    Float32 fx, fz;
    _CellAt(x, z, cx, cz, fx, fz);
    const Uint32 i = GetVertexIndex(cx, cz);
    const Float32 h00 = mVertices[i].altitude;
    const Float32 h10 = mVertices[i + 1].altitude;
    const Float32 h01 = mVertices[i + mVertexCountX].altitude;
    const Float32 h11 = mVertices[i + mVertexCountX + 1].altitude;
    if (fx > fz)
        return h00 + ((h10 - h00) * fx + (h11 - h10) * fz) / 16.0f;
    return h00 + ((h01 - h00) * fz + (h11 - h01) * fx) / 16.0f;
}

// Right and bottom are vertices too and must be on the grid. The order of the edges is not tested:
// a rectangle with left past right can pass, and callers that care ask TRNIsEmptyRect as well.
bool cTRNTerrain::_RectOnGrid(const KWRect& rect) const
{
    const auto onX = [this](Sint32 x) { return x >= 0 && static_cast<Uint32>(x) < mVertexCountX; };
    const auto onZ = [this](Sint32 z) { return z >= 0 && static_cast<Uint32>(z) < mVertexCountZ; };
    return onX(rect.left) && onX(rect.right) && onZ(rect.top) && onZ(rect.bottom);
}

namespace
{
// Copies one value a vertex of the rectangle, rowStride floats a row and elementStride floats a
// vertex apart.
template <typename tValueOf>
void _TerrainCopyRect(const KWRect& rect, Float32* out, Uint32 rowStride, Uint32 elementStride,
                      tValueOf valueOf)
{
    for (Sint32 z = rect.top; z <= rect.bottom; ++z)
    {
        Float32* at = out + static_cast<size_t>(z - rect.top) * rowStride;
        for (Sint32 x = rect.left; x <= rect.right; ++x, at += elementStride)
            *at = valueOf(x, z);
    }
}
} // namespace

void cTRNTerrain::CopyAltitudes(const KWRect& rect, Float32* out, Uint32 rowStride,
                                Uint32 elementStride) const
{
    // A rectangle off the grid copies nothing rather than read past the vertices.
    if (!out || TRNIsEmptyRect(rect) || !_RectOnGrid(rect))
        return;
    _TerrainCopyRect(rect, out, rowStride, elementStride,
                     [this](Sint32 x, Sint32 z)
                     { return mVertices[GetVertexIndex(x, z)].altitude; });
}

void cTRNTerrain::CopyWaterDepths(const KWRect& rect, Float32* out, Uint32 rowStride,
                                  Uint32 elementStride) const
{
    if (!out || TRNIsEmptyRect(rect) || !_RectOnGrid(rect))
        return;
    _TerrainCopyRect(rect, out, rowStride, elementStride,
                     [this](Sint32 x, Sint32 z) { return _Depth(GetVertexIndex(x, z)); });
}

// The corners go round the cell: (x, z), (x, z + 1), (x + 1, z + 1), (x + 1, z). For a cell
// outside the grid out is left as it was, so it needs a value beforehand.
void cTRNTerrain::GetCellCornerAltitudes(Uint32 cx, Uint32 cz, Float32 (&out)[4]) const
{
    if (!_IsCell(cx, cz))
        return;
    const Uint32 i = GetVertexIndex(cx, cz);
    out[0] = mVertices[i].altitude;
    out[1] = mVertices[i + mVertexCountX].altitude;
    out[2] = mVertices[i + mVertexCountX + 1].altitude;
    out[3] = mVertices[i + 1].altitude;
}

Float32 cTRNTerrain::GetCellTopAltitude(Uint32 cx, Uint32 cz) const
{
    if (!_IsCell(cx, cz))
        return 0.0f;
    const Uint32 i = GetVertexIndex(cx, cz);
    const Uint32 corners[4] = {i, i + mVertexCountX, i + mVertexCountX + 1, i + 1};
    Float32 top = -INFINITY;
    // A negative depth counts as no water: ground 30 with depth -2 counts as 30, ground 28 with
    // depth 5 as 33.
    for (Uint32 corner : corners)
        top = std::max(top, mVertices[corner].altitude + std::max(_Depth(corner), 0.0f));
    return top;
}

Float32 cTRNTerrain::GetNearestVertexAltitude(Float32 x, Float32 z) const
{
    if (!IsInside(x, z))
        return 0.0f;
    // With the default rounding mode halves go to the even number: x = 24 is 1.5 cells and gives
    // vertex 2, x = 8 is 0.5 and gives vertex 0.
    const Uint32 ix = static_cast<Uint32>(std::nearbyint(x / 16.0f));
    const Uint32 iz = static_cast<Uint32>(std::nearbyint(z / 16.0f));
    return GetVertexAltitude(ix, iz);
}

Float64 cTRNTerrain::SumAltitudes(const KWRect& rect) const
{
    if (!_RectOnGrid(rect))
        return 0.0;
    Float64 sum = 0.0;
    for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        for (Sint32 x = rect.left; x <= rect.right; ++x)
            sum += mVertices[GetVertexIndex(x, z)].altitude;
    return sum;
}

Float32 cTRNTerrain::GetAltitudeFloor() const
{
    return TRNGetTerrainTunables().minAltitude;
}

Float32 cTRNTerrain::GetAltitudeCeiling() const
{
    return TRNGetTerrainTunables().maxAltitude;
}

// The position must be on the tile. Nothing is tested here, and a position off to one side can
// give the index of a vertex in another row. For x = 40, z = 16 and 65 vertices a row the result
// is 2 + 65 = 67.
Uint32 cTRNTerrain::GetVertexIndexAt(Float32 x, Float32 z) const
{
    const auto ix = static_cast<Sint32>(std::nearbyint(x / 16.0f));
    const auto iz = static_cast<Sint32>(std::nearbyint(z / 16.0f));
    return static_cast<Uint32>(ix + iz * static_cast<Sint32>(mVertexCountX));
}

void cTRNTerrain::GetSurfaceNormal(Float32 x, Float32 z, Float32 (&out)[3]) const
{
    // Far edges are excluded here, unlike in IsInside. The test also fails for NaN and for a tile
    // without cells, and out then keeps its value.
    if (!(x >= 0.0f && x < 16.0f * mCellsX && z >= 0.0f && z < 16.0f * mCellsZ))
        return;
    Uint32 cx, cz;
    Float32 fx, fz;
    _CellAt(x, z, cx, cz, fx, fz);
    const Uint32 i = GetVertexIndex(cx, cz);
    const Float32 h00 = mVertices[i].altitude;
    const Float32 h10 = mVertices[i + 1].altitude;
    const Float32 h01 = mVertices[i + mVertexCountX].altitude;
    const Float32 h11 = mVertices[i + mVertexCountX + 1].altitude;
    // The cross product of the triangle's two cell edges, with 256 = 16 * 16 as its upward part.
    // Level ground gives (0, 1, 0); a drop of 16 towards x + 1 gives (256, 256, 0) before scaling,
    // which leans to the lower side.
    if (fx > fz)
        _Normalise(16.0f * (h00 - h10), 256.0f, 16.0f * (h10 - h11), out);
    else
        _Normalise(16.0f * (h01 - h11), 256.0f, 16.0f * (h00 - h01), out);
}

void cTRNTerrain::GetSmoothNormal(Float32 x, Float32 z, Float32 (&out)[3]) const
{
    if (!IsInside(x, z) || mCellsX == 0 || mCellsZ == 0)
        return;
    Uint32 cx, cz;
    Float32 fx, fz;
    _CellAt(x, z, cx, cz, fx, fz);
    const Float32 u = fx / 16.0f, v = fz / 16.0f;
    const Uint32 i = GetVertexIndex(cx, cz);
    const Float32* n00 = mVertices[i].normal;
    const Float32* n10 = mVertices[i + 1].normal;
    const Float32* n01 = mVertices[i + mVertexCountX].normal;
    const Float32* n11 = mVertices[i + mVertexCountX + 1].normal;
    Float32 blend[3];
    for (Uint32 k = 0; k < 3; ++k)
        blend[k] = (n00[k] * (1 - u) + n10[k] * u) * (1 - v) + (n01[k] * (1 - u) + n11[k] * u) * v;
    // A blend of unit vectors is shorter than 1 where they differ, so it is scaled back to unit
    // length.
    _Normalise(blend[0], blend[1], blend[2], out);
}

void cTRNTerrain::GetVertexNormal(Uint32 ix, Uint32 iz, Float32 (&out)[3]) const
{
    if (!_IsVertex(ix, iz))
        return;
    const Float32* normal = mVertices[GetVertexIndex(ix, iz)].normal;
    std::copy(normal, normal + 3, out);
}

// ---- Water

cTRNWaterVertex* cTRNTerrain::_Water(Uint32 index) const
{
    // Null when the city's water is of another kind or absent; readers then take a depth or
    // sediment of 0 and writes are dropped.
    return mpWaterRecords ? mpWaterRecords->GetRecord(index) : nullptr;
}

Float32 cTRNTerrain::_Depth(Uint32 index) const
{
    const cTRNWaterVertex* water = _Water(index);
    return water ? water->depth : 0.0f;
}

void cTRNTerrain::_SetDepth(Uint32 index, Float32 depth)
{
    if (cTRNWaterVertex* water = _Water(index))
        water->depth = depth;
}

Float32 cTRNTerrain::GetWaterSurfaceAltitude(Float32 x, Float32 z) const
{
    if (!IsInside(x, z))
        return 0.0f;
    // Takes the vertex at the low corner of the cell, not the nearest: x = 31 reads vertex 1.
    const auto ix = static_cast<Uint32>(std::floor(x / 16.0f));
    const auto iz = static_cast<Uint32>(std::floor(z / 16.0f));
    if (!_IsVertex(ix, iz))
        return 0.0f;
    return GetWaterSurfaceAltitudeByIndex(GetVertexIndex(ix, iz));
}

// The depth is added as it is, so a negative one gives a surface below the ground.
// GetCellTopAltitude cuts such depths off at 0.
Float32 cTRNTerrain::GetWaterSurfaceAltitudeByIndex(Uint32 index) const
{
    return index < mVertexCount ? mVertices[index].altitude + _Depth(index) : 0.0f;
}

// Blends the four corner surfaces by distance rather than along the triangles of GetAltitude, so
// the two heights can differ inside a cell even where the depth is 0.
Float32 cTRNTerrain::GetSmoothWaterSurfaceAltitude(Float32 x, Float32 z) const
{
    if (!IsInside(x, z) || mCellsX == 0 || mCellsZ == 0)
        return 0.0f;
    Uint32 cx, cz;
    Float32 fx, fz;
    _CellAt(x, z, cx, cz, fx, fz);
    const Float32 u = fx / 16.0f, v = fz / 16.0f;
    const Uint32 i = GetVertexIndex(cx, cz);
    const auto surface = [this](Uint32 index) { return GetWaterSurfaceAltitudeByIndex(index); };
    return (surface(i) * (1 - u) + surface(i + 1) * u) * (1 - v) +
           (surface(i + mVertexCountX) * (1 - u) + surface(i + mVertexCountX + 1) * u) * v;
}

Float32 cTRNTerrain::GetVertexWaterDepth(Uint32 ix, Uint32 iz) const
{
    return _IsVertex(ix, iz) ? _Depth(GetVertexIndex(ix, iz)) : 0.0f;
}

Float32 cTRNTerrain::GetWaterDepthByIndex(Uint32 index) const
{
    return index < mVertexCount ? _Depth(index) : 0.0f;
}

bool cTRNTerrain::CellHasWater(Uint32 cx, Uint32 cz) const
{
    if (!_IsCell(cx, cz))
        return false;
    const Uint32 i = GetVertexIndex(cx, cz);
    return IsWetVertex(i) || IsWetVertex(i + 1) || IsWetVertex(i + mVertexCountX) ||
           IsWetVertex(i + mVertexCountX + 1);
}

bool cTRNTerrain::CellHasDryCorner(Uint32 cx, Uint32 cz) const
{
    if (!_IsCell(cx, cz))
        return false;
    const Uint32 i = GetVertexIndex(cx, cz);
    return IsDryVertex(i) || IsDryVertex(i + 1) || IsDryVertex(i + mVertexCountX) ||
           IsDryVertex(i + mVertexCountX + 1);
}

bool cTRNTerrain::AnyCornerAboveZero(Sint32 cx, Sint32 cz) const
{
    // The signs are tested before the casts, so a caller may pass the neighbour at -1.
    if (cx < 0 || cz < 0 || !_IsCell(static_cast<Uint32>(cx), static_cast<Uint32>(cz)))
        return false;
    const Uint32 i = GetVertexIndex(static_cast<Uint32>(cx), static_cast<Uint32>(cz));
    for (Uint32 corner : {i, i + 1, i + mVertexCountX, i + mVertexCountX + 1})
        if (mVertices[corner].altitude > 0.0f)
            return true;
    return false;
}

bool cTRNTerrain::IsVertexDry(Uint32 ix, Uint32 iz) const
{
    return _IsVertex(ix, iz) && IsDryVertex(GetVertexIndex(ix, iz));
}

bool cTRNTerrain::IsVertexWet(Uint32 ix, Uint32 iz) const
{
    return _IsVertex(ix, iz) && IsWetVertex(GetVertexIndex(ix, iz));
}

bool cTRNTerrain::IsVertexBelowSeaLevel(Uint32 ix, Uint32 iz) const
{
    return _IsVertex(ix, iz) && mVertices[GetVertexIndex(ix, iz)].altitude < mSeaLevel;
}

// The first vertex at or above the sea level ends the scan. A rectangle that leaves the grid
// answers false.
bool cTRNTerrain::IsRectBelowSeaLevel(const KWRect& rect) const
{
    if (!_RectOnGrid(rect))
        return false;
    for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        for (Sint32 x = rect.left; x <= rect.right; ++x)
            if (!(mVertices[GetVertexIndex(x, z)].altitude < mSeaLevel))
                return false;
    return true;
}

Uint32 cTRNTerrain::CountWetVertices(const KWRect& rect) const
{
    if (TRNIsEmptyRect(rect) || !_RectOnGrid(rect))
        return 0;
    Uint32 count = 0;
    for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        for (Sint32 x = rect.left; x <= rect.right; ++x)
            count += IsWetVertex(GetVertexIndex(x, z)) ? 1 : 0;
    return count;
}

Float32 cTRNTerrain::GetSedimentAt(Float32 x, Float32 z) const
{
    if (!IsInside(x, z))
        return 0.0f;
    const auto ix = static_cast<Uint32>(std::floor(x / 16.0f));
    const auto iz = static_cast<Uint32>(std::floor(z / 16.0f));
    const cTRNWaterVertex* water = _IsVertex(ix, iz) ? _Water(GetVertexIndex(ix, iz)) : nullptr;
    return water ? water->sediment : 0.0f;
}

// ---- Terrain type and sea level

bool cTRNTerrain::SetTerrainType(Uint32 type)
{
    if (type == mTerrainType)
        return true;
    mTerrainType = type;
    // NotifyChanged retextures only for changed heights, and none change here, so the texturing is
    // done first.
    _Retexture(mWholeRect);
    NotifyChanged(false, false, &mWholeRect, 0);
    return true;
}

bool cTRNTerrain::SetSeaLevel(Float32 level)
{
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    // NaN fails every comparison: it is refused with the levels outside the bounds.
    if (!(level >= tunables.minSeaLevel && level <= tunables.maxSeaLevel))
        return false;
    mSeaLevel = level;
    // The water is reset over the whole tile before the messages go out, so that their receivers
    // do not read depths of the old level.
    if (mpWaterRecords)
        mpWaterRecords->ResetWater(mWholeRect);
    SendGameMessage(kVYRMessageSeaLevelChanged);
    NotifyChanged(true, true, &mWholeRect, 0);
    return true;
}

// A step past the bounds is refused by SetSeaLevel and not shortened: with the default step of 20
// and limit of 200.1 a level of 190 stays at 190.
void cTRNTerrain::StepSeaLevel(bool up)
{
    const Float32 step = TRNGetTerrainTunables().seaLevelStep;
    SetSeaLevel(up ? mSeaLevel + step : mSeaLevel - step);
}

Float32 cTRNTerrain::GetRaiseLowerAllAmount() const
{
    return TRNGetTerrainTunables().raiseLowerAllAmount;
}

// ---- Later passes

void cTRNTerrain::_RebuildCell(Uint32 ix, Uint32 iz)
{
    // The view takes the row first, so the arguments are swapped here.
    if (mpView)
        mpView->BuildCellTriangles(iz, ix);
}

void cTRNTerrain::UpdateVertexLighting(const KWRect& rect)
{
    const cIVYRLightingManager* lighting = VYRGetSceneLighting();
    if (!lighting || mVertices.empty())
        return;
    // The lighting writes six bytes a vertex: the lit colour into lightColour, then the haze and
    // ambient share into baseColour, which follows it.
    static_assert(offsetof(sTRNVertex, baseColour) == offsetof(sTRNVertex, lightColour) + 3);
    // The rectangle may reach past the grid and is cut to it. Only the columns need a test below,
    // because an empty range of rows simply ends the loop.
    const Sint32 x0 = std::max(rect.left, 0);
    const Sint32 x1 = std::min(rect.right, static_cast<Sint32>(mVertexCountX) - 1);
    const Sint32 z0 = std::max(rect.top, 0);
    const Sint32 z1 = std::min(rect.bottom, static_cast<Sint32>(mVertexCountZ) - 1);
    if (x0 > x1)
        return;
    for (Sint32 z = z0; z <= z1; ++z)
    {
        sTRNVertex& first =
            mVertices[GetVertexIndex(static_cast<Uint32>(x0), static_cast<Uint32>(z))];
        // One call shades a whole row in place: both strides are the size of a vertex, so normals
        // are read from and colours written to the same records.
        lighting->ShadeTerrainVertices(z, x0, static_cast<Uint32>(x1 - x0 + 1), first.normal,
                                       sizeof(sTRNVertex), first.lightColour, sizeof(sTRNVertex));
    }
}

cIKWUnknown* cTRNTerrain::GetViewInterface() const
{
    return mpView ? static_cast<cITRNTerrainView*>(mpView.get()) : nullptr;
}

cITRNCellOverlay* cTRNTerrain::GetCellOverlay() const
{
    return mpView ? mpView->GetCellOverlay() : nullptr;
}

// ---- Brushes

bool cTRNTerrain::GetStandardBrushId(Uint32 index, Uint32& id) const
{
    id = index < std::size(kStandardBrushIds) ? kStandardBrushIds[index] : 0;
    return id != 0;
}

// ---- Notification

KWRect& cTRNTerrain::GrowRect(KWRect& rect, Sint32 n) const
{
    // The rectangle is changed in place and cut to the tile. On a 64 x 64 tile {0, 10, 3, 12}
    // grown by 2 becomes {0, 8, 5, 14}.
    rect.left = std::clamp(rect.left - n, 0, mWholeRect.right);
    rect.top = std::clamp(rect.top - n, 0, mWholeRect.bottom);
    rect.right = std::clamp(rect.right + n, 0, mWholeRect.right);
    rect.bottom = std::clamp(rect.bottom + n, 0, mWholeRect.bottom);
    return rect;
}

void cTRNTerrain::GetSquareRect(KWRect& out, Sint32 ix, Sint32 iz, Sint32 r) const
{
    out = {ix, iz, ix, iz};
    GrowRect(out, r);
}

// Scans the whole tile, because the new highest vertex cannot be told from the changed part alone
// once the old one was lowered.
void cTRNTerrain::_RecomputeMinMax()
{
    if (mVertices.empty())
        return;
    const auto [low, high] = std::minmax_element(mVertices.begin(), mVertices.end(),
                                                 [](const sTRNVertex& a, const sTRNVertex& b)
                                                 { return a.altitude < b.altitude; });
    mMinAltitude = low->altitude;
    mMaxAltitude = high->altitude;
}

// The rectangle must lie on the grid, since the vertices are indexed without a test; the callers
// pass mWholeRect or a rectangle cut by GrowRect.
void cTRNTerrain::_RecomputeNormals(const KWRect& rect)
{
    if (mCellsX == 0 || mCellsZ == 0 || TRNIsEmptyRect(rect))
        return;
    // The two triangle normals of a cell: first (x, z), (x, z+1), (x+1, z+1); second (x, z),
    // (x+1, z), (x+1, z+1).
    const auto triangles = [this](Sint32 cx, Sint32 cz, Float32(&first)[3], Float32(&second)[3])
    {
        const Uint32 i = GetVertexIndex(cx, cz);
        const Float32 h00 = mVertices[i].altitude;
        const Float32 h10 = mVertices[i + 1].altitude;
        const Float32 h01 = mVertices[i + mVertexCountX].altitude;
        const Float32 h11 = mVertices[i + mVertexCountX + 1].altitude;
        _Normalise(16.0f * (h01 - h11), 256.0f, 16.0f * (h00 - h01), first);
        _Normalise(16.0f * (h00 - h10), 256.0f, 16.0f * (h10 - h11), second);
    };
    const auto isCell = [this](Sint32 cx, Sint32 cz)
    { return cx >= 0 && cz >= 0 && _IsCell(static_cast<Uint32>(cx), static_cast<Uint32>(cz)); };
    for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        for (Sint32 x = rect.left; x <= rect.right; ++x)
        {
            sTRNVertex& vertex = mVertices[GetVertexIndex(x, z)];
            Float32 sum[3] = {};
            const auto add = [&sum](const Float32(&n)[3])
            {
                for (Uint32 k = 0; k < 3; ++k)
                    sum[k] += n[k];
            };
            Float32 first[3], second[3];
            // Both triangles of the cells at (x, z) and (x - 1, z - 1), the second of the cell
            // at (x - 1, z) and the first of the cell at (x, z - 1).
            if (isCell(x, z))
            {
                triangles(x, z, first, second);
                add(first);
                add(second);
            }
            if (isCell(x - 1, z - 1))
            {
                triangles(x - 1, z - 1, first, second);
                add(first);
                add(second);
            }
            if (isCell(x - 1, z))
            {
                triangles(x - 1, z, first, second);
                add(second);
            }
            if (isCell(x, z - 1))
            {
                triangles(x, z - 1, first, second);
                add(first);
            }
            // The triangle normals are unit vectors, so each counts the same whatever its slope.
            // An inner vertex sums six of them, the one at (0, 0) just the two of its single cell.
            _Normalise(sum[0], sum[1], sum[2], vertex.normal);
        }
    _RecomputeCliffs(rect);
}

void cTRNTerrain::_AltitudeBounds(const KWRect& rect, Float32& lower, Float32& upper) const
{
    // The stored range serves the whole tile without a scan; _RecomputeMinMax must have run after
    // the last height change for it to be current.
    if (KWRectEquals(rect, mWholeRect))
    {
        lower = mMinAltitude;
        upper = mMaxAltitude;
    }
    else
    {
        // Starting from infinity, an empty rectangle or one off the grid leaves lower above upper,
        // which is turned into 0 and 0 below.
        lower = INFINITY;
        upper = -INFINITY;
        if (_RectOnGrid(rect))
            for (Sint32 z = rect.top; z <= rect.bottom; ++z)
                for (Sint32 x = rect.left; x <= rect.right; ++x)
                {
                    const Float32 altitude = mVertices[GetVertexIndex(x, z)].altitude;
                    lower = std::min(lower, altitude);
                    upper = std::max(upper, altitude);
                }
        if (lower > upper)
            lower = upper = 0.0f;
    }
    // A rectangle reaching a tile edge that faces the camera gets a lower bound of 0, so that
    // the wall below that edge is redrawn. The corner nearest the camera, at the bottom of the
    // screen, turns with the rotation: (x, z), (0, z), (0, 0), (x, 0).
    const cVYRViewTransform* camera = VYRGetCurrentViewTransform();
    // The second modulo makes a negative rotation positive: -1 becomes 3.
    const Sint32 rotation = camera ? ((camera->rotation % 4) + 4) % 4 : 0;
    // With rotation 1 the camera faces the edges x = 0 and z = cellsZ, so the tests are rect.left
    // <= 0 and rect.bottom >= mCellsZ.
    const bool facesLow[2] = {rotation == 1 || rotation == 2, rotation >= 2};
    const bool reachesX = facesLow[0] ? rect.left <= 0 : rect.right >= static_cast<Sint32>(mCellsX);
    const bool reachesZ = facesLow[1] ? rect.top <= 0 : rect.bottom >= static_cast<Sint32>(mCellsZ);
    if (reachesX || reachesZ)
        lower = 0.0f;
    if (mpView)
    {
        lower = std::min(lower, mpView->GetDrawnMinAltitude());
        upper = std::max(upper, mpView->GetDrawnMaxAltitude());
    }
    // The bounds travel as 16-bit halves of one word; an undrawn view's are unbounded.
    lower = std::clamp(lower, -32768.0f, 32767.0f);
    upper = std::clamp(upper, -32768.0f, 32767.0f);
}

void cTRNTerrain::_PostRect(Uint32 type, const KWRect& rect, Uint32 word3, Uint32 source) const
{
    // For {1, 2, 5, 6}, with the edges in the order left, top, right, bottom, the words are
    // 0x00010005 and 0x00020006. Coordinates must fit 16 bits.
    SendGameMessage(type, _Pack(rect.left, rect.right), _Pack(rect.top, rect.bottom), word3,
                    source);
}

// The bookkeeping comes before the messages so that receivers read finished data. The redisplay
// goes out even if neither heights nor water changed, which is how a pure retexturing is
// announced.
void cTRNTerrain::NotifyChanged(bool heights, bool water, const KWRect* rect, Uint32 source)
{
    // Until the view exists, the end of the city's start stands for its being ready.
    if (!rect || !(mbViewReady || mbPostCityInitDone))
        return;
    KWRect redisplay = *rect;
    if (heights)
    {
        _RecomputeMinMax();
        // A vertex's normal depends on the cells around it, so a height change reaches one vertex
        // beyond the rectangle.
        KWRect grown = *rect;
        GrowRect(grown, 1);
        _RecomputeNormals(grown);
        if (mpView)
            mpView->InvalidateLighting(rect);
        // While notifications are deferred only the texturing waits, gathered in mDeferredRect;
        // normals, altitude range and messages are still handled per call.
        if (mbNotifyDeferred)
        {
            VYRUnionRect(mDeferredRect, *rect);
            redisplay = grown;
        }
        else
        {
            _Retexture(*rect);
            KWUnionRects(redisplay, *rect, grown);
        }
        _PostRect(kVYRMessageTerrainHeightsChanged, *rect, 0, source);
    }
    if (water)
        _PostRect(kVYRMessageWaterHeightsChanged, *rect, 0, source);
    Float32 lower = 0.0f, upper = 0.0f;
    _AltitudeBounds(redisplay, lower, upper);
    _PostRect(kVYRMessageRedisplayTerrain, redisplay,
              _Pack(static_cast<Sint32>(lower), static_cast<Sint32>(upper)), source);
}

void cTRNTerrain::NotifyCellsChanged(bool heights, bool water, const KWPoint* cellA,
                                     const KWPoint* cellB, Uint32 source)
{
    if (!cellA || !cellB)
        return;
    // Cells become vertices, which needs one more at the far side: cells 3 to 5 cover vertices 3
    // to 6. The two cells may come in either order.
    const KWRect rect = {std::min(cellA->x, cellB->x), std::min(cellA->y, cellB->y),
                         std::min(std::max(cellA->x, cellB->x) + 1, mWholeRect.right),
                         std::min(std::max(cellA->y, cellB->y) + 1, mWholeRect.bottom)};
    NotifyChanged(heights, water, &rect, source);
}

// Not counted: a second call changes nothing, and the first EndDeferredNotify ends the deferral.
void cTRNTerrain::BeginDeferredNotify()
{
    if (mbNotifyDeferred)
        return;
    mbNotifyDeferred = true;
    mDeferredRect = TRNEmptyRect();
}

void cTRNTerrain::EndDeferredNotify()
{
    mbNotifyDeferred = false;
    if (TRNIsEmptyRect(mDeferredRect))
        return;
    const KWRect deferred = mDeferredRect;
    // The gathered rectangle is textured once, however many changes it holds. Both flags below are
    // false because heights and water were reported as they changed.
    _Retexture(deferred);
    NotifyChanged(false, false, &deferred, 0);
    mDeferredRect = TRNEmptyRect();
}

// ---- Vertex flags

bool cTRNTerrain::_ChangeFlags(Uint32 ix, Uint32 iz, Uint16 mask, bool on)
{
    // The vertex must exist, as nothing is tested here. The result tells whether the flags really
    // changed, which the split setters use to skip a rebuild.
    Uint16& flags = mVertices[GetVertexIndex(ix, iz)].flags;
    const Uint16 old = flags;
    flags = on ? flags | mask : flags & ~mask;
    return flags != old;
}

bool cTRNTerrain::IsCellSplit(Uint32 ix, Uint32 iz) const
{
    return _IsCell(ix, iz) &&
           (mVertices[GetVertexIndex(ix, iz)].flags & (kTRNVertexSplitA | kTRNVertexSplitB)) != 0;
}

void cTRNTerrain::_SetCellFlags(Uint32 ix, Uint32 iz, Uint16 mask, bool on)
{
    if (!_IsCell(ix, iz))
        return;
    _ChangeFlags(ix, iz, mask, on);
    if (mbViewReady)
        _RebuildCell(ix, iz);
}

void cTRNTerrain::SetCellHidden(Uint32 ix, Uint32 iz, bool on)
{
    _SetCellFlags(ix, iz, kTRNVertexHideFirstTriangle | kTRNVertexHideSecondTriangle, on);
}

void cTRNTerrain::SetFirstTriangleHidden(Uint32 ix, Uint32 iz, bool on)
{
    _SetCellFlags(ix, iz, kTRNVertexHideFirstTriangle, on);
}

void cTRNTerrain::SetSecondTriangleHidden(Uint32 ix, Uint32 iz, bool on)
{
    _SetCellFlags(ix, iz, kTRNVertexHideSecondTriangle, on);
}

bool cTRNTerrain::IsFirstTriangleHidden(Uint32 ix, Uint32 iz) const
{
    return _IsCell(ix, iz) &&
           (mVertices[GetVertexIndex(ix, iz)].flags & kTRNVertexHideFirstTriangle) != 0;
}

bool cTRNTerrain::IsSecondTriangleHidden(Uint32 ix, Uint32 iz) const
{
    return _IsCell(ix, iz) &&
           (mVertices[GetVertexIndex(ix, iz)].flags & kTRNVertexHideSecondTriangle) != 0;
}

bool cTRNTerrain::IsCellHidden(Uint32 ix, Uint32 iz) const
{
    return IsFirstTriangleHidden(ix, iz) && IsSecondTriangleHidden(ix, iz);
}

bool cTRNTerrain::IsHiddenAt(Float32 x, Float32 z) const
{
    if (!IsInside(x, z) || mCellsX == 0 || mCellsZ == 0)
        return false;
    Uint32 cx, cz;
    Float32 fx, fz;
    _CellAt(x, z, cx, cz, fx, fz);
    // Without a split the dividing line runs from the low to the high corner; with one it joins
    // the other two. At fx = 12, fz = 2 the point is in the second triangle of an unsplit cell,
    // but in the first of a split one, as 14 <= 16.
    const bool first = IsCellSplit(cx, cz) ? fx + fz <= 16.0f : fx <= fz;
    return first ? IsFirstTriangleHidden(cx, cz) : IsSecondTriangleHidden(cx, cz);
}

bool cTRNTerrain::SetCellDrawFlags(Uint32 ix, Uint32 iz, Uint32 bits)
{
    if (!_IsCell(ix, iz))
        return false;
    Uint16& flags = mVertices[GetVertexIndex(ix, iz)].flags;
    const Uint16 old = flags;
    constexpr Uint16 kDrawBits =
        kTRNVertexHideFirstTriangle | kTRNVertexHideSecondTriangle | kTRNVertexReverseWinding;
    Uint16 drawn = 0;
    if (bits & 1)
        drawn |= kTRNVertexHideFirstTriangle;
    if (bits & 2)
        drawn |= kTRNVertexHideSecondTriangle;
    if (bits & 4)
        drawn |= kTRNVertexReverseWinding;
    // The three draw bits are replaced as a group and the other flags kept. A value of 9 hides the
    // first triangle, shows the second, clears the reversed winding and, through the call below,
    // sets split B.
    flags = static_cast<Uint16>((flags & ~kDrawBits) | drawn);
    // Rebuilds the cell itself if split B changes; the rebuild below covers the other bits. flags
    // is a reference, so the comparison at the end includes the split.
    SetVertexSplitB(ix, iz, (bits & 8) != 0);
    if (mbViewReady)
        _RebuildCell(ix, iz);
    return flags != old;
}

// The reverse of SetCellDrawFlags, with the same bit values. Split A has no bit here.
Uint32 cTRNTerrain::GetCellDrawFlags(Uint32 ix, Uint32 iz) const
{
    if (!_IsCell(ix, iz))
        return 0;
    const Uint16 flags = mVertices[GetVertexIndex(ix, iz)].flags;
    return ((flags & kTRNVertexHideFirstTriangle) ? 1u : 0u) |
           ((flags & kTRNVertexHideSecondTriangle) ? 2u : 0u) |
           ((flags & kTRNVertexReverseWinding) ? 4u : 0u) | ((flags & kTRNVertexSplitB) ? 8u : 0u);
}

// The order of the tests matters: _ChangeFlags runs before mbViewReady is looked at, so the flag
// is stored even without a view. The cell is rebuilt only if the flag changed.
void cTRNTerrain::SetVertexSplitA(Uint32 ix, Uint32 iz, bool on)
{
    if (_IsCell(ix, iz) && _ChangeFlags(ix, iz, kTRNVertexSplitA, on) && mbViewReady)
        _RebuildCell(ix, iz);
}

void cTRNTerrain::SetVertexSplitB(Uint32 ix, Uint32 iz, bool on)
{
    if (_IsCell(ix, iz) && _ChangeFlags(ix, iz, kTRNVertexSplitB, on) && mbViewReady)
        _RebuildCell(ix, iz);
}

// Marks vertices, not cells, both ends included. A rectangle partly off the grid marks nothing.
void cTRNTerrain::SetRectLocked(const KWRect& rect, bool locked)
{
    if (TRNIsEmptyRect(rect) || !_RectOnGrid(rect))
        return;
    for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        for (Sint32 x = rect.left; x <= rect.right; ++x)
            _ChangeFlags(x, z, kTRNVertexLocked, locked);
}

// ---- Switches and long operations

void cTRNTerrain::SetWaterSurfaceEnabled(bool on)
{
    if (on == mbWaterSurfaceEnabled)
        return;
    mbWaterSurfaceEnabled = on;
    SendGameMessage(kVYRMessageWaterSurfaceStateChanged, on ? 1 : 0);
}

bool cTRNTerrain::IsUndergroundView() const
{
    return sbUndergroundView;
}

void cTRNTerrain::SetUndergroundView(bool on)
{
    sbUndergroundView = on;
}

// Begin and end are plain messages with no count kept here, so callers must pair them.
void cTRNTerrain::PostLongOperationBegin()
{
    SendGameMessage(kVYRMessageLongTerrainOperationBegin);
}

void cTRNTerrain::PostLongOperationEnd()
{
    SendGameMessage(kVYRMessageLongTerrainOperationEnd);
}
