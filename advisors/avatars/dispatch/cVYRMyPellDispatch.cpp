/*
 * Runs one avatar's trip as a state machine driven by messages: clock messages advance mMinutes,
 * animation ticks run _Update, and events from the carrying automaton end, redirect or continue a
 * leg. Callers steer it with GoTo, the destination queue and the player control methods, which
 * change the same mState, mFlags, mQueue and mPath. Apart from Read, flags and state change
 * through _SetFlags and _SetState, which tell the owner at once and raise mChangeCount, the number
 * RefreshMarker compares to see whether the marker is stale. Init must run before ticks arrive.
 * After a Read that step waits for the post city init message, and Shutdown undoes it.
 */
#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"

#include "advisors/cIVYR24HourClock.h"
#include "advisors/cIVYRMyPell.h"
#include "app/VYRAppMessages.h"
#include "app/cIVYRAnimationTickManager.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/cIVYRCitySituationManager.h"
#include "automata/drive/cVYRPlayerDriveControl.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/cVYRViewInputControl.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPylonOccupant.h"
#include "framework/KWMessages.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/markers/cVYRMarkerManager.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"

#include <utility>

namespace
{
// The same list serves to add and to remove, so both stay in step. Animation ticks have a
// registration of their own, and automaton events and the drive control callback come from objects
// this one was handed to as a listener or target.
constexpr Uint32 kDispatchMessages[] = {
    kVYRMessageClockTimeChanged,
    kVYRMessageMyPell_FollowWithCamera,
    kVYRMessageViewZRChange2,
    kVYRMessageViewTChange2,
};
constexpr Uint32 kDispatchLoadedMessage[] = {kVYRMessagePostCityInit};
constexpr Uint32 kDispatchTickPriority = 255;
constexpr Uint32 kDispatchMarkerKind = 3;
constexpr Sint32 kDispatchMinutesPerClockMessage = 5;
constexpr Sint32 kDispatchTransitMemory = 15;
// Bytes a record needs at least per counted element: a step, a model, a queued place.
constexpr Uint64 kDispatchStepBytes = 3;
// Selector 4, three key words 12 and value 4 make the 20 bytes that Read takes for each model.
constexpr Uint64 kDispatchModelBytes = 20;
constexpr Uint64 kDispatchPlaceBytes = 34;

// A count from a record: not negative and, where the stream can tell, within what is left.
bool _DispatchCountFits(cIKWReadStream& stream, Sint32 count, Uint64 bytesEach)
{
    // The sign is tested first, since a negative count would turn into a huge one when cast to
    // unsigned.
    if (count < 0 || static_cast<Uint32>(count) >= kVYRMaxVectorCount)
        return false;
    Uint64 left = 0;
    // The product is taken in 64 bits, so no count can wrap it. Ten models need 200 bytes: with
    // 199 left the record is refused. A stream that cannot tell what is left passes on the count
    // limit alone.
    return !VYRGetBytesLeft(stream, left) || static_cast<Uint64>(count) * bytesEach <= left;
}
} // namespace

cVYRMyPellDispatch::cVYRMyPellDispatch(cIKWUnknown* owner) : mpOwner(owner) {}

cVYRMyPellDispatch::~cVYRMyPellDispatch()
{
    // Only what is still registered is removed: asked for during a delivery, a removal is kept
    // for later with a reference to this object, which is going.
    _Register(false);
    if (mbLoaded)
        KWRemoveNotifications(kDispatchLoadedMessage, this);
}

cIKWUnknown* cVYRMyPellDispatch::Create()
{
    // The cast names one base for the conversion to cIKWUnknown, while a query for kKWUnknownIID
    // answers through the cIVYRMyPellDispatch base.
    return static_cast<cIKWSerializableObject*>(new cVYRMyPellDispatch());
}

bool cVYRMyPellDispatch::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRMyPellDispatchIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRMyPellDispatch*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    // Reached only when an interface was found, so the caller owns one reference on success. On
    // failure *out is left untouched.
    AddRef();
    return true;
}

Uint32 cVYRMyPellDispatch::Release()
{
    // A count of 0 deletes as well, so an object fresh from Create goes with a single Release.
    // RemoveRef lowers the count without ever deleting.
    if (mRefCount <= 1)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cVYRMyPellDispatch::AdoptOwner(cIKWUnknown* owner)
{
    // After a Read, mpReadOwner keeps the owner alive. Once the owner holds this dispatch, keeping
    // that reference would tie the two into a cycle that neither count could leave.
    mpOwner = owner;
    mpReadOwner = nullptr;
}

// ---- Player control

bool cVYRMyPellDispatch::CanTakeControl()
{
    if (mState == kTripStateInTransit)
        return _Automaton() && mTravelMode == kTravelModeCar;
    // At a location, control needs the avatar to be at home or at work, because TakeControl drives
    // to the other of the two.
    return mState == kTripStateAtLocation && (mCurrent == mHome || mCurrent == mWork);
}

bool cVYRMyPellDispatch::TakeControl()
{
    if (!CanTakeControl())
        return false;
    if (mState == kTripStateAtLocation)
    {
        // No drive starts here: the wish is kept as a flag, and GoTo only queues the trip. From
        // home the target is work, and from work it is home.
        _ChangeFlags(kTripPlayerDriveWanted, true);
        cVYRMyPellPlace target = mCurrent == mHome ? mWork : mHome;
        GoTo(target);
        return true;
    }
    if (cKWRefPtr<cIVYRAutomaton> automaton = _Automaton())
    {
        _StartPlayerDrive(automaton.get());
        _ChangeFlags(kTripPlayerDriving, true);
    }
    return true;
}

void cVYRMyPellDispatch::_StartPlayerDrive(cIVYRAutomaton* automaton)
{
    cIKWMessageTarget* target = this;
    const cIVYRCity* city = VYRGetCity();
    auto* situations = city ? static_cast<cIVYRCitySituationManager*>(
                                  city->GetCitySituationManager())
                            : nullptr;
    // Either way this object becomes the callback target, which is how the end of the drive gets
    // back to DoMessage and so to EndControl.
    if (situations)
    {
        situations->DriveAutomaton(automaton, true, target);
        return;
    }
    cVYRAutomataManager::StartDriveMode(automaton, 0);
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    cVYRViewInputControl* control = view ? view->GetCurrentInputControl() : nullptr;
    // The cast rests on the id check: with some other input control current, no callback target is
    // added.
    if (control && control->GetId() == kVYRPlayerDriveControlCID)
        static_cast<cVYRPlayerDriveControl*>(control)->AddCallbackTarget(target);
}

bool cVYRMyPellDispatch::EndControl()
{
    // Ending an actual drive abandons the trip and puts the avatar back home with no state. If
    // control was only wanted, the trip goes on and just the flags are cleared.
    if (HasFlag(kTripPlayerDriving))
    {
        _Detach();
        mQueue.clear();
        mCurrent = mHome;
        mDestination = mHome;
        SetTravelMode(kTravelModeNone);
        _SetState(kTripStateNone);
        _ResetPath();
        mpAutomaton = nullptr;
    }
    // Both flags go in one call, so the owner hears of one change instead of two.
    _SetFlags(mFlags & ~(kTripPlayerDriving | kTripPlayerDriveWanted));
    return true;
}

// ---- Messages

bool cVYRMyPellDispatch::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessageClockTimeChanged:
            // A removal asked for during a delivery is deferred, so a clock message can still
            // arrive after _Register(false), and it must not move the time. Twelve counted
            // messages make 60 minutes.
            if (mbRegistered)
                mMinutes += kDispatchMinutesPerClockMessage;
            break;
        case kVYRMessageAnimationTick:
            if (mpOwner)
                _Update();
            break;
        case kVYRMessagePostCityInit:
            if (mbLoaded)
            {
                // Init runs while mbLoaded is still set, so it registers but returns before it
                // resets the places and state that were read. Clearing mbLoaded first would lose
                // the loaded trip.
                Init();
                mbLoaded = 0;
                KWRemoveNotifications(kDispatchLoadedMessage, this);
                // Read assigns flags and state without telling anyone, so the owner learns them
                // here. The old values 0 and -2 stand in for a change that had no earlier value.
                _Notify(kDispatchNotifyFlags, 0, mFlags);
                _Notify(kDispatchNotifyState, static_cast<Uint32>(-2), static_cast<Uint32>(mState));
            }
            break;
        case kVYRMessageMyPell_FollowWithCamera:
            // Every dispatch takes the setting, whichever avatar it was meant for.
            mbFollowCamera = (message->GetData(1) & 0xff) != 0 ? 1 : 0;
            break;
        case kVYRMessageViewZRChange2:
        case kVYRMessageViewTChange2:
            _OnViewChange();
            break;
        case kVYRMessagePlayerDriveControlCallback:
            if (HasFlag(kTripPlayerDriving) && message->GetData(2) == 1)
                EndControl();
            break;
        case kVYRMessageAutomataEvent:
            _OnAutomatonEvent(message->GetDataAs<cIVYRAutomaton>(1), message->GetData(2));
            break;
        default:
            break;
    }
    return true;
}

void cVYRMyPellDispatch::_OnViewChange()
{
    if (!mbFollowCamera)
        return;
    cIVYRAutomataManager* vehicles = _VehicleManager();
    // View changes made by the follow camera itself or by the drive tool do not count. Other ones
    // end the following, or the camera would be pulled back to the automaton.
    if (vehicles && (vehicles->IsFollowCameraUpdating() || vehicles->IsDriveToolActive()))
        return;
    if (vehicles)
        vehicles->SetFollowedAutomaton(nullptr);
    mbFollowCamera = 0;
}

cIVYRAutomataManager* cVYRMyPellDispatch::_VehicleManager()
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRAutomataManager*>(
                      city->GetSubsystem(kVYRSubsystemVehicleManager))
                : nullptr;
}

cKWRefPtr<cIVYRAutomaton> cVYRMyPellDispatch::_Automaton() const
{
    cKWRefPtr<cIVYRAutomaton> automaton;
    // mpAutomaton is kept as an occupant, so the automaton interface is queried on each call. The
    // result holds its own reference and is null when the query fails.
    if (mpAutomaton)
        mpAutomaton->QueryInterface(kVYRAutomatonIID, automaton.AsPPVoid());
    return automaton;
}

void cVYRMyPellDispatch::_Detach()
{
    if (cKWRefPtr<cIVYRAutomaton> automaton = _Automaton())
    {
        // The listener is removed before the dismissal, so that events raised by Dismiss do not
        // come back into _OnAutomatonEvent in the middle of a detach.
        automaton->RemoveListener(this);
        automaton->Dismiss(false);
    }
    mpAutomaton = nullptr;
}

void cVYRMyPellDispatch::_OnAutomatonEvent(cIVYRAutomaton* automaton, Uint32 kind)
{
    // This reference also keeps the automaton alive through the handling, since EndControl drops
    // mpAutomaton.
    const cKWRefPtr<cIVYRAutomaton> mine = _Automaton();
    const bool ours = automaton && mine.get() == automaton;
    switch (kind)
    {
        case 1:
            if (HasFlag(kTripIdle))
            {
                // The update runs at once instead of waiting for the next tick.
                _ChangeFlags(kTripStopPending, true);
                _Update();
            }
            break;
        case 2:
            if (!ours)
                break;
            if (HasFlag(kTripPlayerDriving))
                EndControl();
            else
            {
                // With its automaton gone, the trip asks for a new route to the same goal. The
                // idle and leg-ended flags are set afterwards, so the update that GoTo may run
                // does not act on them yet.
                GoTo(mDestination);
                _SetFlags(mFlags | kTripIdle | kTripLegEnded);
            }
            break;
        case 5:
            if (mState == kTripStateInTransit && !HasFlag(kTripPlayerDriving) && automaton)
                _OnRouteProgress(automaton);
            break;
        case 9:
            if (ours)
                _OnAutomatonMoved(automaton);
            break;
        default:
            break;
    }
}

// ---- Set-up

void cVYRMyPellDispatch::_Register(bool add)
{
    // Repeated calls do nothing, which lets the destructor and Shutdown both unregister without
    // removing something twice.
    if (add == mbRegistered)
        return;
    mbRegistered = add;
    if (add)
    {
        KWAddNotifications(kDispatchMessages, this);
        VYRAddAnimationTickTarget(this, kDispatchTickPriority);
        const cIVYRCity* city = VYRGetCity();
        auto* traffic =
            city ? static_cast<cIVYRTrafficSimulator*>(city->GetTrafficSimulator()) : nullptr;
        // The path finder exists only from registration on and only if the city has a traffic
        // simulator. Code that uses it has to allow for null, as _ResetPath does.
        if (traffic)
            traffic->CreatePathFinder(mpRouteFinder.AsOutParam());
    }
    else
    {
        KWRemoveNotifications(kDispatchMessages, this);
        VYRRemoveAnimationTickTarget(this, kDispatchTickPriority);
    }
}

bool cVYRMyPellDispatch::Init()
{
    _Register(true);
    // A loaded dispatch needs only the registration: what follows would overwrite the places,
    // state and route from the record.
    if (mbLoaded)
        return true;
    if (const cIVYRCity* city = VYRGetCity())
        KWQuery(city->Get24HourClock(), kVYR24HourClockIID, mpClock.AsPPVoid());
    mHome.Reset();
    mWork.Reset();
    mWork.seekWork = 1;
    mCurrent = mWork;
    _SetState(kTripStateAtLocation);
    // Must follow _Register, which creates the path finder that is given mPath here.
    _ResetPath();
    mbFollowCamera = 0;
    return true;
}

bool cVYRMyPellDispatch::Shutdown()
{
    // Unregistering comes first, so that no tick starts an update on a trip being taken down.
    _Register(false);
    if (mbLoaded)
    {
        mbLoaded = 0;
        KWRemoveNotifications(kDispatchLoadedMessage, this);
    }
    HideMarker();
    // Reset still uses the path finder to cancel a pending search and tells the owner of the
    // changes, so the finder is let go only afterwards and the owner must still be alive.
    Reset();
    mpClock = nullptr;
    mpRouteFinder = nullptr;
    return true;
}

void cVYRMyPellDispatch::Reset()
{
    // Work place, models, minutes and tuning survive a reset; the trip, the home and the other
    // places do not.
    HideMarker();
    _Detach();
    _SetFlags(0);
    mQueue.clear();
    mCurrent.Reset();
    mDestination.Reset();
    mHome.Reset();
    mTravelMode = kTravelModeNone;
    _SetState(kTripStateNone);
    _ResetPath();
    mpAutomaton = nullptr;
}

void cVYRMyPellDispatch::_ResetPath()
{
    mPath.clear();
    _SetFlags(mFlags & ~(kTripRouteComputed | kTripReroute));
    // Equal start and end mean that there is no leg, which GoTo tests after a reroute.
    mLegStart = 0;
    mLegEnd = 0;
    if (mpRouteFinder)
    {
        mpRouteFinder->CancelResume();
        mpRouteFinder->ClearTravelTypes();
        // The finder gets the address of mPath, so the member must not be replaced by another
        // object while the finder is in use. Changing its contents is fine.
        mpRouteFinder->SetStepsOut(&mPath);
    }
}

// ---- Places

bool cVYRMyPellDispatch::SetHome(const cVYRMyPellPlace& place)
{
    const bool accepted = place.IsValid() && place.inCity && !place.seekWork;
    if (accepted)
    {
        // Compared before mHome is overwritten, or the test would be made against the new home. An
        // avatar standing at the old home loses its tie to that building.
        if (mCurrent == mHome)
            mCurrent.occupant = nullptr;
        mHome = place;
        ++mChangeCount;
    }
    // A refused place leaves mHome as it was but still clears kTripHomeSet.
    _ChangeFlags(kTripHomeSet, accepted);
    return accepted;
}

bool cVYRMyPellDispatch::SetWork(const cVYRMyPellPlace& place, bool notify)
{
    cVYRMyPellPlace taken = place;
    if (!place.IsValid())
    {
        // Besides asking for the message, notify decides whether an invalid place may be replaced:
        // without it the call fails.
        if (!notify)
            return false;
        // Outside transit a work place has to be found, or the old one stays. In transit no search
        // is made and the place is taken as given, even though it is invalid.
        if (mState != kTripStateInTransit && !_FindWork(taken))
            return false;
    }
    mWork = taken;
    if (notify)
        _Notify(kDispatchNotifyWorkChanged, 0, 0);
    return true;
}

bool cVYRMyPellDispatch::GoTo(const cVYRMyPellPlace& placeIn)
{
    // Copied because the stay may be raised, and because _OnAutomatonEvent passes mDestination
    // itself, which is assigned below.
    cVYRMyPellPlace place = placeIn;
    // With a minimum of 30 minutes, a stay of 10 becomes 30. Places without an occupant keep their
    // stay.
    if (place.occupant && place.stay < mMinTimeAtLocation)
        place.stay = mMinTimeAtLocation;
    if (mState == kTripStateInTransit)
    {
        mQueue.clear();
        mDestination = place;
        // An automaton on its way out cannot take the new goal: a new route starts afresh.
        const cKWRefPtr<cIVYRAutomaton> automaton = _Automaton();
        if (automaton && automaton->TestFlag(kVYRAutomatonFlagRemove))
        {
            _SetFlags(mFlags & ~(kTripRouteComputed | kTripReroute));
            return true;
        }
        // One call clears the computed mark and asks for the reroute, so the owner never sees the
        // state in between.
        _SetFlags((mFlags & ~kTripRouteComputed) | kTripReroute);
        _Update();
        // _Update reports nothing itself, so success is read from what it left behind: a route
        // with steps and a leg that is not empty.
        if (!mPath.empty() && mLegStart != mLegEnd)
            return true;
        _FailTrip();
        return false;
    }
    // A leave minute already past makes the departure due: at minute 600 it becomes 599. The trip
    // itself starts in a later update.
    mCurrent.leaveMinute = mMinutes - 1;
    mQueue.clear();
    mQueue.push_back(place);
    return true;
}

void cVYRMyPellDispatch::QueueDestination(const cVYRMyPellPlace& place, Uint32 options)
{
    // Clearing comes before adding, so the new place survives. Options 5, which is clear and
    // front, leave it alone in the queue.
    if (options & kQueueClear)
        mQueue.clear();
    if (options & kQueueFront)
        mQueue.push_front(place);
    else
        mQueue.push_back(place);
}

void cVYRMyPellDispatch::PutAtWork()
{
    mCurrent = mWork;
    SetTravelMode(kTravelModePlaced);
    // Only the copy in mCurrent gets the leave minute, not mWork. A stay of 60 at minute 600 gives
    // 660.
    mCurrent.leaveMinute = mCurrent.stay + mMinutes;
    _SetState(kTripStateAtLocation);
    // _SetState sets this flag only when the state changes, so an avatar already at a location
    // needs it set here.
    _ChangeFlags(kTripPlaced, true);
}

void cVYRMyPellDispatch::SetTravelMode(Sint32 mode)
{
    if (mode != mTravelMode)
        ++mChangeCount;
    mTravelMode = mode;
}

Sint32 cVYRMyPellDispatch::TransitArrivalMinute() const
{
    // After an arrival at minute 100, minute 115 still returns 100 and minute 116 returns 0. At a
    // transit switch the arrival is returned however old it is.
    if (!HasFlag(kTripAtTransitSwitch) && mMinutes - mTransitArrivalMinute > kDispatchTransitMemory)
        return 0;
    return mTransitArrivalMinute;
}

void cVYRMyPellDispatch::SetTuning(Sint32 approach, Sint32 proximity, Sint32 idle,
                                   Sint32 atLocation, Sint32 atSwitch)
{
    mApproachDistance = approach;
    mDestinationProximity = proximity;
    mMinIdleTime = idle;
    mMinTimeAtLocation = atLocation;
    mMinTimeAtSwitch = atSwitch;
}

// ---- Models

void cVYRMyPellDispatch::SetModel(Sint32 selector, const Uint32 (&key)[3], Uint32 value)
{
    sModel& model = mModels[selector];
    std::copy(key, key + 3, model.key);
    model.value = value;
}

void cVYRMyPellDispatch::SetModelValue(Sint32 selector, Uint32 value, bool apply)
{
    // An unknown selector gets a new entry with a zero key. The value is stored even when no
    // automaton is there to play it.
    mModels[selector].value = value;
    if (apply)
        if (const cKWRefPtr<cIVYRAutomaton> automaton = _Automaton())
            automaton->PlayAnimation(value);
}

Sint32 cVYRMyPellDispatch::ModelValue(Sint32 selector) const
{
    const auto found = mModels.find(selector);
    // -1 means there is no such model. A stored value of 0xffffffff looks the same to the caller.
    return found == mModels.end() ? -1 : static_cast<Sint32>(found->second.value);
}

void cVYRMyPellDispatch::ModelKey(Sint32 selector, Uint32 (&key)[3]) const
{
    const auto found = mModels.find(selector);
    for (int i = 0; i < 3; ++i)
        key[i] = found == mModels.end() ? 0 : found->second.key[i];
}

// ---- Markers

cIVYROccupant* cVYRMyPellDispatch::_MarkerCarrier() const
{
    if (HasFlag(kTripOutsideCity) || !HasFlag(kTripMarkerWanted))
        return nullptr;
    // While the avatar stands somewhere, the marker hangs over the building. A pylon is passed
    // over, and the automaton, possibly null, is used instead.
    if (mState == kTripStateAtLocation || HasFlag(kTripAtTransitSwitch))
    {
        cKWRefPtr<cIVYRPylonOccupant> pylon;
        if (mCurrent.occupant &&
            !mCurrent.occupant->QueryInterface(kVYRPylonOccupantIID, pylon.AsPPVoid()))
            return mCurrent.occupant.get();
    }
    return mpAutomaton.get();
}

Sint32 cVYRMyPellDispatch::ShowMarker(Uint32 parameter, const cPXString& label)
{
    // Set first, because _MarkerCarrier returns null without it. The wish, parameter and label are
    // kept even when no marker can be added now, so that RefreshMarker can try again.
    _ChangeFlags(kTripMarkerWanted, true);
    mMarkerParameter = parameter;
    mMarkerLabel = label;
    _RemoveMarker();
    cVYRMarkerManager* markers = _MarkerManager();
    cIVYROccupant* carrier = _MarkerCarrier();
    if (!HasFlag(kTripOutsideCity) && mMarkerId == -1 && markers && carrier)
    {
        // The label is handed over only with parameter 0; any other parameter goes without text.
        const Uint32 handle =
            markers->AddMarker(carrier, kDispatchMarkerKind, static_cast<Sint32>(parameter),
                               parameter == 0 ? label.c_str() : nullptr);
        // The marker manager's 0 for no marker becomes -1, the value the rest of this class tests
        // for.
        mMarkerId = handle == 0 ? -1 : static_cast<Sint32>(handle);
        mpMarkedOccupant = carrier;
        if (carrier == mpAutomaton.get() && mbFollowCamera)
            if (cIVYRAutomataManager* vehicles = _VehicleManager())
                vehicles->SetFollowedAutomaton(_Automaton().get());
    }
    return mMarkerId;
}

void cVYRMyPellDispatch::_RemoveMarker()
{
    if (mMarkerId != -1)
        if (cVYRMarkerManager* markers = _MarkerManager())
            markers->RemoveMarker(static_cast<Uint32>(mMarkerId), false);
    mMarkerId = -1;
    mpMarkedOccupant = nullptr;
}

cVYRMarkerManager* cVYRMyPellDispatch::_MarkerManager()
{
    const cIVYRCity* city = VYRGetCity();
    auto* dispatch =
        city ? static_cast<cIVYRDispatchManager*>(city->GetDispatchManager()) : nullptr;
    return dispatch ? dispatch->GetMarkerManager() : nullptr;
}

void cVYRMyPellDispatch::HideMarker()
{
    // Clearing the wish is what keeps RefreshMarker from bringing the marker back; _RemoveMarker
    // alone leaves it standing.
    _ChangeFlags(kTripMarkerWanted, false);
    _RemoveMarker();
}

void cVYRMyPellDispatch::RefreshMarker()
{
    // The carrier is compared as well as the count, since mpAutomaton can be replaced without
    // mChangeCount moving.
    if (mChangeCount == mMarkerChangeCount && mpMarkedOccupant.get() == _MarkerCarrier())
        return;
    const bool wanted = HasFlag(kTripMarkerWanted);
    _RemoveMarker();
    if (wanted)
        ShowMarker(mMarkerParameter, mMarkerLabel);
    // Recorded, so that a marker is re-added only when its carrier or the trip moved on.
    mMarkerChangeCount = mChangeCount;
}

// ---- Notifications

void cVYRMyPellDispatch::_SetFlags(Uint32 flags)
{
    if (flags == mFlags)
        return;
    const Uint32 old = mFlags;
    // Stored before the owner is told, because the owner runs inside _Notify and may read the
    // flags or call back in.
    mFlags = flags;
    ++mChangeCount;
    _Notify(kDispatchNotifyFlags, old, flags);
}

void cVYRMyPellDispatch::_SetState(Sint32 state)
{
    if (state == mState)
        return;
    mPreviousState = mState;
    mState = state;
    ++mChangeCount;
    // The flag change is announced before the state change, but mState already holds the new state
    // by then.
    if (state == kTripStateAtLocation)
        _ChangeFlags(kTripPlaced, true);
    _Notify(kDispatchNotifyState, static_cast<Uint32>(mPreviousState), static_cast<Uint32>(state));
}

void cVYRMyPellDispatch::_Notify(Uint32 id, Uint32 oldValue, Uint32 newValue)
{
    cKWRefPtr<cIKWMessageTarget> target;
    if (!KWQuery(mpOwner, kKWMessageTargetIID, target.AsPPVoid()))
        return;
    cKWRefPtr<cKWMessage> message(new cKWMessage(kNotificationMessageTypeID));
    message->SetData(1, id);
    message->SetData(2, oldValue);
    message->SetData(3, newValue);
    message->SetData(4, 0);
    // The call is direct, so the owner has handled the change by the time the setter returns.
    target->DoMessage(message.get());
}

// ---- Record

bool cVYRMyPellDispatch::Write(cIKWWriteStream& stream)
{
    // The order of writes is the record's format, and Read takes it back in the same order. A
    // change here needs the same change there and a new kVersion.
    stream.WriteSint32(kVersion);
    stream.WriteUint8(mbFollowCamera);
    // Read assigns these 18 values by index, so a field added or moved here shifts fields[] there.
    const Sint32 fields[] = {mApproachDistance,
                             mDestinationProximity,
                             mMinIdleTime,
                             mMinTimeAtLocation,
                             mMinTimeAtSwitch,
                             static_cast<Sint32>(mLegAutomatonType),
                             mLegEnd,
                             mLegStart,
                             static_cast<Sint32>(mChangeCount),
                             static_cast<Sint32>(mMarkerChangeCount),
                             mMarkerId,
                             mState,
                             mPreviousState,
                             static_cast<Sint32>(mFlags),
                             mMinutes,
                             mTravelMode,
                             mTransitArrivalMinute,
                             mRetryCount};
    for (const Sint32 field : fields)
        stream.WriteSint32(field);
    for (const cVYRMyPellPlace* place : {&mCurrent, &mHome, &mDestination, &mWork})
        place->Write(stream);
    VYRWriteObjectRef(stream, mpMarkedOccupant.get());
    stream.WriteSint32(static_cast<Sint32>(mMarkerParameter));
    stream.WriteString(mMarkerLabel);
    VYRWriteObjectRef(stream, mpAutomaton.get());
    cKWRefPtr<cIVYRMyPell> owner;
    KWQuery(mpOwner, kVYRMyPellIID, owner.AsPPVoid());
    VYRWriteObjectRef(stream, owner.get());
    VYRWriteObjectRef(stream, mpClock.get());
    stream.WriteSint32(static_cast<Sint32>(mPath.size()));
    for (const sVYRTrafficRouteStep& step : mPath)
    {
        stream.WriteUint8(step.x);
        stream.WriteUint8(step.z);
        stream.WriteUint8(step.travelType);
    }
    stream.WriteSint32(static_cast<Sint32>(mModels.size()));
    for (const auto& [selector, model] : mModels)
    {
        stream.WriteSint32(selector);
        VYRWriteUint32x3(stream, model.key);
        stream.WriteSint32(static_cast<Sint32>(model.value));
    }
    stream.WriteSint32(mModelSelector);
    stream.WriteSint32(static_cast<Sint32>(mQueue.size()));
    for (const cVYRMyPellPlace& place : mQueue)
        place.Write(stream);
    // Single writes are not checked; a failure among them is expected to show in the stream's
    // state here.
    return stream.IsOK();
}

bool cVYRMyPellDispatch::Read(cIKWReadStream& stream)
{
    Sint32 version = 0;
    Uint8 follow = 0;
    // Everything is read into locals first, so a record that fails halfway leaves this object as
    // it was.
    Sint32 fields[18] = {};
    // Another layout read as this one would fill every field wrongly.
    if (!stream.ReadSint32(&version) || version != kVersion || !stream.ReadUint8(&follow))
        return false;
    for (Sint32& field : fields)
        if (!stream.ReadSint32(&field))
            return false;
    cVYRMyPellPlace places[4];
    for (cVYRMyPellPlace& place : places)
        if (!place.Read(stream))
            return false;
    cKWRefPtr<cIVYROccupant> marked;
    Sint32 markerParameter = 0;
    cPXString markerLabel;
    cKWRefPtr<cIVYROccupant> automaton;
    cKWRefPtr<cIKWUnknown> owner;
    cKWRefPtr<cIVYR24HourClock> clock;
    Sint32 stepCount = 0;
    if (!VYRReadObjectRef(stream, kVYROccupantIID, marked.AsPPVoid(), false) ||
        !stream.ReadSint32(&markerParameter) || !stream.ReadString(markerLabel) ||
        !VYRReadObjectRef(stream, kVYROccupantIID, automaton.AsPPVoid(), false) ||
        !VYRReadObjectRef(stream, kVYRMyPellSubjectIID, owner.AsPPVoid(), false) ||
        !VYRReadObjectRef(stream, kVYR24HourClockIID, clock.AsPPVoid(), false) ||
        !stream.ReadSint32(&stepCount) ||
        !_DispatchCountFits(stream, stepCount, kDispatchStepBytes))
        return false;
    cVYRTrafficRouteSteps path;
    for (Sint32 i = 0; i < stepCount; ++i)
    {
        sVYRTrafficRouteStep step;
        if (!stream.ReadUint8(&step.x) || !stream.ReadUint8(&step.z) ||
            !stream.ReadUint8(&step.travelType))
            return false;
        path.push_back(step);
    }
    Sint32 modelCount = 0;
    if (!stream.ReadSint32(&modelCount) ||
        !_DispatchCountFits(stream, modelCount, kDispatchModelBytes))
        return false;
    std::map<Sint32, sModel> models;
    for (Sint32 i = 0; i < modelCount; ++i)
    {
        Sint32 selector = 0;
        Sint32 value = 0;
        sModel model;
        if (!stream.ReadSint32(&selector) || !VYRReadUint32x3(stream, model.key).IsOK() ||
            !stream.ReadSint32(&value))
            return false;
        model.value = static_cast<Uint32>(value);
        // If a selector occurs twice in the record, the later entry wins.
        models[selector] = model;
    }
    Sint32 modelSelector = 0;
    Sint32 queueLength = 0;
    if (!stream.ReadSint32(&modelSelector) || !stream.ReadSint32(&queueLength) ||
        !_DispatchCountFits(stream, queueLength, kDispatchPlaceBytes))
        return false;
    std::deque<cVYRMyPellPlace> queue;
    for (Sint32 i = 0; i < queueLength; ++i)
    {
        cVYRMyPellPlace place;
        if (!place.Read(stream))
            return false;
        queue.push_back(std::move(place));
    }
    if (!stream.IsOK())
        return false;

    // Nothing below can refuse the record. The members are assigned directly instead of through
    // the setters, so the owner is not told yet and mChangeCount keeps the value read.
    mbFollowCamera = follow;
    mApproachDistance = fields[0];
    mDestinationProximity = fields[1];
    mMinIdleTime = fields[2];
    mMinTimeAtLocation = fields[3];
    mMinTimeAtSwitch = fields[4];
    mLegAutomatonType = static_cast<Uint32>(fields[5]);
    mLegEnd = fields[6];
    mLegStart = fields[7];
    mChangeCount = static_cast<Uint32>(fields[8]);
    mMarkerChangeCount = static_cast<Uint32>(fields[9]);
    mMarkerId = fields[10];
    mState = fields[11];
    mPreviousState = fields[12];
    mFlags = static_cast<Uint32>(fields[13]);
    mMinutes = fields[14];
    mTravelMode = fields[15];
    mTransitArrivalMinute = fields[16];
    mRetryCount = fields[17];
    mCurrent = places[0];
    mHome = places[1];
    mDestination = places[2];
    mWork = places[3];
    mpMarkedOccupant = marked;
    mMarkerParameter = static_cast<Uint32>(markerParameter);
    mMarkerLabel = markerLabel;
    mpAutomaton = automaton;
    // Held until the owner adopts this dispatch, which it holds in turn.
    mpReadOwner = owner;
    // A record without an owner leaves the present one in place.
    if (owner)
        mpOwner = owner.get();
    mpClock = clock;
    mPath = std::move(path);
    mModels = std::move(models);
    mModelSelector = modelSelector;
    mQueue = std::move(queue);
    // Clock and ticks stay unregistered for now: the trip resumes only when the post city init
    // message has run Init.
    KWAddNotifications(kDispatchLoadedMessage, this);
    mbLoaded = 1;
    return true;
}
