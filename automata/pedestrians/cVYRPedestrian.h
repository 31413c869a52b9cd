#pragma once

#include "automata/ground/VYRAutomataStatics.h"
#include "automata/ground/cVYRGroundAutomaton.h"
#include "resdb/VYRStreamHelpers.h"

#include <cstddef>

class cPXMersenneTwister;

constexpr Uint32 kVYRPedestrianCID = 0x896e75af;

// The behaviour states a pedestrian drives itself.
constexpr Uint32 kVYRPedestrianStateToAttractor = 2;
constexpr Uint32 kVYRPedestrianStateWatch = 3;
constexpr Uint32 kVYRPedestrianStateVisit = 4;
constexpr Uint32 kVYRPedestrianStateAroundLot = 6;
constexpr Uint32 kVYRPedestrianStateWanderCells = 8;
constexpr Uint32 kVYRPedestrianStateFollow = 9;
constexpr Uint32 kVYRPedestrianStateSetOnFire = 12;

// The walking person of the city view and the base of the one-shot walker and the crews on
// foot. It walks at a speed drawn per person, keeps to the network's cells while it walks on
// its own, steps aside when another comes within a unit, and turns to look at crowd events.
// Plain pedestrians live in a record pool of their own.
class cVYRPedestrian : public cVYRGroundAutomaton
{
public:
    explicit cVYRPedestrian(Uint32 unused = 0, const cKWPersistResourceKey& model = {});
    // The automata module's create function of the class id; a loaded one is read after.
    static cIKWUnknown* Create();

    // Only a request of exactly a plain pedestrian's size is pooled: derived kinds are larger.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;
    static cVYRAutomataRecordPool& GetPool();

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    // Pedestrians always face horizontally.
    void MoveTo(const Float32* position, const Float32* direction) override;
    Float32 GetRadius() const override { return 0.5f; }
    bool Update(Uint32 context, Float32 dt) override;
    bool UpdateState(Float32 dt) override;
    void EnterState(cVYRAutomatonStateRecord* state) override;
    bool LeaveState(cVYRAutomatonStateRecord* state) override;
    // The road under it went away: it fades out unless it wanders or follows off the roads.
    void EndTrip() override;
    // (0, 0, 1) for a point within 0.00001.
    void GetDirectionTo(const Float32 (&point)[3], Float32 (&out)[3]) const override;
    void UpdateLateralOffset() override;
    // On to the next piece; far from its attractor it turns onto the path toward it.
    bool NextPath() override;
    cVYRGroundAutomataManager* GetManager() const override;
    Uint32 GetClassID() const override { return kVYRPedestrianCID; }

    // A waiting pedestrian on its route freezes; so does everyone while the game is paused.
    bool StepAnimation(Float32 dt) override;
    void PlayIdleAnimation() { PlayNamedAnimation("idle"); }
    // Turns to face a crowd event; false, untouched, while it ignores attractors.
    bool React(const Float32 (&eventPosition)[3], Uint32 reactionKind);
    // One step at its speed along the direction, kept to the network's cells; false when a
    // neighbour blocks it and no push is pending.
    bool StepInDirection(const Float32 (&direction)[3], Float32 dt);
    // At most every 500 ms: pushes the first other pedestrian within a unit of the point.
    bool CheckCrowding(const Float32 (&point)[3], Float32 dt);
    // The push given to the first other pedestrian of the list within a unit of the point.
    bool PushOneNeighbour(const cVYROccupantRefList& near, const Float32 (&point)[3]);
    bool WanderCells(Float32 dt, bool reset);

    Uint32 GetReactionState() const { return mReactionState; }
    bool IsPushPending() const { return mPushPending; }
    const Float32* GetPushVector() const { return mPushVector; }
    void SetPush(const Float32 (&push)[3]);
    Float32 GetAnimationRate() const { return mAnimationRate; }

    // Version 5 after the ground record; another version reads nothing further.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

protected:
    ~cVYRPedestrian() override;

    // Moves while no neighbour is within reach, then checks attractors.
    bool _UpdateWatch(cVYRAutomatonStateRecord& state, Float32 dt);
    bool _UpdateVisit(cVYRAutomatonStateRecord& state, Float32 dt);
    bool _UpdateAroundLot(cVYRAutomatonStateRecord& state, Float32 dt);
    bool _UpdateFollow(Float32 dt);
    bool _SetTargetOnFire();
    // The stacked state of the id nearest the top whose target has an occupant.
    cIVYROccupant* _FindStateOccupant(Uint32 id) const;
    // False, after fading it out, when the pedestrian stands on no network cell.
    bool _StandsOnNetwork();

    Uint32 mReactionState = 0;
    bool mPushPending = false;
    Float32 mPushVector[3] = {};
    // Not stored.
    Float32 mCrowdCheckTimer = 0.0f;
    Float32 mAnimationRate = 0.01f;
    cKWRefPtr<cIVYRAutomaton> mFollowed;
};

// The walking speed per millisecond, drawn in [min, max) per hour; an inverted range is sorted.
Float32 VYRDrawWalkingSpeed(const Uint32 (&range)[2], cPXMersenneTwister& random);
