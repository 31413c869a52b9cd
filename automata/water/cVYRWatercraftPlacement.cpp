/*
 * Finds places on the water for boats, creates the boats there, and settles which one gives way
 * where routes meet. The launchers pick a spot and go through _CreateBoat to CreateAutomaton,
 * which refuses a spot outside the city or too near another craft; they then set the final
 * position, heading, states and time limits themselves. Berth boats are kept in their entry of
 * mBerths, while free boats come in from one side of the launch area at a time, paced by two
 * static counters. FindStartPosition only answers where a boat could start and creates nothing.
 * The boat's own message handler closes the file: it uses the manager's search to find the craft a
 * thrown rope has landed on.
 */
#include "automata/water/cVYRWatercraftManager.h"

#include "app/VYRAppMessages.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "automata/water/VYRWatercraftKinds.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cVYRCellSpiralIterator.h"
#include "framework/cIKWMessage.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNSurfaceWater.h"
#include "terrain/cITRNTerrain.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kPlacementLaunchFlags = 0x10002;
constexpr Float32 kPlacementSpecialWaitMs = 30000.0f;
constexpr Float32 kPlacementBerthLimitMs = 60000.0f;
constexpr Float32 kPlacementFreeLimitMs = 45000.0f;
constexpr Float32 kPlacementFreeBoatPeriodMs = 10000.0f;
constexpr size_t kPlacementMostFreeBoats = 5;
constexpr Sint32 kPlacementEdgeCells = 3;
constexpr Uint32 kPlacementSailAwayConnection = 9;

Float32 PlacementDistance(const Float32* a, const Float32* b)
{
    const Float32 d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The centre of the cell at sea level.
void PlacementCellCentre(const cIVYRCity& city, Sint32 x, Sint32 z, Float32 (&out)[3])
{
    out[1] = VYRWatercraftSeaLevel();
    city.CellCenterToWorld(x, z, out[0], out[2]);
}

// A uniform value in [0, 1) of the shared generator; none without one.
bool PlacementRandom(Float32& out)
{
    // On false, out is left unwritten, so callers give it a value beforehand or use a fallback.
    cPXMersenneTwister* random = cVYRWatercraftManager::GetSharedRandom();
    if (!random)
        return false;
    out = static_cast<Float32>(random->NextDouble());
    return true;
}

// The traffic network map's cells {x0, z0, x1, z1} where free boats come in; none without it.
const Sint32* PlacementLaunchArea()
{
    const cIVYRCity* city = VYRGetCity();
    const auto* map =
        city ? static_cast<const cIVYRTrafficNetworkMap*>(city->GetTrafficNetworkMap()) : nullptr;
    return map ? map->GetVisibleCellRect() : nullptr;
}

} // namespace

// Starts just past the period of 10000, so the first call of _LaunchFreeBoat does not have to
// wait.
Float32 cVYRWatercraftManager::sFreeBoatTimer = 10001.0f;
Uint32 cVYRWatercraftManager::sEdgeCounter = 0;

// ---- Free water

cIVYRAutomaton* cVYRWatercraftManager::_FindWatercraftNear(const Float32 (&point)[3],
                                                           const cIVYRAutomaton* skip) const
{
    // Returns the first match in list order, which need not be the nearest. A craft of radius 8 is
    // near any point less than 16 away, height included.
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : mAutomata)
    {
        if (!automaton || automaton.get() == skip)
            continue;
        Float32 position[3];
        automaton->GetPosition(position);
        if (2.0f * automaton->GetRadius() > PlacementDistance(position, point))
            return automaton.get();
    }
    return nullptr;
}

// The radius argument goes to the navigability test alone; other craft are measured by their own
// radius. This is looser than CreateAutomaton, which wants twice that radius: with a craft of
// radius 8 at a distance of 12 the cell is free here, yet a boat at its centre is refused.
bool cVYRWatercraftManager::_IsWaterCellFree(Sint32 cellX, Sint32 cellZ, Sint32 radius) const
{
    const cIVYRCity* city = VYRGetCity();
    auto* water = city ? static_cast<cITRNSurfaceWater*>(city->GetSurfaceWater()) : nullptr;
    if (!water || !water->IsCellNavigable(cellX, cellZ, radius, nullptr))
        return false;
    Float32 centre[3];
    PlacementCellCentre(*city, cellX, cellZ, centre);
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : mAutomata)
    {
        if (!automaton)
            continue;
        Float32 position[3];
        automaton->GetPosition(position);
        if (automaton->GetRadius() > PlacementDistance(position, centre))
            return false;
    }
    return true;
}

Uint16 cVYRWatercraftManager::_GetWaterBodyAt(cIVYRLot* lot) const
{
    const cIVYRCity* city = VYRGetCity();
    auto* water = city ? static_cast<cITRNSurfaceWater*>(city->GetSurfaceWater()) : nullptr;
    cIVYRZurGridUint16* bodies = water ? water->GetWaterBodyGrid() : nullptr;
    if (!lot || !bodies)
        return 0;
    Sint32 x1 = 0;
    Sint32 z1 = 0;
    Sint32 x2 = 0;
    Sint32 z2 = 0;
    lot->GetCellRect(x1, z1, x2, z2);
    const Sint32 corners[4][2] = {{x1, z1}, {x1, z2}, {x2, z1}, {x2, z2}};
    // The first corner with a body number decides, and 0 means no water body. Corners outside the
    // city are skipped before the grid is read.
    for (const auto& corner : corners)
        if (city->IsCellInCity(corner[0], corner[1]))
            if (const Uint16 body = bodies->GetValue(corner[0], corner[1]))
                return body;
    return 0;
}

// ---- Creation

cIVYRAutomaton* cVYRWatercraftManager::CreateAutomaton(Uint32 group, const Float32 (&position)[3],
                                                       Uint32 flags, const Float32 (&direction)[3],
                                                       Uint32, Uint8, const cVYROccupantGroup*)
{
    // The spot is checked before anything is made, so a refusal leaves nothing to take back.
    // Callers have to expect null.
    if (_FindWatercraftNear(position, nullptr))
        return nullptr;
    const cIVYRCity* city = VYRGetCity();
    Sint32 x = 0;
    Sint32 z = 0;
    if (!city)
        return nullptr;
    city->WorldToCell(position[0], position[2], x, z);
    if (!city->IsCellInCity(x, z))
        return nullptr;
    cKWRefPtr<cIVYRAutomaton> made;
    made.Attach(cVYRAutomataManager::CreateAutomaton(group, flags, {}, nullptr, 0));
    cVYRWatercraft* boat = VYRWatercraftOf(made.get());
    if (!boat)
        return nullptr;
    // The group's own template gives the boat its drive table and its ferry test; without one
    // the boat keeps the occupant group it was made for.
    if (const cVYROccupantGroup* own =
            mScriptSystem ? mScriptSystem->FindOccupantGroupById(group) : nullptr)
        boat->SetTemplate(own);
    // Placed and turned before it joins the manager's list. A direction of all zeros means that
    // none was given, and the boat keeps the heading it has.
    boat->SetPosition(position);
    if (direction[0] != 0.0f || direction[1] != 0.0f || direction[2] != 0.0f)
        boat->SetDirection(direction);
    AddAutomaton(boat);
    return boat;
}

// Passes no direction, so the launchers set the heading afterwards with SetPositionAndHeading.
cVYRWatercraft* cVYRWatercraftManager::_CreateBoat(Uint32 group, const Float32 (&position)[3])
{
    static constexpr Float32 kNone[3] = {};
    return VYRWatercraftOf(
        CreateAutomaton(group, position, kPlacementLaunchFlags, kNone, 0, 0, nullptr));
}

// Tries the dock of the lot at the requested point first, then searches outwards from that point.
// outHeading is written only when the dock's cell is used; after a search the caller still has its
// own value there. On false, outPosition is not written either.
bool cVYRWatercraftManager::FindStartPosition(Uint32 group, const Float32 (&requested)[3],
                                              Float32 minDistance, Uint32,
                                              Float32 (&outPosition)[3], Uint32,
                                              Float32* outHeading)
{
    const cIVYRCity* city = VYRGetCity();
    if (!HasGroup(group) || !city)
        return false;
    cIVYRLot* lot = _LotAtPoint(requested);
    Uint16 wanted = 0;
    cIVYROccupant* building = nullptr;
    // A ferry terminal is preferred to a launch site when the lot is in both tables.
    if (const auto terminal = lot ? mFerryTerminals.find(lot) : mFerryTerminals.end();
        terminal != mFerryTerminals.end())
        building = terminal->second.building.get();
    else if (const auto site = lot ? mLaunchSites.find(lot) : mLaunchSites.end();
             site != mLaunchSites.end())
        building = site->second.building.get();
    Float32 dock[3];
    Float32 heading[3];
    if (building && _GetDockPoint(building, dock, heading, 0))
    {
        // Read before the dock's cell is tested, because the search below needs the lot's water
        // body when that cell is taken.
        wanted = _GetWaterBodyAt(lot);
        // Two cells out from the dock along its heading: with cells of 16 that is 32.
        const Float32 reach = 2.0f * city->GetCellSizeX();
        Sint32 x = 0;
        Sint32 z = 0;
        city->WorldToCell(dock[0] + heading[0] * reach, dock[2] + heading[2] * reach, x, z);
        if (_IsWaterCellFree(x, z, 2))
        {
            PlacementCellCentre(*city, x, z, outPosition);
            if (outHeading)
                for (int i = 0; i < 3; ++i)
                    outHeading[i] = heading[i];
            return true;
        }
    }
    cVYRCellSpiralIterator spiral;
    spiral.SetBounds(0, 0, city->GetCellCountX(), city->GetCellCountZ());
    Sint32 startX = 0;
    Sint32 startZ = 0;
    city->WorldToCell(requested[0], requested[2], startX, startZ);
    spiral.Start(startX, startZ);
    auto* water = static_cast<cITRNSurfaceWater*>(city->GetSurfaceWater());
    cIVYRZurGridUint16* bodies = water ? water->GetWaterBodyGrid() : nullptr;
    bool found = false;
    Sint32 chosen[2] = {};
    Sint32 x = 0;
    Sint32 z = 0;
    while (spiral.Next(x, z))
    {
        // The smallest distance applies only to a point without a lot. With a lot, the search may
        // take a cell right beside it.
        if (!lot)
        {
            Float32 centre[3];
            PlacementCellCentre(*city, x, z, centre);
            // Taking the requested height leaves only the level distance to compare.
            centre[1] = requested[1];
            if (PlacementDistance(centre, requested) < minDistance)
                continue;
        }
        if (!city->IsCellInCity(x, z))
            continue;
        const Uint16 body = bodies ? bodies->GetValue(x, z) : 0;
        // When the lot gave no water body, the first one the search meets becomes the wanted one,
        // even if that cell itself is not free.
        if (wanted == 0 && body != 0)
            wanted = body;
        if (!_IsWaterCellFree(x, z, 2))
            continue;
        // A free cell of the wanted body ends the search. Without a grid both numbers are 0, so
        // the first free cell is taken.
        if (body == wanted)
        {
            chosen[0] = x;
            chosen[1] = z;
            found = true;
            break;
        }
        // The first free cell in another body is kept as a fallback. With body 3 wanted, a free
        // cell in body 5 is used only if the search ends without a free one in body 3.
        if (!found)
        {
            chosen[0] = x;
            chosen[1] = z;
            found = true;
        }
    }
    if (!found)
        return false;
    PlacementCellCentre(*city, chosen[0], chosen[1], outPosition);
    return true;
}

// ---- Launchers

void cVYRWatercraftManager::_LaunchBerthBoats()
{
    // A launch may add to the table's boats but never to its keys.
    for (auto& [building, berth] : mBerths)
        if (berth.building && !berth.boat)
            _LaunchBerthBoat(berth, ChooseBerthBoatGroup(berth.building.get()));
}

// The boat is created at a provisional spot and then moved, because its radius is known only once
// it exists. On false the berth has no boat, so _LaunchBerthBoats tries it again on its next call.
bool cVYRWatercraftManager::_LaunchBerthBoat(sVYRBerth& entry, Uint32 group)
{
    const cIVYRCity* city = VYRGetCity();
    Float32 dock[3];
    Float32 heading[3];
    if (!city || !_GetDockPoint(entry.building.get(), dock, heading, 0))
        return false;
    Sint32 x = 0;
    Sint32 z = 0;
    city->WorldToCell(dock[0], dock[2], x, z);
    // Docks close to the map's edge get no boat: with 64 cells, x and z must lie between 3 and 61.
    if (x < kPlacementEdgeCells || x > city->GetCellCountX() - kPlacementEdgeCells ||
        z < kPlacementEdgeCells || z > city->GetCellCountZ() - kPlacementEdgeCells)
        return false;
    Float32 near[3];
    for (int i = 0; i < 3; ++i)
        near[i] = dock[i] + heading[i] * 0.5f;
    // The heading turned a quarter in the level plane, (0, 0, 1) to (1, 0, 0). An upright heading
    // leaves it zero, and the length test avoids dividing by that.
    Float32 side[3] = {heading[2], 0.0f, -heading[0]};
    const Float32 sideLength = std::sqrt(side[0] * side[0] + side[2] * side[2]);
    if (sideLength > 0.0f)
        for (Float32& c : side)
            c /= sideLength;
    // The default group lies ahead of the dock, and other groups lie beside it.
    const bool ahead = group == kVYRBerthBoatGroupDefault;
    Float32 start[3];
    for (int i = 0; i < 3; ++i)
        start[i] = ahead ? near[i] : near[i] + side[i] * 32.0f;
    cVYRWatercraft* boat = _CreateBoat(group, start);
    if (!boat)
        return false;
    const Float32 half = boat->GetRadius();
    Float32 placed[3];
    // With a radius of 8, a default boat goes 12 ahead of the near point, and another goes 8 to
    // the side instead of the 32 it was created at.
    for (int i = 0; i < 3; ++i)
        placed[i] = ahead ? near[i] + heading[i] * 1.5f * half : near[i] + side[i] * half;
    boat->SetPositionAndHeading(placed, heading);
    entry.boat = boat;
    const auto push = [boat](Uint32 id, Float32 duration)
    { boat->PushState(id, nullptr, duration, false, 0, 0, nullptr); };
    if (IsSpecialWatercraft(boat))
    {
        if (boat->GetCurrentStateId() != 0)
            push(0, -1.0f);
        push(kVYRWatercraftStateDockAtTarget, -1.0f);
        Float32 r = 0.0f;
        // Pushed last, so the wait comes before the docking pushed under it. A draw of 0.5 gives
        // 45000 ms; without a generator the wait is 30000 ms.
        push(kVYRWatercraftStateStopped,
             PlacementRandom(r) ? (r + 1.0f) * kPlacementSpecialWaitMs : kPlacementSpecialWaitMs);
        auto* neighbours = static_cast<cIVYRNeighborsSimulator*>(city->GetNeighborsSimulator());
        auto* traffic = static_cast<cIVYRTrafficSimulator*>(city->GetTrafficSimulator());
        cVYRNeighborConnectionList connections;
        if (neighbours)
            neighbours->GetConnectionsOfKind(kPlacementSailAwayConnection, connections);
        Sint32 fromX = 0;
        Sint32 fromZ = 0;
        city->WorldToCell(placed[0], placed[2], fromX, fromZ);
        for (const cKWRefPtr<cIVYRNeighborConnection>& connection : connections)
        {
            if (!connection || !traffic)
                continue;
            Sint32 cx = 0;
            Sint32 cz = 0;
            connection->GetCell(cx, cz);
            // A connection's cell may lie one step outside the map, and the path search gets the
            // cell just inside: -1 becomes 0, and 64 on a map of 64 cells becomes 63.
            cx += cx < 0 ? 1 : cx == city->GetCellCountX() ? -1 : 0;
            cz += cz < 0 ? 1 : cz == city->GetCellCountZ() ? -1 : 0;
            cVYRTrafficPathRecord path;
            // The first connection that can be reached by water wins. Returning here skips the
            // berth's time limit below, since this boat now has somewhere to go.
            if (traffic->FindWaterPath(fromX, fromZ, cx, cz, path))
            {
                boat->SetDestination(path, entry.building.get());
                return true;
            }
        }
    }
    // A boat that is already stopped keeps the wait it was given, without a second stop on top of
    // it.
    if (boat->GetCurrentStateId() != kVYRWatercraftStateStopped)
    {
        push(kVYRWatercraftStateStopped, -1.0f);
        boat->SetTimeLimit(kPlacementBerthLimitMs);
        boat->ResetMotionHistory();
    }
    return true;
}

void cVYRWatercraftManager::_LaunchFreeBoat(Float32 dt)
{
    // The call that brings the timer past the period still returns: 9990 plus 20 gives 10010, and
    // only the next call goes on. From then on the timer stands still until a boat is launched.
    if (sFreeBoatTimer < kPlacementFreeBoatPeriodMs)
    {
        sFreeBoatTimer += dt;
        return;
    }
    if (mFreeBoats.size() > kPlacementMostFreeBoats || mLaunchSites.empty())
        return;
    Uint32 group = kVYRFreeBoatGroup;
    Float32 r = 0.0f;
    // The draw is made again on each call once the timer has run out. About one call in 20 passes
    // while the drive tool is active, and half of those bring a towable boat; otherwise about one
    // in 10 passes. Without a generator there is no draw and the launch goes ahead.
    if (PlacementRandom(r))
    {
        if (IsDriveToolActive())
        {
            if (r > 0.05f)
                return;
            Float32 second = 0.0f;
            PlacementRandom(second);
            if (second > 0.5f)
                group = kVYRTowableBoatGroup;
        }
        else if (r > 0.1f)
            return;
    }
    const cIVYRCity* city = VYRGetCity();
    const Sint32* rect = PlacementLaunchArea();
    // A rectangle can only come from an existing city, so this test covers the city pointer used
    // below as well.
    if (!rect)
        return;
    Float32 target[3];
    PlacementCellCentre(*city, (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2, target);
    std::vector<std::pair<Sint32, Sint32>> cells;
    _ListEdgeCells(sEdgeCounter, cells);
    // Moves on even if no boat can be placed, so the next attempt tries another side instead of a
    // blocked one again.
    ++sEdgeCounter;
    for (const auto& [x, z] : cells)
    {
        if (!city->IsCellInCity(x, z) || !_IsWaterCellFree(x, z, 2))
            continue;
        Float32 position[3];
        PlacementCellCentre(*city, x, z, position);
        cVYRWatercraft* boat = _CreateBoat(group, position);
        // CreateAutomaton can refuse a cell that passed the test above, as it keeps a wider
        // distance; the next cell is then tried.
        if (!boat)
            continue;
        // Reset only after a boat has been made, so a failed attempt does not cost another full
        // period.
        sFreeBoatTimer = 0.0f;
        // Points from the edge to the middle of the area. Both ends are at sea level, so the
        // heading is level.
        Float32 heading[3] = {target[0] - position[0], target[1] - position[1],
                              target[2] - position[2]};
        const Float32 length = PlacementDistance(target, position);
        if (length > 0.0f)
            for (Float32& c : heading)
                c /= length;
        boat->SetPositionAndHeading(position, heading);
        boat->SetTimeLimit(kPlacementFreeLimitMs);
        boat->ResetMotionHistory();
        boat->SetStranded(group == kVYRTowableBoatGroup);
        mFreeBoats.emplace_back(boat);
        return;
    }
}

// Appends one side of the launch area and does not clear the list first. For {2, 3, 5, 6}, counter
// 0 gives (2,3), (3,3), (4,3) and counter 1 gives (5,3), (5,4), (5,5). The order of the sides
// holds when the counter wraps, because its range is a multiple of 4.
void cVYRWatercraftManager::_ListEdgeCells(Uint32 counter,
                                           std::vector<std::pair<Sint32, Sint32>>& cells)
{
    const Sint32* rect = PlacementLaunchArea();
    if (!rect)
        return;
    const Sint32 x0 = rect[0];
    const Sint32 z0 = rect[1];
    const Sint32 x1 = rect[2];
    const Sint32 z1 = rect[3];
    switch (counter % 4)
    {
        case 0:
            for (Sint32 i = 0; i < x1 - x0; ++i)
                cells.emplace_back(x0 + i, z0);
            break;
        case 1:
            for (Sint32 j = 0; j < z1 - z0; ++j)
                cells.emplace_back(x1, z0 + j);
            break;
        case 2:
            for (Sint32 i = 0; i < x1 - x0; ++i)
                cells.emplace_back(x0 + i, z1);
            break;
        default:
            for (Sint32 j = 0; j < z1 - z0; ++j)
                cells.emplace_back(x0, z0 + j);
            break;
    }
}

// ---- Right of way

Uint32 cVYRWatercraftManager::_GetRightOfWayRank(cVYRWatercraft* boat)
{
    if (!boat)
        return 3;
    if (boat->IsFerry())
        return 0;
    // A lower rank goes first: ferries have 0, size class 3 has 1, class 2 has 2, and the
    // remaining boats share 3 with a null pointer.
    const Uint32 size = WatercraftSizeClass(boat);
    return size == 3 ? 1 : size == 2 ? 2 : 3;
}

// Each pair is met twice, once from either side, and the ranks are looked up anew each time. Boats
// without a route neither block nor yield.
void cVYRWatercraftManager::_ResolvePathConflicts()
{
    for (const cKWRefPtr<cIVYRAutomaton>& first : mAutomata)
    {
        cVYRWatercraft* a = VYRWatercraftOf(first.get());
        if (!a || a->GetRoute().empty())
            continue;
        const Uint32 rankA = _GetRightOfWayRank(a);
        for (const cKWRefPtr<cIVYRAutomaton>& second : mAutomata)
        {
            cVYRWatercraft* b = VYRWatercraftOf(second.get());
            if (!b || b == a || b->GetRoute().empty())
                continue;
            const Uint32 rankB = _GetRightOfWayRank(b);
            bool yielded = false;
            // The last point of a route is not compared. Writing i + 1 < size rather than
            // subtracting from size keeps an empty route from wrapping the unsigned value.
            for (size_t i = 0; !yielded && i + 1 < a->GetRoute().size(); ++i)
                for (size_t j = 0; !yielded && j + 1 < b->GetRoute().size(); ++j)
                {
                    const cVYRWatercraftRoutePoint& p = a->GetRoute()[i];
                    const cVYRWatercraftRoutePoint& q = b->GetRoute()[j];
                    if (p.x != q.x || p.z != q.z)
                        continue;
                    if (rankA == 0 && rankB == 0)
                    {
                        a->PushState(kVYRWatercraftStateRemove, nullptr, -1.0f, false, 0, 0,
                                     nullptr);
                        continue;
                    }
                    // The higher rank number gives way at the shared cell: with a at 3 and b at 1,
                    // a's route is blocked after i. On equal ranks it is b that yields. The first
                    // such cell settles this pass over the pair.
                    if (rankA > rankB)
                        a->BlockRouteAfter(static_cast<Sint32>(i));
                    else
                        b->BlockRouteAfter(static_cast<Sint32>(j));
                    yielded = true;
                }
        }
    }
}

// ---- The boat's side: the rope that lands

bool cVYRWatercraft::DoMessage(cIKWMessage* message)
{
    bool handled = false;
    if (message && message->GetType() == kVYRMessagePostCityInit)
    {
        // The table is found through the boat's template, so this reads whichever template is set
        // when the city has been loaded.
        LoadDriveParameters();
        handled = true;
    }
    else if (message && message->GetType() == kVYRMessageRopeLanded && mRopeThrow)
    {
        // Cleared whether or not the rope hit anything, so one throw answers to one landing
        // message.
        mRopeThrow = 0;
        handled = true;
        auto* source = dynamic_cast<cIVYRRopeHitSource*>(message->GetObject(1));
        cVYRWatercraftManager* manager = GetManager();
        sVYRRopeHit hit;
        if (source)
            source->FillRopeHit(hit);
        // hit is filled only when there is a source, so source has to be tested before the flags
        // are read. Passing this keeps the thrower from catching itself.
        cVYRWatercraft* other = source && (hit.flags[1] & 1) && manager
                                    ? VYRWatercraftOf(manager->_FindWatercraftNear(hit.point, this))
                                    : nullptr;
        const Uint32 state = other ? other->GetCurrentStateId() : 0;
        // Only boats of the towable group can be taken in tow, and not those aground, sinking,
        // being removed or leaving.
        if (other && other->IsInGroup(kVYRTowableBoatGroup) &&
            state != kVYRWatercraftStateRunAground && state != kVYRWatercraftStateSinking &&
            state != kVYRWatercraftStateRemove && state != kVYRWatercraftStateLeave)
        {
            mTowPartner = other;
            other->mTowedBy = this;
            // The idle state is popped before the tow is pushed, so the boat does not fall back
            // into docking, queueing or waiting once the tow state ends.
            if (state == kVYRWatercraftStateDocking || state == kVYRWatercraftStateQueued ||
                state == kVYRWatercraftStateStopped)
                other->PopState();
            other->_PushState(kVYRWatercraftStateTowed);
            // A boat that takes another in tow stops counting as towed itself.
            mTowedBy.Reset();
        }
    }
    // The base stands first in the expression, so it receives the message even when it has been
    // handled here.
    return cVYRAutomatonBase::DoMessage(message) || handled;
}
