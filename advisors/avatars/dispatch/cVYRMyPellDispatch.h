#pragma once

#include "advisors/avatars/dispatch/cIVYRMyPellDispatch.h"
#include "advisors/avatars/dispatch/cVYRMyPellPlace.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "simulation/traffic/cIVYRTrafficPathFinder.h"
#include "util/cPXString.h"

#include <deque>
#include <map>

class cIVYR24HourClock;
class cIVYRAutomataManager;
class cIVYRAutomaton;
class cIVYROccupantManager;
class cVYRMarkerManager;
class cIKWMessage;

// Moves one avatar through the city in game minutes: its current, home, work and destination
// places, the route of its trip and the automaton carrying it. Every change of state or flags is
// told straight to the owning avatar, never through the message server.
class cVYRMyPellDispatch final : public cIVYRMyPellDispatch,
                                 public cIKWMessageTarget,
                                 public cIKWSerializableObject
{
public:
    static constexpr Sint32 kVersion = 1;
    // Bit of QueueDestination's argument that empties the queue first.
    static constexpr Uint32 kQueueClear = 4;
    static constexpr Uint32 kQueueFront = 1;

    // The transport code of the step that ends a route.
    static constexpr Uint8 kRouteEnd = 0xfe;
    struct sModel
    {
        Uint32 key[3] = {0, 0, 0};
        Uint32 value = 0;
    };

    // The owner is the avatar that holds this dispatch; it is borrowed, since it outlives it.
    explicit cVYRMyPellDispatch(cIKWUnknown* owner = nullptr);
    ~cVYRMyPellDispatch() override;
    cVYRMyPellDispatch(const cVYRMyPellDispatch&) = delete;
    cVYRMyPellDispatch& operator=(const cVYRMyPellDispatch&) = delete;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    Uint32 RemoveRef() override { return mRefCount ? --mRefCount : 0; }
    Uint32 GetRefCount() const override { return mRefCount; }
    bool CanTakeControl() override;
    bool TakeControl() override;
    bool EndControl() override;

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses a version other than 1 and counts that the record cannot hold.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRMyPellDispatchCID; }

    // The avatar that holds this dispatch becomes its owner, borrowed from then on.
    void AdoptOwner(cIKWUnknown* owner);
    bool Init();
    bool Shutdown();
    void Reset();
    bool SetHome(const cVYRMyPellPlace& place);
    bool SetWork(const cVYRMyPellPlace& place, bool notify);
    bool GoTo(const cVYRMyPellPlace& place);
    void QueueDestination(const cVYRMyPellPlace& place, Uint32 options);
    void PutAtWork();
    Sint32 ShowMarker(Uint32 parameter, const cPXString& label);
    void HideMarker();
    void RefreshMarker();

    bool HasFlag(Uint32 mask) const { return (mFlags & mask) != 0; }
    Uint32 GetFlags() const { return mFlags; }
    Sint32 GetState() const { return mState; }
    Sint32 GetTravelMode() const { return mTravelMode; }
    void SetTravelMode(Sint32 mode);
    Sint32 GetMinutes() const { return mMinutes; }
    Sint32 GetMarkerId() const { return mMarkerId; }
    bool IsFollowing() const { return mbFollowCamera != 0; }
    void SetFollow(bool follow) { mbFollowCamera = follow ? 1 : 0; }
    bool IsLoaded() const { return mbLoaded != 0; }
    // 0 once more than 15 minutes have passed since the arrival while not at a transit switch.
    Sint32 TransitArrivalMinute() const;
    const cVYRMyPellPlace& GetCurrentPlace() const { return mCurrent; }
    const cVYRMyPellPlace& GetHomePlace() const { return mHome; }
    const cVYRMyPellPlace& GetWorkPlace() const { return mWork; }
    const cVYRMyPellPlace& GetDestination() const { return mDestination; }
    const std::deque<cVYRMyPellPlace>& GetDestinationQueue() const { return mQueue; }
    const cVYRTrafficRouteSteps& GetPath() const { return mPath; }
    Sint32 GetLegStart() const { return mLegStart; }
    Sint32 GetLegEnd() const { return mLegEnd; }
    // Moves the leg range on to the next run of steps of one transport code.
    void AdvanceLeg();
    bool HasMoreLegs();

    void SetModel(Sint32 selector, const Uint32 (&key)[3], Uint32 value);
    void SetModelValue(Sint32 selector, Uint32 value, bool apply);
    Sint32 ModelValue(Sint32 selector) const;
    void ModelKey(Sint32 selector, Uint32 (&key)[3]) const;

    // The tuning of trips, in cells and minutes.
    void SetTuning(Sint32 approach, Sint32 proximity, Sint32 idle, Sint32 atLocation,
                   Sint32 atSwitch);

private:
    // The place moved onto a road piece touching its lot, the one at the step's cell first;
    // false when there is none. Without the traffic network map the place stays and counts.
    bool _SnapToRoad(cVYRMyPellPlace& place, Sint32 stepX, Sint32 stepZ) const;
    void _SetFlags(Uint32 flags);
    void _ChangeFlags(Uint32 mask, bool on) { _SetFlags(on ? mFlags | mask : mFlags & ~mask); }
    void _SetState(Sint32 state);
    void _Notify(Uint32 id, Uint32 oldValue, Uint32 newValue);
    void _ResetPath();
    // The automaton interface of the automaton carrying the avatar; null when there is none.
    cKWRefPtr<cIVYRAutomaton> _Automaton() const;
    // Stops hearing the automaton, lets it go and drops it.
    void _Detach();
    static cIVYRAutomataManager* _VehicleManager();
    void _OnAutomatonEvent(cIVYRAutomaton* automaton, Uint32 kind);
    void _OnRouteProgress(cIVYRAutomaton* automaton);
    void _OnAutomatonMoved(cIVYRAutomaton* automaton);
    // The leg's automaton (the given one when it can carry the leg) takes the route; the leg's
    // travel mode, or kTravelModeNone when no automaton could start it.
    Uint8 _StartLeg(const cVYRTrafficRouteSteps& route, cIVYRAutomaton* automaton, bool follow);
    void _StartPlayerDrive(cIVYRAutomaton* automaton);
    // The occupant the avatar's marker hangs over; null when none should.
    cIVYROccupant* _MarkerCarrier() const;
    void _RemoveMarker();
    static cVYRMarkerManager* _MarkerManager();
    void _Register(bool add);
    void _OnViewChange();
    void _Update();
    void _UpdateNone();
    void _UpdateAtLocation();
    void _ComputeRoute();
    void _UpdateLegs();
    // What a leg end changes, applied at once at its end.
    struct sLegEnd
    {
        Sint32 state;
        Uint32 set;
        Uint32 clear;
        Sint32 mode;
    };
    void _ProcessLegEnd();
    void _ApplyLegEnd(const sLegEnd& end);
    void _EndIdling(sLegEnd& end);
    void _WaitAtStation(sLegEnd& end);
    void _FindStation(sLegEnd& end);
    // False when the leg end was handled in full.
    bool _EndLeg(sLegEnd& end);
    void _TakeNextLeg(sLegEnd& end, cIVYRAutomaton* automaton);
    void _Arrive(sLegEnd& end, bool near);
    bool _IsNear() const;
    static cIVYROccupantManager* _OccupantManager();
    Uint8 _PlanNextLeg(cIVYRAutomaton* automaton = nullptr, bool follow = false);
    void _FailTrip();
    bool _FindWork(cVYRMyPellPlace& place);
    void _PutBackHome();

    Uint32 mRefCount = 0;
    Uint8 mbFollowCamera = 0;
    Sint32 mApproachDistance = 10;
    Sint32 mDestinationProximity = 10;
    Sint32 mMinIdleTime = 5;
    Sint32 mMinTimeAtLocation = 0;
    Sint32 mMinTimeAtSwitch = 5;
    Uint32 mLegAutomatonType = 0;
    Sint32 mLegEnd = 0;
    Sint32 mLegStart = 0;
    Uint32 mChangeCount = 0;
    Uint32 mMarkerChangeCount = 0;
    Sint32 mMarkerId = -1;
    Sint32 mState = kTripStateNone;
    Sint32 mPreviousState = kTripStateNone;
    Uint32 mFlags = 0;
    Sint32 mMinutes = 0;
    Sint32 mTravelMode = kTravelModeNone;
    Sint32 mTransitArrivalMinute = 0;
    Sint32 mRetryCount = 0;
    cVYRMyPellPlace mCurrent;
    cVYRMyPellPlace mHome;
    cVYRMyPellPlace mDestination;
    cVYRMyPellPlace mWork;
    cKWRefPtr<cIVYROccupant> mpMarkedOccupant;
    Uint32 mMarkerParameter = 0;
    cPXString mMarkerLabel;
    cKWRefPtr<cIVYROccupant> mpAutomaton;
    cIKWUnknown* mpOwner = nullptr;
    cKWRefPtr<cIKWUnknown> mpReadOwner;
    cKWRefPtr<cIVYR24HourClock> mpClock;
    bool mbRegistered = false;
    cVYRTrafficRouteSteps mPath;
    cKWRefPtr<cIVYRTrafficPathFinder> mpRouteFinder;
    std::map<Sint32, sModel> mModels;
    Sint32 mModelSelector = -1;
    std::deque<cVYRMyPellPlace> mQueue;
    Uint8 mbLoaded = 0;
};
