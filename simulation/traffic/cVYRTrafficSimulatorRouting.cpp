/*
 * Assigns routes to the trip records of lot trip sources in three time-sliced stages: stored
 * routes are checked and their load applied again, broken ones are searched anew, then unrouted
 * trips are searched and split when a destination takes only part of them. A record's state
 * carries it between stages: 0 needs a route, 1 awaits a recheck, 3 is routed, 5 found no route. A
 * stage returns false when its time runs out and must be called again until it returns true. The
 * current source and search phase stay in mRouting between calls, and BeginTripStage rewinds this
 * shared state before a new walk.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotTripSource.h"
#include "simulation/VYRTripRequest.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace
{

// One tuning object per stage, at file scope so that what AdaptStepSize learns on leaving a slice
// carries over to the stage's next call.
cVYRZurTimeSliceTuning gRoutingRevalidateTuning;
cVYRZurTimeSliceTuning gRoutingRecheckTuning;
cVYRZurTimeSliceTuning gRoutingNewTuning;

// Tested with a bitwise AND, so one shared bit is enough: a border mask of 0x0100 matches, 0x0010
// does not.
constexpr Uint16 kRoutingBorderStepBits = 0x1108;

// Saturating add. The test subtracts first so that it cannot wrap itself: with a = 0xFFFFFFF0 the
// room left is 0xF, so b = 0x20 gives 0xFFFFFFFF instead of wrapping to 0x10.
Uint32 _RoutingSum(Uint32 a, Uint32 b)
{
    return b > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + b;
}

// Merges into each trip that `absorbs` every later trip of its key; answers how many absorbed.
template <typename tAbsorbs>
Uint32 _RoutingMerge(std::vector<sVYRTripRequest>& trips, tAbsorbs&& absorbs, bool toNeedsRoute)
{
    Uint32 absorbing = 0;
    for (size_t i = 0; i < trips.size(); ++i)
    {
        if (!absorbs(trips[i]))
            continue;
        bool merged = false;
        for (size_t j = i + 1; j < trips.size();)
        {
            // The later record's state is not looked at, so a routed trip can be absorbed too, and
            // its own route goes with it. Needs of 5 and 7 under one key become a single record of
            // 12.
            if (trips[j].capacityKind != trips[i].capacityKind ||
                trips[j].subKind != trips[i].subKind)
            {
                ++j;
                continue;
            }
            trips[i].needed = _RoutingSum(trips[i].needed, trips[j].needed);
            // j stays put after the erase because the next record slides into its place.
            trips.erase(trips.begin() + static_cast<std::ptrdiff_t>(j));
            merged = true;
        }
        if (merged)
        {
            ++absorbing;
            // The stored route was found for the smaller count, so the enlarged trip has to be
            // searched again.
            if (toNeedsRoute)
                trips[i].state = 0;
        }
    }
    return absorbing;
}

} // namespace

// Returns false only when the walk is over. A true result can still come with a null source, so
// callers test mRouting.source before using it.
bool cVYRTrafficSimulator::_TakeNextTripSource()
{
    Sint32 x = 0;
    Sint32 z = 0;
    cIVYRLotTripSource* source = nullptr;
    cKWRefPtr<cIKWUnknown> owner;
    if (!NextTripSource(x, z, source, owner))
    {
        mRouting.source = nullptr;
        mRouting.owner.Reset();
        return false;
    }
    mRouting.sourceX = x;
    mRouting.sourceZ = z;
    mCurrentSourceCell[0] = static_cast<Sint16>(x);
    mCurrentSourceCell[1] = static_cast<Sint16>(z);
    mRouting.source = source;
    // The owner reference is kept beside the raw source pointer because later slices go on using
    // that source.
    mRouting.owner = owner;
    // Starts as the single source cell, for example {10, 20, 10, 20}, and is widened by the
    // source's own rectangle if there is one.
    mRouting.sourceRect = {x, z, x, z};
    if (source)
        source->GetCellRect(mRouting.sourceRect.x0, mRouting.sourceRect.z0, mRouting.sourceRect.x1,
                            mRouting.sourceRect.z1);
    return true;
}

void cVYRTrafficSimulator::BeginTripStage()
{
    ResetTripSourceCursor();
    mRouting.phase = 0;
    mRouting.source = nullptr;
    mRouting.owner.Reset();
    mCurrentSourceCell[0] = mCurrentSourceCell[1] = 0;
    // Makes RecheckTrips and RouteNewTrips fetch a source first instead of resuming the one just
    // cleared. RevalidateTrips fetches on each pass and does not read this flag.
    mbNextTripSource = true;
}

// Stage 16.

bool cVYRTrafficSimulator::RevalidateTrips(Sint32 milliseconds)
{
    cVYRZurTimeSlice slice(milliseconds, &gRoutingRevalidateTuning);
    for (;;)
    {
        // Time is checked only between sources, so a source's records are finished within one
        // slice and no position inside them has to be remembered.
        if (slice.CountItemAndCheckExpired())
        {
            slice.AdaptStepSize();
            return false;
        }
        if (!_TakeNextTripSource())
        {
            slice.AdaptStepSize();
            return true;
        }
        cIVYRLotTripSource* source = mRouting.source;
        if (!source)
            continue;
        source->UpdateTrips();
        std::vector<sVYRTripRequest>& trips = source->GetTripRecords();
        ++mRoutingCounts.visits;
        for (const sVYRTripRequest& trip : trips)
            if (trip.state == 0)
            {
                ++mRoutingCounts.needsRoute;
                ++mRoutingCounts.unroutedAtVisit;
            }
        // With mMergePhase at 1 this picks visits 1, 5, 9 and so on. On such a visit the path
        // check below is skipped, so routed trips with free capacity are sent back to be searched
        // even if nothing was merged into them.
        const bool mergeVisit = mRoutingCounts.visits % 4 == mMergePhase;
        if (mergeVisit)
            mRoutingCounts.absorbing += _RoutingMerge(
                trips, [](const sVYRTripRequest& trip) { return trip.state == 3; }, true);
        for (sVYRTripRequest& trip : trips)
        {
            ++mQuotaProgress;
            if (trip.state == 3)
            {
                if (!HasFreeCapacity(trip))
                {
                    // The destination has no room left, so the trip goes to RouteNewTrips to look
                    // for another one.
                    trip.state = 0;
                    ++mRoutingCounts.invalidRoutes;
                }
                else
                {
                    // A provisional state, put back to 3 below if the route holds. Otherwise kind
                    // 3 is searched as a new trip, and other kinds go through RecheckTrips first.
                    trip.state = trip.capacityKind == 3 ? 0 : 1;
                    if (!mergeVisit && IsPathStillValid(trip.route))
                    {
                        // Flag 0x02 keeps a trip from adding load to the network; its route is
                        // still checked and the trip still counts as routed.
                        const bool load = !(trip.flags & 0x02);
                        bool loaded = true;
                        // These trips have one stored route. The direction argument of
                        // ApplyTripPath is 0 for outbound, 1 for the return and 2 for one route
                        // used both ways, matching what RouteTrip passes.
                        if (trip.capacityKind == 3 || (trip.flags & 0x01))
                        {
                            if (load)
                                ApplyTripPath(trip.route, trip.needed, mRouting.sourceRect,
                                              trip.destX, trip.destZ,
                                              trip.capacityKind == 3 ? 0 : 2, trip.capacityKind);
                        }
                        else if (IsPathStillValid(trip.returnRoute))
                        {
                            // Both routes have passed by now, so a trip with a broken return adds
                            // no outbound load either.
                            if (load)
                            {
                                ApplyTripPath(trip.route, trip.needed, mRouting.sourceRect,
                                              trip.destX, trip.destZ, 0, trip.capacityKind);
                                ApplyTripPath(trip.returnRoute, trip.needed, mRouting.sourceRect,
                                              trip.destX, trip.destZ, 1, trip.capacityKind);
                            }
                        }
                        else
                        {
                            loaded = false;
                            ++mRoutingCounts.invalidReturns;
                        }
                        if (loaded)
                        {
                            trip.state = 3;
                            ++mRoutingCounts.reloaded;
                        }
                    }
                }
            }
            else if (trip.state == 5)
            {
                // A failed search is not final: the trip becomes eligible for RouteNewTrips again.
                trip.state = 0;
                ++mRoutingCounts.noRouteResets;
            }
            if (trip.state == 1)
                ++mRoutingCounts.recheck;
            else if (trip.state == 0)
                ++mRoutingCounts.needsRoute;
        }
    }
}

// Stage 17.

bool cVYRTrafficSimulator::RecheckTrips(Sint32 milliseconds)
{
    cVYRZurTimeSlice slice(milliseconds, &gRoutingRecheckTuning);
    for (;;)
    {
        // False here means an earlier slice stopped inside the current source. The scan restarts
        // at its first record, but finished ones no longer have state 1, so it lands on the
        // interrupted trip.
        if (mbNextTripSource)
        {
            if (!_TakeNextTripSource())
            {
                slice.AdaptStepSize();
                return true;
            }
            mbNextTripSource = false;
        }
        _CancelSearchesAfterGraphChange();
        if (mRouting.source)
        {
            std::vector<sVYRTripRequest>& trips = mRouting.source->GetTripRecords();
            for (size_t i = 0; i < trips.size(); ++i)
            {
                if (trips[i].state != 1)
                    continue;
                if (slice.CountItemAndCheckExpired())
                {
                    slice.AdaptStepSize();
                    return false;
                }
                sVYRTripRequest& trip = trips[i];
                // A non-zero phase means this trip's search is already under way; setting it up
                // again would lose the progress made.
                if (mRouting.phase == 0)
                {
                    if (!HasFreeCapacity(trip))
                    {
                        trip.state = 0;
                        ++mRoutingCounts.needsRoute;
                        ++mRoutingCounts.invalidRoutes;
                        continue;
                    }
                    if (!SetupPathFinderForTrip(mRouting, trip))
                    {
                        trip.state = 5;
                        continue;
                    }
                }
                _SetSearchBudget(slice);
                const Uint32 result = RouteTrip(mRouting, trip);
                // Out of time: state 1 and the phase are left as they are, so the next call
                // resumes this same search.
                if (result == 2)
                {
                    slice.AdaptStepSize();
                    return false;
                }
                ++mQuotaProgress;
                if (result == 1)
                {
                    trip.state = 3;
                    trip.cost = mRouting.finders[0]->GetCost();
                    ++mRoutingCounts.routedByRecheck;
                }
                else
                    trip.state = 5;
            }
            // Runs after the loop because it erases records. A trip in state 0 needing 4 and a
            // later one of the same key needing 6 become one trip of 10, still in state 0.
            _RoutingMerge(
                trips, [](const sVYRTripRequest& trip) { return trip.state == 0; }, false);
        }
        mbNextTripSource = true;
    }
}

// Stage 18.

bool cVYRTrafficSimulator::RouteNewTrips(Sint32 milliseconds)
{
    cVYRZurTimeSlice slice(milliseconds, &gRoutingNewTuning);
    for (;;)
    {
        if (mbNextTripSource)
        {
            if (!_TakeNextTripSource())
            {
                // Swapped once the last source is done, so a stage spread over several slices does
                // not publish partial counts. The working member is left holding the previously
                // published ones.
                std::swap(mTravelTypeTripCounts, mPublishedTravelTypeTripCounts);
                slice.AdaptStepSize();
                return true;
            }
            mbNextTripSource = false;
        }
        _CancelSearchesAfterGraphChange();
        cIVYRLotTripSource* source = mRouting.source;
        if (source)
        {
            std::vector<sVYRTripRequest>& trips = source->GetTripRecords();
            // Uses an index and rereads the size because the insert below can reallocate the
            // vector, and the inserted record must be visited next.
            for (size_t i = 0; i < trips.size(); ++i)
            {
                if (trips[i].state != 0)
                    continue;
                if (slice.CountItemAndCheckExpired())
                {
                    slice.AdaptStepSize();
                    return false;
                }
                if (mRouting.phase == 0 && !SetupPathFinderForTrip(mRouting, trips[i]))
                {
                    trips[i].state = 5;
                    mRouting.keepSearch = 0;
                    continue;
                }
                _SetSearchBudget(slice);
                const Uint32 result = RouteTrip(mRouting, trips[i]);
                if (result == 2)
                {
                    slice.AdaptStepSize();
                    return false;
                }
                ++mQuotaProgress;
                if (result == 0)
                {
                    trips[i].state = 5;
                    mRouting.keepSearch = 0;
                    continue;
                }
                trips[i].state = 3;
                trips[i].cost = mRouting.finders[0]->GetCost();
                // RouteTrip loads the network with this count rather than with needed, so trimming
                // needed to it keeps the record and its load equal. With needed = 100 and assigned
                // = 60, this record keeps 60 and a new one asks for 40.
                const Uint32 assigned = mRouting.finders[0]->GetAssignedTrips();
                if (assigned < trips[i].needed)
                {
                    // The rest of the travellers go on from this search to the next destination.
                    sVYRTripRequest rest = trips[i];
                    rest.state = 0;
                    rest.needed = trips[i].needed - assigned;
                    trips[i].needed = assigned;
                    trips.insert(trips.begin() + static_cast<std::ptrdiff_t>(i + 1), rest);
                    // The split created one more unrouted record, so both the count and the
                    // quota's work grow by one.
                    ++mRoutingCounts.needsRoute;
                    ++mQuotaWork;
                    ++mRoutingCounts.splits;
                    mRouting.keepSearch = 1;
                }
                else
                    mRouting.keepSearch = 0;
            }
            // Reached only when the source has no state 0 records left; a slice that runs out
            // returns earlier, so an unfinished source is not recorded.
            _RecordSourceTripResults(source);
        }
        mbNextTripSource = true;
    }
}

// Acts once per change, since it clears the flag it tests. Setting the phase to 0 makes the
// interrupted trip go through SetupPathFinderForTrip again instead of resuming a search begun on
// the old graph.
void cVYRTrafficSimulator::_CancelSearchesAfterGraphChange()
{
    if (!mbPathFinderReset)
        return;
    for (cVYRTrafficPathFinder* finder : mRouting.finders)
        if (finder)
            finder->CancelResume();
    mRouting.phase = 0;
    mbPathFinderReset = false;
}

void cVYRTrafficSimulator::_SetSearchBudget(const cVYRZurTimeSlice& slice)
{
    // At least 1, since a negative remainder cast to Uint32 would become a huge budget: -5 turns
    // into 4294967291.
    mRouting.budget = static_cast<Uint32>(std::max(1, GetMillisecondsLeft(slice.mDeadline)));
    // Both finders get the budget because one RouteTrip call can finish the outbound search and go
    // straight on to the return.
    for (cVYRTrafficPathFinder* finder : mRouting.finders)
        if (finder)
            finder->SetTimeBudget(mRouting.budget);
}

// One trip's search, outbound and back.

Uint32 cVYRTrafficSimulator::RouteTrip(sVYRRoutingContext& context, sVYRTripRequest& trip)
{
    // Returns 0 for no route, 1 for routed and 2 for out of time. Phase 1 marks an interrupted
    // outbound search; phase 2 marks a finished outbound whose return is still being searched,
    // with the outbound result kept in its finder until both are recorded.
    cVYRTrafficPathFinder* outbound = context.finders[0];
    cVYRTrafficPathFinder* back = context.finders[1];
    if (!outbound || !back)
        return 0;
    const bool load = !(trip.flags & 0x02);
    const Sint32(&origin)[4] = outbound->GetOrigin();
    const sVYRTrafficCellRect originRect{origin[0], origin[1], origin[2], origin[3]};
    if (context.phase != 2)
    {
        const Uint32 r = outbound->FindPath();
        if (r == 2)
        {
            context.phase = 1;
            return 2;
        }
        if (r == 0)
        {
            context.phase = 0;
            return 0;
        }
        Uint32 rx = 0;
        Uint32 rz = 0;
        outbound->GetResultCell(rx, rz);
        trip.destX = static_cast<Sint16>(rx);
        trip.destZ = static_cast<Sint16>(rz);
        // One route is enough if no return is wanted, or if the outbound finder's check accepts it
        // for both ways. Flag 0x01 records the latter, so RevalidateTrips does not ask for a
        // return route.
        if (!context.returnLegs || outbound->IsRouteStillValid())
        {
            if (context.returnLegs)
                trip.flags |= 0x01;
            outbound->BuildPathRecord(trip.route, trip.travelTypesUsed);
            if (load)
                ApplyTripPath(trip.route, outbound->GetAssignedTrips(), originRect, trip.destX,
                              trip.destZ, context.returnLegs ? 2 : 0, trip.capacityKind);
            context.phase = 0;
            return 1;
        }
        // An earlier search may have left this set; from here on the trip has two separate routes.
        trip.flags &= static_cast<Uint8>(~0x01);
        Sint32 from[4] = {trip.destX, trip.destZ, trip.destX, trip.destZ};
        if (IsInsideCity(trip.destX, trip.destZ))
        {
            // When a lot stands at the destination, the return starts from its whole rectangle
            // rather than from the one cell the outbound search reached.
            cIVYRZoneDeveloper* lots =
                VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
            const Sint32(&was)[4] = back->GetOrigin();
            std::copy(std::begin(was), std::end(was), from);
            if (cIVYRLot* lot = lots ? lots->GetLot(trip.destX, trip.destZ, false) : nullptr)
                lot->GetCellRect(from[0], from[1], from[2], from[3]);
        }
        else
        {
            const Uint32 type = outbound->GetResultTravelType();
            Sint32 bx = 0;
            Sint32 bz = 0;
            // The border record is read only after ClampToBorder has accepted the cell. The
            // clamped position itself is not used.
            if ((type == 1 || type == 2) && ClampToBorder(from[0], from[1], bx, bz) >= 0 &&
                (GetBorderRecord(from[0], from[1]).borderTypeMask & kRoutingBorderStepBits))
            {
                // Moves the start cell in place, then the rectangle is shrunk to that cell. The
                // return's end below is stepped with true instead of false.
                StepAlongBorder(from[0], from[1], false);
                from[2] = from[0];
                from[3] = from[1];
            }
        }
        back->SetOrigin(from[0], from[1], from[2], from[3]);
        Sint32 to[4] = {origin[0], origin[1], origin[2], origin[3]};
        Sint32 bx = 0;
        Sint32 bz = 0;
        // Same border test for the trip's origin, which is where the return ends, but without a
        // condition on travel type.
        if (!IsInsideCity(origin[0], origin[1]) &&
            ClampToBorder(origin[0], origin[1], bx, bz) >= 0 &&
            (GetBorderRecord(origin[0], origin[1]).borderTypeMask & kRoutingBorderStepBits))
        {
            to[0] = origin[0];
            to[1] = origin[1];
            StepAlongBorder(to[0], to[1], true);
            to[2] = to[0];
            to[3] = to[1];
        }
        back->SetDestination(to[0], to[1], to[2], to[3]);
        back->ClearAllFlags();
        back->SetFlags(kVYRPathIgnoreLimits);
        // Only the travellers who were given this destination come back, which can be fewer than
        // trip.needed.
        back->SetTripCount(outbound->GetAssignedTrips());
        back->SetSearchKind(3);
        back->ClearTravelTypes();
        back->AllowTravelTypes(outbound->GetSearchTypes(), false);
        // The return must start with the travel type the outbound arrived by: type 2 gives the bit
        // mask 4.
        back->SetStartTypes(static_cast<Uint16>(1u << outbound->GetResultTravelType()));
        back->SetStartCostTable(outbound->GetStartCostTable());
        Sint16 px = 0;
        Sint16 pz = 0;
        Uint8 direction = 0;
        outbound->GetParkingCell(px, pz, direction);
        // An x of -2 means the outbound search has no parking cell to hand on.
        if (px != -2)
        {
            back->SetParkingCell(px, pz, direction);
            back->SetFlags(kVYRPathKeepParking);
        }
        // Set once the return finder is fully prepared, so a resumed call skips the whole block
        // and goes straight to FindPath.
        context.phase = 2;
    }
    const Uint32 r = back->FindPath();
    if (r == 2)
        return 2;
    // Cleared on success and failure alike, so the next trip starts with a fresh setup.
    context.phase = 0;
    if (r == 0)
        return 0;
    // Routes and load are written only after both searches succeed, so a failed return leaves the
    // stored routes untouched and adds nothing to the network.
    outbound->BuildPathRecord(trip.route, trip.travelTypesUsed);
    // Collected separately and then combined, so the record covers both directions: 0x1 out and
    // 0x4 back give 0x5.
    Uint32 types = 0;
    back->BuildPathRecord(trip.returnRoute, types);
    trip.travelTypesUsed |= types;
    if (load)
    {
        ApplyTripPath(trip.route, outbound->GetAssignedTrips(), originRect, trip.destX, trip.destZ,
                      0, trip.capacityKind);
        ApplyTripPath(trip.returnRoute, back->GetAssignedTrips(), originRect, trip.destX,
                      trip.destZ, 1, trip.capacityKind);
    }
    return 1;
}
