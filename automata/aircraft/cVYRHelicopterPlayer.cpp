/*
 * Turns the held inputs of a drive record into flight, one frame at a time. UpdateControls ages
 * the inputs, has _UpdatePlayerSticks move the sticks once the rotor is at full speed, and copies
 * them into mControls and the flight's pitch and bank before StepFlight runs. Posing, effects and
 * lights come after the step, so they work from the new position. Stick values live in the drive
 * record between frames, and ticks arrive in milliseconds.
 */
#include "automata/aircraft/cVYRHelicopter.h"
#include "audio/game/VYRAudioEvents.h"
#include "automata/aircraft/cVYRHelicopterFlight.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"

#include <algorithm>
#include <cmath>

namespace
{

// Inputs of the drive record the helicopter reads.
constexpr Uint32 kPlayerForward = 0;
constexpr Uint32 kPlayerBack = 1;
constexpr Uint32 kPlayerTurnOne = 2;
constexpr Uint32 kPlayerTurnOther = 3;
constexpr Uint32 kPlayerUp = 5;
constexpr Uint32 kPlayerDown = 6;
constexpr Uint32 kPlayerFire = 7;
constexpr Uint32 kPlayerSpotlight = 8;
constexpr Uint32 kPlayerSiren = 9;
// Helicopters of this group sound a siren while its input is held.
constexpr Uint32 kPlayerSirenGroup = 0x4308;
constexpr Float32 kPlayerLeavePadRadius = 32.0f;

// An on time of 0 already counts as held: SetControl writes 0 at the press and -1 at the release.
bool PlayerHeld(const cVYRHelicopterDriveState& drive, Uint32 input)
{
    return drive.mControls[input].mOnTime >= 0.0f;
}

} // namespace

// The answer is true even without a drive record, which marks the step as handled by this state.
bool cVYRHelicopter::UpdateControlledState(Float32 dt)
{
    auto* drive = dynamic_cast<cVYRHelicopterDriveState*>(GetCurrentState());
    // The flight step is capped so that a long frame cannot throw the helicopter far: a dt of 16
    // gives 0.016 s and 500 gives 0.2 s. A negative or NaN dt gives 0.
    const Float32 seconds = dt > 0.0f ? std::min(dt * 0.001f, 0.2f) : 0.0f;
    const Float32 before[3] = {mPosition[0], mPosition[1], mPosition[2]};
    UpdateControls(drive, dt);
    StepFlight(seconds);
    PoseModelInstances();
    UpdateEffects();
    UpdateLights();
    OnMoved(true, true);
    // A frame of no time keeps the speed last measured.
    if (dt > 0.0f)
    {
        // The whole dt divides the distance, not the capped step: a move of (3, 0, 4) in 100 ms
        // gives 0.05 per millisecond.
        const Float32 moved[3] = {mPosition[0] - before[0], mPosition[1] - before[1],
                                  mPosition[2] - before[2]};
        mMeasuredSpeed =
            std::sqrt(moved[0] * moved[0] + moved[1] * moved[1] + moved[2] * moved[2]) / dt;
    }
    if (drive)
        if (cIVYRCity* city = VYRGetCity())
        {
            Sint32 x = 0;
            Sint32 z = 0;
            city->WorldToCell(mPosition[0], mPosition[2], x, z);
            // _StandsInDrivenCell compares other automata with this cell to decide which of them
            // get a see-through copy.
            drive->mCell[0] = static_cast<Uint32>(x);
            drive->mCell[1] = static_cast<Uint32>(z);
        }
    return true;
}

// Needs mFlight and mControls, which UpdateControls has checked before the call. The turn comes
// first because the turn inputs also feed the forward stick.
void cVYRHelicopter::_UpdatePlayerSticks(cVYRHelicopterDriveState& drive, Float32 t)
{
    const cVYRHelicopterFlight& f = *mFlight;
    // Clamping at 0 keeps a long frame from flipping a stick to the other side: t = 0.1 leaves 0.9
    // and 0.8 of it, and t = 1 leaves nothing.
    const Float32 k1 = std::max(1.0f - t, 0.0f);
    const Float32 k2 = std::max(1.0f - 2.0f * t, 0.0f);
    // An input against the current sign turns at the return-to-centre share of the rate.
    const auto push = [&](Float32& amount, Float32 rate, Float32 sign)
    {
        const bool reversing = sign > 0.0f ? amount < 0.0f : amount > 0.0f;
        amount += sign * (reversing ? mReturnToCentre * rate : rate) * t;
    };
    // A released stick falls back by the factor and snaps to 0 below the remainder.
    const auto settle = [](Float32& amount, Float32 factor, Float32 remainder)
    {
        amount *= factor;
        if (std::fabs(amount) < remainder)
            amount = 0.0f;
    };

    Float32& turn = drive.mTurn;
    const bool turnOne = PlayerHeld(drive, kPlayerTurnOne);
    const bool turnOther = PlayerHeld(drive, kPlayerTurnOther);
    if (turnOne)
        push(turn, mBankRate, -1.0f);
    else if (turnOther)
        push(turn, mBankRate, 1.0f);
    else
        settle(turn, k2, 1.0f);
    turn = std::clamp(turn, -100.0f, 100.0f);

    Float32& forward = drive.mThrottle[0];
    const Float32 speed = f.horizontalSpeed * kVYRHeliMetresPerUnit;
    Sint32 stick = 0;
    if (PlayerHeld(drive, kPlayerForward))
        stick = 1;
    else if (PlayerHeld(drive, kPlayerBack))
        stick = -1;
    else if (turnOne || turnOther)
        // Turning slowly pushes forward, turning fast pulls back.
        stick = speed < 3.0f ? 1 : (speed > 30.0f ? -1 : 0);
    if (stick != 0)
        push(forward, mAccelRate, static_cast<Float32>(stick));
    else
        settle(forward, k1, 5.0f);
    forward = std::clamp(forward, -100.0f, 100.0f);

    Float32& collective = drive.mCollective;
    const bool up = PlayerHeld(drive, kPlayerUp);
    if (up || PlayerHeld(drive, kPlayerDown))
    {
        // The height it climbs or sinks to is the one it holds afterwards.
        collective += (up ? mClimbRate : -mClimbRate) * t;
        mHoldAltitude = mPosition[1];
    }
    else if (f.phase != kVYRHeliPhaseParked)
    {
        // The stick value passes through mControls for HoldAltitude and is read back, so the drive
        // record keeps the corrected collective.
        mControls->collective = collective;
        HoldAltitude(mHoldAltitude, t);
        collective = mControls->collective;
    }
    collective = std::clamp(collective, -150.0f, 100.0f);
}

bool cVYRHelicopter::UpdateControls(cVYRAutomatonStateRecord* state, Float32 dt)
{
    // The base call goes first because it recharges the controls and sets the mHeld flag that the
    // fire test below reads.
    cVYRAircraft::UpdateControls(state, dt);
    auto* drive = dynamic_cast<cVYRHelicopterDriveState*>(state);
    if (!drive || !mFlight || !mControls)
        return false;
    cVYRHelicopterFlight& f = *mFlight;
    const Float32 t = dt > 0.0f ? dt * 0.001f : 0.0f;

    auto& fire = drive->mControls[kPlayerFire];
    if (PlayerHeld(*drive, kPlayerFire))
    {
        mEffects.UpdateEffects();
        // The ready flag is the fire request, the recharge timer the fire time.
        if (fire.mHeld && (_StartModelEffect("helicoptermissle") || _StartModelEffect("ufolaser")))
        {
            // Clearing mHeld starts the recharge: the base UpdateControls adds dt to the timer
            // until it reaches mHoldThreshold. The count runs toward mLimit, which ends the use of
            // the control.
            fire.mHoldTimer = 0.0f;
            fire.mHeld = false;
            ++fire.mCount;
        }
    }
    if (IsInGroup(kPlayerSirenGroup))
    {
        if (PlayerHeld(*drive, kPlayerSiren))
            VYRStartAudioEvent(11);
        else
            VYRStopAudioEvent(11);
    }

    // With the engine off the sticks are held at 0. They stay there while the rotor spins up,
    // because neither branch then touches them.
    if (!f.engineOn)
    {
        drive->mTurn = drive->mThrottle[0] = drive->mCollective = 0.0f;
        if (PlayerHeld(*drive, kPlayerUp))
            StartEngine();
    }
    else if (f.rotor >= kVYRHeliRotorFull)
        _UpdatePlayerSticks(*drive, t);

    const cVYRHelicopterParams& p = f.params;
    cVYRHelicopterControls& c = *mControls;
    c.lateral = drive->mTurn;
    c.forwardNegated = -drive->mThrottle[0];
    c.collective = drive->mCollective;
    c.pedal = std::clamp(-drive->mTurn, -100.0f, 100.0f);
    // A throttle of 100 becomes 2.5 times the change rate and load factor before the limit
    // applies; the bank below is scaled alike.
    f.pitch = std::clamp(f.loadFactor * p.pitchChangeRate * drive->mThrottle[0] * 0.025f,
                         -p.pitchMax, p.pitchMax);
    f.bank = std::clamp(p.bankChangeRate * drive->mTurn * 0.025f, -p.bankMax, p.bankMax);

    mSearchlightWanted = drive->mSearchlight;
    if (PlayerHeld(*drive, kPlayerSpotlight))
    {
        Float32 hit[3];
        if (_PickAtCursor(drive->mCursor[0], drive->mCursor[1], hit))
        {
            std::copy(hit, hit + 3, mSpotPoint);
            std::copy(hit, hit + 3, drive->mSpotlightTarget);
        }
        // The record keeps this switch, so the searchlight stays on after the spotlight input is
        // released.
        drive->mSearchlight = true;
        mSearchlightWanted = true;
    }

    const Float32 gap[3] = {mPosition[0] - mHome[0], mPosition[1] - mHome[1],
                            mPosition[2] - mHome[2]};
    // The gap is measured in three dimensions, so a straight climb of 33 units also ends the
    // spin-up phase.
    if (f.phase == kVYRHeliPhaseSpinningUp &&
        std::sqrt(gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2]) > kPlayerLeavePadRadius)
        SetFlightPhase(kVYRHeliPhaseFlying);

    const Float32 speed = std::sqrt(f.velocity[0] * f.velocity[0] + f.velocity[1] * f.velocity[1] +
                                    f.velocity[2] * f.velocity[2]) *
                          kVYRHeliMetresPerUnit * 0.001f;
    if (speed != mSpeed.mTo)
        mSpeed.SetTarget(speed, 0.0f);
    // A full turn of 100 gives the roll limit itself, and 50 gives half of it.
    drive->mCameraRoll = p.bankMax * kVYRHeliRadiansPerTenth * drive->mTurn * 0.01f;
    drive->mRollLimit = p.bankMax * kVYRHeliRadiansPerTenth;
    return true;
}
