/*
 * Checks how road wear, damage counts and traffic incidents of the traffic simulator change from
 * month to month. The wear tests report one road piece as often as they need road cells, set a
 * wear, run the monthly update with a funding and read back the counts, the two cell sets and the
 * posted damage messages. The incident tests add a network map with a camera view and a fake
 * clock, and count the incidents posted while time moves on. In both fixtures the recorder is
 * registered after the base set-up and removed before the base tear-down.
 */
#include "networks/VYRNetworkTypes.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "tests/simulation/TrafficFixture.h"
#include "tests/util/FakeClock.h"

#include <vector>

namespace
{

class TrafficWear : public cTrafficTest
{
protected:
    void SetUp() override
    {
        cTrafficTest::SetUp();
        messages->AddTarget(&posts, kMsgRoadDamageChange);
        // The tunables' defaults: the wear rate curve among them.
        Tunables();
        Traffic();
        // The cell 4, 6 comes back as words 0 and 1 of the damage message.
        road = Piece(1u << kVYRNetworkRoad, 4, 6);
    }
    void TearDown() override
    {
        messages->RemoveTarget(&posts, kMsgRoadDamageChange);
        cTrafficTest::TearDown();
    }
    // The damage messages posted since the last call.
    std::vector<cBudgetRecorder::sPosted> Damage()
    {
        std::vector<cBudgetRecorder::sPosted> damage;
        for (const auto& posted : Deliver())
            if (posted.type == kMsgRoadDamageChange)
                damage.push_back(posted);
        return damage;
    }
    // The same piece is reported each time, so the counts and the sets grow by one entry per
    // report and not per distinct piece.
    void AddRoadCells(Uint32 count)
    {
        for (Uint32 i = 0; i < count; ++i)
            traffic->OnRoadPieceChanged(road, true, 0);
    }

    cKWRefPtr<cVYRNetworkOccupant> road;
};

} // namespace

TEST_F(TrafficWear, WearFollowsTheFundingMonthByMonthWithinItsBounds)
{
    struct sCase
    {
        Float32 funding;
        Float32 start;
        Float32 afterOne;
        Float32 afterMany;
    };
    // Full funding takes 0.01 off in the first month (0.05 to 0.04) and no funding adds 0.02 (0.95
    // to 0.97). Ten more months would pass the ends, so the last column shows the wear held at 0
    // and at 1.
    const sCase cases[] = {
        {1.0f, 0.05f, 0.04f, 0.0f},
        {0.0f, 0.95f, 0.97f, 1.0f},
    };
    for (const sCase& c : cases)
    {
        traffic->SetRoadWear(c.start);
        traffic->UpdateRoadWear(c.funding);
        EXPECT_FLOAT_EQ(traffic->GetRoadWear(), c.afterOne) << c.funding;
        for (int month = 0; month < 10; ++month)
            traffic->UpdateRoadWear(c.funding);
        EXPECT_FLOAT_EQ(traffic->GetRoadWear(), c.afterMany) << c.funding;
    }
}

TEST_F(TrafficWear, DamageIsBroughtToTheWearAndARepairMonthRepairsAtMostAll)
{
    AddRoadCells(1000);
    EXPECT_EQ(traffic->GetRoadCellCount(), 1000u);
    // The month takes off 0.01, which leaves 0.0255. Of 1000 cells that is 25.5, and the part cell
    // is dropped: 25 damaged, 975 intact.
    traffic->SetRoadWear(0.0355f);
    traffic->UpdateRoadWear(1.0f);
    EXPECT_EQ(traffic->GetDamagedRoadCount(), 25u);
    EXPECT_EQ(traffic->GetDamagedRoadCells().size(), 25u);
    EXPECT_EQ(traffic->GetIntactRoadCells().size(), 975u);
    EXPECT_EQ(traffic->GetTripStatistics()->publishedDamagedRoadCount, 25);
    // A cell without a node of the class moves between the sets without a message.
    EXPECT_EQ(Damage().size(), 0u);

    // With no wear left and funding above 1, the repair has only 25 cells to work on and must stop
    // at zero instead of running the count below it.
    traffic->SetRoadWear(0.0f);
    traffic->UpdateRoadWear(1.2f);
    EXPECT_EQ(traffic->GetDamagedRoadCount(), 0u);
    EXPECT_TRUE(traffic->GetDamagedRoadCells().empty());
    EXPECT_EQ(traffic->GetIntactRoadCells().size(), 1000u);
}

TEST_F(TrafficWear, ARemovedDamagedPieceIsAnnouncedOnceAsRepaired)
{
    AddRoadCells(1);
    // One month without funding lifts 0.995 to the upper bound of 1, so even a single cell counts
    // as damaged.
    traffic->SetRoadWear(0.995f);
    traffic->UpdateRoadWear(0.0f);
    ASSERT_EQ(traffic->GetDamagedRoadCount(), 1u);
    // Takes the messages of the wear update off the recorder, so that Damage() below sees only
    // what the removal posts.
    Deliver();
    traffic->OnRoadPieceChanged(road, false, 0);
    EXPECT_EQ(traffic->GetRoadCellCount(), 0u);
    EXPECT_EQ(traffic->GetDamagedRoadCount(), 0u);
    EXPECT_TRUE(traffic->GetDamagedRoadCells().empty());
    const auto posted = Damage();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].words[0], 4u);
    EXPECT_EQ(posted[0].words[1], 6u);
    // Word 2 is 0 for a cell that is no longer damaged.
    EXPECT_EQ(posted[0].words[2], 0u);
}

TEST_F(TrafficWear, HighwaysAndRailCrossingsAreCountedButNeverWorn)
{
    cKWRefPtr<cVYRNetworkOccupant> highway = Piece(1u << kVYRNetworkHighway, 5, 6);
    // Reported as network 2, the highway raises that tile count but stays out of the road cells,
    // from which the damaged ones are drawn.
    traffic->OnRoadPieceChanged(highway, true, 2);
    EXPECT_EQ(traffic->NetworkTileCount(2), 1u);
    EXPECT_EQ(traffic->GetRoadCellCount(), 0u);

    cKWRefPtr<cVYRNetworkOccupant> crossing =
        Piece((1u << kVYRNetworkRail) | (1u << kVYRNetworkRoad), 6, 6);
    cKWRefPtr<cVYRNetworkOccupant> rail = Piece(1u << kVYRNetworkRail, 7, 6);
    // The crossing carries both the rail and the road bit. It counts as a tile of network 1 like
    // the plain rail, but only the plain rail raises the rail cell count: 2 tiles, 1 rail cell.
    traffic->OnRailPieceChanged(crossing, true);
    traffic->OnRailPieceChanged(rail, true);
    EXPECT_EQ(traffic->NetworkTileCount(1), 2u);
    EXPECT_EQ(traffic->GetRailCellCount(), 1u);
}

TEST_F(TrafficWear, TheMonthlyUpdateKeepsTheFundingSeen)
{
    SendTraffic(kVYRMessageZurNewMonth);
    EXPECT_EQ(traffic->GetTripStatistics()->roadFunding, 1.0f);
    EXPECT_EQ(traffic->GetTripStatistics()->transitFunding, 1.0f);
}

namespace
{

class TrafficIncidents : public cTrafficTest
{
protected:
    void SetUp() override
    {
        cTrafficTest::SetUp();
        map = new cVYRTrafficNetworkMap();
        ASSERT_TRUE(map->Init());
        city->subsystems[kVYRSubsystemTrafficNetworkMap] = map.get();
        CacheCitySubsystems();
        messages->AddTarget(&posts, kMsgTrafficIncident);
        Tunables();
        Traffic();
        junction = Piece(1u << kVYRNetworkRoad, 10, 10);
        ASSERT_TRUE(map->InsertCellRecord(10, 10, junction));
        // The view shows cells 8 to 12 on both axes.
        sVYRTrafficCameraView view;
        // The rectangle is in world units of 16 a cell, from 128 to 192. The junction at cell 10
        // starts at 160 and is inside; a candidate at cell 20 starts at 320 and is not.
        view.visibleRect[0] = view.visibleRect[1] = 8 * 16.0f;
        view.visibleRect[2] = view.visibleRect[3] = 12 * 16.0f;
        map->SetCameraView(view);
    }
    void TearDown() override
    {
        messages->RemoveTarget(&posts, kMsgTrafficIncident);
        // An ASSERT that fails in SetUp leaves before Traffic() has run, and TearDown still
        // follows, hence the check. The simulator is shut down before the map, and the city's
        // entry is cleared before the base tear-down.
        if (traffic)
            traffic->Shutdown();
        traffic.Reset();
        map->Shutdown();
        city->subsystems[kVYRSubsystemTrafficNetworkMap] = nullptr;
        CacheCitySubsystems();
        cTrafficTest::TearDown();
    }
    // Months of 20 real seconds; answers the incidents posted.
    size_t Months(int count)
    {
        size_t incidents = 0;
        for (int month = 0; month < count; ++month)
        {
            // The clock moves before the tick, so the first month is checked at 20 seconds and not
            // at 0.
            clock.AdvanceMilliseconds(20000);
            traffic->IncidentTick();
            for (const auto& posted : Deliver())
                incidents += posted.type == kMsgTrafficIncident;
        }
        return incidents;
    }

    cFakeClock clock;
    cKWRefPtr<cVYRTrafficNetworkMap> map;
    cKWRefPtr<cVYRNetworkOccupant> junction;
};

} // namespace

TEST_F(TrafficIncidents, AnIncidentNeedsWeightViewAPieceAndTheInterval)
{
    struct sCase
    {
        const char* what;
        cVYRTrafficSimulator::sIncidentCandidate candidate;
        size_t incidents;
    };
    const sCase cases[] = {
        {"weight 1 in view", {10, 10, 1.0f}, 3},
        {"weight 0", {10, 10, 0.0f}, 0},
        {"out of view", {20, 10, 1.0f}, 0},
        {"no piece in the cell", {9, 9, 1.0f}, 0},
    };
    for (const sCase& c : cases)
    {
        traffic->SetIncidentCandidates({c.candidate});
        // Checks at 20, 100 and 180 seconds: at most every third month.
        EXPECT_EQ(Months(12), c.incidents) << c.what;
        // The last check came at 180 seconds and the clock now stands at 240. The extra 80 seconds
        // let the interval run out, so the next case starts with a check due.
        clock.AdvanceMilliseconds(80000);
    }
}

TEST_F(TrafficIncidents, AnEmptyListStillMovesTheNextCheck)
{
    traffic->SetIncidentCandidates({});
    EXPECT_EQ(Months(1), 0u);
    // The only check ran at 20 seconds. A next time beyond 60 shows that it used up the interval
    // although it had nothing to post.
    EXPECT_GT(traffic->GetNextIncidentTime(), 60u);
}
