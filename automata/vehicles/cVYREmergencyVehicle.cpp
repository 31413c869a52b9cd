/*
 * Drives an emergency vehicle through its run by pairing a dispatch state, which listeners hear
 * about, with states on the automaton's stack. SetDispatchState sets the run's flags, lights and
 * siren; UpdateState hands each step to the respond, repath, on-scene or return handler. OnArrived
 * decides between working on scene and waiting for a new plan, and EndDispatch starts the way
 * home. While the player drives, the dispatch state is written directly, because SetDispatchState
 * then ignores calls. Target point, home and failed plans are shared by these steps and saved with
 * the vehicle.
 */
#include "automata/vehicles/cVYREmergencyVehicle.h"
#include "audio/cISndEventService.h"
#include "audio/game/VYRAudioEvents.h"
#include "automata/base/VYRAutomatonSounds.h"
#include "automata/cIVYRAutomataController.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/cVYRAutomatonLocation.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/managers/VYRAutomataTuning.h"
#include "automata/vehicles/VYREmergencyTuning.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/traffic/cIVYRTrafficPathFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace
{

// The audio event of the pullover mode while the player drives.
constexpr Uint32 kEmergencyPulloverEvent = 11;
// Written at the head of the record. Read refuses another number, so a change to the fields or
// their order needs a new one.
constexpr Uint16 kEmergencyVersion = 2;
// Highway, light rail and monorail: a vehicle cannot work on or under them.
constexpr Uint32 kEmergencyElevatedTypes = 0x304;
// The road networks a route is extended to.
constexpr Uint32 kEmergencyRoadTypes = 0x1c49;
constexpr Uint32 kEmergencyOccupantIID = 0x26bb767e;
// The same four flags that SetDispatchState raises for a vehicle en route. LeaveState carries them
// over a change of state, so a flag added to the run there belongs here too.
constexpr Uint32 kEmergencyRunFlags = kVYRAutomatonFlagEmergency | kVYREmergencyFlagOffScreen |
                                      kVYRGroundFlagIgnoreLights |
                                      kVYREmergencyFlagIgnoreSpeedLimit;
constexpr Uint32 kEmergencyAmbulanceGroup = 0x4228;
constexpr Uint32 kEmergencyOtherGroup = 0x4202;
constexpr Uint32 kEmergencyAmbulanceSiren = 0x29de9021;
constexpr Uint32 kEmergencyOtherSiren = 0x09dc5728;

// Indexed by the dispatch state, so the order of the texts must follow the values of the states.
const char* const kEmergencyStateTexts[] = {
    " [at station]",   " [route blocked]",  " [done]",           " [en route]",
    " [no resources]", " [handling event]", " [returning home]",
};

cIVYRTrafficNetworkMap* EmergencyMap()
{
    cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRTrafficNetworkMap*>(city->GetTrafficNetworkMap()) : nullptr;
}

cVYRGroundAutomataManager* EmergencyVehicleManager()
{
    cIVYRCity* city = VYRGetCity();
    return city ? dynamic_cast<cVYRGroundAutomataManager*>(city->GetVehicleManager()) : nullptr;
}

// Straight-line distance with height included: 48 along x and 64 along z give 80. The second point
// must hold three values.
Float32 EmergencyDistance(const Float32 (&a)[3], const Float32* b)
{
    const Float32 d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The tuning counts cells of 16 metres: a range of 3 gives 48 metres.
Float32 EmergencyArrivalMetres()
{
    return static_cast<Float32>(VYRGetGroundTuning().destinationRange) * 16.0f;
}

// Without the audio service the event is dropped, and no caller is told.
void EmergencySoundEvent(Uint32 event, Uint32 a, Uint32 b, Uint32 c, Uint32 d)
{
    cKWRefPtr<cISndEventService> sounds;
    if (KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, sounds) && sounds)
        sounds->PostEventData(event, a, b, c, d);
}

} // namespace

cVYRDebugTextBuffer cVYREmergencyVehicle::sEmergencyText;

cVYREmergencyVehicle::cVYREmergencyVehicle() : cVYRVehicle(0, {}) {}

cVYREmergencyVehicle::~cVYREmergencyVehicle()
{
    // The model is a plain pointer, so its reference is given back by hand. After Shutdown it is
    // null and nothing is released twice.
    mPulloverController.Reset();
    if (mPulloverModel)
        mPulloverModel->GetDrawable()->Release();
    mPulloverModel = nullptr;
}

// ---- Life cycle

bool cVYREmergencyVehicle::Init()
{
    // A repeated call must not set up the base or the pullover mode again.
    if (IsInitialized())
        return true;
    if (!cVYRVehicle::Init())
        return false;
    // The flag may already be set when the vehicle is initialized. SetDispatchState would ignore a
    // state that does not change, so the lights and the speed of a run are set here as well.
    if (TestFlag(kVYRAutomatonFlagEmergency))
    {
        SetPullover(true);
        // Dividing by 3600 turns kilometres per hour into metres per millisecond: 72 becomes 0.02.
        mMaxSpeed = static_cast<Float32>(VYRGetEmergencyTuning().speed) / 3600.0f;
        SetTargetSpeed(mMaxSpeed, 1.0f);
    }
    return true;
}

bool cVYREmergencyVehicle::Shutdown()
{
    mHome.Reset();
    if (mPulloverModel)
    {
        // Detached before its reference goes, so that the vehicle does not go on holding a model
        // it has released.
        DetachModel(mPulloverModel);
        mPulloverModel->GetDrawable()->Release();
        mPulloverModel = nullptr;
    }
    _StopSiren();
    return cVYRVehicle::Shutdown();
}

bool cVYREmergencyVehicle::Update(Uint32 context, Float32 dt)
{
    // The base step comes first: the siren then gets the position after the move, and a vehicle
    // removed by that step clears no more traffic.
    const bool result = cVYRVehicle::Update(context, dt);
    if (TestFlag(kVYRAutomatonFlagEmergency) && !IsRemoving())
    {
        ClearTrafficAround(GetNetworkOccupant(), VYRGetEmergencyTuning().clearDepth);
        EmergencySoundEvent(kVYRSirenMoveEvent, VYRSoundOwnerKey(this),
                            VYRSoundCoordinate(mPosition[0]), VYRSoundCoordinate(mPosition[1]),
                            VYRSoundCoordinate(mPosition[2]));
    }
    return result;
}

bool cVYREmergencyVehicle::CanCollideWith(cIVYRAutomaton* other)
{
    // On a run, ordinary traffic is no obstacle, only other emergency vehicles are. A stopped one
    // counts when no route cells are left and fewer than three paths are planned: with two planned
    // it blocks, with three it does not.
    if (!TestFlag(kVYRAutomatonFlagEmergency))
        return cVYRVehicle::CanCollideWith(other);
    if (!other || other == static_cast<cIVYRAutomaton*>(this))
        return false;
    if (!other->TestFlag(kVYRAutomatonFlagEmergency))
        return false;
    if (!other->TestFlag(kVYRAutomatonFlagStopped))
        return true;
    // A stopped one is in the way only of a vehicle that has almost arrived.
    return mCellRoute.empty() && mPlannedPaths.size() < 3;
}

bool cVYREmergencyVehicle::SetControl(Uint32 index, bool on)
{
    // A press goes on to the base. The release is used up here and toggles the mode, so one press
    // and release switches it once.
    if (index != kPulloverInput || on)
        return cVYRVehicle::SetControl(index, on);
    SetPullover(!IsPulloverOn());
    return true;
}

// ---- Dispatch

void cVYREmergencyVehicle::SetDispatchState(Uint32 state)
{
    // The player's state is looked for in the whole stack, not just on top, so a state pushed
    // above it does not let dispatch calls through.
    if (state == mDispatchState || FindState(kVYRStateControlled))
        return;
    mDispatchState = state;
    // Sent before the switch below: a listener reads the new dispatch state, while flags, lights
    // and siren are still those of the old one.
    SendEvent(kVYRAutomataEventCategoryCode, mDispatchState);
    switch (state)
    {
        case kVYRDispatchStateEnRoute:
            ReplaceState(kVYREmergencyStateRespond, nullptr, -1.0f, false, 0, 0, nullptr);
            SetFlag(kVYRAutomatonFlagEmergency, true);
            SetFlag(kVYREmergencyFlagOffScreen, true);
            SetFlag(kVYRGroundFlagIgnoreLights, true);
            SetFlag(kVYREmergencyFlagIgnoreSpeedLimit, true);
            SetPullover(true);
            _StartSiren();
            break;
        case kVYRDispatchStateReturningHome:
            // The state is replaced before the flags are cleared. LeaveState puts the run's flags
            // back as long as the emergency flag is set, so flags cleared one by one ahead of the
            // change could return with it.
            ReplaceState(0, nullptr, -1.0f, false, 0, 0, nullptr);
            SetFlag(kVYRAutomatonFlagEmergency, false);
            // Stays on for the way home, unlike the other three flags of the run.
            SetFlag(kVYREmergencyFlagOffScreen, true);
            SetFlag(kVYRGroundFlagIgnoreLights, false);
            SetFlag(kVYREmergencyFlagIgnoreSpeedLimit, false);
            SetPullover(false);
            _StopSiren();
            break;
        // Flags and lights stay as they are, since the run goes on after the wait. Only the siren
        // stops, until a new plan sets the vehicle en route again.
        case kVYRDispatchStateRouteBlocked:
            _StopSiren();
            _PostRouteBlocked();
            break;
        // Handling the event and being done end here. The emergency flag remains, so the vehicle
        // still counts as on a run while it works.
        default:
            _StopSiren();
            break;
    }
}

void cVYREmergencyVehicle::EndDispatch()
{
    if (mDispatchState == kVYRDispatchStateReturningHome || FindState(kVYRStateControlled))
        return;
    // Must come before the push: it replaces the current state, and would replace the return state
    // if that were already there.
    SetDispatchState(kVYRDispatchStateReturningHome);
    PushState(kVYREmergencyStateReturn, nullptr, -1.0f, false, 0, 0, nullptr);
}

void cVYREmergencyVehicle::OnArrived()
{
    if (!TestFlag(kVYRAutomatonFlagEmergency))
    {
        cVYRVehicle::OnArrived();
        return;
    }
    // The repath state is already planning for this blocked route. A second arrival would reset
    // the count of failed plans and push another pair of states.
    if (mDispatchState == kVYRDispatchStateRouteBlocked)
        return;
    if (mDispatchState != kVYRDispatchStateEnRoute)
    {
        cVYRVehicle::OnArrived();
        return;
    }
    SendEvent(5, 0);
    if (IsDestinationInRange())
    {
        // The trip is over, so the flag must not make a later state believe it has just arrived.
        SetFlag(kVYRAutomatonFlagReachedDest, false);
        mRepathAttempts = 0;
        StartFade(1.0f, 0.0f);
        ReplaceState(kVYREmergencyStateOnScene, nullptr, -1.0f, false, 0, 0, nullptr);
        SetFlag(kVYRAutomatonFlagIgnoreAttractors, true);
        // Comes last, so that listeners and a kind's override, such as the one that sends out the
        // fire truck's crew, find the vehicle already in its on-scene state.
        SetDispatchState(kVYRDispatchStateHandlingEvent);
        return;
    }
    // The road ended short of the event. The repath state is pushed first and the pause on top of
    // it, so the wait passes before the first new plan is tried.
    SetDispatchState(kVYRDispatchStateRouteBlocked);
    mRepathAttempts = 0;
    PushState(kVYREmergencyStateRepath, nullptr, -1.0f, false, 0, 0, nullptr);
    _PauseBeforePlan();
}

void cVYREmergencyVehicle::_PauseBeforePlan()
{
    // A pause of zero or less would read as one without end and park the vehicle for good: it
    // lasts one step instead.
    const Float32 wait = VYRGetEmergencyTuning().routeBlockedWaitSeconds * 1000.0f;
    // The tuning holds seconds and the state takes milliseconds: 5 becomes 5000.
    PushState(kVYRStateAttractors, nullptr,
              wait > 0.0f ? wait : std::numeric_limits<Float32>::denorm_min(), false, 0, 0,
              nullptr);
}

void cVYREmergencyVehicle::EndTrip()
{
    // On a run the end of the trip is judged like an arrival and may lead to work or a new plan.
    // Otherwise the vehicle leaves.
    if (TestFlag(kVYRAutomatonFlagEmergency))
        OnArrived();
    else
        Dismiss(false);
}

void cVYREmergencyVehicle::_PostRouteBlocked()
{
    // Without a message server the report is dropped and the caller carries on with its wait.
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageEmergencyVehicleRouteBlocked);
    message->SetData1(GetDispatchKind());
    message->SetData2(mRepathAttempts);
    message->SetObject2(GetOccupant());
    server->MessagePost(message, false);
}

// ---- Target

void cVYREmergencyVehicle::SetTarget(const Float32 (&point)[3], cIVYROccupant* start)
{
    cVYRVehicle::SetTarget(point, start);
    std::copy(point, point + 3, mTargetPoint);
    // The flag serves for one target: it is cleared and the vehicle shown at full level at once,
    // with a fade of zero length.
    if (TestFlag(kVYREmergencyFlagTeleporting))
    {
        SetFlag(kVYREmergencyFlagTeleporting, false);
        StartFade(1.0f, 0.0f);
    }
    // A route planned from the open road has no start occupant. It must not wipe out a known home,
    // which UpdateReturnState needs later.
    if (start || !mHome)
        mHome = start;
    // Looks at the last cell alone: a route may pass along an elevated network, but should not end
    // on one.
    if (!mCellRoute.empty() && _IsElevatedCell(mCellRoute.back().x, mCellRoute.back().z))
        _ExtendRouteToRoad();
}

bool cVYREmergencyVehicle::_IsElevatedCell(Sint32 x, Sint32 z)
{
    // Without a map the cell counts as not elevated, which leaves IsDestinationInRange with the
    // distance alone.
    cIVYRTrafficNetworkMap* map = EmergencyMap();
    if (!map)
        return false;
    for (cVYRTrafficMapPiece* r = map->GetCellPiecesChecked(x, z); r; r = r->next)
        if (r->occupant && r->occupant->HasAnyFlag(kEmergencyElevatedTypes))
            return true;
    return false;
}

void cVYREmergencyVehicle::_ExtendRouteToRoad()
{
    cIVYRTrafficNetworkMap* map = EmergencyMap();
    cIVYRCity* city = VYRGetCity();
    auto* traffic =
        city ? static_cast<cIVYRTrafficSimulator*>(city->GetTrafficSimulator()) : nullptr;
    if (!map || !traffic)
        return;
    // Rounded down rather than cut off, so that negative positions get the right cell: 40 metres
    // is cell 2, and -1 metre is cell -1, not 0.
    const Sint32 targetX = static_cast<Sint32>(std::floor(mTargetPoint[0] / 16.0f));
    const Sint32 targetZ = static_cast<Sint32>(std::floor(mTargetPoint[2] / 16.0f));
    const Sint32 cell[4] = {targetX, targetZ, targetX, targetZ};
    cVYRNetworkOccupantRefs pieces;
    map->FindNetworkOccupantsNear(cell, VYRGetGroundTuning().destinationRange, kEmergencyRoadTypes,
                                  pieces, 0);
    cKWRefPtr<cIVYRTrafficPathFinder> finder;
    if (pieces.empty() || !traffic->CreatePathFinder(finder.AsOutParam()) || !finder)
        return;
    // Needs a route that is not empty, which SetTarget checks before the call. The search for more
    // road starts where that route ends.
    const cVYRRouteCell last = mCellRoute.back();
    cVYRTrafficRouteSteps steps;
    finder->SetOrigin(last.x, last.z, last.x, last.z);
    finder->AllowTravelTypes(2, true);
    finder->ClearAllFlags();
    finder->SetFlags(kVYRPathIgnoreLimits | kVYRPathClosestOnFailure);
    finder->SetSearchKind(3);
    // Every search writes into this one list, which is why it is cleared before each and copied
    // after a success.
    finder->SetStepsOut(&steps);
    Float32 bestDistance = std::numeric_limits<Float32>::max();
    cVYRTrafficRouteSteps best;
    bool found = false;
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : pieces)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        piece->GetCell(x, z);
        const Float32 dx = static_cast<Float32>(x - targetX);
        const Float32 dz = static_cast<Float32>(z - targetZ);
        const Float32 distance = std::sqrt(dx * dx + dz * dz);
        // Pieces no nearer than the best one are passed over before the search is run. Offsets of
        // 3 and 4 cells give a distance of 5, and of two equally near pieces the first reachable
        // one stays.
        if (!(distance < bestDistance))
            continue;
        steps.clear();
        finder->SetDestination(x, z, x, z);
        // Only a result of 1 is taken. The best distance is left alone otherwise, so a near piece
        // that cannot be reached does not shut out a farther one that can.
        if (finder->FindPath() != 1)
            continue;
        best = steps;
        bestDistance = distance;
        found = true;
    }
    // With no reachable piece the route keeps its elevated end; IsDestinationInRange then refuses
    // the arrival there and OnArrived plans again.
    if (!found)
        return;
    for (const sVYRTrafficRouteStep& step : best)
        mCellRoute.push_back({step.x, step.z, step.travelType});
}

bool cVYREmergencyVehicle::IsDestinationInRange() const
{
    // A vehicle exactly at the limit is in range. The cell tested below is the vehicle's own, not
    // the target's.
    if (EmergencyDistance(mPosition, mTargetPoint) > EmergencyArrivalMetres())
        return false;
    return !_IsElevatedCell(static_cast<Sint32>(std::floor(mPosition[0] / 16.0f)),
                            static_cast<Sint32>(std::floor(mPosition[2] / 16.0f)));
}

// ---- States

bool cVYREmergencyVehicle::UpdateState(Float32 dt)
{
    const cVYRAutomatonStateRecord* before = GetCurrentState();
    if (!before)
        return false;
    switch (before->mStateId)
    {
        case kVYREmergencyStateRespond:
            return UpdateRespondState(dt);
        case kVYREmergencyStateRepath:
            return UpdateRepathState(dt);
        case kVYREmergencyStateOnScene:
            return UpdateOnSceneState(dt);
        case kVYREmergencyStateReturn:
            return UpdateReturnState(dt);
        default:
            break;
    }
    if (cVYRVehicle::UpdateState(dt))
        return true;
    // A base step that returns false still counts as handled if it left another state record on
    // top, as the old state then has nothing more to do.
    return GetCurrentState() != before;
}

bool cVYREmergencyVehicle::_EnsureOnNetwork()
{
    // A vehicle that has a piece is left alone. With no map or no piece at its position it stays
    // off the network and the result is false.
    if (!mPiece)
        if (cIVYRTrafficNetworkMap* map = EmergencyMap())
            if (cIVYRNetworkOccupant* piece = map->GetFirstOccupantAtPosition(mPosition))
                SetPath(piece, 0, nullptr, false);
    return mPiece != nullptr;
}

bool cVYREmergencyVehicle::UpdateRespondState(Float32 dt)
{
    if (!HasReachedDestination() && mPiece)
    {
        // Off the paths, as after the fire truck's NextPath, the vehicle makes straight for its
        // destination point.
        if (TestFlag(kVYRGroundFlagIgnorePaths))
            MoveTowardDestination(dt);
        else
            FollowPath(dt);
    }
    // Asked again because the move above may just have reached the end of the path. NextPath
    // supplies the next stretch; the trip is over only when it has none.
    if (HasReachedDestination() && !IsRemoving() && !NextPath())
    {
        if (HasSpecialRoute())
            OnArrived();
        else
            Dismiss(false);
    }
    if (!_EnsureOnNetwork())
    {
        Dismiss(false);
        return true;
    }
    // Both vehicles stand still while cells of the route remain. The one ahead is looked up anew,
    // so that one no longer in the way does not hold this one back.
    if (!mCellRoute.empty() && TestFlag(kVYRAutomatonFlagStopped) && mAutomatonAhead &&
        mAutomatonAhead->TestFlag(kVYRAutomatonFlagStopped))
        mAutomatonAhead = FindAutomatonAhead();
    return true;
}

void cVYREmergencyVehicle::_CountFailedPlan()
{
    // Saturating: a limit of 255 would otherwise wrap the counter and plan for ever.
    if (mRepathAttempts < std::numeric_limits<Uint8>::max())
        ++mRepathAttempts;
    // With a limit of 3, the first three failures each report and wait, and the fourth removes the
    // vehicle. A limit of 0 removes it at the first failure.
    const Uint8 limit = VYRGetEmergencyTuning().maxRepathAttempts;
    if (mRepathAttempts > limit || mRepathAttempts == std::numeric_limits<Uint8>::max())
    {
        Dismiss(false);
        return;
    }
    // Follows the count, so the message carries the failure that has just happened.
    _PostRouteBlocked();
    _PauseBeforePlan();
}

bool cVYREmergencyVehicle::UpdateRepathState(Float32)
{
    cVYRGroundAutomataManager* manager = EmergencyVehicleManager();
    // The first attempt goes ahead even without a piece under the vehicle. After one failed plan,
    // a missing piece ends the run.
    if (!_EnsureOnNetwork() && mRepathAttempts != 0)
    {
        Dismiss(false);
        return true;
    }
    if (manager && manager->SetUpAutomaton(this, cVYRAutomatonLocation(),
                                           cVYRAutomatonLocation(mTargetPoint), 0, 3))
    {
        // SetDispatchState puts a respond state in place of the repath state. The pop takes that
        // off again and returns to the state OnArrived had pushed the repath state on, so repeated
        // plans do not pile up states.
        SetDispatchState(kVYRDispatchStateEnRoute);
        PopState();
        mRepathAttempts = 0;
        return true;
    }
    _CountFailedPlan();
    return true;
}

bool cVYREmergencyVehicle::UpdateReturnState(Float32)
{
    // EnterState has started a fade towards 0. Nothing happens until the level is down to 0.6;
    // then the vehicle fades in again while its way home is planned.
    if (GetFadeLevel() > 0.6f || IsRemoving())
        return true;
    StartFade(1.0f, VYRGetAutomataTuning().fadeSeconds);
    if (!mHome)
    {
        Dismiss(false);
        return true;
    }
    Float32 home[3];
    mHome->GetPosition(home);
    // Already within the arrival range of its home, the vehicle leaves without a route.
    if (EmergencyDistance(home, mPosition) < EmergencyArrivalMetres())
    {
        Dismiss(false);
        return true;
    }
    // Without effect after EndDispatch, which has set this state already. Reached another way, it
    // clears the run's flags before the trip home is planned.
    SetDispatchState(kVYRDispatchStateReturningHome);
    const cKWRefPtr<cVYRGroundAutomataManager> manager(EmergencyVehicleManager());
    if (manager && manager->SetUpAutomaton(this, cVYRAutomatonLocation(mPosition),
                                           cVYRAutomatonLocation(mHome.get()),
                                           kVYRAutomatonFlagSelfControl, 2))
    {
        mRepathAttempts = 0;
        // Ends the return state and leaves the driving to the base. If the plan fails there is no
        // second try, unlike on the way out: the vehicle is removed.
        ReplaceState(0, nullptr, -1.0f, false, 0, 0, nullptr);
    }
    else
        Dismiss(false);
    return true;
}

void cVYREmergencyVehicle::EnterState(cVYRAutomatonStateRecord* state)
{
    // A null record is treated as state 0, which matches none of the cases below.
    const Uint32 id = state ? state->mStateId : 0;
    if (id == kVYRStateControlled)
    {
        cVYRVehicle::EnterState(state);
        // The player takes the vehicle: en route without the run's side effects.
        mDispatchState = kVYRDispatchStateEnRoute;
        // Sent by hand, since SetDispatchState does nothing while the player's state is on the
        // stack.
        SendEvent(kVYRAutomataEventCategoryCode, kVYRDispatchStateEnRoute);
        SetPullover(false);
        _StopSiren();
        return;
    }
    if (id == kVYRStateWaitForAutomaton)
        SetPullover(true);
    else if (id == kVYREmergencyStateReturn)
        StartFade(0.0f, VYRGetAutomataTuning().fadeSeconds);
    cVYRVehicle::EnterState(state);
}

bool cVYREmergencyVehicle::LeaveState(cVYRAutomatonStateRecord* state)
{
    const Uint32 id = state ? state->mStateId : 0;
    if (id == kVYRStateControlled || id == kVYRStateWaitForAutomaton)
        SetPullover(false);
    // The run's flags belong to the dispatch, not to a state: leaving one must not restore the
    // flags from before the run, or the first pause or arrival would end the run.
    const Uint32 run = TestFlag(kVYRAutomatonFlagEmergency) ? mFlags & kEmergencyRunFlags : 0;
    const bool result = cVYRGroundAutomaton::LeaveState(state);
    SetFlag(run, true);
    return result;
}

void cVYREmergencyVehicle::CheckAttractors()
{
    // On a run, or while waiting for another automaton, the vehicle lets go of its controller
    // instead of having attractors checked.
    if (TestFlag(kVYRAutomatonFlagEmergency) || GetCurrentStateId() == kVYRStateWaitForAutomaton)
    {
        mController.Reset();
        return;
    }
    cVYRVehicle::CheckAttractors();
}

const cPXString& cVYREmergencyVehicle::GetStateText() const
{
    const cPXString& vehicle = cVYRVehicle::GetStateText();
    // The text is built in a buffer shared by all emergency vehicles, so a caller that needs it
    // for longer should copy it.
    cPXString& text = sEmergencyText.Take();
    text = vehicle;
    // The table has seven texts, for states 0 to 6. A higher number, which a saved record could
    // hold, adds nothing.
    if (mDispatchState < std::size(kEmergencyStateTexts))
        text.Append(kEmergencyStateTexts[mDispatchState]);
    if (TestFlag(kVYREmergencyFlagRepathing))
        text.AppendSprintf(" repath attempts: %d", mRepathAttempts);
    return text;
}

// ---- Pullover and siren

void cVYREmergencyVehicle::SetPullover(bool on)
{
    // Without the lights model the mode reads as off, yet its controller may be attached: off
    // must still take it away.
    if (on == IsPulloverOn() && (on || !mPulloverController))
        return;
    cIVYRCity* city = VYRGetCity();
    auto* controllers =
        city ? static_cast<cIVYRAutomataControllerManager*>(city->GetAutomataControllerManager())
             : nullptr;
    // Done for switching on as well: a controller left from a time without a lights model is taken
    // away before a new one is created, so two are not attached at once.
    if (mPulloverController)
    {
        mPulloverController->SetFlag(kVYRControllerEnabled, false);
        if (controllers)
            controllers->RemoveController(mPulloverController.get());
        mPulloverController->Shutdown();
        mPulloverController.Reset();
    }
    if (on)
    {
        if (controllers)
            mPulloverController = controllers->CreateControllerByName(
                GetOccupant(), kPulloverControllerName, nullptr);
        if (mPulloverModel)
            mPulloverModel->GetDrawable()->Release();
        mPulloverModel = nullptr;
        // If this yields no model, the mode goes on reading as off, and the next call to switch it
        // on tries again.
        LoadExtraModel(2, &mPulloverModel);
    }
    else if (mPulloverModel)
    {
        DetachModel(mPulloverModel);
        mPulloverModel->GetDrawable()->Release();
        mPulloverModel = nullptr;
    }
    // The audio event belongs to the player's vehicle; vehicles that drive themselves switch the
    // mode without it.
    if (GetCurrentStateId() == kVYRStateControlled)
    {
        if (on)
            VYRStartAudioEvent(kEmergencyPulloverEvent);
        else
            VYRStopAudioEvent(kEmergencyPulloverEvent);
    }
}

void cVYREmergencyVehicle::_StartSiren()
{
    cIVYROccupant* occupant = GetOccupant();
    Uint32 sound = 0;
    // The ambulance group is tested first and wins for an occupant in both groups. One in neither
    // group has no siren.
    if (occupant->IsInGroup(kEmergencyAmbulanceGroup))
        sound = kEmergencyAmbulanceSiren;
    else if (occupant->IsInGroup(kEmergencyOtherGroup))
        sound = kEmergencyOtherSiren;
    if (sound != 0)
        EmergencySoundEvent(kVYRSirenStartEvent, sound, VYRSoundOwnerKey(this), 0, 0);
}

void cVYREmergencyVehicle::_StopSiren()
{
    // Sent whether or not a siren was started, so callers need not keep track of it.
    EmergencySoundEvent(kVYRSirenStopEvent, VYRSoundOwnerKey(this), 0, 0, 0);
}

// ---- Record

bool cVYREmergencyVehicle::Write(cIKWWriteStream& stream)
{
    // Read takes the values back in exactly this order: version, base record, target point, home,
    // failed plans, dispatch id and dispatch state.
    stream.WriteUint16(kEmergencyVersion);
    if (!cVYRVehicle::Write(stream))
        return false;
    VYRWriteTriple(stream, mTargetPoint);
    VYRWriteObjectRef(stream, mHome.get());
    stream.WriteUint8(mRepathAttempts);
    stream.WriteUint16(mDispatchId);
    stream.WriteUint32(mDispatchState);
    return true;
}

bool cVYREmergencyVehicle::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kEmergencyVersion)
        return false;
    if (!cVYRVehicle::Read(stream))
        return false;
    // Read into a local and handed to the vehicle only after the last field has been read, so a
    // record that breaks off leaves the old home in place.
    cKWRefPtr<cIVYROccupant> home;
    if (VYRReadTriple(stream, mTargetPoint).IsFailed() ||
        !VYRReadObjectRef(stream, kEmergencyOccupantIID, home.AsPPVoid(), false) ||
        !stream.ReadUint8(&mRepathAttempts) || !stream.ReadUint16(&mDispatchId) ||
        !stream.ReadUint32(&mDispatchState))
        return false;
    mHome = home;
    return true;
}
