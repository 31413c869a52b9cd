#pragma once

#include "effects/cIVYREffectsManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/cKWNodePool.h"
#include "util/cKWRefPtr.h"
#include "util/cPXTimer.h"

#include <list>
#include <vector>

class cVYRRoadConstructionJob;

// The one pool of the nodes of piece lists: a commit makes a node for every piece it lays, and
// the job and its crews splice them over, which needs their lists to share it. Never destroyed:
// a list held by a static that outlives it would free into it. Lists of pieces are made and
// dropped on the thread that makes the pooled pieces, as the pool takes no lock.
inline cKWNodePool& VYRPieceNodePool()
{
    static cKWNodePool& pool = *new cKWNodePool();
    return pool;
}

template <typename T>
class VYRPieceNodeAllocator : public tKWNodeAllocator<T>
{
public:
    VYRPieceNodeAllocator() noexcept : tKWNodeAllocator<T>(VYRPieceNodePool()) {}
    template <typename U>
    VYRPieceNodeAllocator(const VYRPieceNodeAllocator<U>&) noexcept : VYRPieceNodeAllocator()
    {
    }
};

using cVYRConstructionPieceList = std::list<cKWRefPtr<cIVYRNetworkOccupant>,
                                            VYRPieceNodeAllocator<cKWRefPtr<cIVYRNetworkOccupant>>>;

// A construction vehicle of a crew.
struct VYRCrewVehicle
{
    // 0 for the lead vehicle, which shows every piece it is routed onto.
    Uint8 keepHidden = 0;
    Uint32 modelId = 0;
    cKWRefPtr<cIKWUnknown> automaton;
    Float32 target[3] = {0, 0, 0};
    Uint8 arrived = 1;
    Uint8 onRoute = 0;
    cKWRefPtr<cIVYRNetworkOccupant> piece;
};

// A crew works through its queue one piece at a time, spending the job's piece time on each.
// The current piece stays in the queue; the next piece is the one after it.
struct VYRConstructionCrew
{
    explicit VYRConstructionCrew(cVYRRoadConstructionJob& job);

    // Begins on the first queued piece; an empty queue does nothing.
    void StartCrew();
    // Ends the current piece and moves on; false when the crew has ended.
    bool AdvanceCrew();
    // Opens the current piece; the final end also opens and releases the queue.
    void EndPiece(bool final);
    // When the lead vehicle stands on the second vehicle's piece it goes first.
    void SendLeadVehicleOn();
    void RemoveVehicle(VYRCrewVehicle& vehicle);
    // Drives a vehicle that has not arrived on by the elapsed time.
    void AdvanceCrewVehicle(Uint32 elapsedMs, VYRCrewVehicle& vehicle);
    // The queued piece after the piece, or null.
    cIVYRNetworkOccupant* PieceAfter(const cIVYRNetworkOccupant* piece) const;

    // The side of the piece that faces the other when the two cells are 4-neighbours, else -1.
    static Sint32 SideTowards(cIVYRNetworkOccupant* piece, cIVYRNetworkOccupant* other);
    static bool AreNeighbours(cIVYRNetworkOccupant* a, cIVYRNetworkOccupant* b);
    // The started dust effect on top of the piece; null when there is no such effect.
    static cKWRefPtr<cIVYREffect> StartDustEffect(cIVYRNetworkOccupant* piece);

    Uint32 timeMs = 0;
    Sint32 plannedCount = 0;
    cKWRefPtr<cIVYRNetworkOccupant> current;
    cKWRefPtr<cIVYREffect> dust;
    std::vector<cKWRefPtr<cIKWUnknown>> workers;
    cVYRConstructionPieceList queue;
    cPXTimer timer{cPXTimer::kMilliseconds};
    VYRCrewVehicle lead;
    VYRCrewVehicle second;

private:
    void _PlaceVehicleTowardNext(cIVYRNetworkOccupant* piece, VYRCrewVehicle& vehicle);
    void _PostMessage(Uint32 type, cIVYRNetworkOccupant* piece, Uint32 a, Uint32 b);
    void _SpawnWorkers();
    void _PlaceVehicle(cIVYRNetworkOccupant* piece, cIVYRNetworkOccupant* next,
                       VYRCrewVehicle& vehicle);
    void _RouteVehicle(VYRCrewVehicle& vehicle);
    void _TakeUpRoute(VYRCrewVehicle& vehicle);
    // The route over the piece from the side facing previous to the side facing next; false
    // leaves the piece's position as the start.
    bool _FindVehiclePath(cIVYRNetworkOccupant* piece, cIVYRNetworkOccupant* previous,
                          cIVYRNetworkOccupant* next, Uint32& route, Float32 (&start)[3]) const;
    Sint32 _FindOtherSide(cIVYRNetworkOccupant* piece, Sint32 side, bool exit) const;

    cVYRRoadConstructionJob* mpJob;
};
