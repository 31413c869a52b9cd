/*
 * Keeps the route slots of the ferry terminals in step with the traffic simulator and puts boats
 * on slots that lack one. _SyncFerryRoutes adds, refreshes and drops slots; _LaunchFerries picks
 * slots whose terminals and paths can be used and has _LaunchFerry create, place and start the
 * boat. Both get the two dock records of a route from _ComputeRouteEnds, which places an end by
 * _GetDockPoint or by the first free water cell of a path. The slot's ferry reference ties the
 * passes together: an empty one asks for a launch.
 */
#include "automata/water/cVYRWatercraftManager.h"

#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "automata/water/VYRWatercraftKinds.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/traffic/cVYRPathIterator.h"
#include "terrain/cITRNTerrain.h"

#include <cmath>
#include <cstring>

namespace
{

constexpr Uint32 kFerriesCreateFlags = 0x10002;
// Ferries are not launched within this many cells of the city's edge.
constexpr Sint32 kFerriesEdgeCells = 3;
// Indexed by building orientation; 1, for example, faces negative x.
constexpr Float32 kFerriesFacing[4][3] = {{0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}};

// The same connection: the same origin and, by the incoming route's own flag, the same
// destination or the same edge cell.
bool FerriesMatch(const sVYRFerryService& held, const sVYRFerryService& incoming)
{
    if (held.originLot != incoming.originLot)
        return false;
    if (!incoming.isLanding)
        return held.targetLot == incoming.targetLot;
    return held.connX == incoming.connX && held.connZ == incoming.connZ;
}

bool FerriesNormalise(Float32 (&v)[3])
{
    const Float32 squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // The negated test also catches NaN; on false the vector is left as it was.
    if (!(squared > 0.0f))
        return false;
    const Float32 inverse = 1.0f / std::sqrt(squared);
    for (Float32& c : v)
        c *= inverse;
    return true;
}

// Position and heading are left alone, so it may run before or after FerriesPlaceEnd.
void FerriesFillEnd(cVYRFerryDock& end, cIVYRLot* terminal, const cVYRTrafficPathRecord& path)
{
    end.terminal = terminal;
    end.path = path;
    end.reserved = 0;
    end.cursor = 0;
    end.cursorSet = 0;
    end.isSet = 1;
}

void FerriesPlaceEnd(cVYRFerryDock& end, const Float32 (&dock)[3], const Float32 (&heading)[3],
                     Float32 halfLength)
{
    for (int i = 0; i < 3; ++i)
    {
        // Moves the boat out from the dock by half its length: a dock at z 100 facing positive z
        // with a half length of 8 gives 108.
        end.position[i] = dock[i] + heading[i] * halfLength;
        end.heading[i] = heading[i];
    }
}

// A lot the zone developer no longer has at its own cells has left the city.
bool FerriesLotStands(const cIVYRCity& city, cIVYRLot* lot)
{
    if (!lot)
        return false;
    // Without a zone developer there is nothing to check against, and the lot counts as standing.
    const auto* lots = static_cast<const cIVYRZoneDeveloper*>(city.GetLotManager());
    if (!lots)
        return true;
    Sint32 x1 = 0;
    Sint32 z1 = 0;
    Sint32 x2 = 0;
    Sint32 z2 = 0;
    lot->GetCellRect(x1, z1, x2, z2);
    return lots->GetLot(x1, z1, false) == lot;
}

// The traffic simulator's record names lots that may have gone and cells read from its data.
bool FerriesRouteUsable(const sVYRFerryService& route)
{
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return false;
    // A landing route is told apart by its edge cell, so its target lot is not checked.
    return FerriesLotStands(*city, route.originLot) &&
           (route.isLanding || FerriesLotStands(*city, route.targetLot)) &&
           cVYRWatercraftManager::_IsPathInCity(*city, route.route) &&
           cVYRWatercraftManager::_IsPathInCity(*city, route.reverseRoute);
}

} // namespace

// A path without cells passes.
bool cVYRWatercraftManager::_IsPathInCity(const cIVYRCity& city, const cVYRTrafficPathRecord& path)
{
    cVYRPathIterator cells;
    cells.Begin(path);
    cVYRPathStep step;
    while (cells.Next(step))
        if (!city.IsCellInCity(step.x, step.z))
            return false;
    return true;
}

// The holds are renewed together with the route, so they refer to the same lots as the record.
void sVYRFerryRouteSlot::SetRoute(const sVYRFerryService& from)
{
    route = from;
    originHold = from.originLot;
    destinationHold = from.targetLot;
}

// Side 0 gives the point half the depth in front of the building's position: at z 50, 20 deep and
// facing positive z, the dock is at z 60. Another side moves a third of that depth sideways,
// towards positive x for the same building. On false the position may already have been written,
// so use the outputs only on true.
bool cVYRWatercraftManager::_GetDockPoint(cIVYROccupant* building, Float32 (&position)[3],
                                          Float32 (&heading)[3], Uint8 side) const
{
    if (!building)
        return false;
    const cIVYRCity* city = VYRGetCity();
    const auto* terrain = city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
    building->GetPosition(position);
    position[1] = terrain ? terrain->GetSeaLevel() : 0.0f;
    cKWRefPtr<cIVYRBuildingOccupant> face;
    if (!building->QueryInterface(kVYRBuildingOccupantIID, face.AsPPVoid()) || !face)
        return false;
    // The mask keeps the index inside the four-row table.
    const Uint32 orientation = static_cast<Uint32>(face->GetOrientation()) & 3;
    Float32 minimum[3];
    Float32 maximum[3];
    building->GetBoundingBox(minimum, maximum);
    std::memcpy(heading, kFerriesFacing[orientation], sizeof(heading));
    const Float32 extent = std::fabs(heading[2]) >= std::fabs(heading[0]) ? maximum[2] - minimum[2]
                                                                          : maximum[0] - minimum[0];
    FerriesNormalise(heading);
    if (side == 0)
        for (int i = 0; i < 3; ++i)
            position[i] += heading[i] * extent * 0.5f;
    else
    {
        Float32 right[3] = {heading[2], 0.0f, -heading[0]};
        FerriesNormalise(right);
        for (int i = 0; i < 3; ++i)
            position[i] += right[i] * extent * 0.33333334f;
    }
    return true;
}

void cVYRWatercraftManager::_ComputeRouteEnds(sVYRWatercraftTerminal& origin,
                                              sVYRFerryRouteSlot& slot, cVYRFerryDock& a,
                                              cVYRFerryDock& b)
{
    // The ferry has to be in the slot already, or the ends are spaced for a radius of 1.
    const Float32 halfLength = slot.ferry ? slot.ferry->GetRadius() : 1.0f;
    Float32 dock[3];
    Float32 heading[3];
    // Without a dock point the end keeps the position and heading it had.
    if (_GetDockPoint(origin.building.get(), dock, heading, 0))
        FerriesPlaceEnd(a, dock, heading, halfLength);
    FerriesFillEnd(a, slot.route.originLot, slot.route.route);
    // The early returns below leave b marked as not set.
    b.isSet = 0;
    if (slot.route.isLanding)
    {
        const cIVYRCity* city = VYRGetCity();
        if (!city)
            return;
        cVYRPathIterator cells;
        cells.Begin(slot.route.reverseRoute);
        cVYRPathStep free;
        cVYRPathStep next;
        Uint32 taken = 0;
        bool found = false;
        while (!found && cells.Next(free))
        {
            ++taken;
            found = _IsWaterCellFree(free.x, free.z, 2);
        }
        // A second cell is needed for the heading, so a path whose first free cell is its last
        // yields no end.
        if (!found || !cells.Next(next))
            return;
        const auto* terrain = static_cast<const cITRNTerrain*>(city->GetTerrain());
        const Float32 sea = terrain ? terrain->GetSeaLevel() : 0.0f;
        Float32 c1[3] = {0.0f, sea, 0.0f};
        Float32 c2[3] = {0.0f, sea, 0.0f};
        city->CellCenterToWorld(free.x, free.z, c1[0], c1[2]);
        city->CellCenterToWorld(next.x, next.z, c2[0], c2[2]);
        for (int i = 0; i < 3; ++i)
        {
            b.position[i] = c1[i];
            b.heading[i] = c2[i] - c1[i];
        }
        b.terminal.Reset();
        b.path = slot.route.reverseRoute;
        // Counts the cells already read: if the third is the first free one, the fourth gave the
        // heading and the cursor is 4.
        b.cursor = taken + 1;
        b.reserved = 0;
        b.cursorSet = 0;
        b.isSet = 1;
        return;
    }
    sVYRWatercraftTerminal* destination = _FindTerminal(slot.route.targetLot);
    if (!destination)
    {
        // An unknown destination terminal makes both ends the origin.
        b = a;
        return;
    }
    if (_GetDockPoint(destination->building.get(), dock, heading, 0))
        FerriesPlaceEnd(b, dock, heading, halfLength);
    FerriesFillEnd(b, slot.route.targetLot, slot.route.reverseRoute);
}

// Without a city or traffic simulator the list stays empty, so all slots are dropped and their
// ferries sent away.
void cVYRWatercraftManager::_SyncFerryRoutes()
{
    const cIVYRCity* city = VYRGetCity();
    auto* traffic =
        city ? static_cast<cIVYRTrafficSimulator*>(city->GetTrafficSimulator()) : nullptr;
    cVYRFerryServiceList routes;
    if (traffic)
        traffic->GetFerryServices(routes);
    for (const sVYRFerryService& route : routes)
    {
        sVYRWatercraftTerminal* terminal = _FindTerminal(route.originLot);
        if (!terminal)
            continue;
        sVYRFerryRouteSlot* match = nullptr;
        for (sVYRFerryRouteSlot& slot : terminal->routes)
            if (FerriesMatch(slot.route, route))
            {
                match = &slot;
                break;
            }
        if (!match)
        {
            terminal->routes.emplace_back().SetRoute(route);
            continue;
        }
        // A matching slot still takes the new record, because its paths may differ, and a ferry
        // already in the slot gets fresh ends.
        match->SetRoute(route);
        if (match->ferry)
        {
            cVYRFerryDock a;
            cVYRFerryDock b;
            _ComputeRouteEnds(*terminal, *match, a, b);
            match->ferry->SetRouteEnds(a, b, false);
        }
    }
    // Holding references here keeps the ferries alive after their slots are erased.
    std::vector<cKWRefPtr<cVYRWatercraft>> dropped;
    for (auto& [lot, terminal] : mFerryTerminals)
        std::erase_if(terminal.routes,
                      [&routes, &dropped](sVYRFerryRouteSlot& slot)
                      {
                          for (const sVYRFerryService& route : routes)
                              if (FerriesMatch(slot.route, route))
                                  return false;
                          if (slot.ferry)
                              dropped.push_back(slot.ferry);
                          return true;
                      });
    // Sent away once their slots are gone.
    for (const cKWRefPtr<cVYRWatercraft>& ferry : dropped)
        ferry->PushState(kVYRWatercraftStateRemove, nullptr, -1.0f, false, 0, 0, nullptr);
}

void cVYRWatercraftManager::_LaunchFerries()
{
    for (auto& [lot, terminal] : mFerryTerminals)
    {
        // A terminal whose berth is taken on arrival here, or whose lot has a condition other than
        // 0, is passed over.
        if (terminal.berthHolder || !terminal.lot || terminal.lot->GetCondition() != 0 ||
            terminal.routes.empty())
            continue;
        for (sVYRFerryRouteSlot& slot : terminal.routes)
        {
            if (slot.ferry)
                continue;
            sVYRWatercraftTerminal* destination =
                slot.route.isLanding ? nullptr : _FindTerminal(slot.route.targetLot);
            // A landing route, or a target without a terminal, has no destination here and is not
            // held back by this check.
            if (destination && destination->lot && destination->lot->GetCondition() != 0)
                continue;
            if (!FerriesRouteUsable(slot.route))
                continue;
            _LaunchFerry(terminal, destination, slot);
        }
    }
}

// Returns false without touching the slot if the origin is too near the edge or no boat could be
// created.
bool cVYRWatercraftManager::_LaunchFerry(sVYRWatercraftTerminal& origin,
                                         sVYRWatercraftTerminal* destination,
                                         sVYRFerryRouteSlot& slot)
{
    const Uint32 group = slot.route.kind == 1 ? kVYRFerryGroupKindOne : kVYRFerryGroupOther;
    const cIVYRCity* city = VYRGetCity();
    if (origin.building && city)
    {
        Float32 position[3];
        origin.building->GetPosition(position);
        Sint32 x = 0;
        Sint32 z = 0;
        city->WorldToCell(position[0], position[2], x, z);
        // With 64 cells, columns 3 to 61 are allowed.
        if (x < kFerriesEdgeCells || x > city->GetCellCountX() - kFerriesEdgeCells ||
            z < kFerriesEdgeCells || z > city->GetCellCountZ() - kFerriesEdgeCells)
            return false;
    }
    // The real position depends on the boat's radius, so the boat is created first and placed once
    // the ends are known.
    static constexpr Float32 kSomewhere[3] = {1.0f, 1.0f, 1.0f};
    static constexpr Float32 kNoDirection[3] = {};
    cKWRefPtr<cVYRWatercraft> boat(VYRWatercraftOf(
        CreateAutomaton(group, kSomewhere, kFerriesCreateFlags, kNoDirection, 0, 0, nullptr)));
    if (!boat)
        return false;
    if (boat->GetCurrentStateId() != 0)
        boat->PushState(0, nullptr, -1.0f, false, 0, 0, nullptr);
    // Must come before _ComputeRouteEnds, which reads the radius from slot.ferry.
    slot.ferry = boat;
    cVYRFerryDock a;
    cVYRFerryDock b;
    // Cleared first because _ComputeRouteEnds may leave parts of an end unwritten.
    cVYRWatercraft::ClearDockRecord(a);
    cVYRWatercraft::ClearDockRecord(b);
    _ComputeRouteEnds(origin, slot, a, b);
    if (slot.startAtOrigin)
    {
        boat->SetPositionAndHeading(a.position, a.heading);
        // The end the boat stands at is passed first, and the terminal there is marked as
        // occupied.
        boat->SetRouteEnds(a, b, true);
        origin.berthHolder = boat;
    }
    else
    {
        boat->SetPositionAndHeading(b.position, b.heading);
        boat->SetRouteEnds(b, a, true);
        if (destination)
            destination->berthHolder = boat;
    }
    // The slot's next ferry starts from the other end.
    slot.startAtOrigin = slot.startAtOrigin ? 0 : 1;
    return true;
}
