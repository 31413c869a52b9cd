#pragma once

#include "automata/aircraft/cVYRAircraft.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "render/models/cIVYRModelDrawable.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <memory>

class cIVYREffect;
class cVYROccupantGroup;
struct cVYRHelicopterControls;
struct cVYRHelicopterFlight;

constexpr Uint32 kVYRHelicopterCID = 0x8ba98eda;
constexpr Uint32 kVYRHelicopterKindID = 0x10c10000;

// The helicopter's behaviour states; 52 is the base's chase of another automaton.
constexpr Uint32 kVYRHeliStateReturnToBase = 50;
constexpr Uint32 kVYRHeliStateFlyTo = 51;
constexpr Uint32 kVYRHeliStateChase = kVYRStateWaitForAutomaton;
constexpr Uint32 kVYRHeliStateHover = 53;
constexpr Uint32 kVYRHeliStatePickCrime = 54;
constexpr Uint32 kVYRHeliStatePickCongestion = 55;
constexpr Uint32 kVYRHeliStatePickWatchArea = 56;

// The drive state's record as the helicopter uses it: besides the stick amounts of every drive
// record, the spotlight the player points.
struct cVYRHelicopterDriveState : cVYRAutomatonControlledState
{
    using cVYRAutomatonControlledState::cVYRAutomatonControlledState;
    bool mSearchlight = false;
    // Screen position of the player's pointer.
    Sint32 mCursor[2] = {};
    Float32 mSpotlightTarget[3] = {};
};

// The aircraft that hovers, lands on its pad and can be flown by the player. A rotor-craft
// flight model moves it; behaviour states steer it through autopilot manoeuvres, or the
// player's keys do. Helicopters share one list of reserved target points so that no two of
// them go to the same place.
class cVYRHelicopter : public cVYRAircraft
{
public:
    static constexpr Uint16 kOwnVersion = 1;

    cVYRHelicopter();
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override { return kVYRHelicopterCID; }
    virtual Uint32 GetKindID() const { return kVYRHelicopterKindID; }
    bool Init() override;
    bool Shutdown() override;
    void SetDirection(const Float32 (&direction)[3]) override;
    Uint16 GetDispatchID() const { return mDispatchId; }
    void SetDispatchID(Uint16 id) { mDispatchId = id; }
    // A new state reaches the listeners as event 7; over a crime scene state 5 calls in the
    // riot police repulsor.
    void SetDispatchState(Uint32 state);
    Uint32 GetDispatchState() const { return mDispatchState; }
    // The automaton interface's dispatch id and state.
    Uint16 GetShortCode() const override { return mDispatchId; }
    void SetShortCode(Uint16 id) override { mDispatchId = id; }
    void SetCategoryCode(Uint32 state) override { SetDispatchState(state); }
    Uint32 GetCategoryCode() const override { return mDispatchState; }
    bool Update(Uint32 context, Float32 dt) override;
    void EnterState(cVYRAutomatonStateRecord* state) override;
    bool LeaveState(cVYRAutomatonStateRecord* state) override;
    cVYRAutomatonStateRecord* CreateState(Uint32 id) override;
    // The player's flight: the keys into sticks, the step, the effects.
    bool UpdateControlledState(Float32 dt) override;
    bool UpdateControls(cVYRAutomatonStateRecord* state, Float32 dt) override;
    // In the middle quarter of the city, 200 m above the ground.
    bool PlaceAtRandomPosition() override;
    // Toward a random point of the city, at least 100 m above the ground there.
    void PickRandomDirection(const Float32 (&from)[3], Float32 (&out)[3]);

    // Version 1, the aircraft's record, then the home position.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

    // Flight model.
    void CreateFlightState(Uint32 block);
    void ResetFlight(const Float32 (&position)[3]);
    void SetFlightPhase(Sint32 phase);
    void StartEngine();
    // dt in seconds, at most 0.2.
    void StepFlight(Float32 dt);
    void ApplyHelicopterDriveParams();
    void ApplyPlayerDriveParams();
    void ResolveCollisions();

    // Autopilot manoeuvres; dt in seconds.
    void CentreControls(Float32 dt);
    void HoldPosition(Float32 dt);
    void HoldAltitude(Float32 altitude, Float32 dt);
    void CruiseAltitude(Float32 dt);
    void SteerToward(const Float32 (&offset)[3], Float32 arriveTime, Float32 dt);

    // Behaviour; dt in seconds.
    void RunBehaviour(Float32 dt);
    void HandleCrimeScene();

    // Lights and effects.
    void AimSearchlight(const Float32 (&target)[3], Float32 dt);
    void UpdateLights();
    void UpdateEffects();

    cVYRHelicopterFlight* GetFlight() const { return mFlight.get(); }
    cVYRHelicopterControls* GetControls() const { return mControls.get(); }
    void GetHome(Float32 (&out)[3]) const { std::copy(mHome, mHome + 3, out); }
    bool IsReturningHome() const { return mReturningHome; }
    bool IsSearchlightWanted() const { return mSearchlightWanted; }
    Float32 GetHoldAltitude() const { return mHoldAltitude; }
    void GetSpotlightPoint(Float32 (&out)[3]) const { std::copy(mSpotPoint, mSpotPoint + 3, out); }
    void GetSpotlightDirection(Float32 (&out)[3]) const
    {
        std::copy(mSpotDirection, mSpotDirection + 3, out);
    }

    // The target points helicopters hold; two points are one when no coordinate differs by
    // 0.0001 or more.
    static bool IsPointReserved(const Float32 (&point)[3]);
    static void ReservePoint(const Float32 (&point)[3]);
    static void ReleasePoint(const Float32 (&point)[3]);
    static void ReleaseAllPoints();

protected:
    ~cVYRHelicopter() override;

    // The flight box reaches 1000 m beyond the city's cells.
    bool _KeepsOutsideCity() const override { return true; }
    // The automaton's own effects, which its template brings with its models.
    virtual cIVYREffect* _FindModelEffect(const char* name);
    virtual bool _StartModelEffect(const char* name);
    virtual void _StopModelEffect(const char* name);
    // The scene under a ray or under the player's pointer.
    virtual bool _PickAlongRay(const Float32 (&origin)[3], const Float32 (&direction)[3],
                               Float32 (&hit)[3]);
    virtual bool _PickAtCursor(Sint32 x, Sint32 y, Float32 (&hit)[3]);

    const cVYROccupantGroup* _FindGroup() const;
    bool _ChasesPlayerDriven() const;
    void _ReleaseTarget();
    // Reserves the destination and pushes the flight to it and the hover; false when another
    // helicopter holds it.
    bool _TakeTarget();
    // The first congested cell, in random order, that no helicopter holds becomes the target.
    bool _PickCongestedCell();
    void _EnterDrive();
    void _ShowBladeLooks();
    void _ApplyAttitudeFromSticks();
    void _UpdateBodyRotation();
    void _ApplyDisplayTransform();
    void _ModelStep(Float32 dt);
    void _StepRotorAndLift(Float32 dt);
    void _StepAttitude(Float32 dt);
    void _StepTranslation(Float32 dt);
    void _StepVertical(Float32 dt);
    void _UpdatePlayerSticks(cVYRHelicopterDriveState& drive, Float32 t);

    bool mHomeKnown = false;
    Float32 mHome[3] = {};
    Float32 mHoldAltitude = 0.0f;
    cKWRefPtr<cIVYREffect> mSearchlight;
    cKWRefPtr<cIVYREffect> mSpotlight;
    Float32 mSpotPoint[3] = {};
    Float32 mSpotDirection[3] = {0.0f, -0.70710677f, 0.70710677f};
    // The searchlight's own placement, whose rotation aims the beam.
    cVYRModelTransform mSearchlightTransform;
    cVYRModelTransform mSpotTransform;
    bool mSearchlightWanted = false;
    cKWRefPtr<cIVYREffect> mDust;
    cKWRefPtr<cIVYREffect> mIndicator;
    // The rotor's looks at the main model's rotor point: the still blades while the engine is
    // off, the spinning ones while it runs.
    cVYREffectAttachmentSet mStillBlades;
    cVYREffectAttachmentSet mSpinningBlades;
    std::unique_ptr<cVYRHelicopterFlight> mFlight;
    std::unique_ptr<cVYRHelicopterControls> mControls;
    bool mReturningHome = false;
    Float32 mAccelRate = 20.0f;
    Float32 mBankRate = 20.0f;
    Float32 mClimbRate = 60.0f;
    // Until the player drive record gives one, a reversed input turns at the plain rate.
    Float32 mReturnToCentre = 1.0f;
    Uint16 mDispatchId = 0;
    Uint32 mDispatchState = 0;
};
