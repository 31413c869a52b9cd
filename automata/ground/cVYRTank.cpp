/*
 * Drives a tank whose turret and barrel are separate models that turn independently of the hull.
 * Init picks the two parts and attaches the shot effect; during a drive, ProcessDriveInput turns
 * the controls into turret angle, barrel angle and shot velocity, fires, and refreshes the panel
 * dials. Update then poses the parts from those angles, so input changes only numbers and the
 * models follow on the next update. UpdateDriven adds turning in place off the road. See-through
 * copies of both parts are created and dropped as the view needs them, and saving keeps only which
 * models are the parts, not their angles.
 */
#include "automata/ground/cVYRTank.h"

#include "audio/game/VYRAudioEvents.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/script/cVYRDriveParams.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cVYRModelInstance.h"
#include "render/view/VYRCurrentViewTransform.h"

#include <algorithm>
#include <cmath>

namespace
{

// The audio event of turning in place.
constexpr Uint32 kTankTurnEvent = 19;
// The motors' audio events and the movements below which each counts as still.
constexpr Uint32 kTankTurretEvent = 12;
constexpr Uint32 kTankBarrelEvent = 15;
constexpr Float32 kTurretStill = 0.0017453292f;
constexpr Float32 kBarrelStill = 0.004f;
// Shared by every tank: the motors are looked at every 50 ms, whichever tank is driven.
Float32 gTankTurretTimer = 0.0f;
Float32 gTankBarrelTimer = 0.0f;

// Looks at the movement only once the timer has passed 50 ms, and then only at that call's
// movement. With 16 ms calls the timer reads 64 after four, so every fifth call starts or stops
// the sound.
void TankMotorSound(Float32& timer, Float32 elapsedMs, bool moving, Uint32 event)
{
    if (timer <= 50.0f)
    {
        timer += elapsedMs;
        return;
    }
    timer = 0.0f;
    if (moving)
        VYRStartAudioEvent(event);
    else
        VYRStopAudioEvent(event);
}
constexpr Uint32 kTankForward = 0;
constexpr Uint32 kTankBack = 1;
constexpr Uint32 kTankSteerPositive = 2;
constexpr Uint32 kTankSteerNegative = 3;
constexpr Uint32 kTankBarrelUp = 5;
constexpr Uint32 kTankBarrelDown = 6;
constexpr Uint32 kTankFire = 7;
constexpr Uint32 kTankAim = 8;
constexpr Uint32 kTankCycleVelocity = 9;
constexpr Uint32 kTankVelocityUp = 11;
constexpr Uint32 kTankVelocityDown = 12;
constexpr Uint32 kTankWreckFlag = 0x08000000;
constexpr Float32 kTankPi = 3.14159265359f;
// The drive record's dials: barrel elevation, turret heading and shot velocity.
constexpr Uint32 kTankBarrelDial = 1;
constexpr Uint32 kTankTurretDial = 2;
constexpr Uint32 kTankVelocityDial = 3;
// The shot effect's parameters: the tank's own velocity the shell carries, and the launch speed.
constexpr Uint32 kTankShotCarriedVelocity = 15;
constexpr Uint32 kTankShotVelocity = 0;

// The right-handed rotation of v by the angle about the axis, which need not be unit length.
void TankRotate(const Float32 (&axis)[3], Float32 angle, const Float32 (&v)[3], Float32 (&out)[3])
{
    const Float32 length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (!(length > 0.0f))
    {
        std::copy(v, v + 3, out);
        return;
    }
    const Float32 k[3] = {axis[0] / length, axis[1] / length, axis[2] / length};
    const Float32 c = std::cos(angle);
    const Float32 s = std::sin(angle);
    const Float32 dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    const Float32 cross[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2],
                              k[0] * v[1] - k[1] * v[0]};
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] * c + cross[i] * s + k[i] * dot * (1.0f - c);
}

// Perpendicular to the heading in its vertical plane; not unit length.
void TankUp(const Float32 (&f)[3], Float32 (&up)[3])
{
    up[0] = -f[0] * f[1];
    up[1] = f[0] * f[0] + f[2] * f[2];
    up[2] = -f[1] * f[2];
}

// A held control's time added since the previous input; 0 while released or unchanged.
Float32 TankHeldDelta(const cVYRAutomatonControlledState& record, Uint32 code)
{
    const auto& control = record.mControls[code];
    if (control.mOnTime < 0.0f)
        return 0.0f;
    const Float32 delta = control.mOnTime - control.mPreviousOnTime;
    return delta > 0.0f ? delta : 0.0f;
}

} // namespace

cVYRDebugTextBuffer cVYRTank::sTankText;

cVYRTank::cVYRTank() : cVYRVehicle(0, {}) {}

cVYRTank::~cVYRTank() = default;

cIKWUnknown* cVYRTank::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRTank());
}

// Does its work once; a repeated call returns at once. Saved part indices are resolved here and
// not in Read, because they index the models, which the vehicle's Init must have set up first.
bool cVYRTank::Init()
{
    if (IsInitialized())
        return true;
    cVYRVehicle::Init();
    const auto count = static_cast<Sint32>(mModels.size());
    if (mLoadedFromSave && mSavedTurretIndex != -1 && mSavedBarrelIndex != -1)
    {
        // A damaged save must not pick the hull or one model for both parts.
        if (mSavedTurretIndex != mSavedBarrelIndex && mSavedTurretIndex > 0 &&
            mSavedBarrelIndex > 0 && mSavedTurretIndex < count && mSavedBarrelIndex < count)
        {
            mTurret = mModels[static_cast<size_t>(mSavedTurretIndex)];
            mBarrel = mModels[static_cast<size_t>(mSavedBarrelIndex)];
        }
    }
    else
    {
        // Model 0 is the hull, so the parts default to models 1 and 2. Either may be missing, and
        // the code that uses them tests for null.
        mTurret = count > 1 ? mModels[1] : nullptr;
        mBarrel = count > 2 ? mModels[2] : nullptr;
    }
    // Angles and velocity start afresh for a loaded tank too, as the record does not hold them.
    mBarrelAngle = kInitialBarrel;
    mTurretAngle = 0.0f;
    mBarrelVelocity = kInitialVelocity;
    mAimActive = false;
    // Without the description the tank still counts its shots.
    mShotEffects.SetOwner(mBarrel ? mBarrel->GetDrawable() : nullptr);
    mShotEffect = mShotEffects.AttachEffect("fx_00_tankshot", "tankshot");
    mShotEffects.UpdateEffects();
    CreateTurretOverlay();
    CreateBarrelOverlay();
    return true;
}

// Lets go of the parts and stops the shot effect before the effect list is cleared and the vehicle
// shuts down.
bool cVYRTank::Shutdown()
{
    if (IsInitialized())
    {
        mTurret = nullptr;
        mBarrel = nullptr;
        if (mShotEffect)
        {
            mShotEffect->Stop(0);
            mShotEffect.Reset();
        }
        mShotEffects.Clear();
    }
    return cVYRVehicle::Shutdown();
}

// Works out where turret and barrel point, without touching any state. The turret takes half the
// barrel's elevation: at 0.4 the barrel pitches by 0.4 and the turret by 0.2.
void cVYRTank::ComputeAim(const Float32 (&heading)[3], Float32 turretAngle, Float32 barrelAngle,
                          Float32 (&turretForward)[3], Float32 (&barrelForward)[3],
                          Float32 (&up)[3])
{
    TankUp(heading, up);
    // Level and at right angles to the heading; turning about it by a positive angle raises the
    // front.
    const Float32 side[3] = {-heading[2], 0.0f, heading[0]};
    Float32 pitched[3];
    TankRotate(side, barrelAngle * 0.5f, heading, pitched);
    // Pitch comes before the turn about the up axis. The other way round, a turret facing sideways
    // would be tilted about the hull's side axis and roll instead of rising.
    TankRotate(up, turretAngle, pitched, turretForward);
    TankRotate(side, barrelAngle, heading, pitched);
    TankRotate(up, turretAngle, pitched, barrelForward);
}

// Gives the turret angle, from 0 to a full turn, that faces the target, measured on the ground
// plane in the sense of TankRotate. The angle is left untouched when the result is false.
bool cVYRTank::ComputeTargetAngle(const Float32 (&heading)[3], const Float32 (&position)[3],
                                  const Float32 (&target)[3], Float32& angle)
{
    Float32 a[3] = {target[0] - position[0], 0.0f, target[2] - position[2]};
    Float32 b[3] = {heading[0], 0.0f, heading[2]};
    const Float32 la = std::sqrt(a[0] * a[0] + a[2] * a[2]);
    const Float32 lb = std::sqrt(b[0] * b[0] + b[2] * b[2]);
    // No direction to turn to: normalising would give NaN and spread into the turret angle.
    if (!(la > 0.0f) || !(lb > 0.0f) || !std::isfinite(la) || !std::isfinite(lb))
        return false;
    a[0] /= la;
    a[2] /= la;
    b[0] /= lb;
    b[2] /= lb;
    // Rounding can take the product of unit vectors just past 1, where arccos is NaN.
    const Float32 dot = std::clamp(a[0] * b[0] + a[2] * b[2], -1.0f, 1.0f);
    angle = std::acos(dot);
    // The arccosine gives only 0 to half a turn, so the sign of the cross product picks the side.
    // With heading +x, a target towards -z gives a quarter turn and one towards +z three quarters.
    if (a[2] * b[0] - b[2] * a[0] > 0.0f)
        angle = kTwoPi - angle;
    return true;
}

// The vehicle updates first, so the orientations set here are the last this call gives the two
// parts. Until the first drive input sets mAimActive, the parts are not posed here at all.
bool cVYRTank::Update(Uint32 context, Float32 dt)
{
    cVYRVehicle::Update(context, dt);
    if (mAimActive && mTurret && mBarrel)
    {
        Float32 turret[3];
        Float32 barrel[3];
        Float32 up[3];
        ComputeAim(mDirection, mTurretAngle, mBarrelAngle, turret, barrel, up);
        mTurret->SetOrientation(turret, up);
        mBarrel->SetOrientation(barrel, up);
    }
    mShotEffects.UpdateEffects();
    UpdateTurretOverlay();
    UpdateBarrelOverlay();
    return true;
}

// ---- The see-through copies of turret and barrel

void cVYRTank::RemoveShadow()
{
    cVYRVehicle::RemoveShadow();
    DestroyTurretOverlay();
    DestroyBarrelOverlay();
}

// Makes the copy and then the instance that poses it. If no copy can be made the overlay stays
// empty, and a later update may try again.
void cVYRTank::_CreatePartOverlay(size_t index, sPartOverlay& overlay)
{
    if (IsInGroup(0x4001) || mModelKeys.size() <= index)
        return;
    // A copy still in the scene must leave it before it goes.
    _DestroyPartOverlay(overlay);
    overlay.model =
        _MakeSeeThroughCopy(mModelKeys[index], index < mModels.size() ? mModels[index] : nullptr);
    if (!overlay.model)
        return;
    overlay.instance = cVYRModelInstance::Create().get();
    overlay.instance->SetModel(overlay.model->GetDrawable());
}

// Does nothing without a copy, so it may be called repeatedly. The drawable leaves the renderer
// and the instance before its release, so that neither goes on using it.
void cVYRTank::_DestroyPartOverlay(sPartOverlay& overlay)
{
    if (!overlay.model)
        return;
    // Fetched now because overlay.model is cleared before the drawable is released.
    cIVYRModelDrawable* drawable = overlay.model->GetDrawable();
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        renderer->RemoveRenderObject(drawable);
    if (overlay.instance)
        overlay.instance->SetModel(nullptr);
    overlay.model = nullptr;
    drawable->Release();
}

// Drops the copy when none is wanted, makes one when the tank stands in the driven cell, and
// otherwise moves the existing one along with its part. Leaving the driven cell does not by itself
// remove a copy.
void cVYRTank::_UpdatePartOverlay(size_t index, Float32 lift, sPartOverlay& overlay)
{
    if (!_SeeThroughCopiesWanted())
    {
        _DestroyPartOverlay(overlay);
        return;
    }
    if (!overlay.model)
    {
        if (!mModels.empty() && _StandsInDrivenCell())
            _CreatePartOverlay(index, overlay);
        return;
    }
    if (mModels.size() <= index)
        return;
    Float32 box[6];
    mModels[index]->GetDrawable()->GetWorldBounds(box);
    cVYRModelTransform transform;
    // The lift is a share of the part's height in the world: a part 6 high with a lift of 0.5 is
    // moved by 3.
    _LiftTowardsCamera(*mModels[index], (box[4] - box[1]) * lift, transform);
    cIVYRModelDrawable* drawable = overlay.model->GetDrawable();
    drawable->SetTransform(transform);
    // The renderer is told after the new transform is set, so that it sees the new place.
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        renderer->MoveRenderObject(drawable);
    if (const cVYRViewTransform* view = VYRGetCurrentViewTransform();
        view && overlay.instance && overlay.instance->GetModel())
        overlay.instance->Pose(*view, false);
}

// The text sits in a buffer shared by all tanks, so a caller who wants to keep it should copy it.
// The velocity is scaled as for the shot effect and so differs from the dial's value.
const cPXString& cVYRTank::GetStateText() const
{
    cPXString& text = sTankText.Take();
    const int firing = mShotEffect && mShotEffect->IsRunning() ? 1 : 0;
    text.Sprintf("Firing: %d, Mouse(%3.0f,%3.0f), Orientation<%3.2f,%3.2f,%3.2f>, TurretAngle "
                 "%3.2f, BarrelAngle %3.2f, BarrelVelocity %3.2f",
                 firing, static_cast<double>(mMouseX), static_cast<double>(mMouseY),
                 static_cast<double>(mDirection[0]), static_cast<double>(mDirection[1]),
                 static_cast<double>(mDirection[2]), static_cast<double>(mTurretAngle),
                 static_cast<double>(mBarrelAngle),
                 static_cast<double>(mBarrelVelocity * kShotVelocityScale));
    return text;
}

void cVYRTank::_ShowGun(cVYRAutomatonControlledState& record)
{
    const auto& fire = record.mControls[kTankFire];
    record.mPanelCounters[0] = fire.mLimit;
    record.mPanelCounters[1] = fire.mCount;
    record.mPanelReady = fire.mHeld ? 1 : 0;
}

// Prepares the panel and the gun when a drive begins: each dial takes its minimum, maximum and
// current value, and the shot count goes back to 0.
void cVYRTank::EnterState(cVYRAutomatonStateRecord* state)
{
    cVYRVehicle::EnterState(state);
    if (!state || state->mStateId != kVYRStateControlled || !GetCurrentState())
        return;
    auto& record = static_cast<cVYRAutomatonControlledState&>(*state);
    const Float32 barrel[3] = {kBarrelMin, kBarrelMax, mBarrelAngle};
    // The dial runs against the turret angle: a turret at 1.0 shows about 5.28.
    const Float32 turret[3] = {0.0f, kTwoPi, kTwoPi - mTurretAngle};
    const Float32 velocity[3] = {kVelocityMin, kVelocityMax, mBarrelVelocity};
    std::copy(barrel, barrel + 3, record.mPanelDials[kTankBarrelDial]);
    std::copy(turret, turret + 3, record.mPanelDials[kTankTurretDial]);
    std::copy(velocity, velocity + 3, record.mPanelDials[kTankVelocityDial]);
    auto& fire = record.mControls[kTankFire];
    fire.mLimit = kShotsPerDrive;
    fire.mCount = 0;
    fire.mHoldThreshold = kRepeatMs;
    record.mAimCursor = kVYRTankAimCursor;
    _ShowGun(record);
}

// In the controlled state the input goes straight to ProcessDriveInput and the vehicle's
// UpdateControls is not called; the other states are left to the vehicle.
bool cVYRTank::UpdateControls(cVYRAutomatonStateRecord* state, Float32 elapsedMs)
{
    if (state && state->mStateId == kVYRStateControlled)
    {
        ProcessDriveInput(static_cast<cVYRAutomatonControlledState&>(*state), elapsedMs);
        return true;
    }
    return cVYRVehicle::UpdateControls(state, elapsedMs);
}

// Applies one input step in a fixed order: velocity cycling, turret aim, firing, then barrel and
// velocity keys. A shot therefore leaves with the barrel angle and velocity held before this
// step's keys.
void cVYRTank::ProcessDriveInput(cVYRAutomatonControlledState& record, Float32 elapsedMs)
{
    mAimActive = true;
    const Float32 mouse[2] = {static_cast<Float32>(record.mMouse[0]),
                              static_cast<Float32>(record.mMouse[1])};
    // A wreck still gets the vehicle's handling, but its gun no longer moves or fires.
    if (TestFlag(kTankWreckFlag))
    {
        cVYRVehicle::ProcessDriveInput(record, elapsedMs);
        return;
    }
    // A value that is no number would never leave the loops below.
    if (!std::isfinite(mTurretAngle))
        mTurretAngle = 0.0f;
    const Float32 turretBefore = mTurretAngle;
    const Float32 barrelBefore = mBarrelAngle;
    while (mTurretAngle > kTwoPi)
        mTurretAngle -= kTwoPi;
    while (mTurretAngle < 0.0f)
        mTurretAngle += kTwoPi;

    auto& cycle = record.mControls[kTankCycleVelocity];
    // Restarting the hold time means each step needs another full period. A step past the maximum
    // wraps to the minimum, so one control reaches the whole range.
    if (cycle.mOnTime >= kVelocityCycleMs)
    {
        cycle.mOnTime = 0.0f;
        mBarrelVelocity += kVelocityStep;
        if (mBarrelVelocity > kVelocityMax)
            mBarrelVelocity = kVelocityMin;
        mBarrelVelocity = std::clamp(mBarrelVelocity, kVelocityMin, kVelocityMax);
    }

    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    Float32 target[3];
    Float32 theta = 0.0f;
    // The order matters: the pick needs a view, and the angle needs the point the pick writes. If
    // any test fails, the turret stays where it is.
    if (record.mControls[kTankAim].mOnTime >= 0.0f && view &&
        view->PickWorldPoint(record.mMouse[0], record.mMouse[1], target, 0) &&
        ComputeTargetAngle(mDirection, mPosition, target, theta))
    {
        const Float32 d = theta - mTurretAngle;
        // A step bound below 0 would invert the clamp's range.
        const Float32 m = std::max(kTurretRate * elapsedMs, 0.0f);
        const Float32 s = std::clamp(d, -m, m);
        // The shorter way round.
        const Float32 e = s > 0.0f ? d : mTurretAngle - theta;
        // With the turret at 0.1 and the target at 6.2 the direct way is 6.1, more than half a
        // turn, so the step is subtracted and the turret passes through 0. The loops above bring
        // the negative angle back into range on the next input.
        if (e <= kTankPi)
            mTurretAngle += s;
        else
            mTurretAngle -= s;
    }

    auto& fire = record.mControls[kTankFire];
    // Clearing mHeld and the hold timer uses up the readiness, so the next input cannot fire on
    // the same one. The shot is counted even when there is no effect to show.
    if (fire.mOnTime >= 0.0f && mBarrel && fire.mHeld)
    {
        fire.mHoldTimer = 0.0f;
        fire.mHeld = false;
        ++fire.mCount;
        if (mShotEffect)
        {
            // The muzzle is the barrel model's origin in the world.
            Float32 muzzle[3] = {0.0f, 0.0f, 0.0f};
            mBarrel->TransformPoint(muzzle);
            cVYRModelTransform place;
            place.SetIdentity();
            std::copy(muzzle, muzzle + 3, place.translation);
            place.kind = cVYRModelTransform::kTranslationSet;
            mShotEffect->SetTransform(place);
            const Float32 speed = GetSpeed();
            // The shell carries the tank's own motion: at speed 10 along +x the effect receives
            // (10, 0, 0). Place and parameters are set before the effect starts.
            const Float32 carried[3] = {speed * mDirection[0], speed * mDirection[1],
                                        speed * mDirection[2]};
            mShotEffect->SetParameter(kTankShotCarriedVelocity, carried, 3);
            const Float32 velocity = mBarrelVelocity * kShotVelocityScale;
            mShotEffect->SetParameter(kTankShotVelocity, &velocity, 1);
            mShotEffect->Start(0);
        }
    }

    mBarrelAngle += TankHeldDelta(record, kTankBarrelUp) * kBarrelRate;
    // Clamped after each key and not just at the end: with both keys held at the upper limit, the
    // raise is cut off first and the lowering still takes effect.
    mBarrelAngle = std::clamp(mBarrelAngle, kBarrelMin, kBarrelMax);
    mBarrelAngle -= TankHeldDelta(record, kTankBarrelDown) * kBarrelRate;
    mBarrelAngle = std::clamp(mBarrelAngle, kBarrelMin, kBarrelMax);
    mBarrelVelocity += TankHeldDelta(record, kTankVelocityUp) * kVelocityRate;
    mBarrelVelocity = std::clamp(mBarrelVelocity, kVelocityMin, kVelocityMax);
    mBarrelVelocity -= TankHeldDelta(record, kTankVelocityDown) * kVelocityRate;
    mBarrelVelocity = std::clamp(mBarrelVelocity, kVelocityMin, kVelocityMax);

    TankMotorSound(gTankTurretTimer, elapsedMs,
                   std::fabs(mTurretAngle - turretBefore) > kTurretStill, kTankTurretEvent);
    TankMotorSound(gTankBarrelTimer, elapsedMs,
                   std::fabs(mBarrelAngle - barrelBefore) > kBarrelStill, kTankBarrelEvent);
    mMouseX = mouse[0];
    mMouseY = mouse[1];
    // Only the current values change here; the ranges were set in EnterState.
    record.mPanelDials[kTankBarrelDial][2] = mBarrelAngle;
    record.mPanelDials[kTankTurretDial][2] = kTwoPi - mTurretAngle;
    record.mPanelDials[kTankVelocityDial][2] = mBarrelVelocity;
    cVYRVehicle::ProcessDriveInput(record, elapsedMs);
    _ShowGun(record);
}

// Lets the vehicle move first, then turns the hull on the spot if neither pedal is pressed and the
// tank is off the road. A hold time of -1 means released, so any other value counts as pressed.
bool cVYRTank::UpdateDriven(Float32 elapsedMs)
{
    const bool result = cVYRVehicle::UpdateDriven(elapsedMs);
    auto* record = static_cast<cVYRAutomatonControlledState*>(GetCurrentState());
    if (!record || record->mStateId != kVYRStateControlled)
        return result;
    // With a pedal pressed the steering belongs to the vehicle's movement, and the sound of
    // turning in place must end.
    if (record->mControls[kTankForward].mOnTime != -1.0f ||
        record->mControls[kTankBack].mOnTime != -1.0f)
    {
        VYRStopAudioEvent(kTankTurnEvent);
        return result;
    }
    if (GetNetworkOccupant() && !record->mOffRoad)
        return result;
    cVYRPlayerDriveParams params;
    if (!_GetDriveParams(params))
        return false;
    Float32 angle = 0.0f;
    auto& positive = record->mControls[kTankSteerPositive];
    auto& negative = record->mControls[kTankSteerNegative];
    // The hold time restarts so that the next call turns only by the time held since this one.
    if (positive.mOnTime != -1.0f)
    {
        angle = params.TankTurnInPlace * positive.mOnTime;
        positive.mOnTime = 0.0f;
    }
    else if (negative.mOnTime != -1.0f)
    {
        angle = -params.TankTurnInPlace * negative.mOnTime;
        negative.mOnTime = 0.0f;
    }
    else
    {
        VYRStopAudioEvent(kTankTurnEvent);
        return result;
    }
    VYRStartAudioEvent(kTankTurnEvent);
    _TurnInPlace(*record, angle);
    return result;
}

// Turns about the axis at right angles to the heading, so the hull keeps its slope and its
// position. Front point, rear point and both headings in the record are rewritten together to
// agree with the new direction; with a radius of 4 the two points lie 2 ahead of and behind the
// centre.
void cVYRTank::_TurnInPlace(cVYRAutomatonControlledState& record, Float32 angle)
{
    const Float32 heading[3] = {mDirection[0], mDirection[1], mDirection[2]};
    Float32 up[3];
    TankUp(heading, up);
    Float32 f[3];
    TankRotate(up, angle, heading, f);
    const Float32 half = GetRadius() * 0.5f;
    for (int i = 0; i < 3; ++i)
    {
        mPathPoint[i] = mPosition[i] + half * f[i];
        record.mRearPoint[i] = mPosition[i] - half * f[i];
        record.mHeading[i] = f[i];
        record.mHeadingCopy[i] = f[i];
    }
    const Float32 position[3] = {mPosition[0], mPosition[1], mPosition[2]};
    MoveTo(position, f);
}

// 0xFF stands for no part, a part that is not among the models, or an index too large for the
// byte.
Uint8 cVYRTank::_ModelIndex(const cIVYRAnimatedModel* part) const
{
    if (!part)
        return 0xFF;
    const auto found = std::find(mModels.begin(), mModels.end(), part);
    const auto index = found - mModels.begin();
    return found == mModels.end() || index >= 0xFF ? 0xFF : static_cast<Uint8>(index);
}

// The part indices go last and only after the vehicle's record was written, in the order in which
// Read takes them.
bool cVYRTank::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    const bool ok = cVYRVehicle::Write(stream);
    if (ok)
    {
        stream.WriteUint8(_ModelIndex(mTurret));
        stream.WriteUint8(_ModelIndex(mBarrel));
    }
    return ok;
}

bool cVYRTank::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Older versions are accepted, newer ones refused. An older record has no indices, so those
    // fields keep the values they had.
    if (!stream.ReadUint16(&version) || version > kVersion)
        return false;
    if (!cVYRVehicle::Read(stream))
        return false;
    if (version == kVersion)
    {
        Uint8 turret = 0xFF;
        Uint8 barrel = 0xFF;
        // A short record leaves the tank without saved parts rather than with half of them.
        if (!stream.ReadUint8(&turret) || !stream.ReadUint8(&barrel))
            return false;
        // The cast turns the 0xFF of a missing part into -1, the value on which Init falls back to
        // the default models. Read must therefore come before Init.
        mSavedTurretIndex = static_cast<Sint8>(turret);
        mSavedBarrelIndex = static_cast<Sint8>(barrel);
    }
    return stream.IsOK();
}
