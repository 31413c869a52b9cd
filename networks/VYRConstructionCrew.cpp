/*
 * Runs a road construction crew over a queue of network pieces: the current piece gets a dust
 * effect and scattered workers, while a lead and a second vehicle work their way along the queue.
 * StartCrew takes the first piece, AdvanceCrew closes it and opens the next, and
 * AdvanceCrewVehicle moves a vehicle in between. Nothing here takes a piece off the queue before
 * the final EndPiece, because PieceAfter finds the way on by looking a piece up there. Routing has
 * two stages: _RouteVehicle sets a new target, and _TakeUpRoute moves the vehicle to the next
 * piece's path once the old path has ended.
 */
#include "networks/VYRConstructionCrew.h"

#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/ground/cIVYRGroundAutomaton.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "networks/VYRNetworkStartupObjects.h"
#include "networks/cVYRRoadConstructionJob.h"
#include "resdb/cKWPersistResourceKey.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXMersenneTwister.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <numbers>

namespace
{
constexpr Uint32 kCrewWorkerKind = 0x4101;
constexpr Uint32 kCrewWorkerFlags = 0x3a000;
constexpr Uint32 kCrewWorkersAtLeast = 4;
constexpr Uint32 kCrewWorkersMoreUpTo = 4;
constexpr Float64 kCrewWorkerScatter = 2.5;
constexpr Float32 kCrewWorkerPoints[] = {0.25f, 0.5f, 0.75f};
constexpr Uint32 kCrewVehicleKind = 0x4002;
constexpr Uint32 kCrewVehicleFlags = 0x3b000;
constexpr Uint8 kCrewVehiclePriority = 50;
constexpr Uint32 kCrewModelType = 0x5ad0e817;
constexpr Uint32 kCrewModelGroup = 0xbadb57f1;
constexpr Uint32 kCrewPlainPathType = 1;
constexpr Uint32 kCrewPreparedPathType = 5;
// Looser than the snap in AdvanceCrewVehicle, so a vehicle counts as arrived even when a short
// step leaves it just shy of the target.
constexpr Float32 kCrewArrivalDistance = 0.6f;
constexpr Float32 kCrewSamePoint = 0.00001f;

// The cast is unchecked, so pass only subsystems that are automata managers. Null without a city;
// callers test the result.
cIVYRAutomataManager* _CrewManager(eVYRCitySubsystem which)
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRAutomataManager*>(city->GetSubsystem(which)) : nullptr;
}

// Workers and vehicles are stored as plain cIKWUnknown references, so each use asks for the
// automaton interface again. The result stays null when the object does not offer it.
cKWRefPtr<cIVYRAutomaton> _CrewAutomaton(cIKWUnknown* object)
{
    cKWRefPtr<cIVYRAutomaton> automaton;
    KWQuery(object, kVYRAutomatonIID, automaton.AsPPVoid());
    return automaton;
}

Float32 _CrewDistance(const Float32 (&a)[3], const Float32 (&b)[3])
{
    return std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                     (b[2] - a[2]) * (b[2] - a[2]));
}

// Puts the automaton at the point facing the target; a target on the point keeps the facing.
void _CrewPlace(cIVYRAutomaton& automaton, const Float32 (&at)[3], const Float32 (&target)[3])
{
    const Float32 length = _CrewDistance(at, target);
    // Keeps the division below away from a zero or tiny length, which would give a meaningless
    // direction.
    if (length <= kCrewSamePoint)
    {
        automaton.MoveTo(at, nullptr);
        return;
    }
    // A unit vector: from (0, 0, 0) to (3, 0, 4) the length is 5 and the direction (0.6, 0, 0.8).
    const Float32 direction[3] = {(target[0] - at[0]) / length, (target[1] - at[1]) / length,
                                  (target[2] - at[2]) / length};
    automaton.MoveTo(at, direction);
}

// A usable path of the type between the sides (-1: any side), and its key.
const cVYRPathRecord* _CrewRoute(cIVYRPathInfo& info, Uint32 type, Sint32 entry, Sint32 exit,
                                 Uint32& key)
{
    // Takes the first match in the map's order. The key is written only on a match, and a path of
    // fewer than two points has no direction to drive and is passed over.
    for (const auto& [candidate, record] : info.GetPathMap())
        if (VYRPathKeyKind(candidate) == kVYRPathKindPath &&
            VYRPathKeyType(candidate) == type &&
            (entry < 0 || VYRPathKeyEntry(candidate) == entry) &&
            (exit < 0 || VYRPathKeyExit(candidate) == exit) && record.points.size() >= 2)
        {
            key = candidate;
            return &record;
        }
    return nullptr;
}
} // namespace

// The job is kept as a bare pointer and used by later calls, so it must outlive the crew. Both
// vehicles start without an automaton and count as arrived, so they stay idle until placed.
VYRConstructionCrew::VYRConstructionCrew(cVYRRoadConstructionJob& job)
    : timeMs(static_cast<Uint32>(job.GetPieceTimeMs())), mpJob(&job)
{
    lead.keepHidden = 0;
    lead.modelId = job.GetVehicleModelA();
    second.keepHidden = 1;
    second.modelId = job.GetVehicleModelB();
}

// Sides are 0 for lower x, 1 for lower z, 2 for higher x and 3 for higher z. From cell (5, 5), a
// piece at (5, 4) lies on side 1 and one at (6, 5) on side 2.
Sint32 VYRConstructionCrew::SideTowards(cIVYRNetworkOccupant* piece, cIVYRNetworkOccupant* other)
{
    if (!piece || !other)
        return -1;
    Sint32 x = 0, z = 0, ox = 0, oz = 0;
    piece->GetCell(x, z);
    other->GetCell(ox, oz);
    // The distance is 1 only for cells that share an edge: a diagonal gives 2 and the same cell 0,
    // and both are refused.
    if (std::abs(ox - x) + std::abs(oz - z) != 1)
        return -1;
    if (oz != z)
        return oz < z ? 1 : 3;
    return ox < x ? 0 : 2;
}

bool VYRConstructionCrew::AreNeighbours(cIVYRNetworkOccupant* a, cIVYRNetworkOccupant* b)
{
    return SideTowards(a, b) >= 0;
}

// Searches by identity from the front, so a piece queued twice would be found at its first place.
// The result is a bare pointer kept alive by the queue; hold a reference if the queue may change.
cIVYRNetworkOccupant* VYRConstructionCrew::PieceAfter(const cIVYRNetworkOccupant* piece) const
{
    if (!piece)
        return nullptr;
    auto it = std::find_if(queue.begin(), queue.end(),
                           [piece](const cKWRefPtr<cIVYRNetworkOccupant>& queued)
                           { return queued.get() == piece; });
    if (it == queue.end() || ++it == queue.end())
        return nullptr;
    return it->get();
}

// The effect sits at the piece's position in x and z, but at the top of its bounding box in y.
cKWRefPtr<cIVYREffect> VYRConstructionCrew::StartDustEffect(cIVYRNetworkOccupant* piece)
{
    cKWRefPtr<cIVYREffect> dust;
    auto* effects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    cIVYROccupant* occupant = piece ? piece->AsOccupant() : nullptr;
    if (!occupant || !effects ||
        !effects->CreateEffect("road_construction_dust", dust.AsOutParam()))
        return nullptr;
    if (!dust)
        return nullptr;
    Float32 minimum[3];
    Float32 maximum[3];
    occupant->GetBoundingBox(minimum, maximum);
    cVYRModelTransform placement;
    occupant->GetPosition(placement.translation);
    placement.translation[1] = maximum[1];
    placement.kind = cVYRModelTransform::kTranslationSet;
    dust->Place(placement);
    dust->Start(0);
    return dust;
}

void VYRConstructionCrew::_PostMessage(Uint32 type, cIVYRNetworkOccupant* piece, Uint32 a, Uint32 b)
{
    mpJob->PostCrewMessage(type, piece ? piece->AsOccupant() : nullptr, a, b);
}

void VYRConstructionCrew::StartCrew()
{
    if (queue.empty())
        return;
    // Must be set before _SpawnWorkers, which takes its paths from the current piece.
    current = queue.front();
    dust = StartDustEffect(current.get());
    _SpawnWorkers();
    // The same message type marks both ends of a crew's work: 1 with the first piece here, 0 with
    // no piece when AdvanceCrew runs out.
    _PostMessage(kVYRMsgConstructionRoadCrewStart, current.get(), 1, current->GetFlags());
    _PlaceVehicleTowardNext(current.get(), lead);
}

// Can be called twice in a row, as AdvanceCrew does at the end of the queue: the second call finds
// no dust, piece or workers left and deals only with the vehicles and the queue.
void VYRConstructionCrew::EndPiece(bool final)
{
    if (dust)
        dust->Stop(0);
    dust = nullptr;
    if (current)
    {
        VYRFinishPiece(current.get());
        current = nullptr;
    }
    cIVYRAutomataManager* pedestrians = _CrewManager(kVYRSubsystemPedestrianManager);
    for (const cKWRefPtr<cIKWUnknown>& worker : workers)
        if (const cKWRefPtr<cIVYRAutomaton> automaton = _CrewAutomaton(worker.get());
            automaton && pedestrians)
            pedestrians->RemoveAutomaton(automaton.get(), false);
    workers.clear();
    if (final)
    {
        RemoveVehicle(lead);
        RemoveVehicle(second);
        VYRFinishPieces(queue, true);
    }
    timeMs = 0;
    timer.Reset();
}

bool VYRConstructionCrew::AdvanceCrew()
{
    // EndPiece clears current, yet the old piece is still needed to find the next one, to test
    // adjacency and to place the second vehicle.
    const cKWRefPtr<cIVYRNetworkOccupant> previous = current;
    EndPiece(false);
    cIVYRNetworkOccupant* next = PieceAfter(previous.get());
    if (!next)
    {
        const Uint32 flags = previous ? previous->GetFlags() : 0;
        _PostMessage(kVYRMsgConstructionRoadCrewStart, nullptr, 0, flags);
        EndPiece(true);
        plannedCount = -1;
        return false;
    }
    const bool adjacent = AreNeighbours(previous.get(), next);
    current = next;
    dust = StartDustEffect(next);
    _SpawnWorkers();
    timer.Start();
    timeMs = static_cast<Uint32>(mpJob->GetPieceTimeMs());
    // The lead goes before the second vehicle is handled, because SendLeadVehicleOn compares the
    // pieces the two stand on now.
    SendLeadVehicleOn();
    // The second vehicle follows only over touching pieces. After a gap in the queue it is
    // dropped, and a later step to an adjacent piece makes a new one.
    if (!adjacent)
        RemoveVehicle(second);
    else if (!second.automaton)
    {
        // The second vehicle trails the work: with A, B, C queued it appears on A when the crew
        // reaches B.
        _PlaceVehicle(previous.get(), current.get(), second);
        // _PlaceVehicle may leave it under way to the current piece; this holds it where it is
        // until _RouteVehicle gives it a target at a later piece.
        second.arrived = 1;
    }
    else
        _RouteVehicle(second);
    _PostMessage(kVYRMsgConstructionRoadCrewMove, current.get(), 0, current->GetFlags());
    return true;
}

void VYRConstructionCrew::SendLeadVehicleOn()
{
    // The test on lead.piece keeps two vehicles without a piece from counting as standing on the
    // same one. Once removed, the lead is made anew on the current piece just below.
    if (lead.automaton && lead.piece && lead.piece == second.piece)
        RemoveVehicle(lead);
    if (!lead.automaton)
        _PlaceVehicleTowardNext(current.get(), lead);
    else
        _RouteVehicle(lead);
}

void VYRConstructionCrew::RemoveVehicle(VYRCrewVehicle& vehicle)
{
    cIVYRAutomataManager* vehicles = _CrewManager(kVYRSubsystemVehicleManager);
    if (const cKWRefPtr<cIVYRAutomaton> automaton = _CrewAutomaton(vehicle.automaton.get());
        automaton && vehicles)
    {
        // The job stops listening before the manager removes the automaton. The references below
        // are dropped even when there is no manager, and an empty automaton is what marks a
        // vehicle as absent.
        automaton->RemoveListener(mpJob);
        vehicles->RemoveAutomaton(automaton.get(), false);
    }
    vehicle.automaton = nullptr;
    vehicle.piece = nullptr;
}

void VYRConstructionCrew::_PlaceVehicleTowardNext(cIVYRNetworkOccupant* piece,
                                                  VYRCrewVehicle& vehicle)
{
    cIVYRNetworkOccupant* next = PieceAfter(piece);
    // A next piece that does not touch this one cannot be driven to, so the vehicle is placed as
    // if the queue ended here and counts as arrived.
    if (next && !AreNeighbours(piece, next))
        next = nullptr;
    _PlaceVehicle(piece, next, vehicle);
    vehicle.arrived = next ? 0 : 1;
    // Stays null when no automaton could be made, as _PlaceVehicle then returns before it sets the
    // piece.
    if (vehicle.piece)
        vehicle.piece->AsOccupant()->SetFlagAndNotify(true, true);
}

void VYRConstructionCrew::_SpawnWorkers()
{
    cIVYRAutomataManager* pedestrians = _CrewManager(kVYRSubsystemPedestrianManager);
    cIVYRPathInfo* info = current ? current->GetPathInfo() : nullptr;
    if (!pedestrians || !info)
        return;
    cPXMersenneTwister& random = VYRRoadConstructionRandom();
    std::vector<cVYRPathPoint> candidates;
    // Each path with at least two points offers three candidate spots on the straight line between
    // its ends, whatever bends lie between: for x from 0 to 16 these are 4, 8 and 12.
    for (const auto& [key, path] : info->GetPathMap())
    {
        if (path.points.size() < 2)
            continue;
        const cVYRPathPoint& p0 = path.points.front();
        const cVYRPathPoint& p1 = path.points.back();
        for (const Float32 f : kCrewWorkerPoints)
        {
            cVYRPathPoint point{p0.x + (p1.x - p0.x) * f, p0.y + (p1.y - p0.y) * f,
                                p0.z + (p1.z - p0.z) * f};
            // Paths that are not 3D get their height from the piece instead of from the path
            // points.
            if (!info->Is3D())
                point.y = current->GetHeightAt(point.x, point.z);
            // The radius is drawn evenly from 0 to 2.5 rather than by area, so spots gather
            // towards the path.
            const Float64 distance = random.RangeDouble(0.0, kCrewWorkerScatter);
            const Float64 angle = random.RangeDouble(0.0, 2.0 * std::numbers::pi);
            point.x += static_cast<Float32>(distance * std::cos(angle));
            point.z += static_cast<Float32>(distance * std::sin(angle));
            candidates.push_back(point);
        }
    }
    // Uniform stays below its argument, as the index drawn in the loop also relies on, so this
    // gives 4 to 7. A piece with one usable path has three candidates and so gets at most three
    // workers.
    const Uint32 count = kCrewWorkersAtLeast + random.Uniform(kCrewWorkersMoreUpTo);
    for (Uint32 i = 0; i < count && !candidates.empty(); ++i)
    {
        const size_t pick = random.Uniform(static_cast<Uint32>(candidates.size()));
        const cVYRPathPoint point = candidates[pick];
        // Erasing the spot keeps two workers from sharing it. A worker that could not be made
        // still uses up its spot and its turn.
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pick));
        const Float32 position[3] = {point.x, point.y, point.z};
        cKWRefPtr<cIVYRAutomaton> worker(pedestrians->CreateAndAddAutomaton(
            kCrewWorkerKind, position, kCrewWorkerFlags, {}, nullptr, 0, nullptr));
        if (!worker)
            continue;
        worker->SetFlag(kVYRAutomatonFlagSelfControl, false);
        // Nothing gives the animations a worker's controller offers, so it keeps its own.
        const Float64 heading = random.RangeDouble(0.0, 2.0 * std::numbers::pi);
        const Float32 facing[3] = {static_cast<Float32>(std::cos(heading)), 0.0f,
                                   static_cast<Float32>(std::sin(heading))};
        worker->SetDirection(facing);
        workers.emplace_back(worker.get());
    }
}

// Makes the automaton if the vehicle has none, otherwise moves the one it has. It then stands at
// the start of a path over the piece, facing the start of the next piece's path. Without a next
// piece the target is the start itself, so the facing is kept and the vehicle counts as arrived.
void VYRConstructionCrew::_PlaceVehicle(cIVYRNetworkOccupant* piece, cIVYRNetworkOccupant* next,
                                        VYRCrewVehicle& vehicle)
{
    cIVYRAutomataManager* vehicles = _CrewManager(kVYRSubsystemVehicleManager);
    if (!vehicle.automaton && vehicles)
    {
        Float32 position[3] = {0.0f, 0.0f, 0.0f};
        if (piece)
            piece->AsOccupant()->GetPosition(position);
        cKWRefPtr<cIVYRAutomaton> made(vehicles->CreateAndAddAutomaton(
            kCrewVehicleKind, position, kCrewVehicleFlags,
            cKWPersistResourceKey(kCrewModelType, kCrewModelGroup, vehicle.modelId), nullptr,
            kCrewVehiclePriority, nullptr));
        if (made)
        {
            made->SetFlag(kVYRAutomatonFlagSelfControl, false);
            vehicle.automaton = made.get();
            vehicle.onRoute = 1;
            vehicle.piece = piece;
        }
    }
    const cKWRefPtr<cIVYRAutomaton> automaton = _CrewAutomaton(vehicle.automaton.get());
    if (!automaton || !vehicles)
        return;
    Uint32 route = 0;
    Float32 start[3];
    bool found = _FindVehiclePath(piece, nullptr, next, route, start);
    Float32 target[3] = {start[0], start[1], start[2]};
    if (next)
    {
        Uint32 unused = 0;
        found = _FindVehiclePath(next, piece, nullptr, unused, target);
    }
    vehicle.piece = piece;
    if (!found)
    {
        const cIVYRCity* city = VYRGetCity();
        const auto* terrain = city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
        // The factor is 1/16, turning a position into a terrain cell: 40 becomes 2.5, cell 2.
        // Without a city or terrain the spot counts as not dry and the fade goes to 0.
        const bool dry =
            terrain && !terrain->CellHasWater(static_cast<Uint32>(start[0] * 0.0625f),
                                              static_cast<Uint32>(start[2] * 0.0625f));
        automaton->StartFade(dry ? 1.0f : 0.0f, 0.0f);
    }
    std::copy(target, target + 3, vehicle.target);
    _CrewPlace(*automaton, start, target);
    cKWRefPtr<cIVYRGroundAutomaton> ground;
    if (found && automaton->QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid()))
    {
        ground->SetPath(piece, route, nullptr, true);
        // A ground vehicle has no follow-up call for a route taken.
        vehicle.arrived = next ? 0 : 1;
        vehicle.onRoute = 1;
        return;
    }
    // With no path to drive, the piece is finished at once and the vehicle stays put until it is
    // routed again.
    VYRFinishPiece(piece);
    vehicle.arrived = 1;
    vehicle.onRoute = 0;
}

// Sets the target and clears arrived, but leaves the vehicle's piece and path alone: it first runs
// out the path it is on, and _TakeUpRoute then moves it over. A vehicle on the last queued piece
// is removed.
void VYRConstructionCrew::_RouteVehicle(VYRCrewVehicle& vehicle)
{
    if (!vehicle.automaton || !vehicle.piece)
        return;
    cIVYRNetworkOccupant* next = PieceAfter(vehicle.piece.get());
    if (!next)
    {
        RemoveVehicle(vehicle);
        return;
    }
    // The bare pointer is used again at the end, after calls that remove or place automata, so a
    // reference is held until then.
    const cKWRefPtr<cIVYRNetworkOccupant> keep = next;
    // The second vehicle is not driven onto the piece being worked on; it is removed and made anew
    // there, already arrived.
    if (&vehicle == &second && next == current.get())
    {
        RemoveVehicle(vehicle);
        _PlaceVehicle(next, nullptr, vehicle);
        vehicle.arrived = 1;
    }
    else
    {
        Uint32 route = 0;
        Float32 start[3];
        if (AreNeighbours(next, vehicle.piece.get()) &&
            _FindVehiclePath(next, vehicle.piece.get(), nullptr, route, start))
        {
            std::copy(start, start + 3, vehicle.target);
            vehicle.arrived = 0;
        }
        else
        {
            _PlaceVehicle(next, nullptr, vehicle);
            vehicle.arrived = 1;
        }
    }
    if (!vehicle.keepHidden)
        next->AsOccupant()->SetFlagAndNotify(true, true);
}

// Called when the old path has ended. It repeats the choices of _RouteVehicle, since the vehicle
// may have got there by another way, and is where a driven vehicle's piece moves on to the next.
void VYRConstructionCrew::_TakeUpRoute(VYRCrewVehicle& vehicle)
{
    if (!vehicle.automaton || !vehicle.piece)
        return;
    const cKWRefPtr<cIVYRNetworkOccupant> next = PieceAfter(vehicle.piece.get());
    if (!next)
    {
        RemoveVehicle(vehicle);
        return;
    }
    if (&vehicle == &second && next == current)
    {
        RemoveVehicle(vehicle);
        _PlaceVehicle(next.get(), nullptr, vehicle);
        return;
    }
    Uint32 route = 0;
    Float32 start[3];
    const cKWRefPtr<cIVYRAutomaton> automaton = _CrewAutomaton(vehicle.automaton.get());
    cKWRefPtr<cIVYRGroundAutomaton> ground;
    if (!AreNeighbours(next.get(), vehicle.piece.get()))
        _PlaceVehicle(next.get(), nullptr, vehicle);
    else if (_FindVehiclePath(next.get(), vehicle.piece.get(), nullptr, route, start) &&
             automaton && automaton->QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid()))
    {
        // The target was set when the vehicle was routed, so only the path changes here. onRoute
        // is still 0 and is refreshed by the AdvanceAlongPath call that follows in
        // AdvanceCrewVehicle.
        ground->SetPath(next.get(), route, nullptr, true);
        vehicle.piece = next;
    }
    else
    {
        _PlaceVehicle(next.get(), nullptr, vehicle);
        vehicle.arrived = 1;
    }
}

void VYRConstructionCrew::AdvanceCrewVehicle(Uint32 elapsedMs, VYRCrewVehicle& vehicle)
{
    if (!vehicle.automaton || vehicle.arrived)
        return;
    // Distance for this call: milliseconds times speed, so the job's speed is in units per
    // millisecond.
    const Float32 step = static_cast<Float32>(elapsedMs) * mpJob->GetVehicleSpeed();
    if (!vehicle.onRoute)
    {
        _TakeUpRoute(vehicle);
        // _TakeUpRoute removes the vehicle when no piece follows its own.
        if (!vehicle.automaton)
            return;
    }
    const cKWRefPtr<cIVYRAutomaton> automaton = _CrewAutomaton(vehicle.automaton.get());
    if (!automaton)
        return;
    Float32 p[3];
    automaton->GetPosition(p);
    cKWRefPtr<cIVYRGroundAutomaton> ground;
    if (automaton->QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid()))
    {
        // Seeded with the present position, so the vehicle stays where it is if the call writes
        // nothing.
        Float32 scratch[3] = {p[0], p[1], p[2]};
        vehicle.onRoute = ground->AdvanceAlongPath(step, scratch, scratch, nullptr, nullptr,
                                                   nullptr)
                              ? 1
                              : 0;
        std::copy(scratch, scratch + 3, p);
    }
    // Snaps to the target when less than one step is left, so the vehicle cannot overshoot and
    // circle it. With a step of 0.5, 0.4 left snaps; 0.55 does not, but still counts as arrived
    // below.
    if (_CrewDistance(p, vehicle.target) < step)
        std::copy(vehicle.target, vehicle.target + 3, p);
    _CrewPlace(*automaton, p, vehicle.target);
    if (_CrewDistance(p, vehicle.target) < kCrewArrivalDistance)
        vehicle.arrived = 1;
}

Sint32 VYRConstructionCrew::_FindOtherSide(cIVYRNetworkOccupant* piece, Sint32 side,
                                           bool exit) const
{
    cIVYRPathInfo* info = piece ? piece->GetPathInfo() : nullptr;
    if (!info || side < 0)
        return -1;
    // Prefers the opposite side, then the two neighbouring ones, and last the same side, a turn
    // back. For side 1 the order is 3, 0, 2, 1.
    for (const Sint32 turn : {2, 3, 1, 0})
    {
        const Sint32 candidate = (side + turn) % 4;
        for (const Uint32 type : {kCrewPlainPathType, mpJob->GetVehiclePathType()})
            for (const Uint8 variant : {0, 1})
            {
                // With exit set, the known side is where the path leaves and the candidate is
                // where it enters; otherwise the roles are swapped.
                const Uint8 from = static_cast<Uint8>(exit ? candidate : side);
                const Uint8 to = static_cast<Uint8>(exit ? side : candidate);
                if (info->FindPathByParts(type, from, to, variant, nullptr))
                    return candidate;
            }
    }
    return -1;
}

bool VYRConstructionCrew::_FindVehiclePath(cIVYRNetworkOccupant* piece,
                                           cIVYRNetworkOccupant* previous,
                                           cIVYRNetworkOccupant* next, Uint32& route,
                                           Float32 (&start)[3]) const
{
    // The start has a value on every return: zero without a piece, the piece's position without a
    // path. _PlaceVehicle relies on this, as it places the vehicle even when no path is found.
    start[0] = start[1] = start[2] = 0.0f;
    if (!piece)
        return false;
    piece->AsOccupant()->GetPosition(start);
    cIVYRPathInfo* info = piece->GetPathInfo();
    if (!info)
        return false;
    // Must come before the searches below, which look for paths of the job's type as well as plain
    // ones.
    if (mpJob->GetVehiclePathType() == kCrewPreparedPathType)
        info->CopyPathsToType(0xff, kCrewPlainPathType, kCrewPreparedPathType, true);
    // A missing or non-adjacent neighbour gives -1. If one side is known, the other is worked out
    // from the paths that exist; a side still at -1 matches any side in _CrewRoute.
    Sint32 entry = previous ? SideTowards(piece, previous) : -1;
    Sint32 exit = next ? SideTowards(piece, next) : -1;
    if (entry < 0 && exit >= 0)
        entry = _FindOtherSide(piece, exit, true);
    else if (exit < 0 && entry >= 0)
        exit = _FindOtherSide(piece, entry, false);
    // Plain paths are tried first, and the job's own type only when none fits.
    for (const Uint32 type : {kCrewPlainPathType, mpJob->GetVehiclePathType()})
        if (const cVYRPathRecord* path = _CrewRoute(*info, type, entry, exit, route))
        {
            const cVYRPathPoint& first = path->points.front();
            start[0] = first.x;
            start[1] = first.y;
            start[2] = first.z;
            return true;
        }
    return false;
}
