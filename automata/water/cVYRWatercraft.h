#pragma once

#include "automata/base/cVYRAutomatonBase.h"
#include "automata/ground/VYRAutomataStatics.h"
#include "automata/script/cVYRDriveParams.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/cIVYRLot.h"
#include "effects/cIVYREffectsManager.h"
#include "render/models/cIVYRModelDrawable.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/traffic/cVYRPathIterator.h"

#include <vector>

class cVYROccupantGroup;
class cVYRWatercraftManager;

constexpr Uint32 kVYRWatercraftCID = 0x096e75f5;
// Sent when a thrown tow rope lands; its object fills a sVYRRopeHit.
constexpr Uint32 kVYRMessageRopeLanded = 0xac400a31;

// Where a thrown tow rope landed.
struct sVYRRopeHit
{
    // Bit 0 of the second: the rope hit something at point.
    Uint8 flags[2] = {};
    Float32 frame[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    Float32 point[3] = {};
    Float32 scale = 1.0f;
};

// What a rope-landed message carries.
class cIVYRRopeHitSource
{
public:
    virtual void FillRopeHit(sVYRRopeHit& hit) = 0;

protected:
    virtual ~cIVYRRopeHitSource() = default;
};

// The states a boat acts on itself.
constexpr Uint32 kVYRWatercraftStateIdle = 7;
constexpr Uint32 kVYRWatercraftStateDriven = 0x10;
constexpr Uint32 kVYRWatercraftStateRunAground = 0x46;
constexpr Uint32 kVYRWatercraftStateSinking = 0x47;
constexpr Uint32 kVYRWatercraftStateLeave = 0x48;
constexpr Uint32 kVYRWatercraftStateRemove = 0x49;
constexpr Uint32 kVYRWatercraftStateDocking = 0x4a;
constexpr Uint32 kVYRWatercraftStateQueued = 0x4b;
constexpr Uint32 kVYRWatercraftStateStopped = 0x4c;
constexpr Uint32 kVYRWatercraftStateTowed = 0x4d;
constexpr Uint32 kVYRWatercraftStateDockAtTarget = 0x4e;

// Set while the boat is held at a berth, in a queue or in a crash; and on the way out.
constexpr Uint32 kVYRWatercraftFlagHeld = 0x10000000;
constexpr Uint32 kVYRWatercraftFlagFinishing = 0x08000000;
// Set by the manager on a visiting boat, which the view then keeps.
constexpr Uint32 kVYRWatercraftFlagVisiting = 0x10000;

// One end of a ferry's run: where the boat lies there, which way it faces and the water path
// that belongs to that end.
struct cVYRFerryDock
{
    // Null at a city-edge end.
    cKWRefPtr<cIVYRLot> terminal;
    cVYRTrafficPathRecord path;
    Float32 position[3] = {};
    Float32 heading[3] = {};
    // The boat holds a reservation at this end.
    Uint8 reserved = 0;
    // Cells of the path already behind the boat.
    Uint32 cursor = 0;
    Uint8 cursorSet = 0;
    Uint8 isSet = 0;
};

// A waypoint ahead of a boat, in cells.
struct cVYRWatercraftRoutePoint
{
    Sint32 x = 0;
    Sint32 z = 0;
    // Directions already tried from here.
    Uint8 triedMask = 0;
    Sint32 direction = 0;
};

// A boat on the city's water: a ferry between two terminals, a wandering or towing boat, or the
// one the player drives. It moves itself as a point with a horizontal heading, along a straight
// line or a circular arc, and draws its hull pitched and rolled with the motion.
class cVYRWatercraft : public cVYRAutomatonBase
{
public:
    static constexpr Uint32 kEffectBlast = 0;
    static constexpr Uint32 kEffectGrounding = 1;
    static constexpr Uint32 kEffectSplash = 2;
    static constexpr Uint32 kEffectRopeThrow = 3;
    static constexpr Uint32 kEffectRope = 4;
    static constexpr Uint32 kEffectSkier = 5;
    static constexpr Uint32 kEffectCount = 6;
    // The route holds this many points when made.
    static constexpr Uint32 kInitialRoutePoints = 11;

    cVYRWatercraft();

    bool QueryInterface(Uint32 iid, void** out) override;
    // Once only: an initialised boat is left as it is.
    bool Init() override;
    bool Shutdown() override;
    // False when the boat is to be removed.
    bool Update(Uint32 context, Float32 dt) override;
    const cPXString& GetStateText() const override { return GetDebugText(); }
    bool UpdateState(Float32 dt) override;
    void EnterState(cVYRAutomatonStateRecord* state) override;
    bool LeaveState(cVYRAutomatonStateRecord* state) override;
    // The boat's own placement: see SetPositionAndHeading.
    void MoveTo(const Float32* position, const Float32* direction) override
    {
        SetPositionAndHeading(position, direction);
    }
    Uint32 GetClassID() const override { return kVYRWatercraftCID; }
    // A version of its own before the base record; another version is refused unread.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    // The drive parameters' reload and the landing of a thrown tow rope.
    bool DoMessage(cIKWMessage* message) override;
    // The player's controls: the hold times become speed, rudder, water cannon, waterski and
    // the tow rope.
    bool UpdateControls(cVYRAutomatonStateRecord* state, Float32 dt) override;
    // The driven tick: decay, a tow that overtook, then the move and the collision pass.
    bool UpdateControlledState(Float32 dt) override;

    // One text for every boat, overwritten by the next call.
    const cPXString& GetDebugText() const;

    // ---- Motion
    // From the script template or its nearest ancestor with a table; 0.0 and values that are not
    // finite take the defaults.
    void LoadDriveParameters();
    // Either may be null.
    void SetPositionAndHeading(const Float32* position, const Float32* heading);
    // One move; dt is cut to [0, MaxMillisecondDelta] first.
    void MoveStep(Float32& dt);
    void MoveStraight(Float32 dt, cVYRModelTransform& transform, Float32 (&next)[3]);
    void MoveOnArc(Float32 dt, cVYRModelTransform& transform, Float32 (&next)[3],
                   cVYRModelTransform& rotation);
    void ApplyMotionAttitude(cVYRModelTransform& transform);
    void ApplyRoll(cVYRModelTransform& transform);
    void UndoMove();
    // False while the boat may not move; a hull outside the city also starts leaving.
    bool MayMove();
    bool IsOffCity() const;
    bool IsOverLand() const;

    // ---- Right of way: the code of the step from route point i to the next, 0 near the end.
    Uint32 GetStepDirection(Sint32 i) const;
    // Marks the step from point i as tried and cuts the route after it.
    bool BlockRouteAfter(Sint32 i);

    // ---- Collisions and crashes
    // True when the boat left, crashed or was removed.
    bool CollisionPass();
    Float32 HullExtent() const;
    // Writes the sinking directions from the contact corner.
    bool TouchesLand();
    void StartGroundingCrash();
    // True while the sequence still poses the hull.
    bool PoseSinking();
    bool PoseRunAground(Float32 dt);

    // ---- Towing and docking
    void GetSternPoint(Float32 (&point)[3]) const;
    void GetBowPoint(Float32 (&point)[3]) const;
    bool FollowTug(Float32 dt);
    // False once arrived, blocked, too far or off the water.
    bool DockApproach(Float32 dt);
    void ReleaseTow();

    // ---- Terminal places
    void LeaveBerth();
    void ReleaseBerthWhenAway();

    // ---- Route following
    bool ExtendRoute();
    void FollowRoute(Float32 dt);
    // False once the boat lies at its berth.
    bool MoveToBerth(Float32 dt);

    // ---- Player controls
    Float32 ThrottleToSpeed(Float32& command) const;
    Float32 SpeedToThrottle(Float32& speed) const;
    Sint32 GetThrottleMode() const { return mThrottleMode; }
    // The rudder as the controls hold it and the driving panel's dials.
    Float32 GetSteering() const { return mSteering; }
    const Float32* GetDials() const { return mDials; }
    bool IsRopeThrowRequested() const { return mRopeThrow != 0; }
    void RequestRopeThrow() { mRopeThrow = 1; }
    // The state the player drives the boat in.
    bool IsPlayerDriven() const { return GetCurrentStateId() == kVYRWatercraftStateDriven; }

    // ---- Ferry runs
    void SetRouteEnds(const cVYRFerryDock& origin, const cVYRFerryDock& destination, bool start);
    void StartLeg(const cVYRFerryDock& dock);
    // The berth boat's planned route to its dock target.
    void SetDestination(const cVYRTrafficPathRecord& path, cIVYROccupant* target);
    using cVYRAutomatonBase::SetDestination;
    // The end the boat did not come from.
    cVYRFerryDock GetTargetTerminal() const;
    void LeaveTerminal();
    void UpdateTerminalApproach();
    void StartWakes();
    void StopWakes();
    void UpdateCrashEffects(Float32 dt);

    // ---- Directions: 0 (-1, -1) clockwise to 7 (-1, 0), in cell steps.
    // The k-th candidate around d: offsets 0, +1, -1, +2, -2, +3, -3, +4.
    static void DirectionAtOffset(Uint32 attempt, Uint32 direction, Uint32& out);
    // Nothing for a direction of 8 or more.
    static void StepInDirection(Uint32 direction, Sint32& x, Sint32& z);
    Uint32 HeadingToDirection() const;
    // Within two degrees of the base's heading, which is normalised on the way.
    bool FacesDirection(const Float32 (&direction)[3]);
    // The leading fields only; the flags and the cursor behind them stay.
    static void ClearDockRecord(cVYRFerryDock& record);

    // ---- What the manager and the other parts set and read
    void SetTemplate(const cVYROccupantGroup* group) { mGroupId = group ? group->mGroupId : 0; }
    // The script template's group id; 0 without one.
    Uint32 GetTemplateId() const;
    // A ferry's template is of group 0x4400 or 0x4402.
    bool IsFerry() const;
    const cVYRWatercraftDriveParams& GetDriveParameters() const { return mDrive; }
    Float32 GetMotionSpeed() const { return mMotionSpeed; }
    void SetMotionSpeed(Float32 speed) { mMotionSpeed = speed; }
    Float32 GetTurn() const { return mTurn; }
    void SetTurn(Float32 turn) { mTurn = turn; }
    const Float32* GetMotionPosition() const { return mMotionPosition; }
    const Float32* GetPreviousPosition() const { return mPreviousPosition; }
    const Float32* GetHeading() const { return mHeading; }
    const Float32* GetPreviousHeading() const { return mPreviousHeading; }
    // The hull's pose as last handed to the model.
    const cVYRModelTransform& GetPose() const { return mPose; }
    const cVYRFerryDock& GetOriginDock() const { return mOriginDock; }
    const cVYRFerryDock& GetDestinationDock() const { return mDestinationDock; }
    const cVYRFerryDock& GetCurrentDock() const { return mCurrentDock; }
    cVYRWatercraft* GetTowPartner() const { return mTowPartner.get(); }
    void SetTowPartner(cVYRWatercraft* partner) { mTowPartner = partner; }
    cVYRWatercraft* GetTowedBy() const { return mTowedBy.get(); }
    void SetTowedBy(cVYRWatercraft* tug) { mTowedBy = tug; }
    void SetTimeLimit(Float32 ms) { mTimeLimit = ms; }
    Float32 GetTimeLimit() const { return mTimeLimit; }
    Float32 GetAge() const { return mAge; }
    void SetStranded(bool on) { mStranded = on; }
    // Age 0, and the previous position and heading are the current ones.
    void ResetMotionHistory();
    Float32 GetIdleTimer() const { return mIdleTimer; }
    Float32 GetStillTimer() const { return mStillTimer; }
    Float32 GetReverseTimer() const { return mReverseTimer; }
    Float32 GetCrashTime() const { return mCrashTime; }
    bool IsDocked() const { return mDocked != 0; }
    bool IsQueued() const { return mQueued != 0; }
    bool IsReservedAtTerminal() const { return mReservedAtTerminal != 0; }
    void SetReservedAtTerminal(bool on) { mReservedAtTerminal = on; }
    bool IsBeingTowed() const { return mBeingTowed != 0; }
    void SetExplodes(bool on) { mExplodes = on; }
    bool Explodes() const { return mExplodes != 0; }
    bool SinksPitchDown() const { return mSinkPitchDown != 0; }
    bool SinksRollReverse() const { return mSinkRollReverse != 0; }
    bool IsSliding() const { return mSliding != 0; }
    void SetSliding(bool on) { mSliding = on; }
    Float32 GetCrashAngle() const { return mCrashAngle; }
    void SetCrashTime(Float32 ms) { mCrashTime = ms; }
    void SetCurrentDock(const cVYRFerryDock& dock) { mCurrentDock = dock; }
    bool FollowsPlannedRoute() const { return mFollowsPlannedRoute != 0; }
    cIVYROccupant* GetDockTarget() const { return mDockTarget.get(); }
    const cVYRTrafficPathRecord& GetDockTargetRoute() const { return mDockTargetRoute; }
    const std::vector<cVYRWatercraftRoutePoint>& GetRoute() const { return mRoute; }
    std::vector<cVYRWatercraftRoutePoint>& GetRoute() { return mRoute; }
    cIVYREffect* GetEffect(Uint32 which) const
    {
        return which < kEffectCount ? mEffects[which].get() : nullptr;
    }
    // Whether the model's wakes and washes were last started rather than stopped.
    bool AreWakesRunning() const { return mWakesRunning; }
    // The city's watercraft manager, without a new reference; null without one.
    static cVYRWatercraftManager* GetManager();

protected:
    ~cVYRWatercraft() override;

    void _GetTransform(cVYRModelTransform& out) const;
    void _SetTransform(const cVYRModelTransform& transform);
    // Copies the boat's position and heading to the base and places the model there.
    void _PublishPlacement(bool heading);
    void _PushState(Uint32 id) { PushState(id, nullptr, -1.0f, false, 0, 0, nullptr); }
    bool _UpdateCrashTick(Float32 dt);
    // The boat's own movement of one tick.
    void _MoveOnce(Float32 dt);

    cVYRFerryDock mOriginDock;
    cVYRFerryDock mDestinationDock;
    cVYRFerryDock mCurrentDock;
    cKWRefPtr<cVYRWatercraft> mTowPartner;
    cKWRefPtr<cVYRWatercraft> mTowedBy;
    Uint8 mDocked = 0;
    Uint8 mQueued = 0;
    cVYRPathIterator mRouteIterator;
    std::vector<cVYRWatercraftRoutePoint> mRoute;
    Uint8 mReservedAtTerminal = 0;
    Uint8 mTurningInPlace = 0;
    Uint8 mExplodes = 0;
    Float32 mTimeLimit = 0.0f;
    Float32 mAge = 0.0f;
    Float32 mIdleTimer = 0.0f;
    Float32 mCrashTime = 0.0f;
    Float32 mCrashAngle = 0.0f;
    Uint8 mSinkPitchDown = 0;
    Uint8 mSinkRollReverse = 0;
    Uint8 mSliding = 0;
    Uint8 mBeingTowed = 0;
    Uint8 mStranded = 0;
    Float32 mStillTimer = 0.0f;
    Float32 mReverseTimer = 0.0f;
    Uint8 mRopeThrow = 0;
    Float32 mMotionSpeed = 0.0f;
    Float32 mTurn = 0.0f;
    Float32 mPreviousPosition[3] = {};
    Float32 mMotionPosition[3] = {};
    Float32 mPreviousHeading[3] = {};
    Float32 mHeading[3] = {};
    cKWRefPtr<cIVYROccupant> mDockTarget;
    cVYRTrafficPathRecord mDockTargetRoute;
    cVYRPathIterator mDockTargetIterator;
    Uint8 mFollowsPlannedRoute = 0;
    cVYRWatercraftDriveParams mDrive;
    Sint32 mThrottleMode = 0;
    // The record keeps the throttle command; the rudder and the dials {needle value, needle
    // offset, needle range, compass angle} are the boat's.
    Float32 mSteering = 0.0f;
    Float32 mDials[4] = {};
    cKWRefPtr<cIVYREffect> mEffects[kEffectCount];
    cVYRModelTransform mPose;
    bool mWakesRunning = false;

    static cVYRDebugTextBuffer sDebugText;
};

// The automata module's creation function for the boat's class id.
cIKWUnknown* VYRCreateWatercraft();
