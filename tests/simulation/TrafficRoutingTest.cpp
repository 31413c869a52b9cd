/*
 * Checks how the traffic simulator routes, rechecks and revalidates the trips of lots beside one
 * straight road. A lot's trip records are the shared state: a test writes them in a starting
 * state, runs a stage over them and reads the same records back. In these records 0 is a trip
 * still to be routed, 1 one to be checked again against its known destination, 3 a routed one and
 * 5 a failed one. The road lies along z 10 and the lots are placed at z 11, right beside it.
 */
#include "tests/simulation/TrafficRouteFixture.h"

#include <string>
#include <vector>

namespace
{

class TrafficRouting : public cTrafficRouteTest
{
protected:
    void SetUp() override
    {
        cTrafficRouteTest::SetUp();
        RouteTunables();
        Traffic();
        RoadAlongX(2, 40, 10);
    }
    cVYRLot& RoutingLot(Sint32 x, Sint32 z, Uint32 kind = 0, Uint32 capacity = 0)
    {
        // The list in civicLots keeps the lot after the local reference goes, so the returned
        // reference is good until that list is cleared. A capacity of 0 sets nothing, which leaves
        // the lot a plain origin.
        cKWRefPtr<cVYRLot> lot(new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), 1, 1, 0));
        civicLots.lots.emplace_back(lot.get());
        if (capacity)
            traffic->SetLotCapacityValue(lot->GetPropertyHolder(), kind, capacity);
        return *lot;
    }
    static sVYRTripRequest Trip(Uint32 needed, Uint8 kind, Uint8 state, Uint8 subKind = 0)
    {
        sVYRTripRequest trip;
        trip.needed = needed;
        trip.capacityKind = kind;
        trip.state = state;
        trip.subKind = subKind;
        return trip;
    }
    std::vector<sVYRTripRequest>& Trips(cVYRLot& lot)
    {
        return lot.GetTripSource()->GetTripRecords();
    }
    void ScanCapacities()
    {
        traffic->ResetScanCursor();
        EXPECT_TRUE(traffic->_ScanLotCapacities(1000000));
    }
    // The stage run to its end in slices of the given length; answers the calls it took.
    template <typename tStage>
    int RunStage(tStage stage, Sint32 milliseconds)
    {
        // Begun once per run: the calls that follow carry on from one another, so a stage cut by
        // its slice resumes instead of starting over. The cap of 100000 calls ends the loop for a
        // stage that does not finish.
        traffic->BeginTripStage();
        int calls = 1;
        while (!(traffic->*stage)(milliseconds) && calls < 100000)
            ++calls;
        return calls;
    }
    Uint32 Used(cVYRLot& lot, Uint32 kind)
    {
        return traffic->GetLotCapacityUsed(lot.GetPropertyHolder(), kind);
    }
};

} // namespace

TEST_F(TrafficRouting, ATripTooBigForItsDestinationSplitsAndTheRestGoesOnFromTheSameSearch)
{
    for (const bool sliced : {false, true})
    {
        const std::string what = sliced ? "in 1 ms slices" : "in one slice";
        // Both passes build the simulator, road and lots anew, so capacity used up in the first
        // does not reach the second.
        Traffic();
        RoadAlongX(2, 40, 10);
        civicLots.lots.clear();
        cVYRLot& home = RoutingLot(5, 11);
        // Of the 100 needed, the nearer lot can take 60, and the other 40 must go on to x 30,
        // where 100 are free.
        cVYRLot& near = RoutingLot(10, 11, 1, 60);
        cVYRLot& far = RoutingLot(30, 11, 1, 100);
        Trips(home) = {Trip(100, 1, 0)};
        ScanCapacities();
        // Each reading of the clock is 0.3 ms past the last: a few steps of search fit a slice.
        clock.SetStep(sliced ? 300000 : 0);
        // At 0.3 ms a reading, a slice of 1 ms is over after about four readings, so the search
        // has to stop and resume; with the clock still, one call is enough.
        const int calls = RunStage(&cVYRTrafficSimulator::RouteNewTrips, sliced ? 1 : 1000000);
        clock.SetStep(0);
        EXPECT_EQ(calls > 1, sliced) << what;
        const auto& trips = Trips(home);
        ASSERT_EQ(trips.size(), 2u) << what;
        EXPECT_EQ(trips[0].needed, 60u) << what;
        EXPECT_EQ(trips[0].state, 3) << what;
        EXPECT_EQ(trips[0].destX, 10) << what;
        EXPECT_EQ(trips[1].needed, 40u) << what;
        EXPECT_EQ(trips[1].state, 3) << what;
        EXPECT_EQ(trips[1].destX, 30) << what;
        EXPECT_EQ(Used(near, 1), 60u) << what;
        EXPECT_EQ(Used(far, 1), 40u) << what;
        EXPECT_EQ(traffic->GetRoutingCounts().splits, 1u) << what;
        // Both ways along one road: the outbound route serves the way back.
        EXPECT_EQ(trips[0].flags & 0x01, 0x01) << what;
        EXPECT_GT(traffic->GetCommuteTimeGrid()->GetValue(5, 11), 0) << what;
    }
}

TEST_F(TrafficRouting, ASearchCutByTheSliceKeepsItsTrip)
{
    cVYRLot& home = RoutingLot(5, 11);
    RoutingLot(35, 11, 1, 60);
    Trips(home) = {Trip(10, 1, 0)};
    ScanCapacities();
    // The stage is begun by hand, since RunStage would loop to the end and hide the cut. The
    // second call follows without another begin, so it has to pick up the search that the first
    // left in phase 1.
    traffic->BeginTripStage();
    clock.SetStep(300000);
    EXPECT_FALSE(traffic->RouteNewTrips(1));
    EXPECT_EQ(Trips(home)[0].state, 0);
    EXPECT_EQ(traffic->GetRoutingContext().phase, 1u);
    clock.SetStep(0);
    EXPECT_TRUE(traffic->RouteNewTrips(1000000));
    EXPECT_EQ(Trips(home)[0].state, 3);
    EXPECT_EQ(Trips(home)[0].destX, 35);
}

TEST_F(TrafficRouting, OneFailedTripTakesTheLotsCommuteByteToZero)
{
    cVYRLot& home = RoutingLot(5, 11);
    RoutingLot(10, 11, 1, 60);
    // Nothing offers kind 2, and a fixed travel type of 12 names none.
    sVYRTripRequest fixed = Trip(3, 1, 0, 12);
    fixed.flags = 0x04;
    Trips(home) = {Trip(10, 1, 0), Trip(5, 2, 0), fixed};
    ScanCapacities();
    RunStage(&cVYRTrafficSimulator::RouteNewTrips, 1000000);
    const auto& trips = Trips(home);
    ASSERT_EQ(trips.size(), 3u);
    EXPECT_EQ(trips[0].state, 3);
    EXPECT_EQ(trips[1].state, 5);
    EXPECT_EQ(trips[2].state, 5);
    EXPECT_EQ(traffic->GetCommuteTimeGrid()->GetValue(5, 11), 0);
    // The two trips of kind 1 were attempted, 10 and 3, and the 10 got through; the 5 of kind 2
    // stay out of these figures. The commute byte is zero in spite of that success.
    EXPECT_EQ(traffic->GetTripsAttempted(1), 13u);
    EXPECT_EQ(traffic->GetTripsRouted(1), 10u);
}

TEST_F(TrafficRouting, RevalidationMergesOnlyOnEveryFourthVisitAndReloadsValidRoutes)
{
    const auto route = Record({{6, 10, 1}, {7, 10, 1}, {8, 10, 1}, {9, 10, 1}, {10, 10, 1}});
    // The route turns off the road at (6, 11), where no piece was laid, so it can't be followed.
    const auto broken = Record({{6, 10, 1}, {6, 11, 1}, {6, 12, 1}});
    struct sCase
    {
        const char* what;
        Uint32 mergePhase;
        bool validRoute;
        std::vector<Uint8> states;
        std::vector<Uint32> needed;
    };
    // On the merge visit the routed 10 and the waiting 5 of kind 1 become one trip of 15 to route,
    // while the 7 of kind 3 stay apart. On the other visits a good route keeps state 3, and a
    // broken one drops a kind 1 trip to 1 and a kind 3 trip to 0.
    const sCase cases[] = {
        {"a merge visit reloads nothing", 1, true, {0, 0}, {15, 7}},
        {"another visit reloads", 0, true, {3, 0, 0}, {10, 5, 7}},
        {"a broken route is re-checked", 0, false, {1, 0, 0}, {10, 5, 7}},
    };
    for (const sCase& c : cases)
    {
        Traffic();
        RoadAlongX(2, 40, 10);
        civicLots.lots.clear();
        cVYRLot& home = RoutingLot(5, 11);
        RoutingLot(10, 11, 1, 60);
        RoutingLot(12, 11, 3, 60);
        sVYRTripRequest routed = Trip(10, 1, 3);
        routed.destX = 10;
        routed.destZ = 11;
        routed.flags = 0x01;
        routed.route = c.validRoute ? route : broken;
        sVYRTripRequest kind3 = Trip(7, 3, 3, 1);
        kind3.destX = 12;
        kind3.destZ = 11;
        kind3.route = broken;
        Trips(home) = {routed, Trip(5, 1, 0), kind3};
        traffic->SetMergePhase(c.mergePhase);
        RunStage(&cVYRTrafficSimulator::RevalidateTrips, 1000000);
        const auto& trips = Trips(home);
        std::vector<Uint8> states;
        std::vector<Uint32> needed;
        for (const sVYRTripRequest& trip : trips)
        {
            states.push_back(trip.state);
            needed.push_back(trip.needed);
        }
        EXPECT_EQ(states, c.states) << c.what;
        EXPECT_EQ(needed, c.needed) << c.what;
    }
}

TEST_F(TrafficRouting, AKindThreeTripWithAValidRouteIsRoutedAgain)
{
    cVYRLot& home = RoutingLot(5, 11);
    RoutingLot(12, 11, 3, 60);
    sVYRTripRequest kind3 = Trip(7, 3, 3, 1);
    kind3.destX = 12;
    kind3.destZ = 11;
    kind3.route = Record({{6, 10, 1}, {7, 10, 1}, {8, 10, 1}});
    Trips(home) = {kind3};
    RunStage(&cVYRTrafficSimulator::RevalidateTrips, 1000000);
    EXPECT_EQ(Trips(home)[0].state, 3);
    // The stored route lies on the road, so it is loaded back instead of dropping the trip to
    // state 0 as a broken one does, and its 7 show up in the volume of a cell on the way.
    EXPECT_EQ(traffic->GetRoutingCounts().reloaded, 1u);
    EXPECT_FLOAT_EQ(traffic->GetModeVolumeGrid(1)->GetValue(7, 10), 7.0f);
}

TEST_F(TrafficRouting, ARecheckRoutesToTheKnownDestinationAndThenMerges)
{
    cVYRLot& home = RoutingLot(5, 11);
    RoutingLot(10, 11, 1, 60);
    sVYRTripRequest recheck = Trip(10, 1, 1);
    recheck.destX = 10;
    recheck.destZ = 11;
    // The 5 and the 7 have the same kind and merge to 12 in state 0, even though the 7 came in as
    // routed. The rechecked trip has its route by then and keeps apart.
    Trips(home) = {recheck, Trip(5, 1, 0), Trip(7, 1, 3)};
    RunStage(&cVYRTrafficSimulator::RecheckTrips, 1000000);
    const auto& trips = Trips(home);
    ASSERT_EQ(trips.size(), 2u);
    EXPECT_EQ(trips[0].state, 3);
    EXPECT_EQ(trips[0].destX, 10);
    EXPECT_EQ(trips[1].state, 0);
    EXPECT_EQ(trips[1].needed, 12u);
    EXPECT_EQ(traffic->GetRoutingCounts().routedByRecheck, 1u);
}

TEST_F(TrafficRouting, AnOccupantsFinderIsSetByItsLotsTrips)
{
    cVYRBuildingOccupant& building = CivicBuilding(5, 0x7001, 1, 11);
    cIVYRLot& lot = LotOf(building);
    auto& trips = lot.GetTripSource()->GetTripRecords();
    cVYRTrafficPathFinder& finder = *traffic->GetPathFinder(1);
    // No trips, even after the lot is asked to bring them up to date.
    EXPECT_FALSE(traffic->SetupPathFinderForOccupant(&finder, &building));
    EXPECT_FALSE(traffic->SetupPathFinderForOccupant(nullptr, &building));
    struct sCase
    {
        Uint8 kind;
        bool set;
        Uint16 types;
        Uint32 flags;
    };
    for (const sCase& c : {sCase{1, true, 0x1CF, 0}, sCase{3, true, 0x30, kVYRPathIgnoreLimits},
                           sCase{5, false, 0, 0}})
    {
        trips = {Trip(5, c.kind, 0, 0), Trip(7, c.kind, 0, 1), Trip(3, c.kind, 0, 2)};
        // Cleared for each case, so the zeros of kind 5 show that a refused setup adds neither
        // types nor flags.
        finder.ClearTravelTypes();
        finder.ClearAllFlags();
        EXPECT_EQ(traffic->SetupPathFinderForOccupant(&finder, &building), c.set) << int(c.kind);
        EXPECT_EQ(finder.GetSearchTypes(), c.types) << int(c.kind);
        EXPECT_EQ(finder.GetFlags(), c.flags) << int(c.kind);
        if (c.set)
        {
            EXPECT_EQ(finder.GetSearchKind(), 0u);
            EXPECT_EQ(finder.GetOrigin()[0], 5);
            EXPECT_EQ(finder.GetOrigin()[1], 11);
        }
    }
}
