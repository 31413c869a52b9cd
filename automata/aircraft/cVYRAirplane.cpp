/*
 * Sets an airplane up, loads its parameters, switches its flight phase and advances it once per
 * tick. Init fills mDrive and mFlight, then flies short simulations on them to learn how steeply
 * the airplane climbs and glides and how fast it turns. In each Update the behaviour sets
 * mControls and the flight model turns them into motion, except in the player's state, which does
 * both inside UpdateState. Entering and leaving that state swaps the speed limit in mFlight
 * between the player's and the autopilot's. The record keeps the start position, which Init uses
 * as the position if it was read beforehand.
 */
#include "automata/aircraft/cVYRAirplane.h"

#include "audio/game/VYRAudioEvents.h"
#include "automata/VYRAutomataFlight.h"
#include "automata/aircraft/VYRAirplaneMath.h"
#include "automata/aircraft/cVYRAircraftManager.h"
#include "automata/cVYRFireOccupantFilter.h"
#include "automata/managers/VYRAutomataTuning.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "effects/cIVYRDisasterLayer.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kAirplaneDisasterRunning = 1;
constexpr Float32 kAirplaneMaxStep = 0.2f;
constexpr Uint32 kAirplaneFireInput = 7;
constexpr Sint32 kAirplaneFireUses = 15;
constexpr Float32 kAirplaneFireRechargeMs = 2000.0f;
constexpr Float32 kAirplaneDropSeconds = 2.0f;

// Indexed by mSmokeColour. The bound in GetSmokeEffectName and the wrap at 5 in SetControl both
// depend on there being six names.
constexpr const char* kAirplaneSmokeNames[6] = {"skywritingwhite",  "skywritingyellow",
                                                "skywritinggreen",  "skywritingblue",
                                                "skywritingpurple", "skywritingred"};

// A group's value times the scale, or the default when that is 0 or no number at all.
Float32 AirplaneParameter(Float32 value, Float32 scale, Float32 fallback)
{
    // The test is made on the product, so a value that overflows in scaling also gives the
    // default. With a scale of 1000, 0.15 becomes 150, while 0 yields the fallback; a group
    // therefore cannot set a parameter to 0 unless its fallback is 0.
    const Float32 scaled = value * scale;
    return scaled != 0.0f && std::isfinite(scaled) ? scaled : fallback;
}

} // namespace

// Points along +z, the direction that _DeriveYaw turns into a yaw of 0.
cVYRAirplane::cVYRAirplane()
{
    mDirection[0] = 0.0f;
    mDirection[1] = 0.0f;
    mDirection[2] = 1.0f;
}

cVYRAirplane::~cVYRAirplane()
{
    mFireFilter.Reset();
    mDropEffect.Reset();
    mMarker.Reset();
    mSpinningPropeller.Reset();
    mStillPropeller.Reset();
}

cIKWUnknown* cVYRAirplane::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRAirplane());
}

const char* cVYRAirplane::GetSmokeEffectName(Sint32 colour)
{
    return colour >= 0 && colour < 6 ? kAirplaneSmokeNames[colour] : nullptr;
}

const cVYROccupantGroup* cVYRAirplane::GetOccupantGroup() const
{
    const auto* scripts =
        VYRGetCachedCitySubsystemAs<cIVYRAutomataScriptSystem>(kVYRSubsystemAutomataScriptSystem);
    if (!scripts)
        return nullptr;
    // An own group id that the script system does not know falls through to the template's list
    // instead of ending the search.
    if (mGroupId != 0)
        if (const cVYROccupantGroup* group = scripts->GetOccupantGroup(mGroupId))
            return group;
    std::vector<Uint32> groups;
    if (!GetPropertyUint32Array(const_cast<cVYRAirplane*>(this)->GetPropertyHolder(),
                                kVYROccupantGroupsProperty, groups))
        return nullptr;
    for (Uint32 id : groups)
        if (const cVYROccupantGroup* group = scripts->GetOccupantGroup(id))
            return group;
    return nullptr;
}

// ---- Effects of the automaton's effect set

cIVYREffect* cVYRAirplane::FindEffect(const char* name)
{
    return mEffects.FindEffect(name);
}

bool cVYRAirplane::StartSetEffect(const char* name)
{
    return mEffects.StartNamed(name, 0, false);
}

void cVYRAirplane::StopSetEffect(const char* name)
{
    mEffects.StopNamed(name, 1);
}

void cVYRAirplane::_CreateSmokeEffect()
{
    // The old effect is let go first, so when there is no city, no name for the colour or no
    // effect made, mDropEffect stays empty. Callers have to test it before use.
    mDropEffect.Reset();
    const cIVYRCity* city = VYRGetCity();
    auto* effects = city ? static_cast<cIVYREffectsManager*>(city->GetEffectsManager()) : nullptr;
    const char* name = GetSmokeEffectName(mSmokeColour);
    cIVYREffect* made = nullptr;
    if (effects && name && effects->CreateEffect(name, &made))
        mDropEffect.Attach(made);
}

// ---- Life cycle

bool cVYRAirplane::Init()
{
    if (IsInitialized())
        return true;
    cVYRAircraft::Init();
    StopSetEffect("jetbomb");
    // The drive parameters come first because they also write mFlight.maxSpeed.
    // LoadFlightParameters then resets the whole of mFlight, so the autopilot starts with the
    // group's own top speed; the other way round it would keep the player's. The estimates below
    // need both sets.
    LoadDriveParameters();
    LoadFlightParameters();

    // The estimates need a flying airplane that heads along +z: _IsOnGround counts a parked one as
    // on the ground, and the gradient divides by the z speed. The phase is assigned directly, past
    // SetFlightPhase and its sounds, and the direction is put back afterwards.
    const Float32 saved[3] = {mDirection[0], mDirection[1], mDirection[2]};
    mPhase = kPhaseFlying;
    SetDirection({0.0f, 0.0f, 1.0f});
    mClimbGradient = EstimateClimbGradient();
    mGlideGradient = EstimateGlideGradient();
    mCircuitTurnRate = EstimateTurnRate();
    mPhase = kPhaseParked;
    SetDirection(saved);

    // After a record has been read the airplane goes back to its stored start position, parked;
    // otherwise the place where it stands now becomes the start.
    if (mStartKnown)
        std::copy(mStart, mStart + 3, mPosition);
    else
        std::copy(mPosition, mPosition + 3, mStart);

    mStillPropeller = FindEffect("fx_00_planepropstill");
    if (!mStillPropeller)
        mStillPropeller = FindEffect("fx_00_fireplanepropstill");
    mSpinningPropeller = FindEffect("fx_00_planeprop");
    if (!mSpinningPropeller)
        mSpinningPropeller = FindEffect("fx_00_fireplaneprop");

    // A skywriter's smoke is created by name and replaced at each change of colour. Other
    // airplanes borrow the water drop from their effect set, and the pointer stays null if the set
    // has none.
    if (IsInGroup(kVYRSkywriterGroup))
    {
        mSmokeColour = 0;
        _CreateSmokeEffect();
    }
    else
        mDropEffect = FindEffect("fx_00_waterdrop");

    mMarker.Reset();
    const cIVYRCity* city = VYRGetCity();
    auto* effects = city ? static_cast<cIVYREffectsManager*>(city->GetEffectsManager()) : nullptr;
    cIVYREffect* marker = nullptr;
    if (effects && effects->CreateEffect("aircraftindicate", &marker))
        mMarker.Attach(marker);

    mFireFilter = new cVYRFireOccupantFilter();
    return true;
}

bool cVYRAirplane::Shutdown()
{
    mFireFilter.Reset();
    for (cKWRefPtr<cIVYREffect>* effect :
         {&mSpinningPropeller, &mStillPropeller, &mDropEffect, &mMarker})
    {
        // Stopped while the pointer is still held, since Reset only gives up this object's
        // reference.
        if (*effect)
            (*effect)->Stop(1);
        effect->Reset();
    }
    return cVYRAutomatonBase::Shutdown();
}

// ---- Parameters

void cVYRAirplane::LoadFlightParameters()
{
    const cVYRMotionDriveParams* block = FindGroupDriveParams(GetOccupantGroup());
    // A drive block of another kind gives null here, and the airplane then flies on the struct's
    // defaults.
    const auto* record = block ? std::get_if<cVYRAirplaneDriveParams>(block) : nullptr;
    sFlightParameters& f = mFlight;
    // Clears every field, including a top speed that LoadDriveParameters wrote for the player;
    // LeaveState relies on this.
    f = sFlightParameters{};
    if (!record)
        return;
    f.mass = AirplaneParameter(record->Mass, 1.0f, 100.0f);
    f.wingArea = AirplaneParameter(record->WingArea, 1.0f, 1.0f);
    f.takeOffSpeed = AirplaneParameter(record->TakeOffSpeed, 1000.0f, 25.0f);
    f.maxSpeed = AirplaneParameter(record->MaxSpeed, 1000.0f, 150.0f);
    f.maxPitch = AirplaneParameter(record->ElevatorMax, 1.0f, 0.2617994f);
    f.maxBank = AirplaneParameter(record->AileronMax, 1.0f, 0.7853982f);
    f.yawRate = AirplaneParameter(record->RudderMax, 1.0f, 0.5235988f);
    f.maxThrust = AirplaneParameter(record->ThrottleMax, 1.0f, 10000.0f);
    f.flapLiftGain = AirplaneParameter(record->FlapsMax, 1.0f, 0.4f);
    // The fallbacks of the change rates are fractions of limits loaded above, so those limits must
    // be set first. With the default maxPitch of 0.2617994 the pitch rate falls back to a quarter
    // of it, 0.06544985.
    f.pitchRate = AirplaneParameter(record->ElevatorChangeRate, 1.0f, f.maxPitch * 0.25f);
    f.bankRate = AirplaneParameter(record->AileronChangeRate, 1.0f, f.maxBank * 0.5f);
    f.rudderChangeRate =
        AirplaneParameter(record->RudderChangeRate, 1.0f, f.yawRate * 0.083333336f);
    f.throttleChangeRate = AirplaneParameter(record->ThrottleChangeRate, 1.0f, f.maxThrust);
    f.flapsChangeRate = AirplaneParameter(record->FlapsChangeRate, 1.0f, f.flapLiftGain * 0.1f);
    f.stallAngle = AirplaneParameter(record->StallAngle, 1.0f, 0.5235988f);
    f.liftLevel = AirplaneParameter(record->LiftFactorLevelFlight, 1.0f, 0.08f);
    f.liftMaxClimb = AirplaneParameter(record->LiftFactorMaxClimb, 1.0f, 0.68f);
    f.liftFullStall = AirplaneParameter(record->LiftFactorFullStall, 1.0f, 0.0f);
}

void cVYRAirplane::LoadDriveParameters()
{
    const cVYROccupantGroup* group = GetOccupantGroup();
    if (!group)
        return;
    const cVYRPlayerDriveParams* record = group->mPlayerDrive.get();
    // The group's own record wins; otherwise the first ancestor in list order that has one
    // supplies all the values. Records are not merged.
    if (!record)
        for (const cVYROccupantGroup* ancestor : group->GetAncestors())
            if ((record = ancestor->mPlayerDrive.get()) != nullptr)
                break;
    if (!record)
        return;
    // The fallback is the value already in mFlight, so a record without a top speed leaves the
    // current limit alone.
    mFlight.maxSpeed = AirplaneParameter(record->MaxSpeed, 1000.0f, mFlight.maxSpeed);
    using R = cVYRPlayerDriveParams;
    using D = sDriveParameters;
    // Pairs each record field with its drive member. The record holds hundredths, so 40 becomes
    // 0.4, and a 0 leaves the member as it was.
    static constexpr std::pair<Float32 R::*, Float32 D::*> kRates[] = {
        {&R::AccelRate, &D::throttleRate},
        {&R::MinThrottle, &D::minThrottle},
        {&R::BankRate, &D::aileronRate},
        {&R::ClimbRate, &D::climbRate},
        {&R::DiveRate, &D::diveRate},
        {&R::FlapRateClimb, &D::flapRateClimb},
        {&R::FlapRateDive, &D::flapRateDive},
        {&R::LandingThrottle, &D::landingThrottle},
        {&R::LandingElevator, &D::landingElevator},
        {&R::MaxTrim, &D::maxTrim},
        {&R::RudderRate, &D::rudderRate},
        {&R::TrimRate, &D::trimRate}};
    for (const auto& [key, member] : kRates)
        mDrive.*member = AirplaneParameter(record->*key, 0.01f, mDrive.*member);
}

// ---- Phase, direction and dispatch

void cVYRAirplane::SetFlightPhase(Sint32 phase)
{
    if (phase == mPhase)
        return;
    // mPhase still holds the old phase until the end of the method, which lets the branches tell
    // setting off from touching down. Either way, starting to roll refills the drops.
    if (phase == kPhaseRolling)
    {
        mDropsLeft = kDropsPerLanding;
        if (mPhase == kPhaseParked && IsPlayerControlled())
            VYRStartAudioEvent(9);
        else if (mPhase == kPhaseFlying && IsPlayerControlled())
            VYRRestartAudioEvent(13);
    }
    else if (phase == kPhaseParked && IsPlayerControlled())
    {
        VYRStopAudioEvent(9);
        VYRStopAudioEvent(8);
        VYRRestartAudioEvent(10);
    }
    mPhase = phase;
}

// Direction changes have to come through here so that mYaw stays in step with mDirection.
void cVYRAirplane::SetDirection(const Float32 (&direction)[3])
{
    cVYRAircraft::SetDirection(direction);
    _DeriveYaw();
}

void cVYRAirplane::_DeriveYaw()
{
    // For a level unit direction the z component is the cosine of the heading angle. Within about
    // 0.014 rad of straight ahead or straight back, the yaw snaps to 0 or pi.
    const Float32 c = mDirection[2];
    if (c > 0.9999f)
    {
        mYaw = 0.0f;
        return;
    }
    if (c < -0.9999f)
    {
        mYaw = 3.14159265f;
        return;
    }
    // Half-angle form: w is the cosine of half the yaw. For c = 0, w is 0.7071, its arc cosine
    // 0.7854 and the yaw 1.5708, made negative below when x is positive. The clamps keep rounding
    // from giving the root or the arc cosine an invalid argument.
    const Float32 w = std::sqrt(std::max(0.0f, (1.0f + c) * 0.5f));
    mYaw = 2.0f * std::acos(std::min(1.0f, w));
    // The axis (0, 0, 1) x direction points up when the nose turned toward +x.
    if (mDirection[0] > 0.0f)
        mYaw = -mYaw;
}

void cVYRAirplane::SetCategoryCode(Uint32 state)
{
    if (state == mDispatchState)
        return;
    // Stored before the event goes out, so a listener that asks for the category code gets the new
    // one. Setting the same state again sends nothing.
    mDispatchState = state;
    SendEvent(kVYRAutomataEventCategoryCode, state);
}

// ---- Estimates

Float32 cVYRAirplane::_Estimate(const cControls& controls, bool turnRate)
{
    // Flies a trial on local copies of velocity and direction, starting nose-up at maxPitch and at
    // take-off speed. It runs until the result settles or for 100 steps of 0.1 s, ten simulated
    // seconds.
    const Float32 m = mFlight.maxPitch;
    Float32 direction[3] = {0.0f, std::sin(m), std::cos(m)};
    Float32 velocity[3];
    for (int i = 0; i < 3; ++i)
        velocity[i] = direction[i] * mFlight.takeOffSpeed;
    cVYRModelTransform transform;
    Float32 result = 0.0f;
    Float32 previousRate = 0.0f;
    for (int step = 0; step < 100; ++step)
    {
        Float32 force[3];
        ComputeForces(force, velocity, direction, controls);
        const Float32 verticalBefore = velocity[1];
        for (int i = 0; i < 3; ++i)
            velocity[i] += force[i] / mFlight.mass * 0.1f;
        LimitSpeed(velocity);
        const Float32 before[3] = {direction[0], direction[1], direction[2]};
        UpdateAttitude(velocity, direction, controls, transform, 0.1f);
        if (turnRate)
        {
            const Float32 dot = VYRAirplaneDot(before, direction);
            // The angle turned in one 0.1 s step, times 10, is the rate in radians per second:
            // 0.05 rad in a step gives 0.5. The clamp keeps a dot product rounded past 1 from
            // making acos return NaN.
            result = std::acos(std::clamp(dot, -1.0f, 1.0f)) * 10.0f;
            // The first step has no earlier rate to compare with; without the step test a slow
            // first turn would pass as settled.
            const bool settled = step > 0 && std::fabs(result - previousRate) < 0.001f;
            previousRate = result;
            if (settled)
                break;
        }
        else
        {
            // Height gained or lost per distance forward, positive for climb and glide alike: 5
            // down for 20 ahead gives 0.25.
            result = std::fabs(velocity[1]) / velocity[2];
            if (std::fabs(velocity[1] - verticalBefore) < 0.05f)
                break;
        }
    }
    // Parameters that stop the simulated airplane dead give no gradient at all.
    return std::isfinite(result) ? result : 0.0f;
}

Float32 cVYRAirplane::EstimateClimbGradient()
{
    // Values follow eControl: full elevator, throttle and flaps, with the wings level.
    const cControls controls = {1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    return _Estimate(controls, false);
}

Float32 cVYRAirplane::EstimateGlideGradient()
{
    // Elevator fully the other way, at the landing throttle from mDrive, which must therefore be
    // loaded by now.
    const cControls controls = {-1.0f, 0.0f, 0.0f, mDrive.landingThrottle, 1.0f, 0.0f};
    return _Estimate(controls, false);
}

Float32 cVYRAirplane::EstimateTurnRate()
{
    const cControls controls = {mDrive.landingElevator, 1.0f, 1.0f,
                                mDrive.landingThrottle, 1.0f, 0.0f};
    return _Estimate(controls, true);
}

// ---- States and the tick

void cVYRAirplane::_ResetSteps()
{
    // Sends the autopilot's take-off, landing and turn sequences back to their first step. Without
    // it a new state would resume in the middle of the previous one's manoeuvre.
    mTakeOffStep = 0;
    mLandingStep = 0;
    mTurnStep = 0;
    mWaypointIndex = 0;
}

void cVYRAirplane::EnterState(cVYRAutomatonStateRecord* state)
{
    cVYRAircraft::EnterState(state);
    if (state && state->mStateId == kVYRStateControlled)
    {
        // Puts the player's top speed into mFlight for as long as this state lasts.
        LoadDriveParameters();
        auto& drive = static_cast<cVYRAutomatonControlledState&>(*state);
        drive.mThrottle[1] = 0.0f;
        drive.mThrottle[2] = 1.0f;
        auto& fire = drive.mControls[kAirplaneFireInput];
        fire.mLimit = kAirplaneFireUses;
        fire.mCount = 0;
        fire.mHoldThreshold = kAirplaneFireRechargeMs;
        if (mPhase != kPhaseParked)
            VYRStartAudioEvent(8);
    }
    else
        _ResetSteps();
    // Copied on entry, so a later change of mDestination does not by itself move the fire target.
    if (state && state->mStateId == kStateFightFire)
        std::copy(mDestination, mDestination + 3, mFireTarget);
    mDropActive = false;
}

bool cVYRAirplane::LeaveState(cVYRAutomatonStateRecord* state)
{
    const bool result = cVYRAircraft::LeaveState(state);
    if (state && state->mStateId == kVYRStateControlled)
    {
        // Restores the group's own top speed, and the steps start afresh because the player may
        // have left the airplane anywhere.
        LoadFlightParameters();
        _ResetSteps();
    }
    mDropActive = false;
    return result;
}

bool cVYRAirplane::SetControl(Uint32 index, bool on)
{
    bool result = cVYRAircraft::SetControl(index, on);
    // Only the press acts; a release passes on the base's answer.
    if (!on)
        return result;
    const bool skywriter = IsInGroup(kVYRSkywriterGroup);
    if (index == kAirplaneFireInput)
    {
        if (skywriter)
        {
            mDropActive = !mDropActive;
            result = true;
        }
        else if (IsInGroup(kVYRWaterBomberGroup))
        {
            // A press during a running drop counts as handled but neither uses up another drop nor
            // restarts the countdown.
            if (!mDropActive)
            {
                if (mDropsLeft > 0)
                    --mDropsLeft;
                mDropActive = true;
                mDropCountdown = kAirplaneDropSeconds;
            }
            result = true;
        }
    }
    else if (index == 9 && skywriter)
    {
        // The old colour is stopped before _CreateSmokeEffect gives up the pointer to it. The new
        // one is started only if smoke was already on, so changing colour does not switch it on.
        if (mDropEffect)
            mDropEffect->Stop(0);
        mSmokeColour = mSmokeColour >= 5 ? 0 : mSmokeColour + 1;
        _CreateSmokeEffect();
        if (mDropEffect && mDropActive)
            mDropEffect->Start(0);
        result = true;
    }
    return result;
}

bool cVYRAirplane::Update(Uint32, Float32 dt)
{
    // From here step is in seconds and scaled by the simulation speed unless the player flies,
    // while dt stays in unscaled milliseconds for the speed, fade, animation, state and sound
    // calls.
    Float32 step = dt * 0.001f;
    if (!IsPlayerControlled())
    {
        const cIVYRCity* city = VYRGetCity();
        const auto* disasters =
            city ? static_cast<const cIVYRDisasterLayer*>(city->GetDisasterLayer()) : nullptr;
        // A running disaster plays at the second simulation speed's pace.
        if (disasters && disasters->CountDisastersInState(kAirplaneDisasterRunning) > 0)
            step *= VYRGetAutomataTuning().speedFactors[2];
        else
            step *= VYRGetAutomataSpeedFactor();
    }
    // Caps the motion of one tick: a 500 ms frame at factor 1 gives 0.5 and is cut to 0.2. After a
    // long frame the airplane falls behind real time instead of making one large integration step.
    step = std::min(step, kAirplaneMaxStep);
    if (mDropCountdown > 0.0f)
        mDropCountdown -= step;
    mSpeed.Advance(dt);
    UpdateFade(dt);
    StepAnimation(dt);
    UpdateState(dt);
    EnableLoopSound(mControls[kThrottle] > 0.0f && mPhase != kPhaseRolling);
    UpdateLoopSound(dt);
    // The player's state has already moved the airplane inside UpdateState, and a second
    // integration here would move it twice. The state is read after that call because it may have
    // changed there.
    if (GetCurrentStateId() != kVYRStateControlled)
    {
        // The behaviour must set the controls before they are integrated, and the model is posed
        // from the result before listeners hear of the move.
        RunBehaviour(step);
        IntegrateFlight(step);
        PoseModelInstances();
        UpdateEffects();
        OnMoved(true, true);
    }
    // The group test matters: a skywriter never sets the countdown, so without it the smoke would
    // go off in the same tick it was switched on.
    if (mDropActive && mDropCountdown <= 0.0f && IsInGroup(kVYRWaterBomberGroup))
        mDropActive = false;
    UpdateShadow();
    return true;
}

// ---- Record

bool cVYRAirplane::WriteAirplane(cIKWWriteStream& stream)
{
    stream.WriteUint16(kOwnVersion);
    // The start position follows the aircraft record only if that was written; ReadAirplane
    // expects the same order.
    if (cVYRAircraft::Write(stream))
        VYRWriteTriple(stream, mStart);
    return !stream.IsFailed();
}

bool cVYRAirplane::ReadAirplane(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version > kOwnVersion)
        return false;
    // A refused aircraft record is a refused airplane: what follows it is not a start position.
    if (!cVYRAircraft::Read(stream))
        return false;
    VYRReadTriple(stream, mStart);
    if (stream.IsFailed())
        return false;
    // Set only after the whole position has been read, because Init takes mStart as the airplane's
    // position once this is true.
    mStartKnown = true;
    return true;
}
