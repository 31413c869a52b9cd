#pragma once

#include "automata/aircraft/cVYRAircraft.h"
#include "render/models/cIVYRModelDrawable.h"

#include <algorithm>

class cIVYREffect;
class cVYRAircraftManager;
class cVYRFireOccupantFilter;
class cVYROccupantGroup;

constexpr Uint32 kVYRAirplaneCID = 0xcbeb4f62;
constexpr Uint32 kVYRWaterBomberGroup = 0x4303;
constexpr Uint32 kVYRSkywriterGroup = 0x4311;

// The fixed-wing aircraft: six control values turn into an attitude, the attitude and speed
// into lift, thrust, drag and weight, and those into motion, with rules of their own for
// rolling on the ground. An autopilot driven by the behaviour states sets the controls, or the
// player's keys while the player flies it. Water bombers fight fires, skywriters write smoke.
class cVYRAirplane : public cVYRAircraft
{
public:
    static constexpr Uint16 kOwnVersion = 1;
    // 0 parked with the engine off, 1 rolling with the engine on, 2 lifting off, 3 flying.
    static constexpr Sint32 kPhaseParked = 0;
    static constexpr Sint32 kPhaseRolling = 1;
    static constexpr Sint32 kPhaseLiftOff = 2;
    static constexpr Sint32 kPhaseFlying = 3;
    static constexpr Sint32 kDropsPerLanding = 3;

    // Behaviour states.
    static constexpr Uint32 kStateReturn = 50;
    static constexpr Uint32 kStateFlyTo = 51;
    static constexpr Uint32 kStateDrop = 53;
    static constexpr Uint32 kStateFightFire = 57;

    // In member order: elevator, aileron, rudder, throttle, flaps, trim.
    enum eControl
    {
        kElevator,
        kAileron,
        kRudder,
        kThrottle,
        kFlaps,
        kTrim,
        kControlCount
    };
    using cControls = Float32[kControlCount];

    struct sFlightParameters
    {
        Float32 mass = 100.0f;
        Float32 wingArea = 1.0f;
        Float32 takeOffSpeed = 25.0f;
        Float32 maxSpeed = 150.0f;
        Float32 maxPitch = 0.2617994f;
        Float32 pitchRate = 0.06544985f;
        Float32 maxBank = 0.7853982f;
        Float32 bankRate = 0.39269909f;
        Float32 yawRate = 0.5235988f;
        Float32 rudderChangeRate = 0.04363323f;
        Float32 maxThrust = 10000.0f;
        Float32 throttleChangeRate = 10000.0f;
        Float32 flapLiftGain = 0.4f;
        Float32 flapsChangeRate = 0.04f;
        Float32 stallAngle = 0.5235988f;
        Float32 liftLevel = 0.08f;
        Float32 liftMaxClimb = 0.68f;
        Float32 liftFullStall = 0.0f;
    };
    struct sDriveParameters
    {
        Float32 throttleRate = 0.4f;
        Float32 minThrottle = 0.3f;
        Float32 aileronRate = 0.2f;
        Float32 climbRate = 1.0f;
        Float32 diveRate = 0.5f;
        Float32 flapRateClimb = 0.2f;
        Float32 flapRateDive = 0.1f;
        Float32 landingThrottle = 0.3f;
        Float32 landingElevator = 0.1f;
        Float32 maxTrim = 0.2f;
        Float32 rudderRate = 0.2f;
        Float32 trimRate = 0.1f;
    };

    cVYRAirplane();
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override { return kVYRAirplaneCID; }
    bool Init() override;
    bool Shutdown() override;
    void SetDirection(const Float32 (&direction)[3]) override;
    Uint16 GetShortCode() const override { return mDispatchId; }
    void SetShortCode(Uint16 id) override { mDispatchId = id; }
    // A change is reported as event 7 with the new state.
    void SetCategoryCode(Uint32 state) override;
    Uint32 GetCategoryCode() const override { return mDispatchState; }
    bool SetControl(Uint32 index, bool on) override;
    bool Update(Uint32 context, Float32 dt) override;
    void EnterState(cVYRAutomatonStateRecord* state) override;
    bool LeaveState(cVYRAutomatonStateRecord* state) override;
    // The player's flight: the inputs set the controls, then the flight model moves it.
    bool UpdateControlledState(Float32 dt) override;
    bool UpdateControls(cVYRAutomatonStateRecord* state, Float32 dt) override;
    // Switches the propellers, the position marker and the drop effect every tick.
    void UpdateEffects();

    bool Write(cIKWWriteStream& stream) override { return WriteAirplane(stream); }
    bool Read(cIKWReadStream& stream) override { return ReadAirplane(stream); }
    bool WriteAirplane(cIKWWriteStream& stream);
    // Refuses a later version before reading anything else.
    bool ReadAirplane(cIKWReadStream& stream);

    void LoadFlightParameters();
    void LoadDriveParameters();
    void SetFlightPhase(Sint32 phase);
    Float32 EstimateClimbGradient();
    Float32 EstimateGlideGradient();
    Float32 EstimateTurnRate();

    // Behaviour and fire fighting.
    void RunBehaviour(Float32 dt);
    bool FindFire(const Float32 (&around)[3], Float32 (&fire)[3]);

    // Flight model.
    void IntegrateFlight(Float32 dt);
    void ComputeForces(Float32 (&force)[3], const Float32 (&velocity)[3],
                       const Float32 (&direction)[3], const cControls& controls) const;
    void UpdateAttitude(const Float32 (&velocity)[3], Float32 (&direction)[3],
                        const cControls& controls, cVYRModelTransform& transform, Float32 dt);
    void CollideWithObstacles();
    // A speed above the maximum is cut to it, one of almost nothing to standstill; the speed
    // before either is returned.
    Float32 LimitSpeed(Float32 (&velocity)[3]) const;

    // Autopilot.
    static void MoveToward(Float32& value, Float32 target, Float32 step);
    Sint32 HoldAltitude(Float32 target, bool landing, Float32 dt);
    bool Brake(Float32 dt);
    bool SteerToward(const Float32 (&direction)[3], Float32 dt);
    void TaxiToward(const Float32 (&point)[3], Float32 dt);
    bool TrackLine(const Float32 (&point)[3], const Float32 (&direction)[3], Float32 dt);
    bool FlyLeg(const Float32 (&toWaypoint)[3], const Float32 (&waypoint)[3],
                const Float32 (&nextLeg)[3], Float32 dt);
    Float32 GetSafeCeiling() const;
    Float32 GetMaxObstacleSlope(const Float32 (&from)[3], const Float32 (&direction)[3]) const;
    void ChooseRunway(const Float32 (&position)[3], Float32 (&start)[3], Float32 (&direction)[3],
                      bool landing);
    void BuildLandingCircuit(const Float32 (&touchdown)[3], const Float32 (&direction)[3]);
    bool TakeOffStep(Float32 dt);
    bool FlyTo(const Float32 (&target)[3], Float32 dt);
    bool LandStep(Float32 dt);

    // The group of the automaton's template: its own group id, else the first of its occupant
    // groups that the script system knows.
    virtual const cVYROccupantGroup* GetOccupantGroup() const;

    Sint32 GetFlightPhase() const { return mPhase; }
    Float32 GetControl(eControl which) const { return mControls[which]; }
    void SetControlValue(eControl which, Float32 value) { mControls[which] = value; }
    void GetVelocity(Float32 (&out)[3]) const { std::copy(mVelocity, mVelocity + 3, out); }
    void SetVelocity(const Float32 (&v)[3]) { std::copy(v, v + 3, mVelocity); }
    Float32 GetPitch() const { return mPitch; }
    Float32 GetRoll() const { return mRoll; }
    Float32 GetYaw() const { return mYaw; }
    const sFlightParameters& GetFlightParameters() const { return mFlight; }
    const sDriveParameters& GetDriveParameters() const { return mDrive; }
    Sint32 GetDropsLeft() const { return mDropsLeft; }
    bool IsDropActive() const { return mDropActive; }
    Float32 GetDropCountdown() const { return mDropCountdown; }
    Sint32 GetSmokeColour() const { return mSmokeColour; }
    void GetStartPosition(Float32 (&out)[3]) const { std::copy(mStart, mStart + 3, out); }
    void GetFireTarget(Float32 (&out)[3]) const { std::copy(mFireTarget, mFireTarget + 3, out); }
    Float32 GetClimbGradient() const { return mClimbGradient; }
    Float32 GetGlideGradient() const { return mGlideGradient; }
    Float32 GetCircuitTurnRate() const { return mCircuitTurnRate; }
    Sint32 GetTakeOffStep() const { return mTakeOffStep; }
    Sint32 GetLandingStep() const { return mLandingStep; }
    Sint32 GetTurnStep() const { return mTurnStep; }
    Sint32 GetWaypointIndex() const { return mWaypointIndex; }
    void GetWaypoint(Sint32 i, Float32 (&out)[3]) const
    {
        std::copy(mWaypoints[i], mWaypoints[i] + 3, out);
    }
    void GetLegStart(Float32 (&out)[3]) const { std::copy(mLegStart, mLegStart + 3, out); }
    cIVYREffect* GetDropEffect() const { return mDropEffect.get(); }
    cIVYREffect* GetMarkerEffect() const { return mMarker.get(); }

    static const char* GetSmokeEffectName(Sint32 colour);

protected:
    ~cVYRAirplane() override;

    // The automaton's effect set, which the effects side attaches to its main model.
    virtual cIVYREffect* FindEffect(const char* name);
    virtual bool StartSetEffect(const char* name);
    virtual void StopSetEffect(const char* name);

    void _SetModelTransform();
    void _ClampControls();
    void _ResetSteps();
    bool _IsOnGround() const { return mPhase < kPhaseLiftOff; }
    // Along the circuit leg to the current waypoint, onto the next once turned.
    void _FlyCircuitLeg(Float32 dt);
    void _FlyFinal(Float32 k, Float32 height, Float32 dt);
    bool _IsOverAirfield(const Float32 (&point)[3]) const;
    bool _IsOverWater(const Float32 (&point)[3]) const;
    void _DeriveYaw();
    void _BodyAxes(Float32 (&forward)[3], Float32 (&up)[3]) const;
    Float32 _Estimate(const cControls& controls, bool turnRate);
    void _CreateSmokeEffect();
    cVYRAircraftManager* _Manager() const;

    Sint32 mPhase = kPhaseParked;
    cControls mControls = {};
    cKWRefPtr<cIVYREffect> mStillPropeller;
    cKWRefPtr<cIVYREffect> mSpinningPropeller;
    cKWRefPtr<cIVYREffect> mMarker;
    cKWRefPtr<cIVYREffect> mDropEffect;
    Sint32 mSmokeColour = 0;
    bool mDropActive = false;
    Float32 mDropCountdown = 0.0f;
    Sint32 mDropsLeft = kDropsPerLanding;
    Float32 mVelocity[3] = {};
    Float32 mPitch = 0.0f;
    Float32 mRoll = 0.0f;
    Float32 mYaw = 0.0f;
    sFlightParameters mFlight;
    Float32 mClimbGradient = 0.0f;
    Float32 mGlideGradient = 0.0f;
    Float32 mCircuitTurnRate = 0.0f;
    Sint32 mTakeOffStep = 0;
    Sint32 mLandingStep = 0;
    Float32 mLegStart[3] = {};
    Float32 mWaypoints[4][3] = {};
    Sint32 mWaypointIndex = 0;
    Float32 mRunwayFarEnd[3] = {};
    Sint32 mTurnStep = 0;
    sDriveParameters mDrive;
    Uint16 mDispatchId = 0;
    Uint32 mDispatchState = 0;
    Float32 mFireTarget[3] = {-1.0f, -2.0f, -3.0f};
    cKWRefPtr<cVYRFireOccupantFilter> mFireFilter;
    bool mStartKnown = false;
    Float32 mStart[3] = {};
    cVYRModelTransform mTransform;
};
