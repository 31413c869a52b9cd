#include "networks/VYRConstructionCrew.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "networks/cVYRRoadConstructionJob.h"

#include <algorithm>
#include <cstdlib>

VYRConstructionCrew::VYRConstructionCrew(cVYRRoadConstructionJob& job)
    : timeMs(static_cast<Uint32>(job.GetPieceTimeMs())), mpJob(&job)
{
    lead.keepHidden = 0;
    lead.modelId = job.GetVehicleModelA();
    second.keepHidden = 1;
    second.modelId = job.GetVehicleModelB();
}

Sint32 VYRConstructionCrew::SideTowards(cIVYRNetworkOccupant* piece, cIVYRNetworkOccupant* other)
{
    if (!piece || !other)
        return -1;
    Sint32 x = 0, z = 0, ox = 0, oz = 0;
    piece->GetCell(x, z);
    other->GetCell(ox, oz);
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
    current = queue.front();
    dust = StartDustEffect(current.get());
    // Waits for automata/: four to seven workers around the current piece, at the quarter
    // points of its paths, drawn from VYRRoadConstructionRandom().
    _PostMessage(kVYRMsgConstructionRoadCrewStart, current.get(), 1, current->GetFlags());
    _PlaceVehicleTowardNext(current.get(), lead);
}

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
    // Waits for automata/: remove every worker through the pedestrian manager.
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
    // Waits for automata/: the workers on the new piece.
    timer.Start();
    timeMs = static_cast<Uint32>(mpJob->GetPieceTimeMs());
    SendLeadVehicleOn();
    if (!adjacent)
        RemoveVehicle(second);
    else if (!second.automaton)
        // Waits for automata/: the vehicle is placed on the previous piece toward the new one.
        second.arrived = 1;
    // Waits for automata/: a second vehicle that exists is routed along the queue.
    _PostMessage(kVYRMsgConstructionRoadCrewMove, current.get(), 0, current->GetFlags());
    return true;
}

void VYRConstructionCrew::SendLeadVehicleOn()
{
    if (lead.automaton && lead.piece && lead.piece == second.piece)
        RemoveVehicle(lead);
    if (!lead.automaton)
        _PlaceVehicleTowardNext(current.get(), lead);
    // Waits for automata/: a lead vehicle that exists is routed along the queue and shows the
    // piece it is routed onto.
}

void VYRConstructionCrew::RemoveVehicle(VYRCrewVehicle& vehicle)
{
    // Waits for automata/: the automaton's slot 40 with the job, then the vehicle manager
    // removes it.
    vehicle.automaton = nullptr;
    vehicle.piece = nullptr;
}

void VYRConstructionCrew::_PlaceVehicleTowardNext(cIVYRNetworkOccupant* piece,
                                                  VYRCrewVehicle& vehicle)
{
    cIVYRNetworkOccupant* next = PieceAfter(piece);
    if (next && !AreNeighbours(piece, next))
        next = nullptr;
    // Waits for automata/: the vehicle manager makes the vehicle (kind 0x4002, the model of
    // modelId) on the piece and sends it along the piece's route toward the next piece, found
    // through the path information (paths/); without a route the piece opens at once.
    vehicle.arrived = next ? 0 : 1;
    if (vehicle.piece)
        vehicle.piece->AsOccupant()->SetFlagAndNotify(true, true);
}
