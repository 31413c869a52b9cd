#pragma once

#include "networks/cIVYRNetworkOccupant.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

#include <deque>

class cIVYRAutomaton;
class cVYRGroundAutomataManager;
struct cVYRPathRecord;
struct cVYRTrafficMapPiece;

constexpr Uint32 kVYRGroundAutomatonIID = 0x8b99ee7c;

// The occupant types of road vehicles and pedestrians, the two ground kinds that queue.
constexpr Uint32 kVYRVehicleOccupantType = 0xc7cc75f1;
constexpr Uint32 kVYRPedestrianOccupantType = 0x496e5783;

// Flags of the automaton's word that only ground automata give a meaning.
constexpr Uint32 kVYRGroundFlagStopLight = 0x10;
constexpr Uint32 kVYRGroundFlagIgnoreLights = 0x800;
constexpr Uint32 kVYRGroundFlagIgnoreSpeedLimit = 0x1000;
constexpr Uint32 kVYRGroundFlagIgnorePaths = 0x2000;
constexpr Uint32 kVYRGroundFlagDriveState = 0x2000000;

// Ground states: waiting at a light, braking, driven by the player, and one that snaps back.
constexpr Uint32 kVYRGroundStateSignalWait = 13;
constexpr Uint32 kVYRGroundStateDrive = 16;
constexpr Uint32 kVYRGroundStateSnapBack = 21;
constexpr Uint32 kVYRGroundStateBraking = 30;

// One piece ahead: the queue holds a reference to its piece. A last entry ends the trip.
struct cVYRPlannedPath
{
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    Uint32 key = 0;
    Uint8 last = 0;
};

// One cell still to visit on a route; the third byte is kept and saved, never read here.
struct cVYRRouteCell
{
    Uint8 x = 0;
    Uint8 z = 0;
    Uint8 extra = 0;
};

using cVYRPlannedPaths = std::deque<cVYRPlannedPath>;
using cVYRCellRoute = std::deque<cVYRRouteCell>;

// An automaton that moves along the paths of the city's network pieces, or straight toward its
// destination when it follows none. The operations are in the interface's slot order.
class cIVYRGroundAutomaton : public cIKWUnknown
{
public:
    virtual bool FollowPath(Float32 dt) = 0;
    virtual bool MoveTowardDestination(Float32 dt) = 0;
    // A path of fewer than two points is refused.
    virtual bool StartOnPath(cIVYRNetworkOccupant* piece, Uint32 key, bool allowNearest) = 0;
    virtual void SetPath(cIVYRNetworkOccupant* piece, Uint32 key, const cVYRPathRecord* path,
                         bool keepPosition) = 0;
    // False at the end of the path; rest then holds the distance left over.
    virtual bool AdvanceAlongPath(Float32 distance, const Float32 (&from)[3], Float32 (&out)[3],
                                  const cVYRPathRecord* path, Uint32* index, Float32* rest) = 0;
    virtual bool SnapToNetwork() = 0;
    virtual void EndTrip() = 0;
    virtual Uint32 GetPathKey() const = 0;
    // Without a new reference.
    virtual cIVYRNetworkOccupant* GetNetworkOccupant() const = 0;
    virtual Float32 GetLateralOffset() const = 0;
    virtual void SetLateralOffset(Float32 offset) = 0;
    virtual const Float32* GetReferencePoint() const = 0;
    virtual bool IsRailAutomaton() const = 0;
    // Non-zero keep leaves the automaton where it is and its route whole.
    virtual bool BeginCellRoute(Uint32 keep) = 0;
    virtual const Float32* GetDestinationPoint() const = 0;
    virtual cVYRCellRoute& GetCellRoute() = 0;
    virtual bool SetCellRoute(const cVYRCellRoute& route, bool start, Uint32 argument) = 0;
    virtual bool IsDestinationInRange() const = 0;
    virtual void ClearTrafficAround(cIVYRNetworkOccupant* piece, int depth) = 0;
    virtual cIVYRAutomaton* FindAutomatonAhead() = 0;
    virtual void SetColliding(bool on) = 0;
    virtual bool IsColliding() const = 0;
    virtual Float32 GetClearDistance() const = 0;
    virtual bool FindStopPoint(Float32 (&out)[3]) const = 0;
    virtual Uint8 GetLifespan() const = 0;
    virtual void SetLifespan(Uint8 lifespan) = 0;
    virtual void GetDirectionTo(const Float32 (&point)[3], Float32 (&out)[3]) const = 0;
    virtual cVYRPlannedPaths& GetPlannedPaths() = 0;
    virtual void ApplyLateralOffset(Float32 (&point)[3]) const = 0;
    virtual void UpdateLateralOffset() = 0;
    virtual void BrakeToStop() = 0;
    virtual void ResumeSpeed() = 0;
    virtual void UpdateTrafficControl() = 0;
    virtual bool IsQueueWithinLimit() = 0;
    virtual bool UpdateSignalWaitState(Float32 dt) = 0;
    virtual bool UpdateBrakingState(Float32 dt) = 0;
    virtual bool NextPath() = 0;
    virtual bool FillPlannedPaths() = 0;
    virtual bool ChooseWanderStep(const cVYRPlannedPath* previous, cVYRPlannedPath* out) = 0;
    virtual bool ChooseRouteStep(const cVYRPlannedPath* previous, cVYRPlannedPath* out) = 0;
    virtual bool ChoosePath(size_t position, const Float32 (&from)[3], Uint32* key,
                            Float32* cost) = 0;
    virtual bool BiasTurnWeights(cIVYRNetworkOccupant* piece, Float32 (&weights)[4][4]) = 0;
    virtual bool PickCardinalSide(cIVYRNetworkOccupant* piece, const Float32 (&direction)[3],
                                  Uint8* side, bool needPath) const = 0;
    // Restarts on the piece, then removes itself; always false.
    virtual bool RestartAndRemove(cIVYRNetworkOccupant* piece, Uint32 key, Uint32, Uint32) = 0;
    virtual bool RestartOnPiece(cIVYRNetworkOccupant* piece, Uint32 key) = 0;
    virtual cVYRGroundAutomataManager* GetManager() const = 0;
    virtual Uint8 GetLookaheadCount() const = 0;
    // The traffic-map layer it is registered in, for the map's own counts.
    virtual Uint32 GetLayer() const = 0;
};
