#pragma once

#include "automata/base/cVYRAutomatonBase.h"
#include "automata/ground/cIVYRGroundAutomaton.h"
#include "util/cPXString.h"

class cIVYRPathInfo;
class cIVYRTrafficNetworkMap;

// Whether the set has a path of the type, entry and exit; type 0 and side 255 take any.
bool VYRGroundHasPath(cIVYRPathInfo& info, Uint32 type, Uint8 entry, Uint8 exit);

// The common base of every automaton that moves on the city's network: it follows one path of
// one network piece at a time, registered on that piece with the traffic network map, plans the
// pieces ahead and keeps its distance to the traffic in front. Kinds supply their manager.
class cVYRGroundAutomaton : public cVYRAutomatonBase, public cIVYRGroundAutomaton
{
public:
    // The look-ahead is a tuning byte, and ChoosePath searches every combination of the planned
    // entries' candidates: more entries than this are never planned.
    static constexpr Uint8 kMaxLookahead = 6;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYRAutomatonBase::AddRef(); }
    Uint32 Release() override { return cVYRAutomatonBase::Release(); }

    bool Init() override;
    bool Shutdown() override;
    void SetDestination(const Float32 (&destination)[3]) override;
    bool Update(Uint32 context, Float32 dt) override;
    bool UpdateState(Float32 dt) override;
    void EnterState(cVYRAutomatonStateRecord* state) override;
    bool LeaveState(cVYRAutomatonStateRecord* state) override;
    // "layer: %d  lifespan: %d  edge: %d-%d route: %d, %d" before the base's state text.
    const cPXString& GetStateText() const override;

    bool FollowPath(Float32 dt) override;
    bool MoveTowardDestination(Float32 dt) override;
    bool StartOnPath(cIVYRNetworkOccupant* piece, Uint32 key, bool allowNearest) override;
    void SetPath(cIVYRNetworkOccupant* piece, Uint32 key, const cVYRPathRecord* path,
                 bool keepPosition) override;
    bool AdvanceAlongPath(Float32 distance, const Float32 (&from)[3], Float32 (&out)[3],
                          const cVYRPathRecord* path, Uint32* index, Float32* rest) override;
    bool SnapToNetwork() override;
    void EndTrip() override { Dismiss(false); }
    Uint32 GetPathKey() const override { return mPathKey; }
    cIVYRNetworkOccupant* GetNetworkOccupant() const override { return mPiece.get(); }
    Float32 GetLateralOffset() const override { return mLateralOffset; }
    void SetLateralOffset(Float32 offset) override { mLateralOffset = offset; }
    const Float32* GetReferencePoint() const override { return mPosition; }
    bool IsRailAutomaton() const override { return false; }
    bool BeginCellRoute(Uint32 keep) override;
    const Float32* GetDestinationPoint() const override { return mDestination; }
    cVYRCellRoute& GetCellRoute() override { return mCellRoute; }
    bool SetCellRoute(const cVYRCellRoute& route, bool start, Uint32 argument) override;
    bool IsDestinationInRange() const override;
    void ClearTrafficAround(cIVYRNetworkOccupant* piece, int depth) override;
    cIVYRAutomaton* FindAutomatonAhead() override;
    void SetColliding(bool on) override;
    bool IsColliding() const override { return TestFlag(kVYRAutomatonFlagCollide); }
    Float32 GetClearDistance() const override;
    bool FindStopPoint(Float32 (&out)[3]) const override;
    Uint8 GetLifespan() const override { return mLifespan; }
    void SetLifespan(Uint8 lifespan) override { mLifespan = lifespan; }
    void GetDirectionTo(const Float32 (&point)[3], Float32 (&out)[3]) const override;
    cVYRPlannedPaths& GetPlannedPaths() override { return mPlannedPaths; }
    void ApplyLateralOffset(Float32 (&point)[3]) const override;
    void UpdateLateralOffset() override { mLateralOffset = 0.0f; }
    void BrakeToStop() override;
    void ResumeSpeed() override;
    void UpdateTrafficControl() override;
    bool IsQueueWithinLimit() override;
    bool UpdateSignalWaitState(Float32 dt) override;
    bool UpdateBrakingState(Float32 dt) override;
    bool NextPath() override;
    bool FillPlannedPaths() override;
    bool ChooseWanderStep(const cVYRPlannedPath* previous, cVYRPlannedPath* out) override;
    bool ChooseRouteStep(const cVYRPlannedPath* previous, cVYRPlannedPath* out) override;
    bool ChoosePath(size_t position, const Float32 (&from)[3], Uint32* key, Float32* cost) override;
    bool BiasTurnWeights(cIVYRNetworkOccupant* piece, Float32 (&weights)[4][4]) override;
    bool PickCardinalSide(cIVYRNetworkOccupant* piece, const Float32 (&direction)[3], Uint8* side,
                          bool needPath) const override;
    bool RestartAndRemove(cIVYRNetworkOccupant* piece, Uint32 key, Uint32, Uint32) override;
    bool RestartOnPiece(cIVYRNetworkOccupant* piece, Uint32 key) override;
    Uint8 GetLookaheadCount() const override;
    Uint32 GetLayer() const override { return mLayer; }

    // Re-registers with the traffic network map in the new layer.
    void SetLayer(Uint32 layer);
    bool IsPersistent() const;
    // The count of exits of the entry row with a weight, the order drawn by weight.
    Uint8 ComputeExitOrder(cIVYRNetworkOccupant* piece, cVYRTrafficMapPiece* record, Uint8 entry,
                           Uint8 (&order)[4]);
    // The path information and the current path found again from the piece and the key, as a
    // loaded automaton needs them; a segment index past the path's end is found again from the
    // position.
    void RestorePath();
    cIVYRAutomaton* GetAutomatonAhead() const { return mAutomatonAhead.get(); }
    void SetAutomatonAhead(cIVYRAutomaton* ahead) { mAutomatonAhead = ahead; }
    const cVYRPathRecord* GetCurrentPath() const { return mCurrentPath; }
    Uint32 GetSegmentIndex() const { return mSegmentIndex; }
    cIVYRPathInfo* GetPathInfo() const { return mPathInfo.get(); }
    // The candidate with the nearest position among the automata on the piece that travel the
    // key's path by either mask.
    cIVYRAutomaton* FindAutomatonOnPiece(cIVYRNetworkOccupant* piece, Uint32 key, Uint32 mask1,
                                         Uint32 mask2);

    bool Write(cIKWWriteStream& stream) override;
    // Another version reads nothing further.
    bool Read(cIKWReadStream& stream) override;

protected:
    mutable cPXString mGroundStateText;
    cVYRGroundAutomaton(Uint32 unused, const cKWPersistResourceKey& model);
    ~cVYRGroundAutomaton() override;

    static cIVYRTrafficNetworkMap* _Map();
    // The automaton as the traffic network map lists it.
    cIKWUnknown* _AsListed() { return static_cast<cIVYRAutomaton*>(this); }
    bool _HasPathFor(cIVYRNetworkOccupant* piece, Uint32 type, Uint8 entry, Uint8 exit) const;
    // Into a tunnel from outside fades out over 0.8 s; out of one, or on to the next, fades in
    // over 0.1 s.
    void _FadeForTunnel(cIVYRNetworkOccupant* from, cIVYRNetworkOccupant* to);
    // The piece, and its path of the key when none is given; without path information or a
    // path the automaton keeps the piece and has no path, and the answer is false.
    bool _TakePiecePath(cIVYRNetworkOccupant* piece, Uint32 key, const cVYRPathRecord*& path);
    // The planned paths emptied, their pieces released.
    void _ClearPlannedPaths() { mPlannedPaths.clear(); }

    // What the piece and the lane give the speed, read once a path is taken rather than on
    // every step: a piece keeps its networks while automata drive it.
    struct sPathTraits
    {
        // 0 no highway, 1 a ground highway, 2 a highway that counts only high above the ground.
        Uint8 highway = 0;
        // The first network type the piece carries; the type count when it carries none.
        Uint8 firstType = 0;
        // 0 on to another side, 1 back to the side it came from, 2 a turn.
        Uint8 turn = 0;
    };
    const sPathTraits& _GetPathTraits() const;
    // Every change of the piece, the key or the path calls this.
    void _ForgetPathTraits() { mPathTraitsKnown = false; }

    Uint32 mLayer = 7;
    Uint8 mLifespan = 0;
    cKWRefPtr<cIVYRNetworkOccupant> mPiece;
    cKWRefPtr<cIVYRPathInfo> mPathInfo;
    Uint32 mPathKey = 0x0000ffff;
    // Owned by the path information.
    const cVYRPathRecord* mCurrentPath = nullptr;
    Uint32 mSegmentIndex = 0;
    Float32 mLateralOffset = 0.0f;
    // The step across the path that the lateral offset last gave, with the offset and the
    // path's ends it was worked out for (compared bit for bit): a car applies it to every point
    // of its path, and the angle and its sine and cosine are the same for all of them.
    struct sLateralStep
    {
        Float32 offset = 0.0f;
        Float32 ends[6] = {};
        Float32 x = 0.0f;
        Float32 z = 0.0f;
        bool known = false;
        bool across = false;
    };
    mutable sLateralStep mLateralStep;
    // The step the lateral offset moves each point of the current path by; false when it
    // moves none.
    bool _GetLateralStep(Float32& x, Float32& z) const;
    cVYRPlannedPaths mPlannedPaths;
    cVYRCellRoute mCellRoute;
    cKWRefPtr<cIVYRAutomaton> mAutomatonAhead;
    mutable sPathTraits mPathTraits;
    mutable bool mPathTraitsKnown = false;
};
