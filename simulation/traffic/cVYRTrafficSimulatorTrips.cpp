/*
 * Handles trips on both sides of the route search. Before it, a path finder is set up from a trip
 * or an occupant's lot, and a stored route can be checked against the present cell connections.
 * For an accepted route, ApplyTripPath walks the steps, adds to volumes, lot loads, turns and
 * ferry counts, and calls OccupyLotCapacity to use up the destination. Once a source's trips are
 * settled, _RecordSourceTripResults turns their states and costs into city statistics and a
 * commute time for the source. Capacity kinds run from 0 to 3, and kind 3 is treated apart
 * throughout.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotTripSource.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/VYRTripRequest.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "simulation/traffic/cVYRPathIterator.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"
#include "util/PXClock.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr Uint32 kTripsCarOrdinance = 0xa2bf1ddc;
// Base of three consecutive property ids, one for each of the capacity kinds 0 to 2.
constexpr Uint32 kTripsConnectionCounts = 0xaa9ea81a;
constexpr Uint32 kTripsConnectionTime = 0xca947077;
// Bits 0 to 3 and 6 to 8. Types 4 and 5 are left out; they form the 0x30 mask used for capacity
// kind 3.
constexpr Uint16 kTripsAnyStepType = 0x1CF;

cIVYRZoneDeveloper* _TripsLots()
{
    return VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
}

// Adds without wrapping: 65000 + 1000 gives 65535. Capping n first keeps the 32-bit sum itself
// from overflowing.
Uint16 _TripsAdd(Uint16 count, Uint32 n)
{
    return static_cast<Uint16>(std::min<Uint32>(0xFFFFu, count + std::min<Uint32>(n, 0xFFFFu)));
}

// Direction 0 counts outbound, 1 counts returning, and 2 counts both.
void _TripsCount(Uint16& outbound, Uint16& returning, Uint32 direction, Uint32 n)
{
    if (direction != 1)
        outbound = _TripsAdd(outbound, n);
    if (direction != 0)
        returning = _TripsAdd(returning, n);
}

} // namespace

// Capacity.

cIKWPropertyHolder* cVYRTrafficSimulator::_CapacityHolderAt(Sint32 x, Sint32 z, Sint32 travelType,
                                                            sVYRTrafficCellRect& area)
{
    // The area is set on every path, even when null is returned. It is the single cell unless a
    // lot is found, and then it grows to the whole lot. Outside the city the holder comes from the
    // border connection data for the travel type.
    area = {x, z, x, z};
    if (IsInsideCity(x, z))
    {
        cIVYRZoneDeveloper* lots = _TripsLots();
        cIVYRLot* lot = lots ? lots->GetLot(x, z, false) : nullptr;
        if (!lot)
            return nullptr;
        lot->GetCellRect(area.x0, area.z0, area.x1, area.z1);
        return lot->GetPropertyHolder();
    }
    return GetBorderHolder(travelType, x, z);
}

// Only asks; nothing is reserved until OccupyLotCapacity runs. With capacity 100 and 95 used, a
// request for 5 fits and one for 6 does not. A cell without a holder has no capacity.
bool cVYRTrafficSimulator::HasFreeCapacity(const sVYRTripRequest& request)
{
    sVYRTrafficCellRect area;
    const cIKWPropertyHolder* holder = _CapacityHolderAt(request.destX, request.destZ, -1, area);
    if (!holder || request.capacityKind > 3)
        return false;
    const Uint32 capacity = GetLotCapacity(holder, request.capacityKind);
    const Uint32 used = GetLotCapacityUsed(holder, request.capacityKind);
    // A destination used past its capacity has none left, rather than wrapping round to plenty.
    return used <= capacity && capacity - used >= request.needed;
}

// Raises the current use of the destination and, when that reaches its capacity, withdraws the
// destination from the searchable cells. An unknown kind or travel type changes nothing, which
// also keeps the array indexes below in range.
void cVYRTrafficSimulator::OccupyLotCapacity(Uint32 count, Sint16 x, Sint16 z, Uint8 travelType,
                                             Uint32 capacityKind)
{
    if (capacityKind > 3 || travelType >= kVYRTravelTypeCount)
        return;
    sVYRTrafficCellRect area;
    cIKWPropertyHolder* holder = _CapacityHolderAt(x, z, travelType, area);
    cIKWPropertyHolder* connectionSet = nullptr;
    if (!IsInsideCity(x, z))
        if (cIVYRNeighborConnection* connection = FindBorderConnection(travelType, x, z, 0xFFFF))
        {
            connectionSet = connection->GetPropertyHolder();
            // The connection keeps one count per travel type for kinds 0 to 2. Resizing pads a
            // missing or short array with zeros so that the index below exists. This happens
            // before the holder test, so the connection is counted even if no holder was found.
            if (connectionSet && capacityKind < 3)
            {
                std::vector<Uint32> counts;
                GetPropertyUint32Array(connectionSet, kTripsConnectionCounts + capacityKind,
                                       counts);
                counts.resize(kVYRTravelTypeCount, 0);
                counts[travelType] += count;
                SetPropertyUint32Array(connectionSet, kTripsConnectionCounts + capacityKind,
                                       counts);
            }
        }
    if (!holder)
        return;
    const Uint32 before = GetLotCapacityUsed(holder, capacityKind);
    // Stops at the largest 32-bit value instead of wrapping to a small use, which would make a
    // full destination look empty.
    const Uint32 used = before + std::min(count, 0xFFFFFFFFu - before);
    const Uint32 capacity = GetLotCapacity(holder, capacityKind);
    SetLotCapacityValue(holder, 4 + capacityKind, used);
    // The connection's own set mirrors the use when it is not the same object as the border
    // holder.
    if (connectionSet && connectionSet != holder)
        SetLotCapacityValue(connectionSet, 4 + capacityKind, used);
    // Only the trip that fills the destination takes it off the offer; later ones add to the
    // use alone.
    if (used < capacity || before >= capacity)
        return;
    // Example: capacity 100, use going from 90 to 105 gets here; the next trip starts at 105 and
    // has returned above. The kind's bit is cleared on each cell of the lot, clipped to the city
    // plus its ring of border cells, which the + 1 maps to index 0 upward.
    for (Sint32 cx = std::max(area.x0, -1); cx <= std::min(area.x1, mCellCountX); ++cx)
        for (Sint32 cz = std::max(area.z0, -1); cz <= std::min(area.z1, mCellCountZ); ++cz)
            mCellFlags[static_cast<size_t>(cx + 1)][static_cast<size_t>(cz + 1)] &=
                static_cast<Uint8>(~(1u << capacityKind));
    // The count is unsigned, so it is not lowered below 0.
    if (mCapacityLotCounts[capacityKind] > 0)
        --mCapacityLotCounts[capacityKind];
}

// Loading a route.

void cVYRTrafficSimulator::ApplyTripPath(const cVYRTrafficPathRecord& path, Uint32 count,
                                         const sVYRTrafficCellRect& originRect, Sint16 destX,
                                         Sint16 destZ, Uint32 direction, Uint32 capacityKind)
{
    // Walks the route once with a look-ahead of one step, because a cell's exit and a ferry
    // crossing depend on the step that follows. Direction 0 is the way out, 1 the way back, and 2
    // both ways over the same route. A route without a usable first step changes nothing.
    cVYRPathIterator it;
    it.Begin(path);
    const Float32 volume = static_cast<Float32>(count);
    auto* ordinances =
        VYRGetCachedCitySubsystemAs<cIVYROrdinanceSimulator>(kVYRSubsystemOrdinanceSimulator);
    // The ordinance lowers the volume of travel type 1 alone, to 80 percent rounded up: 7 trips
    // become 6.
    const Float32 carVolume = ordinances && ordinances->IsOrdinanceOn(kTripsCarOrdinance)
                                  ? std::ceil(volume * 0.8f)
                                  : volume;
    Float64 stepWeight = 0.0;
    Float64 lotWeight = 0.0;
    cVYRPathStep step;
    // A step whose code names no travel type ends the route.
    auto next = [&](cVYRPathStep& out) { return it.Next(out) && out.code < kVYRTravelTypeCount; };
    if (!next(step))
        return;
    sVYRTrafficCellRect start = originRect;
    // A return route sets out from the destination, so its first step is compared with the
    // destination's lot, or with the single cell if there is no lot.
    if (direction == 1)
    {
        start = {destX, destZ, destX, destZ};
        if (IsInsideCity(destX, destZ))
            if (cIVYRZoneDeveloper* lots = _TripsLots())
                if (cIVYRLot* lot = lots->GetLot(destX, destZ, false))
                    lot->GetCellRect(start.x0, start.z0, start.x1, start.z1);
    }
    auto stepVolume = [&](Uint32 type) { return type == 1 ? carVolume : volume; };
    // Negative volumes are raised to 0 first, since converting them to an unsigned number is
    // undefined.
    auto rounded = [](Float32 v) { return static_cast<Uint32>(std::nearbyint(std::max(v, 0.0f))); };
    {
        const bool alongX = step.x == start.x0 - 1 || step.x == start.x1 + 1;
        const bool alongZ = step.z == start.z0 - 1 || step.z == start.z1 + 1;
        // True when the step borders the start area on one axis only, which rules out the diagonal
        // corners. If that cell is a ferry exit with a landing route touching the start, the trip
        // began with a crossing that has no step of its own, so its count and cost are entered
        // here.
        if (alongX != alongZ)
        {
            const auto terminal = mFerryTerminalsByExit.find(VYRTrafficCellKey(step.x, step.z));
            if (terminal != mFerryTerminalsByExit.end())
                for (sVYRFerryLandingRoute& landing : terminal->second->landingRoutes)
                    if ((landing.connX == start.x0 && landing.connZ == start.z0) ||
                        (landing.landingX == start.x0 && landing.landingZ == start.z0))
                    {
                        stepWeight = stepVolume(step.code) * mPathCostScale;
                        _TripsCount(landing.outbound, landing.returning, direction,
                                    rounded(stepVolume(step.code)));
                        break;
                    }
        }
    }
    // Finds the side through which the route enters its first cell, by looking from that cell
    // towards the start area. With the area at x 10 to 12, a first step at (9,5) looks at (10,5).
    // The x axis is tried before z.
    Sint32 entry = GetCellDirectionCode(step.x, step.z,
                                        step.x < start.x0   ? step.x + 1
                                        : step.x > start.x1 ? step.x - 1
                                                            : step.x,
                                        step.x < start.x0 || step.x > start.x1 ? step.z
                                        : step.z < start.z0                    ? step.z + 1
                                                                               : step.z - 1);
    Uint32 previousKey = 0;
    for (;;)
    {
        cVYRPathStep following;
        const bool hasNext = next(following);
        const Sint32 x = step.x;
        const Sint32 z = step.z;
        const Uint32 t = step.code;
        const Uint32 c = kVYRTravelTypeClass[t];
        const Float32 v = stepVolume(t);
        const Uint32 n = rounded(v);
        Uint32 lotKey = 0;
        if (IsInsideCity(x, z))
        {
            // A trip in both directions passes the cell twice, so it loads the network with double
            // the volume.
            const Float32 times = direction == 2 ? 2.0f : 1.0f;
            if (FindCellClassEntry(c, x, z) && mTravelTypeLoadsNetwork[t])
                mpModeVolumeGrids[c]->GetRows()[x][z] += v * times;
            // A lot is loaded once per run of neighbouring steps with the same key: keys 7, 7, 0,
            // 7 load lot 7 twice. Key 0 means no lot. While type 6 carries on into type 6 the lot
            // is passed over; only the last step of such a run can load it.
            lotKey = mpLotKeyGrid->GetRows()[x][z];
            if (lotKey != 0 && lotKey != previousKey && !(t == 6 && hasNext && following.code == 6))
                if (sVYRTrafficLotRecord* lot = FindLotRecordForUpdate(lotKey))
                {
                    lot->load += v;
                    lotWeight += static_cast<Float64>(v) * lot->weightFactor;
                }
            // 0xFF in a step stands for no direction and becomes -1, which the test below refuses.
            Sint32 exit = -1;
            if (hasNext)
                exit = step.exitDirection == 0xFF ? -1 : step.exitDirection;
            else if (direction == 1)
                exit = x < start.x0 ? 2 : x > start.x1 ? 0 : z < start.z0 ? 3 : 1;
            else
                exit = GetCellDirectionCode(x, z, destX, destZ);
            if (entry >= 0 && entry <= 3 && exit >= 0)
            {
                // The way back makes the same turn reversed: entering by 0 and leaving by 2 is
                // also counted as entering by 2 and leaving by 0, in the return records.
                AddTurnCount(t, x, z, direction == 1, static_cast<Uint32>(entry),
                             static_cast<Uint32>(exit), n);
                if (direction == 2)
                    AddTurnCount(t, x, z, true, static_cast<Uint32>(exit),
                                 static_cast<Uint32>(entry), n);
            }
            else if (hasNext)
                return;
            // The flag on the next step marks a crossing from this cell. Passengers are counted
            // twice for a trip both ways, and the crossing adds its own cost to the step weight.
            if (hasNext && following.flag)
            {
                const auto a = mFerryTerminalsByEntry.find(VYRTrafficCellKey(x, z));
                if (a != mFerryTerminalsByEntry.end())
                {
                    sVYRFerryTerminal& from = *a->second;
                    from.passengers = _TripsAdd(from.passengers, direction == 2 ? 2 * n : n);
                    stepWeight += static_cast<Float64>(v) * mPathCostScale;
                    // The far end is either another terminal or a plain landing. Terminals are
                    // matched by the key of their entry cell, landings by the coordinates of the
                    // next step.
                    const auto b =
                        mFerryTerminalsByExit.find(VYRTrafficCellKey(following.x, following.z));
                    if (b != mFerryTerminalsByExit.end())
                    {
                        sVYRFerryTerminal& to = *b->second;
                        const Uint16 toKey = VYRTrafficCellKey(to.entryX, to.entryZ);
                        const Uint16 fromKey = VYRTrafficCellKey(from.entryX, from.entryZ);
                        if (sVYRFerryTerminalRoute* route = FindTerminalEntry(from, toKey))
                        {
                            if (direction == 1)
                                route->returning = _TripsAdd(route->returning, n);
                            else
                                route->outbound = _TripsAdd(route->outbound, n);
                        }
                        // For both ways the return half is entered at the other terminal, in its
                        // route that points back here.
                        if (direction == 2)
                            if (sVYRFerryTerminalRoute* back = FindTerminalEntry(to, fromKey))
                                back->returning = _TripsAdd(back->returning, n);
                    }
                    else if (sVYRFerryLandingRoute* landing =
                                 FindTerminalPairEntry(from, following.x, following.z))
                        _TripsCount(landing->outbound, landing->returning, direction, n);
                }
            }
        }
        stepWeight += static_cast<Float64>(v) * mTravelTypeStepWeight[t];
        // Outside the city the key is 0, so a lot met again on re-entry is loaded anew.
        previousKey = lotKey;
        if (!hasNext)
            break;
        // The entry side is stored with the step being entered, so it must be taken before step is
        // overwritten.
        entry = following.entrySide == 0xFF ? -1 : following.entrySide;
        step = following;
    }
    // A trip back uses up no capacity. The full count is booked, not the volume lowered by the
    // ordinance, and the last step's type tells a border destination which connection was used.
    if (direction != 1)
        OccupyLotCapacity(count, destX, destZ, static_cast<Uint8>(step.code), capacityKind);
    // Both totals are added once, at the end of the walk. Despite its name, mTotalStepCount
    // gathers lot loads times their weight factors, not a number of steps.
    mTotalStepWeight += stepWeight;
    mTotalStepCount += lotWeight;
}

// The key is that of the other terminal's entry cell. Null means the two have no route, and
// callers then count nothing.
sVYRFerryTerminalRoute* cVYRTrafficSimulator::FindTerminalEntry(sVYRFerryTerminal& terminal,
                                                                Uint16 key)
{
    for (sVYRFerryTerminalRoute& route : terminal.terminalRoutes)
        if (route.targetKey == key)
            return &route;
    return nullptr;
}

// Either the connection cell or the landing cell of a route may match; the first hit is returned.
sVYRFerryLandingRoute* cVYRTrafficSimulator::FindTerminalPairEntry(sVYRFerryTerminal& terminal,
                                                                   Sint32 a, Sint32 b)
{
    for (sVYRFerryLandingRoute& route : terminal.landingRoutes)
        if ((route.connX == a && route.connZ == b) || (route.landingX == a && route.landingZ == b))
            return &route;
    return nullptr;
}

// Checking a stored route.

bool cVYRTrafficSimulator::IsPathStillValid(const cVYRTrafficPathRecord& path) const
{
    // Replays the route against the cell connections as they are now and fails at the first step
    // that no longer fits. A route with no usable step is not valid either, which is what the flag
    // any records.
    if (!mCellConnections)
        return false;
    const bool strike = mTransitStrikeState == 1;
    cVYRPathIterator it;
    it.Begin(path);
    cVYRPathStep step;
    bool any = false;
    bool firstInside = true;
    while (it.Next(step))
    {
        // A code that names no travel type ends the route.
        if (step.code >= kVYRTravelTypeCount)
            break;
        any = true;
        // Nothing can be tested for a step outside the city, without an exit, or without a
        // following type. Such a step is skipped without using up the special treatment of the
        // first inside step.
        if (!IsInsideCity(step.x, step.z) || step.exitDirection == 0xFF ||
            step.nextCode >= kVYRTravelTypeCount)
            continue;
        const sVYRTrafficCellRecord& record = mCellConnections[VYRTrafficCellKey(step.x, step.z)];
        const Uint32 e = step.code;
        const Uint32 o = step.nextCode;
        const Uint32 d = step.exitDirection;
        // Four bits per exit direction name the type one may change to. For direction 2 the shift
        // is 8, so 0x0300 gives type 3.
        const Uint32 field = (record.typeSwitch[e] >> (4 * d)) & 0xF;
        // The entry side is not relied on for the first step in the city, or where it is no real
        // side. Any entry will do as long as the exit is open: for direction 1 the mask 0x1111
        // becomes 0x2222, the bits for exit 1 from all four sides.
        if (firstInside || step.entrySide > 3)
        {
            firstInside = false;
            if (e == o ? (record.turnMask[e] & (0x1111u << d)) == 0 : field != o)
                return false;
            continue;
        }
        if (e == o)
        {
            // One bit per pair of sides: entering by 2 and leaving by 1 tests bit 9, or 0x200.
            if (record.turnMask[e] & (1u << (d + 4 * step.entrySide)))
                continue;
            // Tunnel cells pass even without the turn bit. Ferry entries do too, but not during a
            // transit strike, when the crossing is not available.
            if (record.flags & kVYRTrafficCellTunnel)
                continue;
            if ((record.flags & kVYRTrafficCellFerryEntry) && !strike)
                continue;
            return false;
        }
        // Past the first inside cell, a change of travel type needs a matching switch entry and is
        // refused outright during a strike.
        if (strike || field != o)
            return false;
    }
    return any;
}

// Path finders for trips.

bool cVYRTrafficSimulator::SetupPathFinderForTrip(sVYRRoutingContext& context,
                                                  const sVYRTripRequest& trip)
{
    // Only the first finder is configured for the trip. The others receive nothing but the time
    // budget, and their slots may be null.
    cVYRTrafficPathFinder* finder = context.finders[0];
    // A kind or a fixed travel type outside the tables cannot be searched for.
    if (!finder || trip.capacityKind > 3 ||
        ((trip.flags & 0x04) && trip.subKind >= kVYRTravelTypeCount))
        return false;
    finder->SetTripCount(trip.needed);
    // State 1 means the destination is already known, so the search aims at that lot's rectangle,
    // or at the bare cell if there is no lot. In any other state the search looks for whatever
    // offers the wanted category.
    if (trip.state == 1)
    {
        finder->SetSearchKind(3);
        cIVYRZoneDeveloper* lots = _TripsLots();
        cIVYRLot* lot = lots && IsInsideCity(trip.destX, trip.destZ)
                            ? lots->GetLot(trip.destX, trip.destZ, false)
                            : nullptr;
        Sint32 rect[4] = {trip.destX, trip.destZ, trip.destX, trip.destZ};
        if (lot)
            lot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
        finder->SetDestination(rect[0], rect[1], rect[2], rect[3]);
    }
    else
    {
        finder->SetSearchKind(0);
        finder->ClearCategories();
        // One bit per capacity kind, matching the low cell flags. With flag 0x02, a trip of kind 0
        // accepts kinds 0, 1 and 2, hence 7.
        finder->AddCategories((trip.flags & 0x02) && trip.capacityKind == 0
                                  ? 7
                                  : static_cast<Uint8>(1u << trip.capacityKind));
    }
    for (cVYRTrafficPathFinder* each : context.finders)
        if (each)
            each->SetTimeBudget(context.budget);
    finder->SetOrigin(context.sourceRect.x0, context.sourceRect.z0, context.sourceRect.x1,
                      context.sourceRect.z1);
    // The finder is reused from trip to trip, so settings of the last one are wiped before new
    // ones are added.
    finder->ClearAllFlags();
    finder->ClearTravelTypes();
    finder->SetStartCostTable(nullptr);
    finder->SetCost(mMaxCommuteTime);
    // Kind 3 moves by types 4 and 5 only, ignores the limits and has no return leg. It returns
    // before the ordinary masks are added.
    if (trip.capacityKind == 3)
    {
        context.kind3 = 1;
        context.returnLegs = 0;
        finder->SetFlags(kVYRPathIgnoreLimits);
        finder->AllowTravelTypes(0x30, true);
        return true;
    }
    context.kind3 = 0;
    context.returnLegs = 1;
    if (context.keepSearch)
        finder->SetFlags(kVYRPathKeepSearch);
    finder->AllowTravelTypes(kTripsAnyStepType, false);
    // With flag 0x04 the subKind is itself a travel type: 3 allows 0x08 alone, and the start cost
    // table stays null. Otherwise subKind selects the cost table, and types 0 and 1 are allowed.
    if (trip.flags & 0x04)
        finder->AllowTravelTypes(static_cast<Uint16>(1u << trip.subKind), true);
    else
    {
        finder->AllowTravelTypes(0x3, true);
        finder->SetStartCostTable(_StartCostsOfSubKind(trip.subKind));
    }
    return true;
}

// Returns a pointer into this object's own tables, so it is good only while the simulator lives.
// Null means no start costs, the result for a subKind of 3 or more.
const Float32* cVYRTrafficSimulator::_StartCostsOfSubKind(Uint32 subKind) const
{
    switch (subKind)
    {
        case 0:
            return mTravelTypeFactorB;
        case 1:
            return mTravelTypeFactorC;
        case 2:
            return mTravelTypeFactorA;
        default:
            return nullptr;
    }
}

// Sets the finder up for the lot of an occupant as a whole instead of a single trip. It returns
// false, with the finder untouched, when there is no lot, no trip source or no trip.
bool cVYRTrafficSimulator::SetupPathFinderForOccupant(cIVYRTrafficPathFinder* finder,
                                                      cIVYROccupant* occupant)
{
    cIVYRZoneDeveloper* lots = _TripsLots();
    cIVYRLot* lot = finder && occupant && lots ? lots->GetLotAtOccupant(occupant) : nullptr;
    cIVYRLotTripSource* source = lot ? lot->GetTripSource() : nullptr;
    if (!source)
        return false;
    // A source that has not listed its trips yet is asked to do so before the emptiness test
    // below.
    if (source->GetTripRecords().empty())
        source->UpdateTrips();
    const std::vector<sVYRTripRequest>& trips = source->GetTripRecords();
    if (trips.empty())
        return false;
    // Trips are weighed by how many each record needs, and the heaviest subKind picks the start
    // costs. Sums of 40, 40 and 55 choose 2; on a tie the lower number wins. Records with a
    // subKind of 3 or more are left out.
    Uint64 sums[3] = {};
    for (const sVYRTripRequest& trip : trips)
        if (trip.subKind < 3)
            sums[trip.subKind] += trip.needed;
    Uint32 dominant = 0;
    if (sums[1] > sums[0])
        dominant = 1;
    if (sums[2] > sums[dominant])
        dominant = 2;
    // The capacity kind is taken from the first record alone; the rest of the list affects only
    // the start costs.
    const Uint32 kind = trips.front().capacityKind;
    if (kind > 3)
        return false;
    Sint32 rect[4] = {};
    source->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    finder->SetOrigin(rect[0], rect[1], rect[2], rect[3]);
    finder->ClearAllFlags();
    finder->ClearTravelTypes();
    finder->SetStartCostTable(nullptr);
    finder->SetCost(mMaxCommuteTime);
    finder->SetSearchKind(0);
    finder->ClearCategories();
    finder->AddCategories(static_cast<Uint8>(1u << kind));
    if (kind == 3)
    {
        finder->SetFlags(kVYRPathIgnoreLimits);
        finder->AllowTravelTypes(0x30, true);
        return true;
    }
    finder->AllowTravelTypes(kTripsAnyStepType, false);
    finder->AllowTravelTypes(0x3, true);
    finder->SetStartCostTable(_StartCostsOfSubKind(dominant));
    return true;
}

// A source's results.

void cVYRTrafficSimulator::_RecordSourceTripResults(cIVYRLotTripSource* source)
{
    if (!source)
        return;
    // These three cover the source as a whole and feed its commute time, while the members raised
    // in the loop are city totals.
    Uint64 n = 0;
    Float64 sum = 0.0;
    bool failed = false;
    for (sVYRTripRequest& trip : source->GetTripRecords())
    {
        ++mTripsVisited;
        const Float64 needed = trip.needed;
        // In a routed trip, flag 0x02 keeps it out of the city totals, though it still counts in
        // the source's own average.
        const bool counted = !(trip.flags & 0x02);
        if (trip.state == 3)
        {
            // Bit 0x08 records that the trip found a route; the other states take it away again.
            trip.flags |= 0x08;
            const Float64 t = needed * trip.cost;
            sum += t;
            n += trip.needed;
            if (!counted)
                continue;
            if (trip.capacityKind < 3)
            {
                mTripsAttempted[trip.capacityKind] += trip.needed;
                mTripsRouted[trip.capacityKind] += trip.needed;
                mTripTimeSum += t;
                mTripCount += trip.needed;
            }
            else if (trip.capacityKind == 3)
            {
                mKind3TimeSum += t;
                mKind3TripCount += trip.needed;
            }
            // A trip that used several types is counted under each: a mask of 0x05 adds to types 0
            // and 2. These counts can therefore sum to more than the number of trips.
            for (Uint32 b = 0; b < kVYRTravelTypeCount; ++b)
                if (trip.travelTypesUsed & (1u << b))
                    mTravelTypeTripCounts[b] += trip.needed;
        }
        else if (trip.state == 5)
        {
            trip.flags &= static_cast<Uint8>(~0x08);
            failed = true;
            // A failed trip has no cost of its own and is charged the longest commute, so failures
            // push the average up.
            const Float64 t = needed * mMaxCommuteTime;
            sum += t;
            n += trip.needed;
            if (trip.capacityKind < 3 && counted)
                mTripsAttempted[trip.capacityKind] += trip.needed;
            if (trip.capacityKind == 3)
            {
                mKind3TimeSum += t;
                mKind3TripCount += trip.needed;
            }
        }
        else
            trip.flags &= static_cast<Uint8>(~0x08);
    }
    // With no settled trips the grid keeps its earlier value, and the division below never sees 0.
    if (n == 0)
        return;
    const Float64 average = sum / static_cast<Float64>(n);
    Sint32 rect[4] = {};
    source->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    if (IsInsideCity(rect[0], rect[1]))
    {
        // Byte 0 marks a source with a failed trip or no valid limit; a working commute is held to
        // 1..255 so that it cannot be mistaken for one. An average of 30 with a limit of 120 gives
        // 63.75, stored as 64.
        Uint8 b = 0;
        if (!failed && mMaxCommuteTime > 0.0f)
            b = static_cast<Uint8>(
                std::clamp<Float64>(std::nearbyint(average / mMaxCommuteTime * 255.0), 1.0, 255.0));
        // The first corner decides that the source is in the city; the rest of its rectangle is
        // clipped to the map.
        for (Sint32 x = std::max(rect[0], 0); x <= std::min(rect[2], mMaxCellX); ++x)
            for (Sint32 z = std::max(rect[1], 0); z <= std::min(rect[3], mMaxCellZ); ++z)
                mpCommuteTimeGrid->SetCellValue(x, z, b);
        return;
    }
    auto* neighbors =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    if (!neighbors)
        return;
    // A source outside the city has no grid cell, so its average goes to the first connection
    // found at its cell, whatever the network type.
    for (Uint32 t = 0; t < kVYRTrafficNetworkTypeCount; ++t)
        if (cIVYRNeighborConnection* connection = neighbors->FindConnection(t, rect[0], rect[1]))
        {
            if (cIKWPropertyHolder* set = connection->GetPropertyHolder())
                SetPropertyFloat32(set, kTripsConnectionTime, static_cast<Float32>(average));
            break;
        }
}

// Turns a deadline in clock cycles into whole milliseconds, never fewer than 1, so a caller past
// its deadline still gets a minimal slice. With 3,000,000 cycles left at 1,000,000 per millisecond
// the result is 3.
Sint32 cVYRTrafficSimulator::GetMillisecondsLeft(Uint64 deadline)
{
    const Float32 perMillisecond = VYRGetZurCyclesPerMillisecond();
    // The difference of unsigned counters is read as signed, so a passed deadline comes out
    // negative instead of huge.
    const Sint64 left = static_cast<Sint64>(deadline - PXReadTimeStampCounter());
    if (left <= 0 || !(perMillisecond > 0.0f))
        return 1;
    // Clamped before the cast, since a far deadline could exceed what a 32-bit number holds.
    const Float64 ms = static_cast<Float64>(left) / perMillisecond;
    return static_cast<Sint32>(std::clamp(ms, 1.0, 2147483647.0));
}
