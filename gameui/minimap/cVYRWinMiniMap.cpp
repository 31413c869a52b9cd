/*
 * Draws the city as a square, clickable map. Terrain, water, zones and networks are painted
 * unrotated into a buffer, the buffer is turned by the camera rotation onto a display surface, and
 * OnDraw puts that surface on the window with the view outline and situation marker on top.
 * Messages mostly just mark tiles or flags; the animation tick runs Refresh, which does the
 * pending work. Attaching to the city sizes the buffer and the network cache, and detaching drops
 * the buffer. A hidden map gives its buffer up, and the next drawing makes it again.
 */
#include "gameui/minimap/cVYRWinMiniMap.h"

#include "app/VYRAppMessages.h"
#include "app/cIVYRAnimationTickManager.h"
#include "automata/cIVYRCitySituationManager.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantFilter.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/minimap/VYRColourRamp.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "terrain/cITRNTerrain.h"
#include "util/cKWRefCount.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// The messages the window hears from Init to Shutdown, in the order they are registered.
constexpr Uint32 kMiniMapMessages[] = {
    kVYRMessageSeaLevelChanged, kVYRMessageWaterHeightsChanged, kVYRMessageTerrainHeightsChanged,
    kVYRMessageZoningChange,    kVYRMessageViewZRChange3,       kVYRMessageViewTChange3,
    kVYRMessagePostCityInit,    kVYRMessagePreCityShutdown,     kVYRMessageExemplarChanged};

// Every network type but pipes, power lines and subways.
constexpr Uint32 kMiniMapNetworkMask = 0x1f4f;
// One past the highest bit set in the mask, so the filter's loop reaches every drawn type.
constexpr Uint32 kMiniMapNetworkTypeCount = 13;
constexpr Uint32 kMiniMapNetworkColour = 0xffcfcfc5;
constexpr Float32 kMiniMapRefreshMs = 1000.0f;
constexpr Float32 kMiniMapLightScale = 63.75f;
constexpr Float32 kMiniMapBrightnessBase = 127.75f;
// One over the square root of three: three components of this size make a light direction of
// length 1.
constexpr Float32 kMiniMapLightXZ = 0.57735026f;

// The occupants a network scan takes: those that carry a drawn network type.
class cVYRMiniMapNetworkFilter final : public cKWRefCountOf<cIVYROccupantFilter>
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (!out || (iid != kKWUnknownIID && iid != kVYROccupantFilterIID))
            return false;
        *out = static_cast<cIVYROccupantFilter*>(this);
        AddRef();
        return true;
    }
    bool IsOccupantIncluded(cIVYROccupant* occupant) override
    {
        cKWRefPtr<cIVYRNetworkOccupant> network;
        if (!occupant || !occupant->QueryInterface(kVYRNetworkOccupantIID, network.AsPPVoid()) ||
            !network)
            return false;
        for (Uint32 type = 0; type < kMiniMapNetworkTypeCount; ++type)
            if ((kMiniMapNetworkMask >> type & 1) && network->CarriesNetworkType(type))
                return true;
        return false;
    }
    bool IsOccupantTypeIncluded(Uint32) override { return false; }
    bool IsPropertyHolderIncluded(const cIKWPropertyHolder*) override { return false; }
};

cIKWMessageServer* MiniMapServer()
{
    return KWGetCachedMessageServer();
}

cVYRCameraControl* MiniMapCamera()
{
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    return renderer ? renderer->GetCameraControl() : nullptr;
}

cITRNTerrain* MiniMapTerrain()
{
    return VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
}

// The window fraction turned the way the picture is turned.
void MiniMapRotateFraction(Uint32 r, Float32& fx, Float32& fz)
{
    // Fractions are measured from the middle, from -0.5 to 0.5. Bit 0 of r is a quarter turn and
    // bit 1 a half turn, so 3 applies both. At r = 1 the window's top right (0.5, -0.5) becomes
    // (0.5, 0.5), the city's lower right corner, which VYRRotationSteps reads for that place too.
    if (r & 1)
    {
        const Float32 x = fx;
        fx = -fz;
        fz = x;
    }
    if (r & 2)
    {
        fx = -fx;
        fz = -fz;
    }
}

// The world fraction turned into the picture: the inverse of the turn above, so that a click
// on a point of the picture centres the view on the ground drawn there.
void MiniMapUnrotateFraction(Uint32 r, Float32& fx, Float32& fz)
{
    // The quarter turn runs the other way, while the half turn is its own inverse. The two can be
    // applied in either order, so r = 3 is undone as well. At r = 1, (0.5, 0.5) goes back to (0.5,
    // -0.5).
    if (r & 1)
    {
        const Float32 x = fx;
        fx = fz;
        fz = -x;
    }
    if (r & 2)
    {
        fx = -fx;
        fz = -fz;
    }
}

// Scales each channel by i / 256 with rounding, so the brightest i of 255 turns 255 into 254. The
// high byte of the colour is dropped.
Uint32 MiniMapShade(Uint32 c, Uint32 i)
{
    const Uint32 r = (((c >> 16) & 0xff) * i + 128) >> 8;
    const Uint32 g = (((c >> 8) & 0xff) * i + 128) >> 8;
    const Uint32 b = ((c & 0xff) * i + 128) >> 8;
    return (r << 16) | (g << 8) | b;
}

// Moves each channel a / 256 of the way from s to w: from 100 towards 200 with a = 128 gives 150.
// The differences are signed because w may be the darker colour.
Uint32 MiniMapTint(Uint32 s, Uint32 w, Uint32 a)
{
    Uint32 out = 0;
    for (Uint32 shift = 0; shift < 24; shift += 8)
    {
        const Sint32 sc = static_cast<Sint32>((s >> shift) & 0xff);
        const Sint32 wc = static_cast<Sint32>((w >> shift) & 0xff);
        const Sint32 c = (sc * 256 + (wc - sc) * static_cast<Sint32>(a) + 128) >> 8;
        out |= (static_cast<Uint32>(std::clamp(c, 0, 255))) << shift;
    }
    return out;
}

Sint32 MiniMapClampIndex(Float32 value)
{
    // Not finite samples take the lowest entry rather than an undefined conversion.
    if (!(value >= 0.0f))
        return 0;
    return value >= 255.0f ? 255 : static_cast<Sint32>(std::floor(value));
}

} // namespace

cVYRWinMiniMap::cVYRWinMiniMap() = default;

cVYRWinMiniMap::cVYRWinMiniMap(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
}

cVYRWinMiniMap::~cVYRWinMiniMap()
{
    // A window gone while attached must leave no registration behind with the tick manager.
    _DetachFromCity();
    Shutdown();
}

cIKWUnknown* cVYRWinMiniMap::Create()
{
    return static_cast<cIVYRWinMiniMap*>(new cVYRWinMiniMap());
}

bool cVYRWinMiniMap::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kVYRWinMiniMapIID)
    {
        *out = static_cast<cIVYRWinMiniMap*>(this);
        AddRef();
        return true;
    }
    if (iid == kVYRWinMiniMapClassID)
    {
        *out = static_cast<cIKWWin*>(this);
        AddRef();
        return true;
    }
    return KWWin::QueryInterface(iid, out);
}

// Lifecycle

bool cVYRWinMiniMap::_CreateDisplaySurface()
{
    // The old surface goes first and the member is set only after Create has succeeded, so after a
    // failure there is no surface at all rather than one of the wrong size.
    mDisplaySurface.Reset();
    cKWRefPtr<cIKWGraphicSystem> graphics;
    KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicSystemIID, graphics);
    cKWRefPtr<cIKWBitmap> surface;
    if (!graphics || !graphics->CreateBitmap(surface.AsOutParam()) || !surface)
        return false;
    if (!surface->Create(mImageSize, mImageSize, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)))
        return false;
    // This fill is what the window shows until a refresh copies a picture over it.
    if (surface->Lock(kKWWinLockFill))
    {
        surface->Clear(surface->MakeColor(100, 100, 127), nullptr);
        surface->Unlock(kKWWinLockFill);
    }
    mDisplaySurface = surface;
    return true;
}

bool cVYRWinMiniMap::Init()
{
    if (IsInitialized())
        return true;
    if (!_CreateDisplaySurface())
        return false;
    if (!KWWin::Init())
    {
        Shutdown();
        mDisplaySurface.Reset();
        return false;
    }
    if (cIKWMessageServer* server = MiniMapServer())
        for (const Uint32 type : kMiniMapMessages)
            server->AddTarget(static_cast<cIKWMessageTarget*>(this), type);
    // Zero entries stand in when a ramp cannot be loaded: the land is then black, and water with a
    // zero high byte leaves the land untinted.
    mLandRamp.fill(0);
    mWaterRamp.fill(0);
    // Sets the colour for types 1 to 15, then the loop replaces 1 to 9 in groups of three. Types
    // 10 to 15 keep this one and type 0 stays transparent.
    SetAllZoneColours(0xe57300);
    for (Uint32 zone = 1; zone <= 9; ++zone)
        SetZoneColour(zone, zone <= 3 ? 0x00ec00 : zone <= 6 ? 0x7979ff : 0xc7bc00);
    LoadColourRamps();
    // Does nothing while there is no city; the message sent after a city's start attaches the
    // window then.
    _AttachToCity();
    return true;
}

bool cVYRWinMiniMap::Shutdown()
{
    if (!IsInitialized())
        return true;
    _UnregisterNetworkMessages();
    // Detached here too: a minimap shut down in a running city must not be ticked afterwards.
    _DetachFromCity();
    if (cIKWMessageServer* server = MiniMapServer())
        for (const Uint32 type : kMiniMapMessages)
            server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), type);
    if (mDisplaySurface)
        mDisplaySurface->Destroy();
    mDisplaySurface.Reset();
    KWWin::Shutdown();
    return true;
}

void cVYRWinMiniMap::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    KWWin::SetArea(left, top, right, bottom);
    // Subtracted in 64 bits, so extreme coordinates cannot overflow.
    const Sint64 side = std::min<Sint64>(Sint64(right) - left, Sint64(bottom) - top);
    Uint32 size = 0;
    // Finds the largest power of two that fits the shorter side: an area of 200 x 150 gives 128.
    // An empty or reversed area gives 0, which means no picture.
    if (side > 0)
        for (size = 1; Sint64(size) * 2 <= side && size < 0x40000000u; size *= 2)
        {
        }
    const bool resized = size != mImageSize;
    mImageSize = size;
    // The pipeline needs the surface, the buffer and imageSize alike: both are made anew.
    if (resized && IsInitialized())
    {
        if (size == 0 || !_CreateDisplaySurface())
            mDisplaySurface.Reset();
        if (mbAttached)
            _FitBufferToCity();
    }
    if (mImageBuffer.GetPixels())
        _AttachToCity();
}

void cVYRWinMiniMap::_AttachToCity()
{
    cIVYRCity* city = VYRGetCity();
    if (mbAttached || !city)
        return;
    mbAttached = true;
    _FitBufferToCity();
    mCellsX = static_cast<Uint32>(std::max(city->GetCellCountX(), 0));
    mCellsZ = static_cast<Uint32>(std::max(city->GetCellCountZ(), 0));
    // Two bits for each cell, rounded up to whole words and all cleared, so each cell counts as
    // not yet scanned. A city of 64 x 64 cells needs 8192 bits, or 256 words.
    mNetworkCells.assign((static_cast<size_t>(mCellsX) * mCellsZ * 2 + 31) / 32, 0);
    mbTickRegistered =
        VYRAddAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), 0) || mbTickRegistered;
    // Must follow the setting of mbAttached, without which the registration returns at once.
    _RegisterNetworkMessages();
}

void cVYRWinMiniMap::_FitBufferToCity()
{
    cIVYRCity* city = VYRGetCity();
    if (!city || city->GetCellCountX() <= 0 || city->GetCellCountZ() <= 0 || mImageSize == 0)
        return;
    mImageBuffer.Resize(mImageSize, mImageSize);
    // The shift says how many times the cell count along x is halved or doubled to meet the image
    // size. An image of 128 for 256 cells gives 1, two cells to a pixel; an image of 256 for 64
    // cells gives -2, four pixels to a cell.
    mCellShift = 0;
    Sint64 count = city->GetCellCountX();
    if (mImageSize < count)
        while (mImageSize < count)
        {
            count /= 2;
            ++mCellShift;
        }
    else
        while (count < mImageSize)
        {
            count *= 2;
            --mCellShift;
        }
    MarkAllTilesDirty();
}

void cVYRWinMiniMap::_DetachFromCity()
{
    if (!mbAttached)
        return;
    _UnregisterNetworkMessages();
    if (mbTickRegistered)
        VYRRemoveAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kVYRAllTickBands);
    mbTickRegistered = false;
    mImageBuffer.Free();
    mbAttached = false;
    // With both counts at zero, _OnNetworkOccupant turns every cell away until the next attach.
    mCellsX = mCellsZ = 0;
}

void cVYRWinMiniMap::_RegisterNetworkMessages()
{
    if (mbNetworkMessagesRegistered || !mbAttached)
        return;
    if (mLayerFlags & kMiniMapLayerNetworks)
        if (cIKWMessageServer* server = MiniMapServer())
        {
            server->AddTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageInsertOccupant);
            server->AddTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageRemoveOccupant);
        }
    // Set even when the layer is off, so it means that the layer was looked at, not that targets
    // were added. SetFlags clears it by unregistering first, and the refresh that follows decides
    // again from the new flags.
    mbNetworkMessagesRegistered = true;
}

void cVYRWinMiniMap::_UnregisterNetworkMessages()
{
    if (!mbNetworkMessagesRegistered)
        return;
    // Both are taken away whatever the layer: the layer may have changed since they were added.
    if (cIKWMessageServer* server = MiniMapServer())
    {
        server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageInsertOccupant);
        server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageRemoveOccupant);
    }
    mbNetworkMessagesRegistered = false;
}

// The minimap interface

void cVYRWinMiniMap::SetOverlayImage(cIKWBitmap* image)
{
    if (image != mOverlayImage.get())
        mOverlayImage = image;
    // The tiles stay as they are, because the overlay is laid on only while the buffer is copied
    // to the surface.
    mbContentDirty = true;
}

void cVYRWinMiniMap::SetAllZoneColours(Uint32 rgb)
{
    // A stored colour of 0 means transparent to RebuildDirtyTiles. The high byte is set so that
    // black is drawn as a colour here. No tile is marked, so new colours appear on tiles rebuilt
    // later, as after SetFlags.
    mZoneColours.fill(rgb | 0xff000000u);
    mZoneColours[0] = 0;
}

void cVYRWinMiniMap::ClearZoneColours()
{
    mZoneColours.fill(0);
}

void cVYRWinMiniMap::SetZoneColour(Uint32 index, Uint32 rgb)
{
    if (index < 16)
        mZoneColours[index] = rgb == 0 ? 0 : (rgb | 0xff000000u);
}

Uint32 cVYRWinMiniMap::SetFlags(Uint32 mask, Uint32 value)
{
    _UnregisterNetworkMessages();
    // A bit in both mask and value is set, a bit in the mask alone is cleared, and a bit in value
    // alone is toggled. From flags 5, mask 4 with value 4 gives 5, mask 4 with value 0 gives 1,
    // and mask 0 with value 4 also gives 1.
    mLayerFlags = (mLayerFlags & ~mask) ^ value;
    // The network cache is rescanned too: cells may have changed while the layer was off.
    std::fill(mNetworkCells.begin(), mNetworkCells.end(), 0);
    MarkAllTilesDirty();
    return mLayerFlags;
}

void cVYRWinMiniMap::LoadColourRamps()
{
    cKWRefPtr<cIKWExemplar> exemplar;
    if (cIKWPersistResourceManager* resources = KWGetCachedResourceManager())
        resources->GetResource(
            cKWPersistResourceKey(kKWExemplarType, kVYRMiniMapRampsGroup, kVYRMiniMapRampsInstance),
            kKWExemplarIID, exemplar.AsPPVoid(), 0, 0);
    // Where the exemplar or one of its properties is missing, that ramp keeps the entries it had.
    if (exemplar)
        if (const cIKWPropertyHolder* properties = exemplar->GetPropertySet())
        {
            std::vector<Uint32> stops;
            if (GetPropertyUint32Array(properties, kVYRMiniMapLandRampProperty, stops))
            {
                VYRBuildColourRamp(mLandRamp.data(), 256, stops.data(),
                                   static_cast<Uint32>(stops.size()));
                for (Uint32& entry : mLandRamp)
                    entry &= 0x00ffffff;
            }
            stops.clear();
            // The water entries keep their high byte, unlike the land's: RebuildDirtyTiles takes
            // it as the strength of the tint.
            if (GetPropertyUint32Array(properties, kVYRMiniMapWaterRampProperty, stops))
                VYRBuildColourRamp(mWaterRamp.data(), 256, stops.data(),
                                   static_cast<Uint32>(stops.size()));
        }
    MarkAllTilesDirty();
}

void cVYRWinMiniMap::MarkCellRectDirty(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
{
    // A tile is 16 cells wide and both ends of the rectangle are included, so cells 14 to 17 mark
    // tiles 0 and 1. Cells outside the grid are clamped to its edge tiles.
    const Sint32 tx0 = std::clamp(x0 >> 4, 0, 15);
    const Sint32 tz0 = std::clamp(z0 >> 4, 0, 15);
    const Sint32 tx1 = std::clamp(x1 >> 4, 0, 15);
    const Sint32 tz1 = std::clamp(z1 >> 4, 0, 15);
    for (Sint32 tz = tz0; tz <= tz1; ++tz)
        for (Sint32 tx = tx0; tx <= tx1; ++tx)
            mDirtyTiles[tz] |= 1u << tx;
    mbTilesDirty = true;
    mbContentDirty = true;
}

void cVYRWinMiniMap::MarkAllTilesDirty()
{
    mDirtyTiles.fill(0xffffffffu);
    mbTilesDirty = true;
    mbContentDirty = true;
}

// Messages

bool cVYRWinMiniMap::DoMessage(cIKWMessage* message)
{
    if (!message)
        return false;
    switch (message->GetType())
    {
        case kVYRMessageAnimationTick:
        {
            // A hidden map costs no buffer and no refresh. OnDraw sees the missing pixels once the
            // map is shown again and rebuilds everything.
            if (!_IsShownInTree())
            {
                mImageBuffer.Free();
                return true;
            }
            // The elapsed time is a float carried as raw bits in an integer field, so the bits are
            // copied; a cast would convert the number instead.
            const Uint32 bits = message->GetData(3);
            Float32 ms = 0.0f;
            std::memcpy(&ms, &bits, sizeof(ms));
            // A NaN added once would stay in the sum, the comparison below would be false from
            // then on, and the refresh would stop.
            if (std::isfinite(ms))
                mTickAccumulator += ms;
            if (mTickAccumulator > kMiniMapRefreshMs)
            {
                // Reset rather than reduced by the interval, so one long tick causes a single
                // refresh and no run of them.
                mTickAccumulator = 0.0f;
                Refresh();
                // Set after Refresh, which clears the flag. Each redraw switches the marker's
                // colour, so this makes it blink about once a second during a mission even when
                // the map itself has not changed.
                if (mLayerFlags & kMiniMapLayerSituation)
                    if (auto* situations = VYRGetCachedCitySubsystemAs<cIVYRCitySituationManager>(
                            kVYRSubsystemCitySituationManager))
                        if (situations->GetCurrentMission())
                            mbRedrawPending = true;
            }
            // Camera messages only set this flag, so however many arrive between two ticks, they
            // cost one redraw.
            if (mbRedrawPending)
            {
                Invalidate();
                mbRedrawPending = false;
            }
            return true;
        }
        case kVYRMessagePreCityShutdown:
            _DetachFromCity();
            return true;
        case kVYRMessageZoningChange:
            if (const auto* cells = static_cast<const cPXRectBitGrid*>(message->GetDataPointer(2)))
            {
                const KWRect& r = cells->GetRect();
                MarkCellRectDirty(r.left, r.top, r.right, r.bottom);
            }
            return true;
        case kVYRMessagePostCityInit:
            _AttachToCity();
            Refresh();
            Invalidate();
            return true;
        case kVYRMessageTerrainHeightsChanged:
        case kVYRMessageWaterHeightsChanged:
        case kVYRMessageSeaLevelChanged:
        {
            // Each word packs a range of cells, the start in the high half and the end in the low
            // half: 0x00100020 is cells 16 to 32, which marks tiles 1 and 2.
            const Uint32 xs = message->GetData(1);
            const Uint32 zs = message->GetData(2);
            MarkCellRectDirty(static_cast<Sint32>(xs >> 16), static_cast<Sint32>(zs >> 16),
                              static_cast<Sint32>(xs & 0xffff), static_cast<Sint32>(zs & 0xffff));
            return true;
        }
        case kVYRMessageInsertOccupant:
            _OnNetworkOccupant(*message, false);
            return true;
        case kVYRMessageRemoveOccupant:
            _OnNetworkOccupant(*message, true);
            return true;
        case kVYRMessageViewZRChange3:
        {
            const auto* before = static_cast<const VYRZoomRotation*>(message->GetDataPointer(1));
            const auto* after = static_cast<const VYRZoomRotation*>(message->GetDataPointer(2));
            if (before && after)
            {
                // Turning the finished buffer is not enough, because the light used for the
                // shading turns with the camera. Zoom changes only what is drawn over the picture,
                // so a redraw does.
                if (before->rotation != after->rotation)
                    MarkAllTilesDirty();
                if (before->zoom != after->zoom)
                    mbRedrawPending = true;
            }
            return true;
        }
        case kVYRMessageViewTChange3:
            mbRedrawPending = true;
            return true;
        case kVYRMessageExemplarChanged:
            if (message->GetData(1) == kVYRMiniMapRampsGroup &&
                message->GetData(2) == kVYRMiniMapRampsInstance)
                LoadColourRamps();
            return true;
        default:
            return false;
    }
}

void cVYRWinMiniMap::_OnNetworkOccupant(cIKWMessage& message, bool removed)
{
    if (message.GetData(3) != kVYROccupantTypeNetwork)
        return;
    auto* occupant = static_cast<cIVYROccupant*>(message.GetDataPointer(1));
    cKWRefPtr<cIVYRNetworkOccupant> network;
    if (!occupant || !occupant->QueryInterface(kVYRNetworkOccupantIID, network.AsPPVoid()) ||
        !network)
        return;
    // The piece's own cell: its position is the cell's centre, which rounding would move on.
    Sint32 cellX = -1, cellZ = -1;
    network->GetCell(cellX, cellZ);
    // The sign is tested before the casts, which would turn a negative cell into a huge one.
    if (cellX < 0 || cellZ < 0 || Uint32(cellX) >= mCellsX || Uint32(cellZ) >= mCellsZ)
        return;
    const Uint32 x = static_cast<Uint32>(cellX);
    const Uint32 z = static_cast<Uint32>(cellZ);
    // The even bit of a cell's pair says that it was scanned, the odd bit that a network was
    // found. Clearing the first makes _DrawNetworkLayer ask the occupant manager again.
    const size_t bit = 2 * (static_cast<size_t>(z) * mCellsX + x);
    if (bit / 32 < mNetworkCells.size())
        mNetworkCells[bit / 32] &= ~(1u << (bit % 32));
    // A removed piece leaves its pixel in the buffer, and only rebuilding the tile wipes it. A new
    // piece just adds a pixel on top, so the tile can stay.
    if (removed)
        MarkCellRectDirty(Sint32(x), Sint32(z), Sint32(x), Sint32(z));
    else
        mbContentDirty = true;
}

// The picture

bool cVYRWinMiniMap::_IsShownInTree()
{
    // A window counts as hidden when it or an ancestor is, so the whole chain of parents is
    // checked.
    for (cIKWWin* window = this; window; window = window->GetParent())
        if (!window->IsVisible())
            return false;
    return true;
}

Uint32 cVYRWinMiniMap::_CameraRotation() const
{
    const cVYRCameraControl* camera = MiniMapCamera();
    return camera ? static_cast<Uint32>(camera->rotation) & 3 : 0;
}

void cVYRWinMiniMap::Refresh()
{
    if (!_IsShownInTree())
        mImageBuffer.Free();
    // Without a buffer the content flag is left set, so the work is still due when the buffer
    // comes back.
    if (!mImageBuffer.GetPixels() || !mbContentDirty)
        return;
    const Uint32 r = _CameraRotation();
    // A buffer of another side than the square would be read past its end.
    const bool sized =
        mImageBuffer.GetWidth() == mImageSize && mImageBuffer.GetHeight() == mImageSize;
    // The overlay alone is copied and the buffer is not touched. Dirty tiles keep their marks and
    // are rebuilt at the first refresh that shows the map again.
    if (mOverlayImage && (mLayerFlags & kMiniMapLayerOverlayOnly))
    {
        if (mOverlayImage->Lock(kKWBitmapLockRenderTarget))
        {
            if (mOverlayImage->GetBits() && mOverlayImage->GetBytesPerPixel() == 4 &&
                mOverlayImage->GetWidth() >= mImageSize && mOverlayImage->GetHeight() >= mImageSize)
                VYRCopyRotated(mDisplaySurface.get(),
                               static_cast<const Uint32*>(mOverlayImage->GetBits()),
                               mOverlayImage->GetPitch() / 4, mImageSize, r);
            mOverlayImage->Unlock(kKWBitmapLockRenderTarget);
        }
    }
    else if (sized)
    {
        if (mbTilesDirty)
            RebuildDirtyTiles();
        // Has to come after the tiles, since a rebuilt tile overwrites the network pixels inside
        // it. The layer is painted into the buffer, so the copy below turns it together with the
        // map.
        if (mLayerFlags & kMiniMapLayerNetworks)
            _DrawNetworkLayer();
        if (mOverlayImage)
            VYRBlendOverlayRotated(mDisplaySurface.get(), mImageBuffer.GetPixels(),
                                   mImageBuffer.GetWidth(), mImageSize, mOverlayImage.get(), r);
        else
            VYRCopyRotated(mDisplaySurface.get(), mImageBuffer.GetPixels(), mImageBuffer.GetWidth(),
                           mImageSize, r);
    }
    mbContentDirty = false;
    Invalidate();
    // The Invalidate above already covers a redraw asked for earlier.
    mbRedrawPending = false;
    _RegisterNetworkMessages();
}

void cVYRWinMiniMap::RebuildDirtyTiles()
{
    const cITRNTerrain* terrain = MiniMapTerrain();
    Uint32* pixels = mImageBuffer.GetPixels();
    // Without terrain the dirty marks stay, so those tiles are still built once a later call finds
    // it.
    if (!terrain || !pixels)
        return;
    // The dirty grid holds 16 x 16 tiles: a larger terrain builds only those.
    const Uint32 tilesX = std::min<Uint32>(terrain->GetCellCountX() >> 4, 16);
    const Uint32 tilesZ = std::min<Uint32>(terrain->GetCellCountZ() >> 4, 16);
    const Float32 seaLevel = terrain->GetSeaLevel();
    const Uint32 r = _CameraRotation();
    // The light turns with the camera so that it comes from the picture's upper left in every
    // rotation. At r = 0 that is the corner of low x and low z; at r = 1 the upper left shows the
    // corner of high x and low z, so x changes sign.
    const Float32 lx = (r == 1 || r == 2) ? kMiniMapLightXZ : -kMiniMapLightXZ;
    const Float32 lz = (r >= 2) ? kMiniMapLightXZ : -kMiniMapLightXZ;
    const Float32 light[3] = {kMiniMapLightScale * lx, kMiniMapLightScale * kMiniMapLightXZ,
                              kMiniMapLightScale * lz};
    const auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    // Adding 4 keeps the shift from going negative for enlarged maps: positions are multiplied by
    // 16 and then shifted right by k. At mCellShift -2, k is 2, cell 3 starts at pixel 48 >> 2 =
    // 12 and a tile is 256 >> 2 = 64 pixels wide; at 1 the tile is 8 wide.
    const Sint32 k = mCellShift + 4;
    const Uint32 side = (k >= 0 && k <= 8) ? (256u >> k) : 0;
    decltype(&VYRScaleTile1to1) scaler = nullptr;
    // Only shifts from -2 to 2 have a scaler; with any other the pointer stays null and no block
    // is written to the buffer.
    switch (mCellShift)
    {
        case 0:
            scaler = &VYRScaleTile1to1;
            break;
        case 1:
            scaler = &VYRScaleTile2to1;
            break;
        case 2:
            scaler = &VYRScaleTile4to1;
            break;
        case -1:
            scaler = &VYRScaleTile1to2;
            break;
        case -2:
            scaler = &VYRScaleTile1to4;
            break;
        default:
            break;
    }
    Float32 heights[16 * 16];
    Float32 water[16 * 16];
    Uint32 block[16 * 16];
    for (Uint32 tz = 0; tz < tilesZ; ++tz)
        for (Uint32 tx = 0; tx < tilesX; ++tx)
        {
            if (!(mDirtyTiles[tz] >> tx & 1))
                continue;
            const Sint32 x0 = Sint32(16 * tx);
            const Sint32 z0 = Sint32(16 * tz);
            // Gives defined values to cells that the copies below leave unwritten: ground at sea
            // level, and a depth of -1, which falls on the lowest entry of the water ramp.
            std::fill(std::begin(heights), std::end(heights), seaLevel);
            std::fill(std::begin(water), std::end(water), -1.0f);
            const KWRect rect{x0, z0, x0 + 15, z0 + 15};
            terrain->CopyAltitudes(rect, heights, 16, 1);
            terrain->CopyWaterDepths(rect, water, 16, 1);
            for (Uint32 zz = 0; zz < 16; ++zz)
                for (Uint32 xx = 0; xx < 16; ++xx)
                {
                    const Float32 d = heights[zz * 16 + xx] - seaLevel;
                    // Entry 64 is sea level and each entry covers 5 units of height: ground 52
                    // above the sea gives 10 + 64 = 74, ground 12 below gives -3 + 64 = 61.
                    // Heights beyond the ramp take its end entries.
                    const Uint32 c = mLandRamp[MiniMapClampIndex(std::floor(0.2f * d) + 64.0f)];
                    Float32 n[3] = {0.0f, 1.0f, 0.0f};
                    // Ground below the sea keeps the upright normal, so the sea bed is shaded
                    // evenly, with the same brightness of 201 as flat land.
                    if (d >= 0.0f)
                    {
                        terrain->GetVertexNormal(Uint32(x0) + xx, Uint32(z0) + zz, n);
                        // Flattening the vertical part before normalising exaggerates slopes: a
                        // normal of (0.6, 0.8, 0) becomes about (0.88, 0.47, 0). Level ground is
                        // unaffected, as its normal returns to (0, 1, 0).
                        n[1] *= 0.4f;
                        const Float32 length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                        // A zero or non-finite length cannot be divided by, so such a vertex is
                        // shaded as level ground.
                        if (length > 0.0f && std::isfinite(length))
                            for (Float32& v : n)
                                v /= length;
                        else
                            n[0] = n[2] = 0.0f, n[1] = 1.0f;
                    }
                    const Float32 b = n[0] * light[0] + n[1] * light[1] + n[2] * light[2];
                    // The sum |b| + b is 2b on faces turned to the light and 0 on those turned
                    // away. As b is at most 63.75, brightness runs from 128 in shadow to 255 when
                    // facing the light.
                    const Uint32 i = static_cast<Uint32>(std::clamp(
                        std::lround(std::fabs(b) + b + kMiniMapBrightnessBase), 0l, 255l));
                    const Uint32 s = MiniMapShade(c, i);
                    // The depth, rounded down, picks the entry directly, and the entry's high byte
                    // is the tint strength. Water goes on after the shading, so its colour is not
                    // darkened by the slope below.
                    const Uint32 w = mWaterRamp[MiniMapClampIndex(std::floor(water[zz * 16 + xx]))];
                    const Uint32 a = w >> 24;
                    block[zz * 16 + xx] = a != 0 ? MiniMapTint(s, w, a) : s;
                }
            // A zone colour replaces the finished pixel, shading and water included; types with
            // colour 0 let the ground show.
            if (zones && (mLayerFlags & kMiniMapLayerZones))
                for (Uint32 zz = 0; zz < 16; ++zz)
                    for (Uint32 xx = 0; xx < 16; ++xx)
                    {
                        const Sint32 zone = zones->GetZoneType(x0 + Sint32(xx), z0 + Sint32(zz));
                        if (zone >= 0 && zone < 16 && mZoneColours[zone] != 0)
                            block[zz * 16 + xx] = mZoneColours[zone];
                    }
            if (!scaler)
                continue;
            const Uint32 row = (Uint32(z0) << 4) >> k;
            const Uint32 column = (Uint32(x0) << 4) >> k;
            // A city wider than the image at this scale keeps its blocks inside the buffer.
            if (row + side > mImageBuffer.GetHeight() || column + side > mImageBuffer.GetWidth())
                continue;
            // The block's pitch of 64 is its 16 pixels of 4 bytes. The destination pitch comes
            // from mImageSize, which matches the buffer because Refresh checks both sides before
            // calling here.
            scaler(pixels + static_cast<size_t>(row) * mImageBuffer.GetWidth() + column,
                   mImageSize * 4, block, 64, side, side);
        }
    mbTilesDirty = false;
    mDirtyTiles.fill(0);
}

void cVYRWinMiniMap::_DrawNetworkLayer()
{
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    Uint32* pixels = mImageBuffer.GetPixels();
    const Sint32 k = mCellShift + 4;
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined.
    if (!pixels || k < 0 || k > 31)
        return;
    // One scan's filter, which lives on the stack for the scan.
    cVYRMiniMapNetworkFilter filter;
    for (Uint32 z = 0; z < mCellsZ; ++z)
        for (Uint32 x = 0; x < mCellsX; ++x)
        {
            // The index is even, so both bits of a pair share one word: cell (3, 0) has bits 6 and
            // 7. Only cells not scanned before cost a query, which keeps the walk over the whole
            // city cheap on later refreshes.
            const size_t i = 2 * (static_cast<size_t>(z) * mCellsX + x);
            if (i / 32 >= mNetworkCells.size())
                return;
            Uint32& word = mNetworkCells[i / 32];
            const Uint32 scanned = 1u << (i % 32);
            const Uint32 network = 1u << ((i + 1) % 32);
            if (!(word & scanned))
            {
                word &= ~network;
                cIVYROccupant* found = nullptr;
                if (occupants &&
                    occupants->GetOccupantInCell(&found, Sint32(x), Sint32(z), &filter) && found)
                {
                    word |= network;
                    // Only the presence of a piece matters, so the reference that came with it is
                    // given back at once.
                    found->Release();
                }
                word |= scanned;
            }
            if (!(word & network))
                continue;
            // Each network cell paints one pixel. On an enlarged map that is the upper left pixel
            // of the cell's square; on a reduced one several cells share a pixel and a single
            // network cell is enough to colour it.
            const Uint32 row = (z << 4) >> k;
            const Uint32 column = (x << 4) >> k;
            if (row < mImageBuffer.GetHeight() && column < mImageBuffer.GetWidth())
                pixels[static_cast<size_t>(row) * mImageSize + column] = kMiniMapNetworkColour;
        }
}

// Input

void cVYRWinMiniMap::CentreCameraAt(Sint32 x, Sint32 y)
{
    cIVYRCity* city = VYRGetCity();
    cVYRCameraControl* camera = MiniMapCamera();
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    if (!city || !camera || width <= 0 || height <= 0)
        return;
    // Moved so that the middle is 0, because the turn goes around the middle of the picture.
    Float32 fx = Float32(x) / Float32(width) - 0.5f;
    Float32 fz = Float32(y) / Float32(height) - 0.5f;
    MiniMapRotateFraction(static_cast<Uint32>(camera->rotation) & 3, fx, fz);
    // A drag that reports points outside the window stops at the city's edge.
    const Float32 u = std::clamp(fx + 0.5f, 0.0f, 1.0f);
    const Float32 v = std::clamp(fz + 0.5f, 0.0f, 1.0f);
    const Float32 worldX = u * city->GetCityWidth();
    const Float32 worldZ = v * city->GetCityDepth();
    const cITRNTerrain* terrain = MiniMapTerrain();
    const Float32 worldY = terrain ? terrain->GetAltitude(worldX, worldZ) : 0.0f;
    camera->SetTarget(Vec3{worldX, worldY, worldZ});
}

bool cVYRWinMiniMap::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    CentreCameraAt(x, y);
    mbDragging = true;
    CaptureMouse();
    return true;
}

bool cVYRWinMiniMap::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (mbDragging)
        CentreCameraAt(x, y);
    return true;
}

bool cVYRWinMiniMap::OnMouseUpL(Sint32, Sint32, Uint32)
{
    mbDragging = false;
    ReleaseMouseCapture();
    return true;
}

bool cVYRWinMiniMap::OnMouseEnter(cIKWWin*)
{
    mbDragging = false;
    return true;
}

bool cVYRWinMiniMap::OnMouseLeave(cIKWWin*)
{
    // Dragging ends at the window's border, so coming back in does not move the camera until the
    // button is pressed again.
    mbDragging = false;
    return true;
}

// Drawing

bool cVYRWinMiniMap::OnDraw()
{
    // Reached when the map was hidden and its buffer freed. Fitting the buffer marks all tiles, so
    // the Refresh right after it rebuilds the full picture before it is drawn below.
    if (mbAttached && !mImageBuffer.GetPixels())
    {
        _FitBufferToCity();
        Refresh();
    }
    cIKW2DDrawContext* context = GetDrawContext();
    cIKWBitmap* target = GetDrawSurface();
    if (mDisplaySurface && mImageSize > 0)
    {
        cKWPixelFormat format;
        if (target)
            target->GetPixelFormat(format);
        const KWRect& place = GetDrawRect();
        // A 16-bit target is written directly, so that the colours can be dithered; other formats
        // go through the draw context.
        if (target && format.code == kKWPixelFormat_A4R4G4B4 && target->GetBits())
        {
            if (mDisplaySurface->Lock(kKWBitmapLockRenderTarget))
            {
                const Uint32 width = std::min<Uint32>(
                    mImageSize, static_cast<Uint32>(std::max(place.right - place.left, 0)));
                const Uint32 height = std::min<Uint32>(
                    mImageSize, static_cast<Uint32>(std::max(place.bottom - place.top, 0)));
                if (const auto* source = static_cast<const Uint32*>(mDisplaySurface->GetBits());
                    source && place.left >= 0 && place.top >= 0)
                {
                    auto* base = static_cast<Uint8*>(target->GetBits());
                    // Clips to the target without wrapping below zero: with left 100 and a target
                    // 90 wide, 90 - min(100, 90) leaves 0 columns.
                    const Uint32 w = std::min<Uint32>(
                        width,
                        target->GetWidth() - std::min<Uint32>(place.left, target->GetWidth()));
                    const Uint32 h = std::min<Uint32>(
                        height,
                        target->GetHeight() - std::min<Uint32>(place.top, target->GetHeight()));
                    VYRConvertARGB4444Dithered(
                        reinterpret_cast<Uint16*>(
                            base + static_cast<size_t>(place.top) * target->GetPitch() +
                            2 * static_cast<size_t>(place.left)),
                        target->GetPitch(), source, mDisplaySurface->GetPitch(), w, h);
                }
                mDisplaySurface->Unlock(kKWBitmapLockRenderTarget);
            }
        }
        else if (context)
        {
            const Sint32 size = static_cast<Sint32>(mImageSize);
            context->DrawBitmap(mDisplaySurface.get(), KWRect{0, 0, size, size},
                                KWRect{0, 0, size, size});
        }
    }
    // Outline and marker go onto the window, not into the display surface, so a moved camera needs
    // a redraw but no new picture.
    if ((mLayerFlags & kMiniMapLayerViewOutline) && VYRGetCity() && context)
        _DrawViewOutline();
    if ((mLayerFlags & kMiniMapLayerSituation) && VYRGetCity() && context)
        _DrawSituationMarker();
    return true;
}

void cVYRWinMiniMap::_DrawViewOutline()
{
    cIVYRCity* city = VYRGetCity();
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    cVYRCameraControl* camera = renderer ? renderer->GetCameraControl() : nullptr;
    cVYRViewTransform* view = renderer ? renderer->GetViewTransform() : nullptr;
    cIKW2DDrawContext* context = GetDrawContext();
    if (!city || !camera || !view || !context || mImageSize == 0)
        return;
    Sint32 width = 0, height = 0;
    view->GetScreenSize(width, height);
    const Uint32 r = static_cast<Uint32>(camera->rotation) & 3;
    // Listed in order around the screen, so joining each corner to the next, and the last to the
    // first, closes the outline without crossing lines.
    const Sint32 corners[4][2] = {{0, 0}, {width - 1, 0}, {width - 1, height - 1}, {0, height - 1}};
    const Float32 sizeX = city->GetCityWidth() - 1.0f;
    const Float32 sizeZ = city->GetCityDepth() - 1.0f;
    if (!(sizeX > 0.0f && sizeZ > 0.0f))
        return;
    Sint32 points[4][2] = {};
    for (Uint32 i = 0; i < 4; ++i)
    {
        // A corner whose ray misses the ground takes the ground plane's point.
        Float32 hit[3] = {};
        renderer->PickTerrainAtScreen(corners[i][0], corners[i][1], hit, true, 0);
        Float32 fx = hit[0] / sizeX - 0.5f;
        Float32 fz = hit[2] / sizeZ - 0.5f;
        MiniMapUnrotateFraction(r, fx, fz);
        // Scaled by the last index, so a fraction of 1 falls on the last pixel and not one past
        // it.
        const Float32 last = Float32(mImageSize - 1);
        // The corner may lie far outside the city, and converting a float beyond the integer range
        // is undefined, hence the limits. A NaN passes through the clamp and is caught by the
        // isfinite test below.
        const Float32 px = std::clamp(std::floor((fx + 0.5f) * last), -1.0e6f, 1.0e6f);
        const Float32 py = std::clamp(std::floor((fz + 0.5f) * last), -1.0e6f, 1.0e6f);
        points[i][0] = std::isfinite(px) ? Sint32(px) : 0;
        points[i][1] = std::isfinite(py) ? Sint32(py) : 0;
    }
    context->SetColor(0xffffffffu);
    context->SetLineWidth(1.0f);
    for (Uint32 i = 0; i < 4; ++i)
        context->DrawLine(points[i][0], points[i][1], points[(i + 1) % 4][0],
                          points[(i + 1) % 4][1]);
}

void cVYRWinMiniMap::_DrawSituationMarker()
{
    cIVYRCity* city = VYRGetCity();
    auto* situations =
        VYRGetCachedCitySubsystemAs<cIVYRCitySituationManager>(kVYRSubsystemCitySituationManager);
    cIVYROccupant* focus = situations ? situations->GetCurrentTarget() : nullptr;
    cIKW2DDrawContext* context = GetDrawContext();
    if (!city || !focus || !context)
        return;
    Float32 position[3] = {};
    focus->GetPosition(position);
    const Float32 sx = city->GetCityWidth();
    const Float32 sz = city->GetCityDepth();
    if (!(sx > 0.0f && sz > 0.0f))
        return;
    Float32 x = position[0];
    Float32 z = position[2];
    const Uint32 r = _CameraRotation();
    // The same inverse turn as for the outline, but on world coordinates measured from the corner.
    // In a square city 100 wide, r = 1 takes (90, 10) to (10, 10), so a target near the high x,
    // low z corner shows at the upper left.
    if (r & 1)
    {
        const Float32 old = x;
        x = z;
        z = sz - old;
    }
    if (r & 2)
    {
        x = sx - x;
        z = sz - z;
    }
    const Float32 fx = std::clamp(Float32(GetWidth()) * x / sx, -1.0e6f, 1.0e6f);
    const Float32 fz = std::clamp(Float32(GetHeight()) * z / sz, -1.0e6f, 1.0e6f);
    const Sint32 px = std::isfinite(fx) ? Sint32(fx) : 0;
    const Sint32 py = std::isfinite(fz) ? Sint32(fz) : 0;
    // Flipped at each drawing, so the blink follows the redraws and has no timer of its own.
    mbMarkerBlink = !mbMarkerBlink;
    context->SetColor(mbMarkerBlink ? 0xffc00000u : 0xffff4040u);
    // The right and bottom edges are exclusive, which makes a square of 3 x 3 pixels around the
    // target.
    context->FillRect(KWRect{px - 1, py - 1, px + 2, py + 2});
}
