/*
 * Turns camera and tuning messages into the pose of the sound engine's listener. Init subscribes
 * to the city and exemplar messages; the event service and the view messages are taken once a city
 * has opened and given back when it closes, so a held mpEvents also means that the view messages
 * are subscribed. Tuning runs from _ReadTuningValues into the member tables, through UpdateHeights
 * into the process-wide gListenerHeights, and from there into UpdatePosition, so the three are
 * called in that order. The pose is written under the event service's lock, and a large enough eye
 * move is posted after the lock is released.
 */
#include "audio/game/cVYRAudioListener.h"

#include "app/VYRAppMessages.h"
#include "audio/cISndEventService.h"
#include "audio/cISndListener.h"
#include "audio/cISndListenerProps.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXCriticalSection.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The event system's kRUDUTuning constants hold the same group and instance numbers, so a change
// to these has to be weighed for both classes.
constexpr Uint32 kListenerTuningGroup = 0xca25875d;
constexpr Uint32 kListenerTuningInstance = 0x6a359c5c;
constexpr Uint32 kEngineSettingProperty = 0x2a36e3cb;
constexpr Uint32 kHeightsProperty = 0xca359f17;
constexpr Uint32 kMultipliersProperty = 0x6a359f22;
constexpr Uint32 kHeightScaleProperty = 0x2a35a25f;
constexpr Uint32 kThirdProperty = 0xea4a7c55;
constexpr Uint32 kThresholdsProperty = 0x2aa40ccc;
constexpr Uint32 kListenerCityMessages[] = {kVYRMessagePostCityInit, kVYRMessagePreCityShutdown,
                                            kKWMessageExemplarChanged};
constexpr Uint32 kListenerViewMessages[] = {kVYRMessageViewZRChange3, kVYRMessageViewTChange3};

// Indexed by zoom, farthest first: with multipliers and scale at 1 the listener sits 1336 units
// above the target at index 0 and 73 at index 4.
constexpr cVYRAudioListener::tPerZoom kDefaultHeights = {1336.0f, 667.0f, 333.0f, 145.0f, 73.0f};
constexpr cVYRAudioListener::tPerZoom kDefaultMultipliers = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
constexpr cVYRAudioListener::tPerZoom kDefaultThird = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
// Distances still to be multiplied by 16: 26 stands for 416 world units at index 0, and 1.625 for
// 26 units at index 4.
constexpr cVYRAudioListener::tPerZoom kDefaultThresholds = {26.0f, 13.0f, 6.5f, 3.25f, 1.625f};

// Read by the 3D sounds on the sound service's thread, written on the main one.
std::atomic<Float32> gListenerHeights[cVYRAudioListener::kZoomCount] = {1336.0f, 667.0f, 333.0f,
                                                                        145.0f, 73.0f};

// An array of the exemplar; one of fewer than five values is padded with the defaults.
void ListenerReadArray(const cIKWPropertyHolder* set, Uint32 id,
                       const cVYRAudioListener::tPerZoom& defaults,
                       cVYRAudioListener::tPerZoom& out)
{
    std::vector<Float32> values;
    // Copying the defaults first covers a failed read and a short array alike: heights of {900,
    // 500} end as {900, 500, 333, 145, 73}. Values past the fifth are dropped.
    out = defaults;
    if (GetPropertyFloat32Array(set, id, values))
        std::copy_n(values.begin(), std::min<std::size_t>(values.size(), out.size()), out.begin());
}

Vec3 ListenerNormalise(const Vec3& v)
{
    // A zero, infinite or NaN length hands the vector back unchanged, so there is no division by
    // zero and callers must not count on a unit result.
    const Float32 length = std::sqrt(VYRVecDot(v, v));
    return length > 0.0f && std::isfinite(length) ? VYRVecScale(v, 1.0f / length) : v;
}

Sint32 ListenerZoom(Sint32 zoom)
{
    // Keeps table indexes in range: -1 becomes 0 and 7 becomes 4.
    return std::clamp<Sint32>(zoom, 0, cVYRAudioListener::kZoomCount - 1);
}
} // namespace

Float32 VYRGetAudioListenerHeight(Sint32 zoom)
{
    // Reads one atomic slot without a lock. Until UpdateHeights first runs, it yields the initial
    // values of the table.
    return gListenerHeights[ListenerZoom(zoom)].load();
}

cVYRAudioListener::cVYRAudioListener()
    : mHeights(kDefaultHeights), mMultipliers(kDefaultMultipliers), mThird(kDefaultThird)
{
    // The tables are indexed by zoom before any tuning is read, so they start with the
    // defaults, the thresholds kept squared as a read leaves them.
    for (Uint32 z = 0; z < kZoomCount; ++z)
        mThresholds[z] = kDefaultThresholds[z] * kDefaultThresholds[z] * 256.0f;
}

cVYRAudioListener::~cVYRAudioListener() = default;

cIKWUnknown* cVYRAudioListener::Create()
{
    // The count starts at 0, so the caller must take a reference before anything releases the
    // object.
    return static_cast<cIKWMessageTarget*>(new cVYRAudioListener());
}

bool cVYRAudioListener::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != 1 && iid != kKWMessageTargetIID && iid != kVYRAudioListenerIID))
        return false;
    *out = static_cast<cIKWMessageTarget*>(this);
    AddRef();
    return true;
}

Uint32 cVYRAudioListener::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRAudioListener::Release()
{
    // The new count is kept in a local because mRefCount is gone once the object is deleted.
    const Uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

bool cVYRAudioListener::Init()
{
    if (mbInitialised)
        return true;
    // On failure nothing has been registered and mbInitialised stays false, so Init can be called
    // again.
    if (!KWGetSystemService(kKWMessageServerSysServiceID, kKWMessageServerIID, mpMessages))
        return false;
    for (Uint32 type : kListenerCityMessages)
        mpMessages->AddTarget(this, type);
    mbInitialised = true;
    return true;
}

bool cVYRAudioListener::Shutdown()
{
    if (!mbInitialised)
        return true;
    for (Uint32 type : kListenerCityMessages)
        mpMessages->RemoveTarget(this, type);
    // mpEvents is set only together with the view subscriptions, so it tells whether there are any
    // to undo. This has to happen before mpMessages is reset.
    if (mpEvents)
        for (Uint32 type : kListenerViewMessages)
            mpMessages->RemoveTarget(this, type);
    mpMessages.Reset();
    mpEvents.Reset();
    mbInitialised = false;
    return true;
}

bool cVYRAudioListener::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessagePostCityInit:
            // A service that is already held means the view messages are registered too; leaving
            // here keeps them from being added twice.
            if (mpEvents || !KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, mpEvents))
                break;
            for (Uint32 type : kListenerViewMessages)
                mpMessages->AddTarget(this, type);
            // Runs after mpEvents is set, since the read also hands the rolloff factor to the
            // service's listener settings.
            _ReadTuningValues();
            UpdateHeights();
            UpdatePosition();
            break;
        case kVYRMessagePreCityShutdown:
            if (mpEvents)
                for (Uint32 type : kListenerViewMessages)
                    mpMessages->RemoveTarget(this, type);
            mpEvents.Reset();
            break;
        case kVYRMessageViewZRChange3:
        case kVYRMessageViewTChange3:
            UpdatePosition();
            break;
        case kKWMessageExemplarChanged:
            // The message is not checked for which exemplar changed, so each one triggers a new
            // read. The heights are stored before the refresh event goes out, so that sounds
            // evaluated because of it find the new values.
            _ReadTuningValues();
            UpdateHeights();
            if (mpEvents)
                mpEvents->PostEventData(kSndEventRefreshSounds, 0, 0, 0, 0);
            UpdatePosition();
            break;
        default:
            break;
    }
    return true;
}

void cVYRAudioListener::_ReadTuningValues()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    // Leaving early keeps the tables as they were, with the thresholds already squared.
    if (!resources ||
        !resources->GetResource(
            cKWPersistResourceKey(kKWExemplarType, kListenerTuningGroup, kListenerTuningInstance),
            kKWExemplarIID, exemplar.AsPPVoid(), 0, 0))
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    GetPropertyFloat32(set, kEngineSettingProperty, mEngineSetting);
    ListenerReadArray(set, kHeightsProperty, kDefaultHeights, mHeights);
    ListenerReadArray(set, kMultipliersProperty, kDefaultMultipliers, mMultipliers);
    GetPropertyFloat32(set, kHeightScaleProperty, mHeightScale);
    ListenerReadArray(set, kThirdProperty, kDefaultThird, mThird);
    // This puts plain distances back into mThresholds, so the squaring below starts afresh on each
    // read and never squares a squared value.
    ListenerReadArray(set, kThresholdsProperty, kDefaultThresholds, mThresholds);
    // The engine setting is how fast the engine's 3D sounds fall off with distance.
    if (mpEvents)
        if (cISndListenerProps* settings = mpEvents->GetListenerProps())
            settings->SetRolloffFactor(mEngineSetting);
    // Matches the squared distance in UpdatePosition, which then needs no root: 26 becomes 26 * 26
    // * 256 = 173056, the square of 416.
    for (Float32& threshold : mThresholds)
        threshold = threshold * threshold * 256.0f;
}

void cVYRAudioListener::UpdateHeights()
{
    // Each slot is atomic by itself, not the table as a whole: a reader on the other thread may
    // meet new and old zoom levels side by side during the loop.
    for (Uint32 z = 0; z < kZoomCount; ++z)
        gListenerHeights[z] = mHeights[z] * mMultipliers[z] * mHeightScale;
}

bool cVYRAudioListener::UpdatePosition()
{
    cIVYRCity* city = VYRGetCity();
    // False means that there is no usable city; a missing view or event service below is answered
    // with true and changes nothing.
    if (!city || !city->GetOccupantManager())
        return false;
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    if (!view || !mpEvents)
        return true;
    const Sint32 zoom = ListenerZoom(view->zoomIndex);
    const Vec3 eye = view->eye;
    Vec3 target = view->lookAt;
    if (zoom < 2)
    {
        // Far out, the whole city is heard from above its middle.
        Float32 x = 0.0f;
        Float32 z = 0.0f;
        // The cell counts, one past the last index, name the far corner, and half of it is the
        // middle: a corner at 4096 gives 2048. The height of the look-at point is kept.
        city->CellToWorld(city->GetCellCountX(), city->GetCellCountZ(), x, z);
        target.x = 0.5f * x;
        target.z = 0.5f * z;
    }
    const Vec3 direction = ListenerNormalise(VYRVecSub(target, eye));
    // Need not be of unit length, as the cross product built from it below is normalised.
    const Vec3 right = VYRVecCross(direction, view->up);
    const auto* terrain = static_cast<const cITRNTerrain*>(city->GetTerrain());
    const Float32 sea = terrain ? terrain->GetSeaLevel() : 0.0f;
    // A level view never meets the surface, and the test on direction.y also keeps the division
    // below from being one by zero.
    if (target.y < sea && direction.y != 0.0f)
    {
        // A look-at point under the water is taken up to where the view meets its surface.
        const Float32 along = (sea - eye.y) / direction.y;
        // With the eye at 500, the sea at 250 and direction.y at -0.5, along is 500. The height is
        // then set outright to remove rounding error.
        target = VYRVecAdd(eye, VYRVecScale(direction, along));
        target.y = sea;
    }
    const Float32 height = VYRGetAudioListenerHeight(zoom);
    const Vec3 position = {target.x, target.y + height, target.z};
    const Vec3 back = VYRVecSub(target, VYRVecScale(direction, height));
    // Points straight down, as position differs from target only in height. A height of 0 leaves a
    // zero vector, which ListenerNormalise returns as it is.
    const Vec3 front = ListenerNormalise(VYRVecSub(target, position));
    const Vec3 top = VYRVecScale(ListenerNormalise(VYRVecCross(right, front)), -1.0f);
    {
        // The sound manager reads the listener's place on the service's thread.
        cPXCriticalSectionLock hold(*mpEvents->GetLock());
        mPosition[0] = position.x;
        mPosition[1] = position.y;
        mPosition[2] = position.z;
        mBackPoint[0] = back.x;
        mBackPoint[1] = back.y;
        mBackPoint[2] = back.z;
        mLookAt[0] = target.x;
        mLookAt[1] = target.y;
        mLookAt[2] = target.z;
        // The members are updated even when the service has no listener to pass them to.
        if (cISndListener* listener = mpEvents->GetListener())
        {
            listener->SetOrientation(front.x, front.y, front.z, top.x, top.y, top.z);
            listener->SetPosition(position.x, position.y, position.z);
        }
    }
    // The eye is measured and not the listener, which stays over the city's middle at the two far
    // zooms. The distance counts from the last posted eye, so small moves add up until they pass
    // the threshold.
    const Float32 dx = eye.x - mPostedEye[0];
    const Float32 dy = eye.y - mPostedEye[1];
    const Float32 dz = eye.z - mPostedEye[2];
    if (dx * dx + dy * dy + dz * dz > mThresholds[zoom])
    {
        mPostedEye[0] = eye.x;
        mPostedEye[1] = eye.y;
        mPostedEye[2] = eye.z;
        cKWRefPtr<cKWMessage> moved = KWCreateMessage(kMessageListenerPosChanged);
        moved->SetObject(1, static_cast<cIKWMessageTarget*>(this));
        // The message carries the address of the listener's place, not the eye that was measured.
        moved->SetDataPointer(1, mPosition);
        mpMessages->Post(moved.get(), false);
    }
    return true;
}
