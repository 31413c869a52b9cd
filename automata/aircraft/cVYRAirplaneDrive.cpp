/*
 * Turns the held drive keys into control values, runs the flight step on them and refreshes what
 * the player sees. UpdateControls writes throttle, rudder, aileron, elevator, flaps and trim into
 * mControls; IntegrateFlight, called from UpdateControlledState, reads them there. The pose and
 * the effects follow the integration, because they need the new position, velocity and phase.
 * Frame times come in as milliseconds and are turned into seconds for the rates.
 */
#include "automata/aircraft/cVYRAirplane.h"

#include "automata/VYRAutomataFlight.h"
#include "automata/aircraft/VYRAirplaneMath.h"
#include "city/VYRCityGlobals.h"
#include "effects/cIVYREffectsManager.h"
#include "gameui/cIVYRView3DWin.h"
#include "simulation/cIVYRSimulator.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kPlaneDriveThrottleUp = 0;
constexpr Uint32 kPlaneDriveThrottleDown = 1;
constexpr Uint32 kPlaneDriveTurnOne = 2;
constexpr Uint32 kPlaneDriveTurnOther = 3;
constexpr Uint32 kPlaneDrivePullUp = 5;
constexpr Uint32 kPlaneDrivePushDown = 6;
constexpr Uint32 kPlaneDriveFire = 7;
constexpr Float32 kPlaneDriveSnap = 0.01f;
// Longest flight step in seconds: a frame of 500 ms still advances the flight by 0.2 s only, which
// keeps the integration from taking huge leaps.
constexpr Float32 kPlaneDriveMaxStep = 0.2f;
constexpr Float32 kPlaneDriveStill = 0.0001f;

// A negative mOnTime marks an input that is not pressed; zero already counts as held.
bool PlaneDriveHeld(const cVYRAutomatonControlledState& drive, Uint32 input)
{
    return drive.mControls[input].mOnTime >= 0.0f;
}

// Decays toward 0 and snaps there once small.
void PlaneDriveDecay(Float32& value, Float32 factor)
{
    value *= factor;
    if (std::fabs(value) < kPlaneDriveSnap)
        value = 0.0f;
}

// A turn key moves the value by the step, three times as fast while it still points the other way.
void PlaneDriveTurn(Float32& value, Float32 step, bool toward)
{
    // Example: value -0.5, step 0.1, toward true. The value still points the other way, so it
    // gains 0.3 and becomes -0.2. From zero the plain step applies.
    const bool against = toward ? value < 0.0f : value > 0.0f;
    const Float32 amount = against ? 3.0f * step : step;
    value += toward ? amount : -amount;
}

} // namespace

bool cVYRAirplane::UpdateControlledState(Float32 dt)
{
    // The aircraft's own yaw steering is not the airplane's: it flies by its controls.
    const bool result = cVYRAutomatonBase::UpdateControlledState(dt);
    const Float32 step = std::min(dt * 0.001f, kPlaneDriveMaxStep);
    // IntegrateFlight overwrites mPosition, so the start of the move has to be copied first.
    const Float32 before[3] = {mPosition[0], mPosition[1], mPosition[2]};
    IntegrateFlight(step);
    PoseModelInstances();
    UpdateEffects();
    OnMoved(true, true);
    // A frame of no time keeps the speed last measured.
    if (dt > 0.0f)
    {
        Float32 moved[3];
        VYRAirplaneSubtract(mPosition, before, moved);
        // Distance per millisecond, taken from the move really made, so a push from an obstacle or
        // the city bounds counts too. 30 units in 50 ms give 0.6.
        mMeasuredSpeed = VYRAirplaneLength(moved) / dt;
    }
    if (auto* drive = static_cast<cVYRAutomatonControlledState*>(FindState(kVYRStateControlled)))
        if (const cIVYRCity* city = VYRGetCity())
        {
            Sint32 x = 0;
            Sint32 z = 0;
            city->WorldToCell(mPosition[0], mPosition[2], x, z);
            drive->mCell[0] = static_cast<Uint32>(x);
            drive->mCell[1] = static_cast<Uint32>(z);
        }
    return result;
}

bool cVYRAirplane::UpdateControls(cVYRAutomatonStateRecord* state, Float32 dt)
{
    cVYRAutomatonBase::UpdateControls(state, dt);
    if (!state || state->mStateId != kVYRStateControlled)
        return false;
    auto& drive = static_cast<cVYRAutomatonControlledState&>(*state);
    const Float32 t = dt * 0.001f;
    // Decay factors for one frame, losing about 100, 200 and 20 percent a second. At 50 ms they
    // are 0.95, 0.9 and 0.99. The floor of 0 keeps a long frame from flipping a control's sign.
    const Float32 a = std::max(1.0f - t, 0.0f);
    const Float32 b = std::max(1.0f - 2.0f * t, 0.0f);
    const Float32 c = std::max(1.0f - 0.2f * t, 0.0f);
    const sDriveParameters& p = mDrive;
    Float32(&k)[kControlCount] = mControls;

    if (PlaneDriveHeld(drive, kPlaneDriveFire))
    {
        mEffects.UpdateEffects();
        auto& fire = drive.mControls[kPlaneDriveFire];
        // The held flag is cleared only once the effect has started; after a failed start, the
        // next update with the key down tries again.
        if (fire.mHeld && StartSetEffect("jetbomb"))
        {
            fire.mHoldTimer = 0.0f;
            fire.mHeld = false;
            ++fire.mCount;
        }
    }

    // Throttle up wins when both keys are held. With neither, the throttle bleeds away on the
    // ground but stays where it was left in the air.
    if (PlaneDriveHeld(drive, kPlaneDriveThrottleUp))
        k[kThrottle] += p.throttleRate * t;
    else if (PlaneDriveHeld(drive, kPlaneDriveThrottleDown))
        k[kThrottle] -= p.throttleRate * t;
    else if (_IsOnGround())
        k[kThrottle] *= a;

    if (PlaneDriveHeld(drive, kPlaneDriveTurnOne) || PlaneDriveHeld(drive, kPlaneDriveTurnOther))
    {
        // With both turn keys held, kPlaneDriveTurnOne decides, since toward is then false.
        const bool toward = !PlaneDriveHeld(drive, kPlaneDriveTurnOne);
        PlaneDriveTurn(k[kAileron], p.aileronRate * t, toward);
        PlaneDriveTurn(k[kRudder], p.rudderRate * t, toward);
    }
    else
    {
        PlaneDriveDecay(k[kAileron], b);
        PlaneDriveDecay(k[kRudder], b);
    }
    // Aileron built up while rolling would bank the airplane as soon as it lifted off. The rudder
    // is kept, as it steers on the ground.
    if (_IsOnGround())
        k[kAileron] = 0.0f;

    const bool down = PlaneDriveHeld(drive, kPlaneDrivePushDown);
    // The order of the branches is the priority: pulling up beats pushing down, and pushing down
    // with throttle down is a plain dive rather than a landing.
    if (PlaneDriveHeld(drive, kPlaneDrivePullUp))
    {
        k[kElevator] += p.climbRate * t;
        k[kFlaps] += p.flapRateClimb * t;
        k[kTrim] *= b;
    }
    else if (down && PlaneDriveHeld(drive, kPlaneDriveThrottleDown))
    {
        k[kElevator] -= p.diveRate * t;
        k[kTrim] *= b;
    }
    else if (down)
    {
        // The landing configuration: nose to the landing elevator, flaps out, throttle back.
        if (k[kElevator] >= p.landingElevator)
            k[kElevator] = p.landingElevator;
        else
            k[kElevator] += p.diveRate * t;
        // The throttle below is only ever lowered towards its landing value; one that is already
        // lower stays as it is.
        k[kFlaps] += p.flapRateDive * t;
        if (k[kThrottle] > p.landingThrottle)
            k[kThrottle] -= p.throttleRate * t;
        k[kTrim] *= b;
    }
    else
    {
        // With no pitch key held, trim takes over once the elevator has snapped to zero. It raises
        // the nose when sinking faster than 1 and lowers it when climbing faster than 1;
        // UpdateAttitude adds it to the elevator.
        PlaneDriveDecay(k[kFlaps], c);
        k[kElevator] *= a;
        if (std::fabs(k[kElevator]) < kPlaneDriveSnap)
        {
            k[kElevator] = 0.0f;
            if (mVelocity[1] < -1.0f)
                k[kTrim] += p.trimRate * t;
            else if (mVelocity[1] > 1.0f)
                k[kTrim] -= p.trimRate * t;
        }
    }
    // The steps above add without bounds, so the clamp must come after them and before the values
    // are copied out below.
    _ClampControls();

    const Float32 speed = VYRAirplaneLength(mVelocity);
    const Float32 perMs = speed * 0.001f;
    if (perMs != mSpeed.mTo)
        mSpeed = cVYRFader{mSpeed.GetValue(), perMs, 0.0f, 0.0f};

    drive.mTurn = k[kAileron] * 100.0f;
    // Braking shows no more than the speed allows: at throttle -0.6, speed 10 gives 0.4 and speed
    // 20 gives 0.6.
    drive.mThrottle[0] =
        k[kThrottle] >= 0.0f ? k[kThrottle] : std::min(0.04f * speed, -k[kThrottle]);
    drive.mCameraRoll = mFlight.maxBank * k[kAileron];
    drive.mRollLimit = mFlight.maxBank;
    return true;
}

void cVYRAirplane::UpdateEffects()
{
    const cIVYRCity* city = VYRGetCity();
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    const Uint32 mode = view ? view->GetViewLevelValue() : 1;
    const auto* simulator =
        city ? static_cast<const cIVYRSimulator*>(city->GetSimulator()) : nullptr;
    // An emergency pause does not count as paused here, so the effects keep showing.
    const bool paused = simulator && simulator->IsPaused() && !simulator->IsEmergencyPaused();

    if (mStillPropeller && mSpinningPropeller)
    {
        // The two propeller effects are swapped only when this answer disagrees with what is
        // running, so neither is restarted each frame.
        const bool moving = std::fabs(mControls[kThrottle]) > kPlaneDriveStill ||
                            std::fabs(mControls[kRudder]) > kPlaneDriveStill ||
                            VYRAirplaneLength(mVelocity) > 0.1f;
        if (moving && !mSpinningPropeller->IsRunning())
        {
            mSpinningPropeller->Start(0);
            mStillPropeller->Stop(1);
        }
        else if (!moving && mSpinningPropeller->IsRunning())
        {
            mSpinningPropeller->Stop(1);
            mStillPropeller->Start(0);
        }
    }

    if (mMarker)
    {
        if (mode == 1 && !paused && FindState(kVYRStateControlled))
        {
            cVYRModelTransform under;
            under.serial = 1;
            under.kind = cVYRModelTransform::kTranslationSet;
            under.translation[0] = mPosition[0];
            // The marker lies on the ground below the airplane, not at its height.
            under.translation[1] = GetGroundHeight(mPosition);
            under.translation[2] = mPosition[2];
            mMarker->SetTransform(under);
            if (!mMarker->IsRunning())
                mMarker->Start(0);
        }
        else if (mMarker->IsRunning())
            mMarker->Stop(0);
    }

    if (mDropEffect)
    {
        // Touching the ground ends the drop for good; it does not resume at the next lift-off by
        // itself.
        if (_IsOnGround())
            mDropActive = false;
        if (mode != 1 || paused || !mDropActive)
            mDropEffect->Stop(0);
        else
            mDropEffect->Start(0);
        if (IsInGroup(kVYRSkywriterGroup))
        {
            // The smoke leaves the airplane where it is.
            cVYRModelTransform at;
            at.serial = 3;
            at.kind = cVYRModelTransform::kTranslationSet;
            std::copy(mPosition, mPosition + 3, at.translation);
            mDropEffect->SetTransform(at);
        }
    }
    UpdateEffectTransforms();
}
