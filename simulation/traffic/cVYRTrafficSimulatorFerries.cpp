/*
 * Links ferry terminals with each other and with water connections to neighbours, and answers
 * queries about the resulting routes and their passenger counts. _BeginFerryPass closes the
 * running counts, reloads the water connections and rewinds the pass; ComputeFerryRoutes then
 * advances it in time slices through ConnectTerminals and ConnectToWaterConnection until it
 * returns true. The routes live inside the terminal records, and a route to another terminal is
 * keyed by that terminal's entry cell. GetFerryServices reads the counts closed by
 * _BeginFerryPass, so it describes the previous counting period, not the one in progress.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{

cVYRZurTimeSliceTuning gFerryPassTuning;

constexpr Uint32 kFerryWaterConnectionKind = 9;

// The cost grows linearly with the length of the water path: 250 nodes give 250 * 0.01 = 2.5.
Float32 _FerryCost(Uint32 nodes)
{
    return static_cast<Float32>(static_cast<Sint32>(nodes)) * 0.01f;
}

} // namespace

// Stores the terminal and indexes it by its entry cell and by its exit cell. Both maps hold
// iterators into mFerryTerminals, so a terminal must leave the maps before it leaves the list. The
// returned reference is to the stored record, not to the argument.
sVYRFerryTerminal& cVYRTrafficSimulator::EnterFerryTerminal(sVYRFerryTerminal terminal)
{
    mFerryTerminals.push_back(std::move(terminal));
    const auto added = std::prev(mFerryTerminals.end());
    // Only kinds 0 and 1 have a counter; a terminal of another kind is stored and indexed but not
    // counted.
    if (added->kind < 2)
        ++mFerryTerminalCounts[added->kind];
    // Assignment replaces an earlier entry, so if two terminals share a cell the lookup finds the
    // one entered last.
    mFerryTerminalsByEntry[VYRTrafficCellKey(added->entryX, added->entryZ)] = added;
    mFerryTerminalsByExit[VYRTrafficCellKey(added->exitX, added->exitZ)] = added;
    return *added;
}

// One path search serves both directions: it yields the node count and a route each way, and each
// terminal gets its own record. The two terminals must be different objects, because adding a
// route to `a` may move its vector while `r2` still has to point into the vector of `b`.
void cVYRTrafficSimulator::ConnectTerminals(sVYRFerryTerminal& a, sVYRFerryTerminal& b)
{
    const Uint16 aKey = VYRTrafficCellKey(a.entryX, a.entryZ);
    const Uint16 bKey = VYRTrafficCellKey(b.entryX, b.entryZ);
    const auto find = [](sVYRFerryTerminal& t, Uint16 key)
    {
        return std::find_if(t.terminalRoutes.begin(), t.terminalRoutes.end(),
                            [key](const sVYRFerryTerminalRoute& r) { return r.targetKey == key; });
    };
    auto r1 = find(a, bKey);
    auto r2 = find(b, aKey);
    Uint32 nodes = 0;
    std::vector<Uint8> forward;
    std::vector<Uint8> backward;
    if (!mpWaterPathFinder || !mpWaterPathFinder->FindWaterPath(a.waterX, a.waterZ, b.waterX,
                                                                 b.waterZ, nodes, &forward,
                                                                 &backward))
    {
        // Without a path finder or a path, a route left from an earlier pass is removed on both
        // sides, along with the counts it carried.
        if (r1 != a.terminalRoutes.end())
            a.terminalRoutes.erase(r1);
        if (r2 != b.terminalRoutes.end())
            b.terminalRoutes.erase(r2);
        return;
    }
    const auto set = [&](sVYRFerryTerminal& from, decltype(r1) at, Uint16 targetKey,
                         const sVYRFerryTerminal& target, std::vector<Uint8>& route)
    {
        // An existing record is updated in place, so its passenger counts survive the
        // recomputation; only a new link gets a fresh record.
        sVYRFerryTerminalRoute& r =
            at != from.terminalRoutes.end() ? *at : from.terminalRoutes.emplace_back();
        r.targetKey = targetKey;
        r.cost = _FerryCost(nodes);
        r.targetExitX = target.exitX;
        r.targetExitZ = target.exitZ;
        r.route = std::move(route);
    };
    set(a, r1, bKey, b, forward);
    set(b, r2, aKey, a, backward);
}

// Links a terminal to the neighbour connection at (x, z). The water path ends at the border cell
// that ClampToBorder yields, while the record is identified by the unclamped connection cell.
void cVYRTrafficSimulator::ConnectToWaterConnection(sVYRFerryTerminal& terminal, Sint32 x,
                                                    Sint32 z)
{
    Sint32 lx = 0;
    Sint32 lz = 0;
    // A negative result ends the call before the search, which leaves a landing route from an
    // earlier pass as it was.
    if (ClampToBorder(x, z, lx, lz) < 0)
        return;
    auto found = std::find_if(terminal.landingRoutes.begin(), terminal.landingRoutes.end(),
                              [x, z](const sVYRFerryLandingRoute& r)
                              { return r.connX == x && r.connZ == z; });
    Uint32 nodes = 0;
    std::vector<Uint8> forward;
    std::vector<Uint8> backward;
    if (!mpWaterPathFinder || !mpWaterPathFinder->FindWaterPath(terminal.waterX, terminal.waterZ,
                                                                 lx, lz, nodes, &forward,
                                                                 &backward))
    {
        if (found != terminal.landingRoutes.end())
            terminal.landingRoutes.erase(found);
        return;
    }
    sVYRFerryLandingRoute& r =
        found != terminal.landingRoutes.end() ? *found : terminal.landingRoutes.emplace_back();
    r.connX = static_cast<Sint16>(x);
    r.connZ = static_cast<Sint16>(z);
    r.landingX = static_cast<Uint8>(lx);
    r.landingZ = static_cast<Uint8>(lz);
    r.cost = _FerryCost(nodes);
    // One landing record holds both directions, unlike a terminal pair, where each side stores its
    // own outgoing route.
    r.route = std::move(forward);
    r.reverseRoute = std::move(backward);
}

// Starts a new pass and must run before ComputeFerryRoutes, which depends on the cursor, the phase
// and the pending marks set here. Each running count moves to its `last` field and restarts at
// zero, so calling this twice in a row would leave the `last` counts at zero.
void cVYRTrafficSimulator::_BeginFerryPass()
{
    mTripStats[0].ferryPassengers = 0;
    for (sVYRFerryTerminal& terminal : mFerryTerminals)
    {
        terminal.lastPassengers = terminal.passengers;
        terminal.passengers = 0;
        for (sVYRFerryTerminalRoute& route : terminal.terminalRoutes)
        {
            route.lastOutbound = std::exchange(route.outbound, Uint16{0});
            route.lastReturning = std::exchange(route.returning, Uint16{0});
        }
        for (sVYRFerryLandingRoute& route : terminal.landingRoutes)
        {
            route.lastOutbound = std::exchange(route.outbound, Uint16{0});
            route.lastReturning = std::exchange(route.returning, Uint16{0});
        }
        // The total is built from the closed counts, since `passengers` has already been cleared
        // for this terminal.
        mTripStats[0].ferryPassengers += terminal.lastPassengers;
        terminal.routePassPending = 1;
    }
    mWaterConnections.clear();
    auto* neighbors =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    cVYRNeighborConnectionList connections;
    // Without the neighbour subsystem the list stays empty, and the pass links terminals with each
    // other only.
    if (neighbors)
        neighbors->GetConnectionsOfKind(kFerryWaterConnectionKind, connections);
    for (const auto& connection : connections)
        if (connection)
        {
            Sint32 x = 0;
            Sint32 z = 0;
            connection->GetCell(x, z);
            mWaterConnections.emplace_back(x, z);
        }
    // Phase 0 sets the inner iterator and the end of phase 1 sets the connection cursor, so
    // neither needs a reset here.
    mFerryPassOuter = mFerryTerminals.begin();
    mFerryPassPhase = 0;
}

// A resumable nested loop whose position is kept in members. Phase 0 picks the outer terminal,
// phase 1 pairs it with the others, and phase 2 links it to the water connections. It returns
// false when the slice has run out and true once all terminals are done. The saved iterators must
// stay valid between calls, so a terminal they point at must not be removed during a pass.
bool cVYRTrafficSimulator::ComputeFerryRoutes(Sint32 milliseconds)
{
    cVYRZurTimeSlice slice(milliseconds, &gFerryPassTuning);
    for (;;)
    {
        switch (mFerryPassPhase)
        {
            case 0:
                if (mFerryPassOuter == mFerryTerminals.end())
                {
                    // The change is announced once the whole pass is complete, not after each
                    // slice. Another call without a new _BeginFerryPass would arrive here again
                    // and post the message again.
                    _Post(kVYRMessageFerryRoutesChanged);
                    slice.AdaptStepSize();
                    return true;
                }
                mFerryPassInner = mFerryTerminals.begin();
                mFerryPassPhase = 1;
                continue;
            case 1:
                if (mFerryPassInner == mFerryTerminals.end())
                {
                    // Clearing the mark keeps later outer terminals from repeating a pair. With A,
                    // B and C of one kind, A is paired with B and C, B with C, and C with nobody.
                    mFerryPassOuter->routePassPending = 0;
                    mWaterConnectionCursor = 0;
                    mFerryPassPhase = 2;
                    continue;
                }
                if (mFerryPassInner != mFerryPassOuter &&
                    mFerryPassInner->kind == mFerryPassOuter->kind &&
                    mFerryPassInner->routePassPending)
                {
                    // The time check comes before the search and before the iterator moves, so the
                    // next call takes up this same pair and none is skipped.
                    if (slice.CountItemAndCheckExpired())
                    {
                        slice.AdaptStepSize();
                        return false;
                    }
                    ConnectTerminals(*mFerryPassOuter, *mFerryPassInner);
                }
                ++mFerryPassInner;
                continue;
            default:
                if (mWaterConnectionCursor >= mWaterConnections.size())
                {
                    // Finishing a terminal counts as an item too, so a run of terminals with no
                    // partners and no connections can still end the slice.
                    if (slice.CountItemAndCheckExpired())
                    {
                        slice.AdaptStepSize();
                        return false;
                    }
                    ++mFerryPassOuter;
                    mFerryPassPhase = 0;
                    continue;
                }
                if (slice.CountItemAndCheckExpired())
                {
                    slice.AdaptStepSize();
                    return false;
                }
                ConnectToWaterConnection(*mFerryPassOuter,
                                         mWaterConnections[mWaterConnectionCursor].first,
                                         mWaterConnections[mWaterConnectionCursor].second);
                ++mWaterConnectionCursor;
                continue;
        }
    }
}

// Lists the links that carried passengers in the closed period: terminal pairs first, then
// landings, for each terminal in turn.
void cVYRTrafficSimulator::GetFerryServices(cVYRFerryServiceList& out) const
{
    out.clear();
    auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    const auto lotAt = [zones](Uint8 x, Uint8 z)
    { return zones ? zones->GetLot(x, z, false) : nullptr; };
    // A pair is reported once, from the terminal that comes first.
    std::unordered_set<Uint16> visited(100);
    // The 100 given to the set is a starting bucket count, not a limit on the number of terminals.
    for (const sVYRFerryTerminal& terminal : mFerryTerminals)
    {
        const Uint16 entryKey = VYRTrafficCellKey(terminal.entryX, terminal.entryZ);
        visited.insert(entryKey);
        for (const sVYRFerryTerminalRoute& route : terminal.terminalRoutes)
        {
            // A target already visited had its chance to report this pair when it was the outer
            // terminal. Links with zero counts both ways are left out.
            if ((!route.lastOutbound && !route.lastReturning) || visited.count(route.targetKey))
                continue;
            // Routes name their target by key, so a key that no longer leads to a terminal is
            // passed over.
            const auto target = mFerryTerminalsByEntry.find(route.targetKey);
            if (target == mFerryTerminalsByEntry.end())
                continue;
            const sVYRFerryTerminal& other = *target->second;
            sVYRFerryService& service = out.emplace_back();
            service.originLot = lotAt(terminal.lotX, terminal.lotZ);
            service.targetLot = lotAt(other.lotX, other.lotZ);
            service.kind = terminal.kind;
            service.outboundCount = static_cast<Sint16>(route.lastOutbound);
            service.returnCount = static_cast<Sint16>(route.lastReturning);
            service.route = route.route;
            const auto back = std::find_if(other.terminalRoutes.begin(), other.terminalRoutes.end(),
                                           [entryKey](const sVYRFerryTerminalRoute& r)
                                           { return r.targetKey == entryKey; });
            // If the other terminal holds no route back, the reverse fields keep the values the
            // new entry started with.
            if (back != other.terminalRoutes.end())
            {
                service.reverseOutboundCount = static_cast<Sint16>(back->lastOutbound);
                service.reverseReturnCount = static_cast<Sint16>(back->lastReturning);
                service.reverseRoute = back->route;
            }
        }
        for (const sVYRFerryLandingRoute& landing : terminal.landingRoutes)
        {
            if (!landing.lastOutbound && !landing.lastReturning)
                continue;
            sVYRFerryService& service = out.emplace_back();
            service.originLot = lotAt(terminal.lotX, terminal.lotZ);
            service.kind = terminal.kind;
            // A landing has one pair of counts, so the same numbers fill the forward and the
            // reverse fields. The target lot is not set; the connection cell identifies the far
            // end.
            service.outboundCount = service.reverseOutboundCount =
                static_cast<Sint16>(landing.lastOutbound);
            service.returnCount = service.reverseReturnCount =
                static_cast<Sint16>(landing.lastReturning);
            service.isLanding = 1;
            service.connX = landing.connX;
            service.connZ = landing.connZ;
            service.route = landing.route;
            service.reverseRoute = landing.reverseRoute;
        }
    }
}

// Lot records without a building, or whose building has no occupant, are skipped. Duplicates are
// not filtered: an occupant reached through two records is listed twice and referenced twice.
void cVYRTrafficSimulator::GetTrafficLotOccupants(cVYRTrafficLotOccupantList& out) const
{
    out.clear();
    for (const auto& [key, record] : mLotRecords)
    {
        cIVYROccupant* occupant = record.building ? record.building->GetOccupant() : nullptr;
        if (!occupant)
            continue;
        // The caller owns the reference each listed occupant carries.
        occupant->AddRef();
        out.push_back(occupant);
    }
}

// Finds the stored route between two cells, or null if there is none. A start cell is matched
// against terminal entries and a goal cell against terminal exits, while a cell outside the city
// stands for a neighbour connection. The pointer refers to data inside the terminal's route
// record, so it must not be kept across a pass that may replace or erase that record.
const cVYRTrafficPathRecord* cVYRTrafficSimulator::GetFerryRoutePath(Sint32 x1, Sint32 z1,
                                                                     Sint32 x2, Sint32 z2) const
{
    const auto find = [](const auto& terminals, Sint32 x, Sint32 z) -> const sVYRFerryTerminal*
    {
        const auto it = terminals.find(VYRTrafficCellKey(x, z));
        return it == terminals.end() ? nullptr : &*it->second;
    };
    const auto landingTo = [](const sVYRFerryTerminal& terminal, Sint32 x, Sint32 z)
    {
        return std::find_if(terminal.landingRoutes.begin(), terminal.landingRoutes.end(),
                            [x, z](const sVYRFerryLandingRoute& route)
                            { return route.connX == static_cast<Sint16>(x) &&
                                     route.connZ == static_cast<Sint16>(z); });
    };
    if (!IsInsideCity(x1, z1))
    {
        // A trip that arrives from a water neighbour connection takes the way back.
        const sVYRFerryTerminal* goal = find(mFerryTerminalsByExit, x2, z2);
        if (!goal)
            return nullptr;
        const auto landing = landingTo(*goal, x1, z1);
        return landing == goal->landingRoutes.end() ? nullptr : &landing->reverseRoute;
    }
    const sVYRFerryTerminal* start = find(mFerryTerminalsByEntry, x1, z1);
    if (!start)
        return nullptr;
    if (!IsInsideCity(x2, z2))
    {
        const auto landing = landingTo(*start, x2, z2);
        return landing == start->landingRoutes.end() ? nullptr : &landing->route;
    }
    if (const sVYRFerryTerminal* goal = find(mFerryTerminalsByExit, x2, z2))
    {
        // The goal was found by its exit cell, but routes are keyed by the entry cell, so the key
        // has to be rebuilt from the terminal.
        const Uint16 key = VYRTrafficCellKey(goal->entryX, goal->entryZ);
        for (const sVYRFerryTerminalRoute& route : start->terminalRoutes)
            if (route.targetKey == key)
                return &route.route;
        // Once the goal cell is known as a terminal's exit, the search ends here and landing cells
        // are not considered.
        return nullptr;
    }
    // The goal may also be the border cell inside the city where a landing route ends. The first
    // matching landing wins if several connections share that cell.
    for (const sVYRFerryLandingRoute& landing : start->landingRoutes)
        if (landing.landingX == static_cast<Uint8>(x2) &&
            landing.landingZ == static_cast<Uint8>(z2))
            return &landing.route;
    return nullptr;
}

// A linked terminal pair contributes two routes, one from each side. A landing contributes its
// outward route only; its reverse route is not listed.
void cVYRTrafficSimulator::GetAllFerryRoutePaths(cVYRFerryRouteList& out) const
{
    out.clear();
    for (const sVYRFerryTerminal& terminal : mFerryTerminals)
    {
        for (const sVYRFerryTerminalRoute& route : terminal.terminalRoutes)
            out.push_back(route.route);
        for (const sVYRFerryLandingRoute& landing : terminal.landingRoutes)
            out.push_back(landing.route);
    }
}
