#pragma once

#include "automata/cIVYRAutomataController.h"
#include "automata/cIVYRAutomaton.h"
#include "effects/cIVYREffectsManager.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

class cIKWReadStream;
class cIKWWriteStream;
class cIVYRAnimatedModel;
struct cVYRAutomataStateTemplate;

// The states the base acts on itself.
constexpr Uint32 kVYRStateDismiss = 1;
constexpr Uint32 kVYRStateAttractors = 7;
constexpr Uint32 kVYRStateIdle = 10;
constexpr Uint32 kVYRStateWander = 11;
constexpr Uint32 kVYRStateHop = 15;
constexpr Uint32 kVYRStateControlled = 16;
constexpr Uint32 kVYRStateFollow = 18;
constexpr Uint32 kVYRStateAttachedModel = 19;
constexpr Uint32 kVYRStateCollision = 20;
constexpr Uint32 kVYRStateWaitForAutomaton = 52;

// One entry of an automaton's state stack. The stack owns it; CreateState makes it.
class cVYRAutomatonStateRecord
{
public:
    explicit cVYRAutomatonStateRecord(Uint32 id) : mStateId(id) {}
    virtual ~cVYRAutomatonStateRecord() = default;
    cVYRAutomatonStateRecord(const cVYRAutomatonStateRecord&) = delete;
    cVYRAutomatonStateRecord& operator=(const cVYRAutomatonStateRecord&) = delete;

    // Drops the owning controller and stops the state's sound.
    virtual void End(cIVYRAutomaton& automaton);
    // The base body, then the kind's fields; each answers whether the stream reports no error.
    // A body of a later version than the one written is refused but its fields stay read.
    virtual bool Write(cIKWWriteStream& stream);
    virtual bool Read(cIKWReadStream& stream);

    Uint32 mStateId;
    cKWRefPtr<cIVYRAutomataController> mTarget;
    Uint32 mIndex = 0;
    // Milliseconds left; 0 or less is no limit.
    Float32 mDuration = 0.0f;
    bool mLocked = false;
    Uint32 mSound = 0;
    Uint32 mAnimation = 0;
    Uint32 mSavedFlags = 0;
    // Not owned.
    const cVYRAutomataStateTemplate* mTemplate = nullptr;
};

struct cVYRAutomatonState8 : cVYRAutomatonStateRecord
{
    using cVYRAutomatonStateRecord::cVYRAutomatonStateRecord;
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Sint32 mValues[2] = {-1, -1};
    Uint8 mByte = 0;
};

struct cVYRAutomatonWanderState : cVYRAutomatonStateRecord
{
    using cVYRAutomatonStateRecord::cVYRAutomatonStateRecord;
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Float32 mHeading[3] = {};
    Float32 mTurnTimer = 0.0f;
    // Seconds; negative while resting.
    Float32 mWalkTimer = 0.0f;
    bool mRestAnimationStarted = false;
};

struct cVYRAutomatonState14 : cVYRAutomatonStateRecord
{
    using cVYRAutomatonStateRecord::cVYRAutomatonStateRecord;
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Float32 mValues[5] = {};
    bool mFlag = false;
};

struct cVYRAutomatonHopState : cVYRAutomatonStateRecord
{
    using cVYRAutomatonStateRecord::cVYRAutomatonStateRecord;
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Float32 mGroundHeight = 0.0f;
    Float32 mVerticalSpeed = 0.0f;
};

struct cVYRAutomatonControlledState : cVYRAutomatonStateRecord
{
    static constexpr Uint32 kControlCount = 13;

    struct sControl
    {
        // Milliseconds since switched on; -1 while off.
        Float32 mOnTime = -1.0f;
        Float32 mPreviousOnTime = -1.0f;
        bool mShortPress = false;
        Uint32 mValue = 0;
        Sint32 mLimit = -1;
        Sint32 mCount = 0;
        Float32 mHoldThreshold = -1.0f;
        Float32 mHoldTimer = 0.0f;
        bool mHeld = true;
    };

    using cVYRAutomatonStateRecord::cVYRAutomatonStateRecord;
    // Only the first extra value is kept; a loaded state has every control off.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    // 0 at entry.
    Float32 mExtra = 0.0f;
    // Radians per update the kind's control handling turns the heading by; 0 at entry.
    Float32 mYawStep = 0.0f;
    sControl mControls[kControlCount];
    Uint8 mEffectEnabled[kControlCount] = {};
    Float32 mRearPoint[3] = {};
    Float32 mHeading[3] = {};
    Float32 mHeadingCopy[3] = {};
    Uint32 mCell[2] = {};
    Sint32 mFurther[2] = {};
    Uint32 mCounters[4] = {};
    // What the kind's drive handling shows the player: the throttle's value, minimum and
    // maximum, the cursor its aiming uses (0 for none) and the mouse position. The driving
    // panel's throttle bar reads the value for every kind: a road vehicle or a boat keeps its
    // speed there, a flying kind its forward amount.
    Float32 mThrottle[3] = {};
    Uint32 mAimCursor = 0;
    Sint32 mMouse[2] = {};
    // Inverted by drive code 9.
    Uint8 mToggle = 0;
    // What a flying or floating kind's control handling leaves for the drive display and the
    // camera: the turn and collective amounts, the camera's roll and the largest roll.
    Float32 mTurn = 0.0f;
    Float32 mCollective = 0.0f;
    Float32 mCameraRoll = 0.0f;
    Float32 mRollLimit = 0.0f;
    // What the driving panel shows beside the throttle: two counters whose difference it
    // prints (the tank's shot capacity and shots fired), a ready light, the angle dial and
    // four dials of (minimum, maximum, value).
    Sint32 mPanelCounters[2] = {};
    Uint8 mPanelReady = 0;
    Float32 mPanelAngle = 0.0f;
    Float32 mPanelDials[4][3] = {};
    // The driven road vehicle's: the steering angle (radians), a lane-change request per side,
    // the damage taken, what the wreck's timed action returned, whether it is off the road and
    // the last tunnel piece found under it (a network occupant).
    Float32 mSteeringAngle = 0.0f;
    Uint8 mLaneChange[2] = {};
    Uint32 mDamage = 0;
    Uint32 mWreckAction = 0;
    Uint8 mOffRoad = 0;
    cKWRefPtr<cIKWUnknown> mTunnelPiece;
    // The driven road vehicle's injured or crash effect; a new one replaces it.
    cKWRefPtr<cIVYREffect> mDamageEffect;
};

struct cVYRAutomatonState17 : cVYRAutomatonStateRecord
{
    using cVYRAutomatonStateRecord::cVYRAutomatonStateRecord;
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Float32 mPoints[4][3] = {};
};

struct cVYRAutomatonState21 : cVYRAutomatonStateRecord
{
    using cVYRAutomatonStateRecord::cVYRAutomatonStateRecord;
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Float32 mValues[7] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};

struct cVYRAutomatonWaitState : cVYRAutomatonStateRecord
{
    using cVYRAutomatonStateRecord::cVYRAutomatonStateRecord;
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    cKWRefPtr<cIVYRAutomaton> mOther;
};

// An extra model part shown for a while, faded in from transparent.
struct cVYRAutomatonAttachedModelState : cVYRAutomatonStateRecord
{
    using cVYRAutomatonStateRecord::cVYRAutomatonStateRecord;
    ~cVYRAutomatonAttachedModelState() override { SetModel(nullptr); }
    // Holds one reference, through the part's drawable.
    void SetModel(cIVYRAnimatedModel* model);
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

    cIVYRAnimatedModel* mModel = nullptr;
    bool mHold = false;
    // 2 and 3 repeat, so they do not end the state at the last frame.
    Uint32 mMode = 0;
    Float32 mModelFade = 0.0f;
};

// State 20: the effect a collision shows, made as the state is entered.
struct cVYRAutomatonCollisionState : cVYRAutomatonStateRecord
{
    using cVYRAutomatonStateRecord::cVYRAutomatonStateRecord;
    // The collision effect is stopped (mode 1) and released first.
    void End(cIVYRAutomaton& automaton) override;

    cKWRefPtr<cIVYREffect> mEffect;
};

// A new record of the id's kind; an id that names no kind of its own gets the base record.
cVYRAutomatonStateRecord* VYRCreateStateRecord(Uint32 id);
