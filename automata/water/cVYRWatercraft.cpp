/*
 * Runs a boat as a set of states laid over the base automaton: setup, the tick, what happens on
 * entering, ticking and leaving a state, and a ferry's trips between two docks. Update keeps the
 * timers for wakes, stillness and reversing, and calls _MoveOnce unless a state or flag holds the
 * boat. Conditions met on the way, such as a passed time limit or a claimed berth, become pushed
 * states, and EnterState and LeaveState make the matching flag, tow and berth changes. Berths and
 * queue places are claimed from the city's manager, which may be absent. Init has to come first,
 * as it fills the effects and motion fields.
 */
#include "automata/water/cVYRWatercraft.h"

#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/script/cVYROccupantGroup.h"
#include "automata/water/cVYRWatercraftManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{

// A small bound rather than a test for zero, so a speed factor that is merely close to 0 also
// counts as paused.
constexpr Float32 kCorePausedRate = 0.00001f;
constexpr Float32 kCoreIdleLimit = 60000.0f;
constexpr Float32 kCoreWakeHold = 250.0f;
constexpr Float32 kCoreDismissAfter = 5000.0f;
// Compared with the length of the difference between two headings. For unit headings and small
// turns that length is nearly the angle in radians, so 0.01 is a turn of about 0.57 degrees.
constexpr Float32 kCoreTurnedEnough = 0.01f;
constexpr Float32 kCoreSameDock = 0.0001f;

// The order must match the kEffect constants of the class, because Init uses the same index for
// the name and for the slot in mEffects.
constexpr const char* kCoreEffectNames[cVYRWatercraft::kEffectCount] = {
    "SMLmushroomcloud", "boat_grounding",    "boat_splash",
    "tugropethrow",     "tugropeconnection", "waterski"};
constexpr const char* kCoreWakeNames[] = {"SMLWake", "SMLWash",   "MEDWake",
                                          "MEDWash", "LargeWake", "LargeWash"};

// The flags Init sets: 0x8000, ignore paths, ignore roads and reached destination.
constexpr Uint32 kCoreInitFlags =
    0x8000 | 0x2000 | kVYRAutomatonFlagIgnoreRoads | kVYRAutomatonFlagReachedDest;

// One fifth of the city's cell size, read from the first city and kept for the run.
Float32 CoreWakeThreshold()
{
    // Negative means not read yet. Without a city the fallback of 16 * 0.2 = 3.2 is returned but
    // not stored, so a later call can still pick up the real cell size.
    static Float32 threshold = -1.0f;
    if (threshold < 0.0f)
    {
        const cIVYRCity* city = VYRGetCity();
        if (!city)
            return 16.0f * 0.2f;
        threshold = city->GetCellSizeX() * 0.2f;
    }
    return threshold;
}

Float32 CoreDistance(const Float32* a, const Float32* b)
{
    const Float32 d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

bool CoreSamePoint(const Float32 (&a)[3], const Float32 (&b)[3])
{
    // Each axis is compared on its own, so this is a box and not a sphere. The negated test makes
    // a NaN coordinate count as a different point.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) <= kCoreSameDock))
            return false;
    return true;
}

} // namespace

cVYRDebugTextBuffer cVYRWatercraft::sDebugText;

cVYRWatercraft::cVYRWatercraft() : cVYRAutomatonBase(0, {}), mRoute(kInitialRoutePoints)
{
    mType = kVYROccupantTypeWatercraft;
}

cVYRWatercraft::~cVYRWatercraft() = default;

cIKWUnknown* VYRCreateWatercraft()
{
    return static_cast<cIVYRAutomaton*>(new cVYRWatercraft());
}

bool cVYRWatercraft::QueryInterface(Uint32 iid, void** out)
{
    // The class id yields the concrete cVYRWatercraft pointer, so the caller's variable must be of
    // that type. The caller gets a reference of its own and has to release it; other ids go to the
    // base.
    if (iid != kVYRWatercraftCID)
        return cVYRAutomatonBase::QueryInterface(iid, out);
    *out = this;
    AddRef();
    return true;
}

Uint32 cVYRWatercraft::GetTemplateId() const
{
    return mGroupId;
}

bool cVYRWatercraft::IsFerry() const
{
    const Uint32 id = GetTemplateId();
    return id == kVYRFerryGroupKindOne || id == kVYRFerryGroupOther;
}

cVYRWatercraftManager* cVYRWatercraft::GetManager()
{
    // The dynamic_cast gives null for a manager of another class as well as for a missing one, so
    // callers have a single null to test.
    const cIVYRCity* city = VYRGetCity();
    return city ? dynamic_cast<cVYRWatercraftManager*>(city->GetWatercraftManager()) : nullptr;
}

bool cVYRWatercraft::Init()
{
    if (IsInitialized())
        return true;
    cVYRAutomatonBase::Init();
    LoadDriveParameters();
    mTowPartner.Reset();
    mTowedBy.Reset();
    const cIVYRCity* city = VYRGetCity();
    auto* effects = city ? static_cast<cIVYREffectsManager*>(city->GetEffectsManager()) : nullptr;
    for (Uint32 i = 0; i < kEffectCount; ++i)
    {
        // A slot stays null when there is no effects manager or the effect can't be created, so
        // code that uses mEffects must test the slot first.
        mEffects[i].Reset();
        cIVYREffect* made = nullptr;
        if (effects && effects->CreateEffect(kCoreEffectNames[i], &made) && made)
        {
            mEffects[i] = made;
            // The slot holds its own reference by now, so the one handed over by CreateEffect is
            // given back; keeping it would leak the effect.
            made->Release();
        }
    }
    SetFlag(kCoreInitFlags, true);
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->AddTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageRopeLanded);
    mRopeThrow = 0;
    // Position, heading and path keep their old values here, so isSet and terminal are what tell
    // whether a dock counts.
    for (cVYRFerryDock* dock : {&mOriginDock, &mDestinationDock, &mCurrentDock})
    {
        dock->isSet = 0;
        dock->terminal.Reset();
    }
    // Clearing a vector keeps its capacity, so the room made by the constructor remains for the
    // first route points.
    mRoute.clear();
    mThrottleMode = 0;
    mDocked = mQueued = mReservedAtTerminal = mTurningInPlace = mExplodes = 0;
    mBeingTowed = mStranded = mFollowsPlannedRoute = 0;
    mDockTarget.Reset();
    mTimeLimit = mAge = mStillTimer = mReverseTimer = 0.0f;
    mMotionSpeed = mTurn = mCrashTime = mCrashAngle = 0.0f;
    // Previous and current position start out equal, so the first tick doesn't see a jump from the
    // origin and start the wakes for it.
    std::memcpy(mPreviousPosition, mPosition, sizeof(mPosition));
    std::memcpy(mMotionPosition, mPosition, sizeof(mPosition));
    Float32 heading[3] = {mDirection[0], mDirection[1], mDirection[2]};
    const Float32 length =
        std::sqrt(heading[0] * heading[0] + heading[1] * heading[1] + heading[2] * heading[2]);
    // A direction of (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A zero or non-finite length
    // skips the division and leaves the heading as the base gave it.
    if (length > 0.0f && std::isfinite(length))
        for (Float32& c : heading)
            c /= length;
    std::memcpy(mPreviousHeading, heading, sizeof(heading));
    std::memcpy(mHeading, heading, sizeof(heading));
    mSliding = 1;
    mIdleTimer = 0.0f;
    SetSelfControlled(true);
    EnableLoopSound(true);
    return true;
}

bool cVYRWatercraft::Update(Uint32 context, Float32 dt)
{
    // The drive holds the other automata still, but the boat the player steers goes on.
    if (GetSpeedFactor() < kCorePausedRate && !FindState(kVYRWatercraftStateDriven))
        return true;
    // A stranded boat is given kCoreIdleLimit milliseconds, one minute, before it is sent to the
    // remove state.
    if (mStranded)
    {
        mIdleTimer += dt;
        if (mIdleTimer > kCoreIdleLimit)
            _PushState(kVYRWatercraftStateRemove);
    }
    if (mMotionSpeed != 0.0f)
        UpdateLoopSound(dt);
    // The rope effect follows the boat for as long as it has a tow partner. The IsRunning tests
    // keep it from being started or stopped anew on every tick.
    if (cIVYREffect* rope = mEffects[kEffectRope].get())
    {
        if (mTowPartner)
        {
            cVYRModelTransform transform;
            _GetTransform(transform);
            rope->SetTransform(transform);
            if (!rope->IsRunning())
                rope->Start(0);
        }
        else if (rope->IsRunning())
            rope->Stop(0);
    }
    const bool result = cVYRAutomatonBase::Update(context, dt);
    if (result)
    {
        // Measures one unbroken spell of reversing: any tick at zero or forward speed sets it back
        // to 0.
        mReverseTimer = mMotionSpeed < 0.0f ? mReverseTimer + dt : 0.0f;
        const Float32 turned[3] = {mHeading[0] - mPreviousHeading[0],
                                   mHeading[1] - mPreviousHeading[1],
                                   mHeading[2] - mPreviousHeading[2]};
        const Float32 zero[3] = {};
        // Any one of speed, distance covered or turn counts as motion, so a boat that turns on the
        // spot keeps its wakes and isn't taken for a still one.
        if (mMotionSpeed != 0.0f ||
            CoreDistance(mMotionPosition, mPreviousPosition) >= CoreWakeThreshold() ||
            CoreDistance(turned, zero) >= kCoreTurnedEnough)
        {
            StartWakes();
            mStillTimer = 0.0f;
        }
        else
        {
            // Stillness acts in two stages: after 250 ms the wakes stop, and after 5000 ms the
            // boat is given up unless its state is one of those listed below, in which lying still
            // is expected.
            mStillTimer += dt;
            if (mStillTimer > kCoreWakeHold)
                StopWakes();
        }
        if (mStillTimer > kCoreDismissAfter && !FindState(kVYRWatercraftStateIdle) &&
            !FindState(kVYRWatercraftStateTowed) && !FindState(kVYRWatercraftStateStopped) &&
            !FindState(kVYRWatercraftStateQueued) && !FindState(kVYRWatercraftStateDockAtTarget) &&
            !FindState(kVYRWatercraftStateDriven))
            return false;
        // A held boat is exempt from the time limit and isn't moved by _MoveOnce.
        const bool held =
            FindState(kVYRWatercraftStateDriven) || FindState(kVYRWatercraftStateQueued) ||
            FindState(kVYRWatercraftStateDocking) || FindState(kVYRWatercraftStateDockAtTarget) ||
            FindState(kVYRWatercraftStateTowed) || mBeingTowed || mStranded;
        // A limit of 0 means none. The age grows in _MoveOnce alone, so time spent held doesn't
        // count towards the limit.
        if (!held && mTimeLimit != 0.0f && mAge > mTimeLimit)
        {
            cVYRWatercraftManager* manager = GetManager();
            if (manager && manager->IsAutomatonInView(this) &&
                !FindState(kVYRWatercraftStateStopped))
            {
                // A boat in view doesn't vanish before the player's eyes: it loses the visiting
                // flag and its limit and stays on. Out of view, without a manager or in the
                // stopped state, it goes to the remove state.
                SetFlag(kVYRWatercraftFlagVisiting, false);
                mTimeLimit = 0.0f;
            }
            else
                _PushState(kVYRWatercraftStateRemove);
        }
        else if (!held && !FindState(kVYRWatercraftStateStopped) &&
                 GetCurrentStateId() != kVYRWatercraftStateIdle)
            _MoveOnce(dt);
    }
    // Reached also when the base returned false, so effects and model are still placed; the return
    // for a boat that lay still too long skips both.
    UpdateEffectTransforms();
    PoseModelInstances();
    return result;
}

void cVYRWatercraft::_MoveOnce(Float32 dt)
{
    // Age takes the full dt, before the cut below, and also grows on ticks when the boat may not
    // move.
    mAge += dt;
    if (!MayMove())
    {
        if (IsOverLand())
            _PushState(kVYRWatercraftStateLeave);
        return;
    }
    // A long frame is shortened so the boat can't leap ahead; a negative or NaN dt fails the
    // comparison and gives 0. It is a plain variable because MoveStep takes it by reference.
    Float32 step = dt > 0.0f ? std::min(dt, mDrive.MaxMillisecondDelta) : 0.0f;
    FollowRoute(step);
    MoveStep(step);
    CollisionPass();
    UpdateTerminalApproach();
    ReleaseBerthWhenAway();
}

bool cVYRWatercraft::_UpdateCrashTick(Float32 dt)
{
    mCrashTime += dt;
    UpdateCrashEffects(dt);
    return cVYRAutomatonBase::UpdateState(dt);
}

bool cVYRWatercraft::UpdateState(Float32 dt)
{
    switch (GetCurrentStateId())
    {
        case kVYRWatercraftStateIdle:
            mIdleTimer += dt;
            // Until the limit is passed idling is just the base's tick; after that the remove
            // state is pushed.
            if (mIdleTimer <= kCoreIdleLimit)
                return cVYRAutomatonBase::UpdateState(dt);
            _PushState(kVYRWatercraftStateRemove);
            return _UpdateCrashTick(dt);
        case kVYRWatercraftStateRunAground:
        case kVYRWatercraftStateSinking:
            return _UpdateCrashTick(dt);
        case kVYRWatercraftStateLeave:
            Dismiss(true);
            return true;
        case kVYRWatercraftStateRemove:
            Dismiss(false);
            return true;
        case kVYRWatercraftStateDocking:
            // False means the boat lies at its berth. Popping the state leads to LeaveState, which
            // sends the ferry on its next leg.
            if (!MoveToBerth(dt))
                PopState();
            return cVYRAutomatonBase::UpdateState(dt);
        case kVYRWatercraftStateQueued:
            // A held boat gets no _MoveOnce, so the approach is checked from here; otherwise a
            // queued boat would never ask for the berth again.
            UpdateTerminalApproach();
            return cVYRAutomatonBase::UpdateState(dt);
        case kVYRWatercraftStateTowed:
            FollowTug(dt);
            return cVYRAutomatonBase::UpdateState(dt);
        case kVYRWatercraftStateDockAtTarget:
            if (!DockApproach(dt))
                PopState();
            return cVYRAutomatonBase::UpdateState(dt);
        default:
            return cVYRAutomatonBase::UpdateState(dt);
    }
}

void cVYRWatercraft::EnterState(cVYRAutomatonStateRecord* state)
{
    cVYRAutomatonBase::EnterState(state);
    if (!state)
        return;
    switch (state->mStateId)
    {
        case kVYRWatercraftStateDriven:
        {
            // The boat keeps the self control the drive state gave it: the base runs the
            // driven update only for a self-controlled automaton.
            auto& driven = static_cast<cVYRAutomatonControlledState&>(*state);
            driven.mExtra = 0.0f;
            driven.mThrottle[1] = 0.0f;
            if (const cVYROccupantGroup* group = GetTemplate())
            {
                // The player's top speed comes from the group's own drive table, with 1.0 when the
                // group has none. Without a group the record keeps the value it had.
                const cVYRPlayerDriveParams* table = group->FindPlayerDriveParams();
                driven.mThrottle[2] = table ? table->MaxSpeed : 1.0f;
            }
            driven.mRollLimit = mDrive.SideMotionPitchMaxAngle;
            cVYRAutomatonControlledState::sControl& fire = driven.mControls[7];
            fire.mLimit = 15;
            fire.mCount = 0;
            fire.mHoldThreshold = 2000.0f;
            mSteering = 0.0f;
            // A boat taken over by the player gives up its tow and its berth, so neither stays
            // tied to a boat that no longer follows its run.
            ReleaseTow();
            LeaveBerth();
            break;
        }
        case kVYRWatercraftStateRunAground:
        case kVYRWatercraftStateSinking:
            SetFlag(kVYRWatercraftFlagHeld, true);
            SetFlag(kVYRWatercraftFlagFinishing, true);
            SendEvent(11, 0);
            mCrashTime = 0.0f;
            ReleaseTow();
            LeaveBerth();
            break;
        case kVYRWatercraftStateLeave:
        case kVYRWatercraftStateRemove:
            SetFlag(kVYRWatercraftFlagHeld | kVYRWatercraftFlagFinishing, true);
            Dismiss(state->mStateId == kVYRWatercraftStateLeave);
            ReleaseTow();
            LeaveBerth();
            break;
        // Unlike most states here, docking doesn't call LeaveBerth: UpdateTerminalApproach has
        // just claimed the berth this state needs.
        case kVYRWatercraftStateDocking:
            SetFlag(kVYRWatercraftFlagHeld, true);
            mDocked = 1;
            mReservedAtTerminal = 1;
            ReleaseTow();
            break;
        // Speed and turn are zeroed so the boat waits in place. LeaveBerth is left out here too,
        // as the queue place was claimed just before.
        case kVYRWatercraftStateQueued:
            SetFlag(kVYRWatercraftFlagHeld, true);
            mQueued = 1;
            mMotionSpeed = 0.0f;
            mTurn = 0.0f;
            ReleaseTow();
            break;
        case kVYRWatercraftStateStopped:
            mMotionSpeed = 0.0f;
            mTurn = 0.0f;
            ReleaseTow();
            LeaveBerth();
            break;
        case kVYRWatercraftStateTowed:
            mBeingTowed = 1;
            SetFlag(kVYRWatercraftFlagHeld, true);
            LeaveBerth();
            break;
        default:
            break;
    }
}

bool cVYRWatercraft::LeaveState(cVYRAutomatonStateRecord* state)
{
    if (state)
        switch (state->mStateId)
        {
            case kVYRWatercraftStateDriven:
                SetSelfControlled(true);
                ReleaseTow();
                break;
            // mDocked is cleared before LeaveTerminal, which either starts the leg to the other
            // end or dismisses the boat.
            case kVYRWatercraftStateDocking:
                mDocked = 0;
                LeaveTerminal();
                break;
            case kVYRWatercraftStateQueued:
                SetFlag(kVYRWatercraftFlagHeld, false);
                mQueued = 0;
                break;
            case kVYRWatercraftStateTowed:
                SetFlag(kVYRWatercraftFlagHeld, false);
                // Both ends are cut, the tug's first while mTowedBy still leads to it. The two
                // boats hold counted references to each other, and leaving both in place would
                // keep the pair alive.
                if (mTowedBy)
                {
                    mTowedBy->mTowPartner.Reset();
                    mTowedBy.Reset();
                }
                break;
            default:
                break;
        }
    return cVYRAutomatonBase::LeaveState(state);
}

void cVYRWatercraft::StartWakes()
{
    // Only the effects the boat's model carries start: each boat shows the pair of its size.
    for (const char* name : kCoreWakeNames)
        StartEffect(name, 0, false);
    mWakesRunning = true;
}

void cVYRWatercraft::StopWakes()
{
    for (const char* name : kCoreWakeNames)
        StopEffect(name, 0);
    mWakesRunning = false;
}

void cVYRWatercraft::UpdateCrashEffects(Float32 dt)
{
    // Tested before the state, so a wreck that has drifted off the city leaves instead of playing
    // out its crash.
    if (IsOffCity())
    {
        _PushState(kVYRWatercraftStateLeave);
        return;
    }
    const Uint32 state = GetCurrentStateId();
    if (state != kVYRWatercraftStateRunAground && state != kVYRWatercraftStateSinking)
        return;
    mCrashTime += dt;
    StopWakes();
    const Float32 speed = GetSpeed();
    mSpeed = cVYRFader{speed, speed, 0.0f, 0.0f};
    cVYRModelTransform transform;
    _GetTransform(transform);
    // Moves the effect to the hull each time it is called but starts it only when it isn't
    // running, so calling it on every tick doesn't restart it.
    const auto show = [&transform](cIVYREffect* effect)
    {
        if (!effect)
            return;
        effect->SetTransform(transform);
        if (!effect->IsRunning())
            effect->Start(0);
    };
    if (state == kVYRWatercraftStateRunAground)
    {
        show(mEffects[kEffectGrounding].get());
        PoseRunAground(dt);
        return;
    }
    if (mExplodes)
        show(mEffects[kEffectBlast].get());
    // Unlike the blast, the splash is given the hull's transform here only when it is about to
    // start, and it is started again once it has run out.
    if (cIVYREffect* splash = mEffects[kEffectSplash].get(); splash && !splash->IsRunning())
        show(splash);
    PoseSinking();
}

cVYRFerryDock cVYRWatercraft::GetTargetTerminal() const
{
    // Docks are told apart by position. At the origin the target is the destination; at the
    // destination, or at a point that matches neither, it is the origin. This is what makes a
    // ferry shuttle.
    return CoreSamePoint(mCurrentDock.position, mOriginDock.position) ? mDestinationDock
                                                                      : mOriginDock;
}

void cVYRWatercraft::LeaveTerminal()
{
    // A new leg needs both ends. A boat with just one, or none, has nowhere to go back to and is
    // dismissed.
    if (mOriginDock.isSet && mDestinationDock.isSet)
        StartLeg(GetTargetTerminal());
    else
        Dismiss(true);
}

void cVYRWatercraft::UpdateTerminalApproach()
{
    const cVYRFerryDock target = GetTargetTerminal();
    // A null terminal is a city-edge end or a boat without a run, and there is no berth to claim
    // at either.
    if (!target.terminal)
        return;
    cVYRWatercraftManager* manager = GetManager();
    // The negated comparison also returns for a NaN distance, so a broken position never claims a
    // place.
    if (!manager || !(CoreDistance(mMotionPosition, target.position) < mDrive.FerryQueueDistance))
        return;
    cIVYRLot* terminal = target.terminal.get();
    if (GetCurrentStateId() == kVYRWatercraftStateQueued)
    {
        // The queued state is popped before docking is pushed, so the boat doesn't fall back into
        // the queue after its stay at the berth.
        if (manager->ClaimBerth(terminal, this))
        {
            PopState();
            _PushState(kVYRWatercraftStateDocking);
        }
        return;
    }
    // The order sets the preference: a free berth first, then a place in the queue. With both
    // refused the ferry is removed rather than left circling before the terminal.
    if (manager->ClaimBerth(terminal, this))
        _PushState(kVYRWatercraftStateDocking);
    else if (manager->ClaimQueue(terminal, this))
        _PushState(kVYRWatercraftStateQueued);
    else
        _PushState(kVYRWatercraftStateRemove);
}

const cPXString& cVYRWatercraft::GetDebugText() const
{
    // Without a manager the two counts show 0, and without a city the cell shows (0, 0), so the
    // text can be asked for at any time.
    const cVYRWatercraftManager* manager = GetManager();
    const cIVYRCity* city = VYRGetCity();
    Sint32 cellX = 0;
    Sint32 cellZ = 0;
    if (city)
        city->WorldToCell(mMotionPosition[0], mMotionPosition[2], cellX, cellZ);
    cPXString& text = sDebugText.Take();
    text.Sprintf("Tow: %d, (FT,MT): (%d,%d), (Q,D): (%d,%d), Turn: %3.2f, Speed: %3.2f, "
                 "Cell(%3d,%3d), Pos(%3.2f,%3.2f,%3.2f), Ornt<%3.2f,%3.2f,%3.2f>",
                 mTowPartner ? 1 : 0,
                 manager ? static_cast<int>(manager->GetFerryTerminals().size()) : 0,
                 manager ? static_cast<int>(manager->GetBerths().size()) : 0, mQueued, mDocked,
                 static_cast<double>(mTurn), static_cast<double>(mMotionSpeed), cellX, cellZ,
                 static_cast<double>(mMotionPosition[0]), static_cast<double>(mMotionPosition[1]),
                 static_cast<double>(mMotionPosition[2]), static_cast<double>(mHeading[0]),
                 static_cast<double>(mHeading[1]), static_cast<double>(mHeading[2]));
    return text;
}
