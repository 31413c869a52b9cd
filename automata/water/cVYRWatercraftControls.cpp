/*
 * Turns the player's held keys into speed, rudder and effects, and steps the controlled boat.
 * UpdateControls works only in the driven state: it treats the on-times of the keys as analogue
 * commands, ramps mMotionSpeed towards the speed the command maps to, and writes some on-times
 * back so that later updates start from them. UpdateControlledState handles towing, coasting, the
 * move and the collision test. Both change mMotionSpeed, and coasting sets in only when the
 * forward and reverse on-times are exactly -1.
 */
#include "automata/water/cVYRWatercraft.h"

#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/script/cVYROccupantGroup.h"
#include "automata/water/VYRWatercraftKinds.h"

#include <cmath>

namespace
{

constexpr Uint32 kControlsForward = 0;
constexpr Uint32 kControlsReverse = 1;
constexpr Uint32 kControlsPositiveTurn = 2;
constexpr Uint32 kControlsNegativeTurn = 3;
constexpr Uint32 kControlsFire = 7;
// The control codes whose key-effect bytes switch the waterski and the tow rope.
constexpr Uint32 kControlsWaterski = 11;
constexpr Uint32 kControlsTow = 12;
constexpr Uint32 kControlsWaterskiGroup = 0x4409;
constexpr Uint32 kControlsTugGroup = 0x4410;
constexpr Float32 kControlsHalfPi = 1.5707964f;
constexpr Float32 kControlsTwoPi = 6.2831855f;
// Each curve keeps its own copy of the constant.
Float32 gControlsSpeedCurve = 0.91f;
Float32 gControlsThrottleCurve = 0.91f;

Float32 ControlsClamp(Float32 value, Float32 low, Float32 high)
{
    return value < low ? low : value > high ? high : value;
}

// tan(c pi/2), atan(k pi/2) and tan(k pi/2), worked out at the first call.
struct sControlsCurve
{
    explicit sControlsCurve(Float32 c)
        : c(c), k(-c * 0.5f), tanC(std::tan(c * kControlsHalfPi)),
          atanK(std::atan(k * kControlsHalfPi)), tanK(std::tan(k * kControlsHalfPi))
    {
    }
    // Members are initialised in this order, and atanK and tanK read k, so k has to stay ahead of
    // them.
    Float32 c;
    Float32 k;
    Float32 tanC;
    Float32 atanK;
    Float32 tanK;
};

} // namespace

Float32 cVYRWatercraft::ThrottleToSpeed(Float32& command) const
{
    // Built once for all boats, so a later change to the global constant has no effect.
    static const sControlsCurve curve(gControlsSpeedCurve);
    const Float32 a = ControlsClamp(command, mDrive.MinAcceleration, mDrive.MaxAcceleration);
    const Float32 u =
        a > 0.0f ? a * curve.c / mDrive.MaxAcceleration : a * curve.k / mDrive.MinAcceleration;
    const Float32 v =
        mThrottleMode == 2 ? std::tan(u * kControlsHalfPi) : std::atan(u * kControlsHalfPi);
    const Float32 s =
        v > 0.0f ? v * mDrive.MaxSpeed / curve.tanC : v * mDrive.MinSpeed / curve.atanK;
    return ControlsClamp(s, mDrive.MinSpeed, mDrive.MaxSpeed);
}

// Going forward this undoes the tangent of mode 2, so MaxSpeed gives back MaxAcceleration; the
// factor 0.63661975 cancels kControlsHalfPi.
Float32 cVYRWatercraft::SpeedToThrottle(Float32& speed) const
{
    static const sControlsCurve curve(gControlsThrottleCurve);
    const Float32 s = ControlsClamp(speed, mDrive.MinSpeed, mDrive.MaxSpeed);
    const Float32 w =
        s > 0.0f ? s * curve.tanC / mDrive.MaxSpeed : s * curve.tanK / mDrive.MinSpeed;
    const Float32 t = std::atan(w) * 0.63661975f;
    const Float32 a =
        t > 0.0f ? t * mDrive.MaxAcceleration / curve.c : t * mDrive.MinAcceleration / curve.k;
    return ControlsClamp(a, mDrive.MinAcceleration, mDrive.MaxAcceleration);
}

bool cVYRWatercraft::UpdateControls(cVYRAutomatonStateRecord* state, Float32 dt)
{
    const cVYROccupantGroup* group = GetTemplate();
    if (!state || state->mStateId != kVYRWatercraftStateDriven || !group ||
        !group->FindPlayerDriveParams())
        return false;
    auto& record = static_cast<cVYRAutomatonControlledState&>(*state);
    auto& controls = record.mControls;
    const Float32 seconds = dt * 0.001f;
    // The throttle command.
    if (controls[kControlsForward].mOnTime >= mDrive.ForwardInertialTime)
    {
        // Forward is tested first and so wins when both keys are held. The mode also picks the
        // curve in ThrottleToSpeed: tangent for 2, arctangent otherwise.
        mThrottleMode = 2;
        record.mExtra = controls[kControlsForward].mOnTime;
    }
    else if (controls[kControlsReverse].mOnTime >= mDrive.ReverseInertialTime)
    {
        mThrottleMode = 1;
        record.mExtra = -controls[kControlsReverse].mOnTime;
    }
    else
    {
        mThrottleMode = 0;
        record.mExtra = 0.0f;
    }
    const Float32 step = dt * mDrive.MaxSpeedChangePerMillisecond;
    // DecelPerSecond serves as a plain factor on the step: dt 50, a change of 0.01 per millisecond
    // and a factor of 3 give a step of 0.5 and a brake of 1.5.
    const Float32 brake = step * mDrive.DecelPerSecond;
    Float32& speed = mMotionSpeed;
    if (Float32 command = record.mExtra; command != 0.0f)
    {
        const Float32 target =
            ControlsClamp(ThrottleToSpeed(command), mDrive.MinSpeed, mDrive.MaxSpeed);
        if (speed != 0.0f && SignOf(target) != SignOf(speed))
        {
            // The other way round: brake first.
            if (speed > 0.0f)
            {
                speed = std::fabs(target - speed) < brake ? target : speed - brake;
                // Pinning the key to its threshold keeps the time held during braking from
                // building up a large reverse command.
                controls[kControlsReverse].mOnTime = mDrive.ReverseInertialTime;
            }
            else
            {
                speed = std::fabs(speed) + std::fabs(target) < brake ? target : speed + brake;
                controls[kControlsForward].mOnTime = mDrive.ForwardInertialTime;
            }
        }
        else if (SignOf(command) == SignOf(speed) && std::fabs(speed) >= std::fabs(target))
        {
            // A boat faster than its command keeps its speed, and the forward key's time is raised
            // to the command that matches that speed.
            if (speed > 0.0f)
                controls[kControlsForward].mOnTime = SpeedToThrottle(speed);
            else
                controls[kControlsReverse].mOnTime = SpeedToThrottle(speed);
        }
        else
        {
            const Float32 limit = SignOf(command) != SignOf(speed) && command < 0.0f ? brake : step;
            // Speed 10, target 30 and limit 2 give 12; with less than the limit left the speed
            // lands on the target and cannot overshoot.
            speed = std::fabs(target - speed) < limit ? target : speed + SignOf(command) * limit;
        }
    }
    // The ready flag is the fire request, the hold timer the time since the last shot.
    if (auto& fire = controls[kControlsFire]; fire.mOnTime >= 0.0f)
    {
        GetEffects().UpdateEffects();
        if (fire.mHeld && GetEffects().StartNamed("whalefire", 0, false))
        {
            // The request is cleared only when the effect started, so a failed start is tried
            // again at a later update.
            fire.mHoldTimer = 0.0f;
            fire.mHeld = false;
            ++fire.mCount;
        }
    }
    cVYRModelTransform pose;
    _GetTransform(pose);
    if (cIVYREffect* skier = mEffects[kEffectSkier].get();
        skier && IsInGroup(kControlsWaterskiGroup))
    {
        if (record.mEffectEnabled[kControlsWaterski])
        {
            if (skier->IsRunning())
                skier->Stop(0);
            else if (speed > 0.0f)
            {
                skier->SetTransform(pose);
                skier->Start(0);
            }
        }
        if (speed > 0.0f && skier->IsRunning())
            skier->SetTransform(pose);
        else if (speed <= 0.0f && skier->IsRunning())
            skier->Stop(0);
    }
    // The tow key acts only at a standstill: without a partner it marks a rope throw, even if
    // there is no rope effect to show, and with one it lets go.
    if (group->IsInGroupChain(kControlsTugGroup) && speed == 0.0f &&
        record.mEffectEnabled[kControlsTow])
    {
        cIVYREffect* rope = mEffects[kEffectRopeThrow].get();
        if (!mTowPartner)
        {
            mRopeThrow = 1;
            if (rope && !rope->IsRunning())
            {
                rope->SetTransform(pose);
                rope->Start(0);
            }
        }
        else
            ReleaseTow();
    }
    if (cIVYREffect* rope = mEffects[kEffectRopeThrow].get(); rope && rope->IsRunning())
        rope->SetTransform(pose);
    // The rudder follows the hold time of its key and returns to the middle without one.
    Float32& left = controls[kControlsNegativeTurn].mOnTime;
    Float32& right = controls[kControlsPositiveTurn].mOnTime;
    const Float32 rate = mDrive.TurnsPerSecond;
    const Float32 restore = seconds * mDrive.RestoreTurnsPerSecond;
    Float32 r = mSteering;
    const auto restoreStep = [restore, this](Float32& opposite)
    {
        // Steering against the rudder returns it faster, and never slower than the plain rate:
        // restore 0.1 with a modifier of 3 gives 0.3. The opposing key's time is zeroed, so its
        // own turn starts from the middle.
        Float32 amount = restore;
        if (opposite > 0.0f)
        {
            amount = restore * mDrive.SwitchTurnDirectionsModifier;
            opposite = 0.0f;
        }
        return amount < restore ? restore : amount;
    };
    if (left >= 0.0f && r <= 0.0f)
    {
        if (-(rate * left) > r)
            left = -r / rate - dt;
        r = -(rate * left);
    }
    else if (r < 0.0f)
        r = std::fmin(r + restoreStep(right), 0.0f);
    if (right >= 0.0f && r >= 0.0f)
    {
        if (rate * right < r)
            right = r / rate + dt;
        r = rate * right;
    }
    else if (r > 0.0f)
        r = std::fmax(r - restoreStep(left), 0.0f);
    mTurn = ControlsClamp(r, mDrive.MinTurn, mDrive.MaxTurn);
    mSteering = mTurn;
    mDials[0] = r * -0.125f;
    mDials[1] = 0.0f;
    mDials[2] = kControlsTwoPi;
    // The dial angle is 0 at negative z and grows through positive x: (1, 0) gives pi/2 and (-1,
    // 0) gives 3 pi/2. The clamp keeps rounding from driving acos to NaN.
    const Float32 hz = ControlsClamp(-mDirection[2], -1.0f, 1.0f);
    mDials[3] = mDirection[0] >= 0.0f ? std::acos(hz) : kControlsTwoPi - std::acos(hz);
    // The drive's engine sound follows the speed ramp; the driving panel's throttle bar shows
    // the speed in the range entering the drive gave it.
    mSpeed.SetTarget(std::fabs(speed), 0.0f);
    record.mThrottle[0] = speed;
    return cVYRAutomatonBase::UpdateControls(state, dt);
}

bool cVYRWatercraft::UpdateControlledState(Float32 dt)
{
    cVYRAutomatonBase::UpdateControlledState(dt);
    if (const cKWRefPtr<cVYRWatercraft> towed = mTowPartner)
    {
        Float32 towards[3] = {towed->mPosition[0] - mPosition[0],
                              towed->mPosition[1] - mPosition[1],
                              towed->mPosition[2] - mPosition[2]};
        VYRWatercraftNormalise(towards);
        // A positive dot product means the partner lies ahead instead of astern, and the tow ends.
        if (mDirection[0] * towards[0] + mDirection[1] * towards[1] + mDirection[2] * towards[2] >
            0.0f)
            ReleaseTow();
    }
    auto* record = static_cast<cVYRAutomatonControlledState*>(GetCurrentState());
    if (record && record->mStateId == kVYRWatercraftStateDriven &&
        record->mControls[kControlsForward].mOnTime == -1.0f &&
        record->mControls[kControlsReverse].mOnTime == -1.0f && mMotionSpeed != 0.0f)
    {
        const Float32 before = SignOf(mMotionSpeed);
        // Coasting decays towards zero in both directions; a sign change means the step overshot,
        // as 0.5 less 1.0 would, and the boat is stopped.
        mMotionSpeed -= before * dt * 0.001f * mDrive.DecaySpeedPerSecond;
        if (SignOf(mMotionSpeed) != before)
            mMotionSpeed = 0.0f;
    }
    if (MayMove())
    {
        // A long frame is cut to MaxMillisecondDelta and a negative dt becomes no move.
        // CollisionPass has to follow MoveStep, because it judges the new position and may undo
        // that move.
        Float32 step = dt > 0.0f ? std::fmin(dt, mDrive.MaxMillisecondDelta) : 0.0f;
        MoveStep(step);
        CollisionPass();
    }
    return true;
}
