/*
 * Runs the helicopter's step outside player control: the top state of the stack picks the
 * manoeuvres, which set the sticks, and then StepFlight moves the aircraft. The pick states stay
 * on the stack while the states they push do the work, so a pick state chooses again once those
 * are gone. A target is reserved when it is taken, and each pick state releases its old one before
 * looking for the next. Update receives milliseconds, while RunBehaviour and the manoeuvres count
 * in seconds.
 */
#include "automata/VYRAutomataFlight.h"
#include "automata/aircraft/cVYRHelicopter.h"
#include "automata/aircraft/cVYRHelicopterFlight.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/managers/VYRAutomataTuning.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cVYRRandomCellIterator.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Float32 kBehaviourArrivalRadius = 4.0f;
constexpr Float32 kBehaviourChaseFar = 192.0f;
constexpr Float32 kBehaviourChaseNear = 32.0f;
constexpr Float32 kBehaviourChaseReappear = 128.0f;
// The radii around home nest: beyond 48 m it cruises, inside that it glides down, within 24 m,
// height included, it counts as returning, and within 8 m it stops steering and only brakes.
constexpr Float32 kBehaviourHoldRadius = 8.0f;
constexpr Float32 kBehaviourGlideRadius = 48.0f;
constexpr Float32 kBehaviourLandRadius = 24.0f;
constexpr Float32 kBehaviourHoverMs = 6000.0f;
constexpr Float32 kBehaviourCrimeRadius = 20.0f;
constexpr int kBehaviourScenesPerCall = 5;
constexpr Uint32 kBehaviourEnRoute = 3;
constexpr Uint32 kBehaviourHandling = 5;
constexpr Uint32 kBehaviourReturning = 6;
constexpr Uint32 kBehaviourAtBase = 0;

// The range takes in the base's waiting state, which serves here as the chase. Id 0 is accepted
// too and is flown like the way home.
bool BehaviourIsOwnState(Uint32 id)
{
    return id == 0 || (id >= kVYRHeliStateReturnToBase && id <= kVYRHeliStatePickWatchArea);
}

cIVYRCrimeSimulator* BehaviourCrime()
{
    cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRCrimeSimulator*>(city->GetCrimeSimulator()) : nullptr;
}

bool BehaviourCellPoint(Sint32 x, Sint32 z, Float32 (&out)[3])
{
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return false;
    city->CellCenterToWorld(x, z, out[0], out[2]);
    // The height is a fixed 0 because reserved points are compared in all three coordinates: one
    // cell must always give the same point. FlyTo and hover work out their heights separately.
    out[1] = 0.0f;
    return true;
}

} // namespace

// Looks for the controlled state at any depth of the other's stack, whereas the chase itself goes
// on only while that state is on top.
bool cVYRHelicopter::_ChasesPlayerDriven() const
{
    const auto* chase = dynamic_cast<const cVYRAutomatonWaitState*>(FindState(kVYRHeliStateChase));
    return chase && chase->mOther && chase->mOther->FindState(kVYRStateControlled);
}

bool cVYRHelicopter::_TakeTarget()
{
    if (IsPointReserved(mDestination))
    {
        // Another helicopter holds this point, so mDestination must not go on naming it as if it
        // were this one's target.
        const Float32 unset[3] = {-1.0f, -2.0f, -3.0f};
        std::copy(unset, unset + 3, mDestination);
        return false;
    }
    ReservePoint(mDestination);
    // The hover is pushed first so that the flight lies on top and runs first; popping the flight
    // on arrival uncovers the hover.
    PushState(kVYRHeliStateHover, nullptr, kBehaviourHoverMs, false, 0, 0, nullptr);
    PushState(kVYRHeliStateFlyTo, nullptr, -1.0f, false, 0, 0, nullptr);
    return true;
}

bool cVYRHelicopter::Update(Uint32, Float32 dt)
{
    mSpeed.Advance(dt);
    UpdateFade(dt);
    StepAnimation(dt);
    UpdateState(dt);
    UpdateLoopSound(dt);
    // The speed factor is left out while the player flies this helicopter or drives the one it
    // chases, so both move on the same clock. Otherwise 50 ms at factor 3 becomes 0.15 s.
    const bool scaled = !mPlayerControlled && !_ChasesPlayerDriven();
    Float32 seconds = dt * 0.001f * (scaled ? GetSpeedFactor() : 1.0f);
    // A stalled frame is cut to the longest step the flight model takes.
    seconds = seconds > 0.0f ? std::min(seconds, 0.2f) : 0.0f;
    if (GetCurrentStateId() != kVYRStateControlled)
    {
        // The order matters: the behaviour sets the sticks, the step moves the aircraft by them,
        // and models, effects and lights then follow the new position.
        RunBehaviour(seconds);
        StepFlight(seconds);
        PoseModelInstances();
        UpdateEffects();
        UpdateLights();
        OnMoved(true, true);
    }
    UpdateShadow();
    return true;
}

bool cVYRHelicopter::_PickCongestedCell()
{
    cIVYRCity* city = VYRGetCity();
    const auto* traffic =
        city ? static_cast<const cIVYRTrafficSimulator*>(city->GetTrafficSimulator()) : nullptr;
    if (!traffic)
        return false;
    // Helicopters that look at once spread over the jams instead of all taking the first.
    cVYRRandomCellIterator cells;
    cells.mode = cVYRRandomCellIterator::kModeStride;
    // The rectangle includes its last cell, hence the count less one.
    cells.SetRect(0, 0, static_cast<Sint32>(city->GetCellCountX()) - 1,
                  static_cast<Sint32>(city->GetCellCountZ()) - 1);
    cells.Reset(true);
    Sint32 x = 0;
    Sint32 z = 0;
    // The destination is written before _TakeTarget tests it. A cell that is already held resets
    // it and the search goes on; when none is left, the caller sends the helicopter home.
    while (cells.Next(x, z))
        if (traffic->IsCellCongested(x, z) && BehaviourCellPoint(x, z, mDestination) &&
            _TakeTarget())
            return true;
    return false;
}

// The state id is read once, so a push or pop made inside a case shows its effect at the next
// call.
void cVYRHelicopter::RunBehaviour(Float32 dt)
{
    if (!mFlight)
        return;
    cVYRHelicopterFlight& f = *mFlight;
    Uint32 id = GetCurrentStateId();
    // A state the helicopter has no behaviour for is dropped, one per call, and this step is flown
    // as a return to base.
    if (!BehaviourIsOwnState(id))
    {
        PopState();
        id = kVYRHeliStateReturnToBase;
    }
    switch (id)
    {
        // State 50 reports its dispatch state and ends itself once parked, then shares the
        // homeward flight with state 0, which leaves the dispatch state alone.
        case kVYRHeliStateReturnToBase:
            if (f.phase == kVYRHeliPhaseParked)
            {
                SetDispatchState(kBehaviourAtBase);
                PopState();
            }
            else
                SetDispatchState(kBehaviourReturning);
            [[fallthrough]];
        case 0:
        {
            mSearchlightWanted = false;
            if (f.phase == kVYRHeliPhaseParked)
            {
                CentreControls(dt);
                break;
            }
            StartEngine();
            const Float32 o[3] = {mHome[0] - mPosition[0], mHome[1] - mPosition[1],
                                  mHome[2] - mPosition[2]};
            // The flat distance rules steering and glide: 30 m out the aim is 28 m above the pad,
            // over the pad 2 m below it, so the descent goes on until contact.
            const Float32 flat = std::hypot(o[0], o[2]);
            const Float32 full = std::sqrt(flat * flat + o[1] * o[1]);
            const Float32 level[3] = {o[0], 0.0f, o[2]};
            if (flat > kBehaviourHoldRadius)
                SteerToward(level, 10.0f, dt);
            else
                HoldPosition(dt);
            // A 45-degree glide down to just below the pad.
            if (flat > kBehaviourGlideRadius)
                CruiseAltitude(dt);
            else
                HoldAltitude(mHome[1] + flat - 2.0f, dt);
            // This test counts height too: 10 m to the side and 30 m up is about 31.6 m, still too
            // far.
            if (full < kBehaviourLandRadius)
                mReturningHome = true;
            break;
        }
        case kVYRHeliStateFlyTo:
        {
            SetDispatchState(kBehaviourEnRoute);
            StartEngine();
            mSearchlightWanted = false;
            // The height difference is left out, so that it neither raises the speed sought nor
            // delays arrival; CruiseAltitude sees to the height.
            const Float32 level[3] = {mDestination[0] - mPosition[0], 0.0f,
                                      mDestination[2] - mPosition[2]};
            if (std::hypot(level[0], level[2]) > kBehaviourArrivalRadius)
                SteerToward(level, 10.0f, dt);
            else
                PopState();
            CruiseAltitude(dt);
            break;
        }
        case kVYRHeliStateChase:
        {
            const auto* chase = dynamic_cast<const cVYRAutomatonWaitState*>(GetCurrentState());
            cIVYRAutomaton* other = chase ? chase->mOther.get() : nullptr;
            // The chase ends as soon as the other is gone or the player no longer drives it.
            if (!other || other->GetCurrentStateId() != kVYRStateControlled)
            {
                PopState();
                break;
            }
            Float32 lead[3];
            Float32 heading[3];
            other->GetPosition(lead);
            other->GetDirection(heading);
            // Leads the target by its travel in this step: a speed of 0.02 at dt 0.05 gives 1 m.
            const Float32 ahead = other->GetSpeed() * 1000.0f * dt;
            for (int i = 0; i < 3; ++i)
                lead[i] += heading[i] * ahead;
            const Float32 o[3] = {lead[0] - mPosition[0], 0.0f, lead[2] - mPosition[2]};
            const Float32 distance = std::hypot(o[0], o[2]);
            const Float32 u[2] = {distance > 0.0f ? o[0] / distance : 0.0f,
                                  distance > 0.0f ? o[2] / distance : 0.0f};
            StartEngine();
            mSearchlightWanted = true;
            AimSearchlight(lead, dt);
            if (distance > kBehaviourChaseFar)
            {
                // Left too far behind, it fades out, jumps and fades in. Only the exact levels 0
                // and 1 start anything, so a fade under way is not restarted at each step.
                const Float32 fade = VYRGetAutomataTuning().fadeSeconds;
                // Out of sight it shows up again behind the lead point.
                if (GetFadeLevel() == 0.0f)
                {
                    // It reappears on the side it came from: with the lead point at x 300 and the
                    // helicopter at 0, it jumps to 172.
                    mPosition[0] = lead[0] - u[0] * kBehaviourChaseReappear;
                    mPosition[2] = lead[2] - u[1] * kBehaviourChaseReappear;
                    // The flight keeps its own position in its own units; if only mPosition were
                    // moved, the two would disagree.
                    f.bodyPosition[0] = mPosition[0] * kVYRHeliUnitsPerMetre;
                    f.bodyPosition[2] = mPosition[2] * kVYRHeliUnitsPerMetre;
                    StartFade(1.0f, fade);
                }
                else if (GetFadeLevel() == 1.0f)
                    StartFade(0.0f, fade);
            }
            // Two seconds instead of ten makes the chase press harder: 100 m asks for 50 m/s, not
            // 10.
            SteerToward(o, 2.0f, dt);
            if (distance > kBehaviourChaseNear)
                CruiseAltitude(dt);
            else
                HoldAltitude(lead[1] + 20.0f, dt);
            break;
        }
        case kVYRHeliStateHover:
        {
            SetDispatchState(kBehaviourHandling);
            StartEngine();
            mSearchlightWanted = true;
            Float32 below[3] = {mDestination[0], 0.0f, mDestination[2]};
            below[1] = GetGroundHeight(below);
            AimSearchlight(below, dt);
            // The crime state still lies under the hover when it chose this target, so a hover
            // over a traffic jam leaves crime scenes alone.
            if (FindState(kVYRHeliStatePickCrime))
                HandleCrimeScene();
            HoldPosition(dt);
            CruiseAltitude(dt);
            break;
        }
        case kVYRHeliStatePickCrime:
        {
            // Releasing first keeps its own earlier reservation from making the same hot spot look
            // taken.
            _ReleaseTarget();
            cIVYRCrimeSimulator* crime = BehaviourCrime();
            Sint32 x = 0;
            Sint32 z = 0;
            if (!crime || !crime->GetCrimeHotSpot(nullptr, &x, &z) ||
                !BehaviourCellPoint(x, z, mDestination))
            {
                PushState(kVYRHeliStateReturnToBase, nullptr, -1.0f, false, 0, 0, nullptr);
                break;
            }
            // A refusal needs no handling: nothing was pushed, so this state stays on top and asks
            // again at the next call.
            _TakeTarget();
            break;
        }
        case kVYRHeliStatePickCongestion:
            _ReleaseTarget();
            if (!_PickCongestedCell())
                PushState(kVYRHeliStateReturnToBase, nullptr, -1.0f, false, 0, 0, nullptr);
            break;
        case kVYRHeliStatePickWatchArea:
        {
            _ReleaseTarget();
            // Pushed before any target, the return lies beneath hover and flight: the helicopter
            // watches once and then goes home, or goes home directly when there is no area.
            PushState(kVYRHeliStateReturnToBase, nullptr, -1.0f, false, 0, 0, nullptr);
            cIVYRCity* city = VYRGetCity();
            const auto* vehicles =
                city ? dynamic_cast<const cVYRGroundAutomataManager*>(
                           static_cast<cIVYRAutomataManager*>(city->GetVehicleManager()))
                     : nullptr;
            Sint32 x = 0;
            Sint32 z = 0;
            if (vehicles && vehicles->GetLastWatchAreaCentre(x, z) &&
                BehaviourCellPoint(x, z, mDestination))
                _TakeTarget();
            break;
        }
        default:
            break;
    }
}

// Buildings come first: a call that finds one handles up to five and returns, so a culprit is
// dealt with only when no building is left within 20 m.
void cVYRHelicopter::HandleCrimeScene()
{
    cIVYRCrimeSimulator* crime = BehaviourCrime();
    if (!crime)
        return;
    const Float32* at = mPosition;
    cIKWUnknown* scene = crime->FindNearestIdleBuilding(at[0], at[1], at[2], kBehaviourCrimeRadius);
    if (scene)
    {
        // Switching a scene off takes it out of the next answer.
        for (int ended = 0; scene && ended < kBehaviourScenesPerCall; ++ended)
        {
            cKWRefPtr<cIVYRPropOccupant> prop;
            // Without the prop interface the scene cannot be switched off and the next search
            // could return it again, so the loop stops.
            if (!scene->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()) || !prop)
                break;
            prop->SetState(kVYRPropStateOff);
            scene = crime->FindNearestIdleBuilding(at[0], at[1], at[2], kBehaviourCrimeRadius);
        }
        return;
    }
    cIKWUnknown* nearest = crime->FindNearestAutomaton(at[0], at[1], at[2], kBehaviourCrimeRadius);
    void* found = nullptr;
    if (!nearest || !nearest->QueryInterface(kVYRAutomatonIID, &found) || !found)
        return;
    auto* culprit = static_cast<cIVYRAutomaton*>(found);
    culprit->StartFade(0.0f, 0.2f);
    culprit->PushState(kVYRStateAttractors, nullptr, 5000.0f, true, 0, 0, nullptr);
    // Gives back the reference that QueryInterface added.
    culprit->Release();
}
