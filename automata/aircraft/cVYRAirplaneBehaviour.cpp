/*
 * Decides what a plane does in a time step from its current state: idle, returning, flying to a
 * point, dropping a load or fighting a fire. RunBehaviour reads that state, calls FlyTo, LandStep,
 * Brake or FindFire, and pushes or pops states as they finish. Work is queued by pushing states in
 * reverse, the first to run being pushed last. The fire's position passes between states in
 * mDestination, and mDropsLeft decides when a plane fighting a fire turns home.
 */
#include "automata/aircraft/cVYRAirplane.h"

#include "automata/VYRAutomataFlight.h"
#include "automata/cVYRFireOccupantFilter.h"
#include "automata/managers/VYRAutomataTuning.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "simulation/cIVYRZoneDeveloper.h"

#include <cmath>
#include <limits>

namespace
{

constexpr Float32 kPlaneBehaviourFireBox = 100.0f;
constexpr Float32 kPlaneBehaviourDropSeconds = 2.0f;
constexpr Float32 kPlaneBehaviourSamePoint = 0.0001f;
constexpr Uint32 kPlaneBehaviourDone = 0;
constexpr Uint32 kPlaneBehaviourResponding = 3;
constexpr Uint32 kPlaneBehaviourOutOfWater = 4;
constexpr Uint32 kPlaneBehaviourDropping = 5;
constexpr Uint32 kPlaneBehaviourReturning = 6;

bool PlaneBehaviourIsUnset(const Float32 (&point)[3])
{
    static constexpr Float32 kUnset[3] = {-1.0f, -2.0f, -3.0f};
    // The point -1, -2, -3 stands for no destination. With the test negated like this, a NaN
    // coordinate counts as set.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(point[i] - kUnset[i]) < kPlaneBehaviourSamePoint))
            return false;
    return true;
}

const cIVYRLot* PlaneBehaviourLotAt(const Float32 (&point)[3])
{
    const cIVYRCity* city = VYRGetCity();
    const auto* lots =
        city ? static_cast<const cIVYRZoneDeveloper*>(city->GetLotManager()) : nullptr;
    // RunBehaviour compares two of these results. Without a city or lot manager both are null, so
    // they match and the plane counts as being at home.
    return lots ? lots->GetLotAtPosition(point) : nullptr;
}

} // namespace

bool cVYRAirplane::FindFire(const Float32 (&around)[3], Float32 (&fire)[3])
{
    const cIVYRCity* city = VYRGetCity();
    auto* occupants =
        city ? static_cast<cIVYROccupantManager*>(city->GetOccupantManager()) : nullptr;
    if (!occupants || !mFireFilter)
        return false;
    constexpr Float32 kHighest = std::numeric_limits<Float32>::max();
    // The box reaches 100 either way in x and z and spans all heights, so the height of around
    // plays no part.
    const Float32 low[3] = {around[0] - kPlaneBehaviourFireBox, -kHighest,
                            around[2] - kPlaneBehaviourFireBox};
    const Float32 high[3] = {around[0] + kPlaneBehaviourFireBox, kHighest,
                             around[2] + kPlaneBehaviourFireBox};
    cVYROccupantRefList found;
    const bool searched = occupants->GetOccupants(found, low, high, mFireFilter.get(),
                                                  std::numeric_limits<Uint32>::max());
    const bool any = !found.empty();
    if (searched && any)
        found.front()->GetPosition(fire);
    // Released after the position has been read, whether or not the search succeeded. With nothing
    // found, fire keeps its old value, which RunBehaviour relies on for the last load.
    occupants->ReleaseOccupantList(found);
    return any;
}

void cVYRAirplane::RunBehaviour(Float32 dt)
{
    Uint32 state = GetCurrentStateId();
    // A state this method does not handle is popped, and the rest of the call acts as if the plane
    // were idle.
    if (state != 0 && state != kStateReturn && state != kStateFlyTo && state != kStateDrop &&
        state != kStateFightFire)
    {
        PopState();
        state = 0;
    }
    switch (state)
    {
        case 0:
            if (mPhase > kPhaseRolling)
                PushState(kStateReturn, nullptr, -1.0f, false, 0, 0, nullptr);
            else if (mPhase == kPhaseRolling)
                Brake(dt);
            else if (PlaneBehaviourLotAt(mPosition) != PlaneBehaviourLotAt(mStart))
            {
                // Left off its home lot: out of sight, back to its place, and in again.
                const Float32 fade = VYRGetAutomataTuning().fadeSeconds;
                // The jump home happens at fade level 0, when the plane is fully faded out. At
                // levels between 0 and 1 a fade is running and is left to finish.
                if (GetFadeLevel() == 0.0f)
                {
                    std::copy(mStart, mStart + 3, mPosition);
                    std::fill(mVelocity, mVelocity + 3, 0.0f);
                    StartFade(1.0f, fade);
                }
                else if (GetFadeLevel() == 1.0f)
                    StartFade(0.0f, fade);
            }
            break;
        case kStateReturn:
            if (mDispatchState != kPlaneBehaviourOutOfWater &&
                mDispatchState != kPlaneBehaviourDone)
                SetCategoryCode(kPlaneBehaviourReturning);
            if (LandStep(dt))
            {
                SetCategoryCode(kPlaneBehaviourDone);
                PopState();
            }
            break;
        case kStateFlyTo:
            if (PlaneBehaviourIsUnset(mDestination))
            {
                PopState();
                break;
            }
            ClampToCityBounds(mDestination);
            {
                const Float32 target[3] = {mDestination[0], mDestination[1], mDestination[2]};
                if (FlyTo(target, dt))
                    PopState();
            }
            break;
        case kStateDrop:
            SetCategoryCode(kPlaneBehaviourDropping);
            // mDropActive makes the start run once per drop, so a single load is taken off
            // mDropsLeft. The state ends when the countdown, started at 2 seconds, has reached
            // zero.
            if (!mDropActive)
            {
                --mDropsLeft;
                mDropActive = true;
                mDropCountdown = kPlaneBehaviourDropSeconds;
            }
            if (mDropCountdown <= 0.0f)
            {
                mDropActive = false;
                PopState();
            }
            break;
        case kStateFightFire:
        {
            const Float32 around[3] = {mFireTarget[0], mFireTarget[1], mFireTarget[2]};
            const bool found = FindFire(around, mDestination);
            if (mDropsLeft <= 0)
            {
                SetCategoryCode(kPlaneBehaviourOutOfWater);
                PushState(kStateReturn, nullptr, -1.0f, false, 0, 0, nullptr);
            }
            else if (found)
            {
                SetCategoryCode(kPlaneBehaviourResponding);
                // The flight is pushed last and runs first, then the drop. The fire-fighting state
                // stays beneath them, so the search is made again afterwards.
                PushState(kStateDrop, nullptr, -1.0f, false, 0, 0, nullptr);
                PushState(kStateFlyTo, nullptr, -1.0f, false, 0, 0, nullptr);
            }
            else
            {
                // The fire is gone: one more load on the last point, then home.
                PopState();
                // The fire-fighting state is popped before the pushes, so the search does not
                // resume after the landing.
                SetCategoryCode(kPlaneBehaviourResponding);
                PushState(kStateReturn, nullptr, -1.0f, false, 0, 0, nullptr);
                PushState(kStateDrop, nullptr, -1.0f, false, 0, 0, nullptr);
                PushState(kStateFlyTo, nullptr, -1.0f, false, 0, 0, nullptr);
            }
            break;
        }
        default:
            break;
    }
}
