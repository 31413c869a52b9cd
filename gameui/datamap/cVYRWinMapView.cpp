/*
 * Runs the life of a data map: picks the view to show, loads its exemplar into the window's fields
 * and decides when the map is painted again. Changes to the base view or the stack go through
 * RefreshView to SelectView, which drops the old view's link and messages, applies the new
 * definition, collects highlights, redraws and registers the new kind's message. After that
 * DoMessage sets mbDirty when the message arrives, and an animation tick calls RedrawMap once the
 * interval has passed. SelectView refuses work until kVYRMessagePostCityInit has set mbCityReady,
 * and Shutdown undoes the registrations.
 */
#include "gameui/datamap/cVYRWinMapView.h"

#include "app/VYRAppMessages.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRAnimationTicks.h"
#include "city/cVYROccupantFilter.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/cIVYRCustomView.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/datamap/cVYRMapViewOccupantFilter.h"
#include "gameui/minimap/VYRColourRamp.h"
#include "gameui/minimap/cIVYRWinMiniMap.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/overlays/cVYRGridOverlay.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "util/PXClock.h"

#include <algorithm>

namespace
{

// The map-changed message of each kind; kinds without one redraw on time alone.
struct sMapViewKindMessage
{
    Uint32 kind;
    Uint32 message;
};
// Kind 9 and the traffic flow kind share one message. _RegisterMapMessages walks the whole table
// without stopping, so if a kind had two rows the last one would count.
constexpr sMapViewKindMessage kMapViewKindMessages[] = {
    {1, 0x2a09b21a},
    {2, kMessageTypeLandValueMapChanged},
    {4, 0x88ea4dff},
    {7, 0x6a07c2ee},
    {8, kVYRMessagePollutionAirChange},
    {9, 0x69247dc7},
    {kVYRMapKindTrafficFlow, 0x69247dc7},
    {10, 0x6946dc34},
    {24, kVYRMessagePollutionWaterChange},
    {25, kVYRMessagePollutionGarbageChange},
    {26, kVYRMessagePollutionRadiationChange},
    {29, 0x09b6d58e},
};

// The children the window takes down with itself.
constexpr Uint32 kMapViewOwnedChildren[] = {
    kVYRMapPanelID,  kVYRMapPanelCollapsedID, kVYRMapLegendID,     kVYRWinMapViewWindowID,
    kVYRMapGroupsID, kVYRMapLegendFrameID,    kVYRMapPoliceExtraID};

// The tick band of the traffic flow kind; the other kinds use band 0.
constexpr Uint32 kMapViewTrafficBand = 0xc0;
// Property ids of a view's exemplar, read by MakeViewFilter, _ApplyPalette, _ApplyDefinition and
// SelectView. A view may leave properties out, so each reader decides what an absent one means.
constexpr Uint32 kMapViewKindsProperty = 0x4a0b47e5;
constexpr Uint32 kMapViewRampProperty = 0x4a0b47e4;
constexpr Uint32 kMapViewDevelopmentModeProperty = 0x4a0b47ed;
constexpr Uint32 kMapViewSmoothingProperty = 0x4a0b47e7;
constexpr Uint32 kMapViewFootprintMaskProperty = 0x4a0b47e8;
constexpr Uint32 kMapViewValueRangeProperty = 0x4a0b47ec;
constexpr Uint32 kMapViewHighlightKindProperty = 0x4a0b47e9;
constexpr Uint32 kMapViewEffectNameProperty = 0x4a0b47ea;
constexpr Uint32 kMapViewFootprintColourProperty = 0x4a0b47ef;
constexpr Uint32 kMapViewRingColourProperty = 0x4a0b47ee;
constexpr Uint32 kMapViewLinkClassProperty = 0x4a0b47eb;
constexpr Uint32 kMapViewZonesShownProperty = 0x4a0b47f5;
constexpr Uint32 kMapViewTrafficTypesProperty = 0x6b7c5cdd;
constexpr Uint32 kMapViewFilterTypesProperty = 0x4a0b47e0;
constexpr Uint32 kMapViewFilterInvertProperty = 0x4a0b47e1;
constexpr Uint32 kMapViewFilterNoDefaultProperty = 0x4a0b47e2;
constexpr Uint32 kMapViewDisplayModeProperty = 0x4a0b47e3;
constexpr Uint32 kMapViewGroupingModeProperty = 0x4a0b47f1;

// The callers here test the result for null before they add or remove a target.
cIKWMessageServer* MapViewServer()
{
    return KWGetCachedMessageServer();
}

} // namespace

// Static, so the phase is shared by the windows of this class and does not restart with a new one.
Uint32 cVYRWinMapView::sTrafficFlowPhase = 0;

cVYRWinMapView::cVYRWinMapView() : mLastRedraw(PXTickCount())
{
    // _ApplyDefinition stores at most 8 types, so its fill fits into this room.
    mTrafficTypes.reserve(8);
}

cVYRWinMapView::~cVYRWinMapView()
{
    // The link is shut down here because the window's own Shutdown does not touch mViewLink.
    _DropViewLink();
    // No tick or message registration may outlive the window.
    Shutdown();
    // Shutdown skips its teardown when mbInitialised is already clear, so highlights and a tick
    // registration that are still there are dropped here. After a full Shutdown both steps find
    // nothing to do.
    _ClearHighlights();
    if (mbTickRegistered)
        VYRRemoveAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kVYRAllTickBands);
}

cIKWUnknown* cVYRWinMapView::Create()
{
    return static_cast<cIKWWinGen*>(
        static_cast<KWWinGen*>(new cVYRWinMapView())->GetGenInterface());
}

bool cVYRWinMapView::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The class has several bases, so each interface needs its own cast: the address differs from
    // one base to the next. Ids not listed go to KWWinGen, and that path returns before the AddRef
    // below.
    if (iid == kVYRWinMapViewIID)
        *out = static_cast<cIVYRWinMapView*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == 0xe98b2f57)
        *out = static_cast<cIKWWin*>(this);
    else
        return KWWinGen::QueryInterface(iid, out);
    AddRef();
    return true;
}

// Lifecycle

bool cVYRWinMapView::Init()
{
    SetFlag(kKWWinFlagVisible, true);
    SetFlag(0x10, false);
    SetFlag(0x100, true);
    SetFlag(kKWWinFlagAlphaBlend, false);
    KWWinGen::Init();
    // A repeated Init sets the flags and runs KWWinGen::Init again but stops here, so nothing is
    // registered or built twice.
    if (mbInitialised)
        return true;
    mbInitialised = true;
    cIKWMessageServer* server = MapViewServer();
    if (!server)
        return false;
    if (!mbMessagesRegistered)
    {
        server->AddTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessagePostCityInit);
        server->AddTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessagePreCityShutdown);
        server->AddTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageViewZRChange3);
        mbMessagesRegistered = true;
    }
    // The overlay is only built here, not yet hooked into the renderer. mbOverlayAdded records the
    // hook, and Shutdown goes by it.
    if (!mGroundOverlay)
    {
        mGroundOverlay = new cVYRGridOverlay();
        mGroundOverlay->SetDrawFlag(true);
        mGroundOverlay->SetOnWater(true);
        mGroundOverlay->EnsureBuilt();
    }
    return true;
}

// Takes down the children, overlay, registrations and highlights, then hands over to KWWinGen.
// mbInitialised is cleared first, so a second call, such as the destructor's, goes straight to the
// base class.
bool cVYRWinMapView::Shutdown()
{
    if (mbInitialised)
    {
        mbInitialised = false;
        // Children are looked up by id under the parent, and a missing one is passed over. The
        // test against this keeps the window from destroying itself in its own Shutdown.
        if (cIKWWin* root = _Root())
            for (const Uint32 id : kMapViewOwnedChildren)
                if (cIKWWin* child = root->FindWindowByID(id))
                    if (child != this)
                        root->DestroyWindow(child);
        // The hook comes off the renderer before the overlay is released, so that no frame draws
        // an overlay this window has given up.
        if (mGroundOverlay)
        {
            if (mbOverlayAdded)
                if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
                    renderer->RemoveRenderHook(mGroundOverlay.get());
            mbOverlayAdded = false;
            mGroundOverlay->ReleaseCachedInterface();
            mGroundOverlay.Reset();
        }
        if (cIKWMessageServer* server = MapViewServer())
        {
            _UnregisterMapMessages();
            if (mbMessagesRegistered)
            {
                server->RemoveTarget(static_cast<cIKWMessageTarget*>(this),
                                     kVYRMessageViewZRChange3);
                server->RemoveTarget(static_cast<cIKWMessageTarget*>(this),
                                     kVYRMessagePreCityShutdown);
                server->RemoveTarget(static_cast<cIKWMessageTarget*>(this),
                                     kVYRMessagePostCityInit);
            }
            mbMessagesRegistered = false;
        }
        if (mbTickRegistered)
            VYRRemoveAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kVYRAllTickBands);
        mbTickRegistered = false;
        // With this clear, _SetTickBand and SelectView refuse work until another city is ready.
        mbCityReady = false;
        _ClearHighlights();
    }
    return KWWinGen::Shutdown();
}

// The panel and legend windows are siblings under the parent, so lookups start there. Null while
// the window has no parent; the helpers below then do nothing, or answer false or an empty
// reference.
cIKWWin* cVYRWinMapView::_Root()
{
    return GetParent();
}

void cVYRWinMapView::_ShowChild(Uint32 id, bool show)
{
    if (cIKWWin* root = _Root())
        if (cIKWWin* child = root->FindWindowByID(id))
            show ? child->Show() : child->Hide();
}

bool cVYRWinMapView::_IsChildVisible(Uint32 id)
{
    cIKWWin* root = _Root();
    cIKWWin* child = root ? root->FindWindowByID(id) : nullptr;
    return child && child->GetFlag(kKWWinFlagVisible);
}

// Looks the minimap up afresh on each call. The result is empty without a parent or when no window
// of that id offers the interface, so callers test it.
cKWRefPtr<cIVYRWinMiniMap> cVYRWinMapView::_MapTarget()
{
    cKWRefPtr<cIVYRWinMiniMap> target;
    if (cIKWWin* root = _Root())
        root->FindWindowByIDAs(0x4203, kVYRWinMiniMapIID, target.AsPPVoid());
    return target;
}

// Asks for the panel's flag, not the window's own, which Init sets whatever the panel does.
bool cVYRWinMapView::IsVisible()
{
    return _IsChildVisible(kVYRMapPanelID);
}

// Messages

void cVYRWinMapView::_SetTickBand(Uint32 band)
{
    // No tick is taken before the city is ready; kVYRMessagePostCityInit calls in again with the
    // band that suits mMapKind.
    if (!mbCityReady)
        return;
    if (mbTickRegistered && band == mTickBand)
        return;
    // The target leaves all bands before it joins one, so that an old band does not go on calling
    // it beside the new one. mbTickRegistered takes the result of the add, so a failed one is
    // tried again at the next call, even for the same band.
    if (mbTickRegistered)
        VYRRemoveAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kVYRAllTickBands);
    mbTickRegistered = VYRAddAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), band);
    mTickBand = band;
}

bool cVYRWinMapView::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    const Uint32 type = message->GetType();
    // A hit only marks the map. Painting waits for a tick, so a burst of changes costs one redraw.
    // The search needs mRegisteredMessages sorted, which _RegisterMapMessages sees to.
    if (std::binary_search(mRegisteredMessages.begin(), mRegisteredMessages.end(), type))
        mbDirty = true;
    switch (type)
    {
        case kVYRMessageAnimationTick:
        {
            // Collected on each tick while a city is ready, so a building that comes or goes is
            // noticed without a message of its own.
            if (mbCityReady && CollectHighlights())
                mbDirty = true;
            Uint32 interval = 1000;
            if (mMapKind == kVYRMapKindTrafficFlow)
            {
                // The flow map is animated, so it is due at each interval whether or not its data
                // has changed.
                interval = 250;
                mbDirty = true;
            }
            // The unsigned difference stays right when the clock wraps: with mLastRedraw at
            // 0xFFFFFF00 and the clock at 0x300 it is 0x400, or 1024, which passes an interval of
            // 1000. When it is too early, mbDirty stays set for a later tick.
            if (mbDirty && Uint32(PXTickCount() - mLastRedraw) >= interval)
                RedrawMap();
            break;
        }
        case kVYRMessagePostCityInit:
            // The flag goes first, as _SetTickBand returns at once without it.
            mbCityReady = true;
            _SetTickBand(mMapKind == kVYRMapKindTrafficFlow ? kMapViewTrafficBand : 0);
            break;
        case kVYRMessagePreCityShutdown:
            if (mbTickRegistered)
                VYRRemoveAnimationTickTarget(static_cast<cIKWMessageTarget*>(this),
                                             kVYRAllTickBands);
            mbTickRegistered = false;
            mbCityReady = false;
            // The buildings go with the city.
            _ClearHighlights();
            break;
        case kVYRMessageViewZRChange3:
        {
            // A turn repaints the map, whose icons stand upright against the view; a new zoom
            // alone does not.
            const auto* before = static_cast<const VYRZoomRotation*>(message->GetDataPointer(1));
            const auto* after = static_cast<const VYRZoomRotation*>(message->GetDataPointer(2));
            if (before && after && before->rotation != after->rotation)
                mbDirty = true;
            break;
        }
        default:
            break;
    }
    return true;
}

// Expects mMapKind to be that of the new view and the list to have been emptied by
// _UnregisterMapMessages, as SelectView arranges. Ids left in the list would be added to the
// server a second time.
void cVYRWinMapView::_RegisterMapMessages()
{
    _SetTickBand(mMapKind == kVYRMapKindTrafficFlow ? kMapViewTrafficBand : 0);
    // A kind without a row, such as 3, puts the tick's own id in the list. DoMessage then finds
    // each tick there and sets mbDirty, so the map is redrawn once per interval.
    Uint32 message = kVYRMessageAnimationTick;
    for (const sMapViewKindMessage& entry : kMapViewKindMessages)
        if (entry.kind == mMapKind)
            message = entry.message;
    mRegisteredMessages.push_back(message);
    std::sort(mRegisteredMessages.begin(), mRegisteredMessages.end());
    if (cIKWMessageServer* server = MapViewServer())
        for (const Uint32 id : mRegisteredMessages)
            // Ticks come from the tick manager, not the message server.
            if (id != kVYRMessageAnimationTick)
                server->AddTarget(static_cast<cIKWMessageTarget*>(this), id);
}

// Removes just what _RegisterMapMessages added, so the three messages from Init stay. The list is
// cleared even without a server, and while it is empty no map message sets mbDirty.
void cVYRWinMapView::_UnregisterMapMessages()
{
    if (cIKWMessageServer* server = MapViewServer())
        for (const Uint32 id : mRegisteredMessages)
            if (id != kVYRMessageAnimationTick)
                server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), id);
    mRegisteredMessages.clear();
}

// The view stack

void cVYRWinMapView::SetBaseView(Uint32 view)
{
    // Kept even while a pushed view covers it or the window is not shown; it comes up once neither
    // holds.
    mBaseView = view;
    RefreshView();
}

void cVYRWinMapView::PushView(Uint32 view)
{
    // The newest view sits at the front and wins. The same view may be pushed more than once.
    mViewStack.push_front(view);
    RefreshView();
}

void cVYRWinMapView::RemoveView(Uint32 view)
{
    // Takes away one copy, the newest. With 5, 7 and 5 pushed, RemoveView(5) leaves 7 in front. A
    // view that is not in the stack changes nothing.
    const auto it = std::find(mViewStack.begin(), mViewStack.end(), view);
    if (it == mViewStack.end())
        return;
    mViewStack.erase(it);
    RefreshView();
}

Uint32 cVYRWinMapView::GetEffectiveView() const
{
    // A pushed view counts even when mbShown is false; the base view alone depends on it. 0 stands
    // for no data view.
    if (!mViewStack.empty())
        return mViewStack.front();
    return mbShown ? mBaseView : 0;
}

void cVYRWinMapView::RefreshView()
{
    // Covers a pushed view and a window that is not shown alike. The two windows below get
    // opposite visibility from it.
    const bool foreign = !mViewStack.empty() || !mbShown;
    const Uint32 view = GetEffectiveView();
    SelectView(view);
    if (cIKWWin* root = _Root())
    {
        if (cIKWWin* own = root->FindWindowByID(0x8a2871d6))
            own->SetFlag(kKWWinFlagVisible, !foreign);
        if (cIKWWin* other = root->FindWindowByID(0x8a2871c5))
        {
            other->SetFlag(kKWWinFlagVisible, foreign);
            if (foreign)
                other->BringToFront();
        }
    }
    if (_IsChildVisible(kVYRMapLegendFrameID))
        UpdateLegend(view);
}

// Definitions

void cVYRWinMapView::_DropViewLink()
{
    // Pairs with the Init in _ApplyDefinition, which stores a link only when its Init succeeded,
    // so a stored one is owed a Shutdown before its reference goes.
    if (mViewLink)
        mViewLink->Shutdown();
    mViewLink.Reset();
}

void cVYRWinMapView::_ApplyPalette(const cIKWPropertyHolder* properties)
{
    std::vector<Uint32> stops;
    // A ramp without one whole (index, colour) pair keeps the palette: there is no colour to
    // spread.
    if (!GetPropertyUint32Array(properties, kMapViewRampProperty, stops) || stops.size() < 2)
        return;
    // An odd last value has no partner and is dropped: 5 values become 4, which is two pairs.
    stops.resize(stops.size() & ~size_t(1));
    VYRBuildColourRamp(mPalette.data(), 256, stops.data(), Uint32(stops.size()));
    // The two tables must match entry for entry, so the second is made again whenever the first
    // changes.
    for (size_t i = 0; i < mPalette.size(); ++i)
        mPremultiplied[i] = VYRPremultiplyColour(mPalette[i]);
}

void cVYRWinMapView::_InstallViewFilter(cIVYROccupantFilter* filter)
{
    // The city view holds the filter while it is installed; ours goes when the caller's does.
    if (cIVYRView3DWin* city = VYRGetCachedView3DWin())
        city->SetViewFilter(cKWRefPtr<cIVYROccupantFilter>(filter));
}

cKWRefPtr<cVYRMapViewOccupantFilter>
cVYRWinMapView::MakeViewFilter(const cIKWPropertyHolder* properties)
{
    cKWRefPtr<cVYRMapViewOccupantFilter> filter(static_cast<cVYRMapViewOccupantFilter*>(
        static_cast<cIVYROccupantFilter*>(cVYRMapViewOccupantFilter::Create())));
    std::vector<Uint32> listed;
    // Without a type list the filter starts out inverted over no types; with one it starts out not
    // inverted. The invert property, when present, overrides either default. A 0 in the list is
    // skipped.
    const bool hasTypes = GetPropertyUint32Array(properties, kMapViewFilterTypesProperty, listed);
    for (const Uint32 type : listed)
        if (type != 0)
            filter->AddOccupantType(type);
    bool invert = !hasTypes;
    GetPropertyBool(properties, kMapViewFilterInvertProperty, invert);
    filter->SetInvert(invert);
    bool clearDefault = false;
    GetPropertyBool(properties, kMapViewFilterNoDefaultProperty, clearDefault);
    filter->SetDefaultFlag(!clearDefault);
    // Display and grouping modes: 0 is 1, 1 is 3, 2 is 2, anything else 1.
    const auto modeOf = [](Uint32 value) -> Uint32 { return value == 1 ? 3 : value == 2 ? 2 : 1; };
    Uint32 value = 0;
    // The display mode serves only as the fallback for grouping. A display property of 1 with no
    // grouping property gives mode 3 for both, which adds id 7 and the first subfilter. With
    // neither property both are 1, which adds ids 4 and 7.
    const Uint32 display =
        GetPropertyUint32(properties, kMapViewDisplayModeProperty, value) ? modeOf(value) : 1;
    const Uint32 grouping = GetPropertyUint32(properties, kMapViewGroupingModeProperty, value)
                                ? modeOf(value)
                                : display;
    if (grouping == 1)
    {
        filter->SetGroupFlag(true);
        filter->AddSecondaryId(4);
        filter->AddSecondaryId(7);
    }
    else if (grouping == 2)
    {
        filter->SetGroupFlag(true);
        filter->AddSecondaryId(4);
        filter->SetSecondSubfilter(true);
    }
    else if (grouping == 3)
    {
        filter->SetGroupFlag(true);
        filter->AddSecondaryId(7);
        filter->SetFirstSubfilter(true);
    }
    return filter;
}

void cVYRWinMapView::_ApplyDefinition(const cIKWPropertyHolder* properties)
{
    // The city view, zone manager and building developer take no display settings from a map.
    const cKWRefPtr<cVYRMapViewOccupantFilter> filter = MakeViewFilter(properties);
    _InstallViewFilter(static_cast<cIVYROccupantFilter*>(filter.get()));
    std::vector<Uint32> types;
    // Without this property the list from an earlier view stays. Entries after the eighth are
    // ignored, and each is cut to its low 8 bits.
    if (GetPropertyUint32Array(properties, kMapViewTrafficTypesProperty, types))
    {
        mTrafficTypes.clear();
        for (size_t i = 0; i < types.size() && i < 8; ++i)
            mTrafficTypes.push_back(Uint8(types[i]));
    }
    _ApplyPalette(properties);
    _ClearGroundCells();
    Uint32 kind = 0;
    GetPropertyUint32(properties, kMapViewKindsProperty, kind);
    mMapKind = kind;
    if (mGroundOverlay)
        mGroundOverlay->SetFollowNetworks(kind == 9 || kind == kVYRMapKindTrafficFlow);
    // From here down to the ring colour each field gets its default before its property is read,
    // so that a view which leaves one out does not inherit it from the view before.
    mDevelopmentMode = 1;
    GetPropertyUint32(properties, kMapViewDevelopmentModeProperty, mDevelopmentMode);
    bool smoothing = false;
    GetPropertyBool(properties, kMapViewSmoothingProperty, smoothing);
    mbSmoothing = smoothing;
    Uint32 mask = 0;
    // The presence of the property turns footprint averaging on, even with a mask of 0. Averaging
    // then forces smoothing on, whatever the smoothing property said.
    mbFootprintAveraging = GetPropertyUint32(properties, kMapViewFootprintMaskProperty, mask);
    mFootprintMask = mbFootprintAveraging ? mask : 0;
    if (mbFootprintAveraging)
        mbSmoothing = true;
    mValueRange = 256;
    mScaleU16 = 256;
    mScaleS16 = 256;
    Uint32 range = 0;
    if (GetPropertyUint32(properties, kMapViewValueRangeProperty, range))
    {
        // A range of 0 or 1 leaves both scales at 256, which also keeps 0 out of the divisions. A
        // range of 1000 gives 0xFFFF00 / 1000 = 16776 for unsigned cells and 0x7FFF00 / 1000 =
        // 8388 for signed ones. mValueRange takes the number as it stands, even outside these
        // limits.
        if (range > 1 && range < 0x1000000)
        {
            mScaleU16 = Uint64(0xFFFF00) / range;
            mScaleS16 = Sint64(0x7FFF00) / Sint64(range);
        }
        mValueRange = range;
    }
    mHighlightKind = 0;
    GetPropertyUint32(properties, kMapViewHighlightKindProperty, mHighlightKind);
    mEffectName = cPXString();
    GetPropertyString(properties, kMapViewEffectNameProperty, mEffectName);
    mFootprintColour = 0;
    GetPropertyUint32(properties, kMapViewFootprintColourProperty, mFootprintColour);
    mRingColour = 0;
    GetPropertyUint32(properties, kMapViewRingColourProperty, mRingColour);
    Uint32 linkClass = 0;
    if (GetPropertyUint32(properties, kMapViewLinkClassProperty, linkClass))
    {
        _DropViewLink();
        cKWRefPtr<cIVYRCustomView> link;
        if (cIKWCOM* com = KWGetCOM())
            com->GetClassObject(linkClass, kVYRCustomViewIID, link.AsPPVoid());
        // A link whose Init fails is not kept, and the local reference to it ends with this block.
        if (link && link->Init())
            mViewLink = link;
    }
}

bool cVYRWinMapView::SelectView(Uint32 view)
{
    if (!mbCityReady)
        return false;
    // View 3 becomes instance 0x4a0b6803. View 0 stays 0 and means the plain city map, which has
    // no exemplar.
    const Uint32 instance = view == 0 ? 0 : kVYRDataViewInstanceBase + view;
    // RefreshView calls in after each change to the stack or base view, so a view that is already
    // selected must cost nothing.
    if (instance == mSelectedView)
        return true;
    // Both belong to the old view. The message list has to be empty before _RegisterMapMessages
    // adds to it at the end.
    _DropViewLink();
    _UnregisterMapMessages();
    cKWRefPtr<cIKWExemplar> exemplar;
    if (instance != 0)
    {
        if (cIKWPersistResourceManager* resources = KWGetCachedResourceManager())
            resources->GetResource(
                cKWPersistResourceKey(kKWExemplarType, kVYRDataViewGroup, instance), kKWExemplarIID,
                exemplar.AsPPVoid(), 0, 0);
        // A view that cannot be loaded keeps the fields of the one shown, but no map messages
        // until a view is chosen that loads.
        if (!exemplar || !exemplar->GetPropertySet())
            return false;
    }
    cKWRefPtr<cIVYRWinMiniMap> target = _MapTarget();
    bool zonesShown = false;
    if (instance == 0)
    {
        // The plain filter shows every building again.
        cKWRefPtr<cIVYROccupantFilter> plain(
            static_cast<cIVYROccupantFilter*>(cVYROccupantFilter::Create()));
        _InstallViewFilter(plain.get());
        _ClearGroundCells();
        mMapKind = 0;
        mbSmoothing = false;
        mbFootprintAveraging = false;
        mHighlightKind = 0;
        mEffectName = cPXString();
        // With mHighlightKind at 0 nothing is listed, so the merge takes down each current
        // highlight.
        CollectHighlights();
        // With no view the minimap is the plain city map again, zones and all.
        zonesShown = true;
    }
    else
    {
        const cIKWPropertyHolder* properties = exemplar->GetPropertySet();
        // The definition comes before CollectHighlights, which reads mHighlightKind and
        // mEffectName, and both come before RedrawMap, which paints the result.
        _ApplyDefinition(properties);
        CollectHighlights();
        GetPropertyBool(properties, kMapViewZonesShownProperty, zonesShown);
    }
    RedrawMap();
    if (target)
    {
        target->SetFlags(kMiniMapLayerZones, zonesShown ? kMiniMapLayerZones : 0);
        target->Refresh();
        if (cIKWWin* window = target->GetWindow())
            window->Invalidate();
    }
    // Set only once the view is applied, so a failed load leaves the old selection in place. The
    // plain map has no message of its own to register.
    mSelectedView = instance;
    if (instance != 0)
        _RegisterMapMessages();
    return true;
}

void cVYRWinMapView::SetTargetZoneColours()
{
    static constexpr Uint32 kColours[] = {0x00FF00, 0x44CC22, 0x1E911E, 0x5B81D0, 0x3D6EB8,
                                          0x3C42AD, 0xD0D030, 0xC6B733, 0xBC9F37};
    cKWRefPtr<cIVYRWinMiniMap> target = _MapTarget();
    if (!target)
        return;
    target->SetFlags(0xffffffff, 0);
    // The clear comes first, or it would wipe the colours just set. Zone numbers start at 1:
    // kColours[0] goes to zone 1 and kColours[8] to zone 9.
    target->ClearZoneColours();
    for (Uint32 i = 0; i < 9; ++i)
        target->SetZoneColour(i + 1, kColours[i]);
}
