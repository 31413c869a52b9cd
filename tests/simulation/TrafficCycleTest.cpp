/*
 * Drives the traffic simulator through its cycle of numbered stages, day by day or one stage at a
 * time, and checks what the stages publish and book. The fixture puts in a driver whose day of the
 * month the tests can set, which lets them trigger the monthly booking, and plants nodes with a
 * given volume so that congestion can be tested without running trips. The tests also control the
 * clock: while it stands still a stage finishes in one call, and with a step per reading it can
 * stop in the middle of a pass.
 */
#include "city/cVYRZurGrid.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "tests/simulation/TrafficRouteFixture.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{

// The driver's calendar: a day of the month and a running day number.
class cTrafficCycleDriver : public cDatedDriver
{
public:
    // The base class is asked for the year and month only. The day is written here if the caller
    // wants it, and the last two outputs are never written.
    void GetDateParts(Uint32* y, Uint32* m, Uint32* d, Uint32*, Uint32*) const override
    {
        cDatedDriver::GetDateParts(y, m, nullptr, nullptr, nullptr);
        if (d)
            *d = dayOfMonth;
    }
    Uint32 GetDayNumber() const override { return dayNumber; }
    Uint32 dayOfMonth = 5;
    Uint32 dayNumber = 1001;
};

class TrafficCycle : public cTrafficRouteTest
{
protected:
    void SetUp() override
    {
        cTrafficRouteTest::SetUp();
        // The driver goes in after the base SetUp and before the subsystems are cached again, so
        // that the cached set includes it.
        city->subsystems[kVYRSubsystemSimulator] = &cycleDriver;
        CacheCitySubsystems();
        RouteTunables();
    }
    // A node of the class at the cell with the volume the trips left there.
    sVYRTrafficCellNode& Node(Uint32 networkClass, Sint32 x, Sint32 z, Float32 volume,
                              Float32 costFactor = 1.0f, Uint8 links = 2, Uint8 type = 0)
    {
        sVYRTrafficCellNode& node = *traffic->GetOrAddCellClassEntry(networkClass, x, z);
        node.costFactor = costFactor;
        node.linkCount = links;
        node.networkType = type;
        // The volume is kept outside the node, in the grid of its class, whose rows are indexed by
        // x first.
        traffic->GetModeVolumeGrid(networkClass)->GetRows()[x][z] = volume;
        return node;
    }
    // Runs one complete pass. The stage continues from its cursor when it is called again, so the
    // cursor and the half-filled statistics must be reset first.
    void Congestion()
    {
        traffic->ClearFillingStatistics();
        traffic->ResetScanCursor();
        EXPECT_TRUE(traffic->RunCongestionStage(1000000));
    }

    cTrafficCycleDriver cycleDriver;
};

} // namespace

TEST_F(TrafficCycle, StagesFollowTheCycleAndLabelComponentsOnlyOnceTheGraphIsBuilt)
{
    Traffic();
    // Each stage must lead to the next in the list. The graph has not been built at this point, so
    // stage 10 goes straight to 13 and skips 12.
    const std::vector<Uint32> running = {0, 16, 17, 18, 15, 2, 4, 5, 11, 3, 7, 6, 10, 13, 19, 8, 0};
    for (size_t i = 0; i + 1 < running.size(); ++i)
        EXPECT_EQ(traffic->NextCycleStage(running[i]), running[i + 1]) << running[i];
    // Stages 1, 14 and 9 lie outside that ring but lead back into it: 1 goes through 14 to 15, and
    // 9 goes to 0.
    EXPECT_EQ(traffic->NextCycleStage(1), 14u);
    EXPECT_EQ(traffic->NextCycleStage(14), 15u);
    EXPECT_EQ(traffic->NextCycleStage(9), 0u);
    EXPECT_FALSE(cVYRTrafficSimulator::IsCycleStage(20));
    traffic->RebuildCellConnections(0, 0, 0, 0);
    ASSERT_TRUE(traffic->IsGraphBuilt());
    EXPECT_EQ(traffic->NextCycleStage(10), 12u);
    EXPECT_EQ(traffic->NextCycleStage(12), 13u);
}

TEST_F(TrafficCycle, DaysEndAtTheFixedStagesAndATripStageWithoutTripsTakesOnePortion)
{
    Traffic();
    RoadAlongX(2, 6, 3);
    // Time stands still, so each day runs to its fixed point.
    for (Uint32 expected : {17u, 18u, 2u, 11u, 17u, 18u})
    {
        // A cycle takes four days here, ending at 17, 18, 2 and 11. The fifth day starts at 11,
        // passes the end of the cycle through 0 and 16, and stops at 17 again.
        EXPECT_TRUE(SendTraffic(kVYRMessageZurNewDay));
        EXPECT_EQ(traffic->GetStage(), expected);
        if (expected == 17 || expected == 18)
        {
            EXPECT_EQ(traffic->GetQuotaWork(), 0u);
            EXPECT_EQ(traffic->GetQuotaPortions(), 1u);
        }
    }
}

TEST_F(TrafficCycle, ADayCutShortByTheSliceIsDeliveredAgainUntilTheGridsArePublished)
{
    Traffic();
    RoadAlongX(2, 6, 3);
    Node(1, 8, 8, 0.0f);
    traffic->GetModeVolumeGrid(1)->GetRows()[4][3] = 40.0f;
    messages->AddTarget(&posts, kMsgTrafficMapChanged);
    // Drains what has been posted so far, so that the count further down covers only the days run
    // from here on.
    Deliver();
    // Up to the congestion stage with time standing still.
    while (traffic->GetStage() != 2)
        ASSERT_TRUE(traffic->OnNewDay());
    // Now every reading of the clock takes a millisecond, so a 4 ms slice runs out mid-pass.
    clock.SetStep(1000000);
    // The first call is counted in advance and each one cut short adds another, so a result above
    // 1 means that at least one day was delivered again. The upper bound keeps a stage that makes
    // no progress from looping forever.
    int calls = 1;
    while (!traffic->OnNewDay())
    {
        EXPECT_LT(traffic->GetStage(), 11u);
        ASSERT_LT(++calls, 100000);
    }
    clock.SetStep(0);
    EXPECT_GT(calls, 1);
    EXPECT_EQ(traffic->GetStage(), 11u);
    const auto posted = Deliver();
    messages->RemoveTarget(&posts, kMsgTrafficMapChanged);
    EXPECT_EQ(std::count_if(posted.begin(), posted.end(),
                            [](const auto& p) { return p.type == kMsgTrafficMapChanged; }),
              1);
    EXPECT_FLOAT_EQ(traffic->GetTrafficVolumeGrid()->GetValue(4, 3), 40.0f);
    // The node here has no volume but still shows as 1, which sets it apart from the 0 of (9, 9),
    // where there is no node.
    EXPECT_FLOAT_EQ(traffic->GetTrafficVolumeGrid()->GetValue(8, 8), 1.0f);
    EXPECT_FLOAT_EQ(traffic->GetTrafficVolumeGrid()->GetValue(9, 9), 0.0f);
    EXPECT_EQ(traffic->GetTrafficVolumeByteGrid()->GetValue(4, 3), 4);
    // Each road cell has a walkway and a car node of type 0, besides the lone node.
    EXPECT_EQ(traffic->GetTripStatistics()->tileCount[0], 11);
}

TEST_F(TrafficCycle, TheFirstOfTheMonthBooksTheStepTotals)
{
    Traffic();
    cycleDriver.dayOfMonth = 1;
    traffic->SetStage(8);
    EXPECT_TRUE(traffic->OnNewDay());
    // Stage 8 made the copies; the next first of the month books them.
    cycleDriver.dayOfMonth = 2;
    EXPECT_TRUE(traffic->OnNewDay());
    EXPECT_FLOAT_EQ(traffic->GetTotalStepCount(), 0.0f);
    cycleDriver.dayOfMonth = 1;
    EXPECT_TRUE(traffic->OnNewDay());
    EXPECT_FLOAT_EQ(traffic->GetTotalStepCount(), 0.0f);
    EXPECT_EQ(traffic->GetTransitDepartment()->GetLineItem(2)->GetIdealCost(), 0);
}

// The trips' line items are costs that the departments' funding does not rescale (funding mode
// 1): the first of the month books the trips' step weight as the transit item's cost and the
// step count as the road department's trips item's cost.
TEST_F(TrafficCycle, TheTripsAreBookedAsCostsOutsideTheFundingsRescaling)
{
    SetPropertyFloat32Array(Tunables(), 0xa92356b1, {0.0f, 2.5f});
    Traffic();
    RoadAlongX(10, 14, 10);
    const auto route = Record({{10, 10, 1}, {11, 10, 1}, {12, 10, 0}, {13, 10, 0}});
    traffic->ApplyTripPath(route, 10, sVYRTrafficCellRect{9, 10, 9, 10}, 14, 10, 0, 3);
    // The running sums are read before the days below run, because stage 8 takes its copies from
    // them.
    const Float64 weight = traffic->GetRunningStepWeight();
    const Float64 count = traffic->GetRunningStepCount();
    // The booked cost drops the fraction, so a weight of 0.9 would be booked as 0 and look the
    // same as an item that was never booked.
    ASSERT_GT(weight, 1.0);
    cycleDriver.dayOfMonth = 1;
    traffic->SetStage(8);
    EXPECT_TRUE(traffic->OnNewDay());
    cycleDriver.dayOfMonth = 2;
    EXPECT_TRUE(traffic->OnNewDay());
    cycleDriver.dayOfMonth = 1;
    EXPECT_TRUE(traffic->OnNewDay());
    const cVYRLineItem* transit = traffic->GetTransitDepartment()->GetLineItem(2);
    const cVYRLineItem* road = traffic->GetRoadDepartment()->GetLineItem(5);
    EXPECT_EQ(transit->GetIdealCost(), static_cast<Sint64>(weight));
    EXPECT_EQ(road->GetIdealCost(), static_cast<Sint64>(count));
    for (const cVYRLineItem* item : {transit, road})
    {
        EXPECT_EQ(item->GetIncome(), 0);
        EXPECT_EQ(item->GetFundingMode(), 1u);
    }
    EXPECT_EQ(traffic->GetTransitDepartment()->GetMonthlyIncome(), 0);
}

TEST_F(TrafficCycle, CongestionSetsVolumesRatiosAndIncidentCandidatesByClass)
{
    // With this tunable at 0.5 the pass leaves half of each mode volume behind, so 30 becomes 15.
    SetPropertyFloat32(Tunables(), 0x29136788, 0.5f);
    Traffic();
    struct sCase
    {
        const char* what;
        Uint32 networkClass;
        Float32 volume;
        Float32 costFactor;
        Uint8 links;
        Float32 trafficVolume;
        Float32 ratio;
        bool incident;
    };
    // The ratio is volume times cost factor: 30 * 0.1 = 3 and 5 * 0.5 = 2.5. A node shows a
    // traffic volume of at least 1, and in these cases only classes 0 and 1 raise it further. An
    // incident candidate needs more than four links and, as the last row shows, a class other than
    // 0.
    const sCase cases[] = {
        {"a node without volume", 1, 0.0f, 1.0f, 2, 1.0f, 0.0f, false},
        {"a car node", 1, 30.0f, 0.1f, 2, 30.0f, 3.0f, false},
        {"class 2 raises only the ratio", 2, 5.0f, 0.5f, 2, 1.0f, 2.5f, false},
        {"class 3 raises only the ratio", 3, 7.0f, 1.0f, 2, 1.0f, 7.0f, false},
        {"four links make no incident", 1, 2.0f, 1.0f, 4, 2.0f, 2.0f, false},
        {"five car links do", 1, 2.0f, 1.0f, 5, 2.0f, 2.0f, true},
        {"five transit links do", 2, 2.0f, 1.0f, 5, 1.0f, 2.0f, true},
        {"a walkway never does", 0, 2.0f, 1.0f, 5, 2.0f, 2.0f, false},
    };
    // Case i stands at x = 2 * i, which leaves an empty column after each node and puts the class
    // 3 case, index 3, at x = 6.
    for (size_t i = 0; i < std::size(cases); ++i)
        Node(cases[i].networkClass, static_cast<Sint32>(2 * i), 5, cases[i].volume,
             cases[i].costFactor, cases[i].links);
    Congestion();
    std::vector<Sint32> incidents;
    for (const auto& candidate : traffic->GetIncidentCandidates())
        incidents.push_back(candidate.x);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Sint32 x = static_cast<Sint32>(2 * i);
        EXPECT_FLOAT_EQ(traffic->GetTrafficVolumeGrid()->GetValue(x, 5), cases[i].trafficVolume)
            << cases[i].what;
        EXPECT_FLOAT_EQ(traffic->GetCongestionRatioGrid()->GetValue(x, 5), cases[i].ratio)
            << cases[i].what;
        EXPECT_EQ(std::count(incidents.begin(), incidents.end(), x), cases[i].incident ? 1 : 0)
            << cases[i].what;
        EXPECT_FLOAT_EQ(traffic->GetModeVolumeGrid(cases[i].networkClass)->GetValue(x, 5),
                        cases[i].volume * 0.5f)
            << cases[i].what;
        // The empty cell between two nodes.
        EXPECT_FLOAT_EQ(traffic->GetTrafficVolumeGrid()->GetValue(x + 1, 5), 0.0f);
        EXPECT_FLOAT_EQ(traffic->GetCongestionRatioGrid()->GetValue(x + 1, 5), 0.0f);
        EXPECT_EQ(traffic->IsCellCongested(x, 5), cases[i].ratio > 1.0f) << cases[i].what;
        EXPECT_FALSE(traffic->IsCellCongested(x + 1, 5));
    }
    EXPECT_FALSE(traffic->IsCellCongested(-1, 5)) << "outside the city";
    // Network type 0 carries all eight; the worst is the class 3 node.
    const sVYRNetworkCongestion& type0 = traffic->GetTripStatistics()->networkType[0];
    EXPECT_EQ(traffic->GetTripStatistics()->tileCount[0], 8);
    EXPECT_EQ(type0.congestedCells, 7u);
    EXPECT_FLOAT_EQ(type0.worstRatio, 7.0f);
    EXPECT_EQ(type0.worstX, 6);
    // The node without volume is not congested but still counts in the divisor: 20.5 / 8 = 2.5625.
    EXPECT_FLOAT_EQ(type0.average, (0.0f + 3.0f + 2.5f + 7.0f + 2.0f * 4) / 8.0f);
}

TEST_F(TrafficCycle, ALotOverItsCapacityShowsTheRatioButLoadsAtMostOne)
{
    Traffic();
    cVYRBuildingOccupant& station = CivicBuilding(12, 0x7001, 2, 10);
    SetPropertyUint8Array(static_cast<cIVYROccupant&>(station).GetPropertyHolder(), 0xe90e25a1,
                          {0x01, 0x80, 1, 6});
    ASSERT_TRUE(SendState(*traffic, LotOf(station), 3));
    const Uint32 key = traffic->GetLotKeyGrid()->GetValue(12, 10);
    sVYRTrafficLotRecord* record = traffic->FindLotRecordForUpdate(key);
    ASSERT_NE(record, nullptr);
    record->capacity = 10.0f;
    record->load = 25.0f;
    Congestion();
    // A load of 25 on a capacity of 10 gives 2.5 in the ratio grid. The record's own ratio stops
    // at 1, while lastLoad keeps the full 25.
    EXPECT_FLOAT_EQ(traffic->GetCongestionRatioGrid()->GetValue(12, 10), 2.5f);
    EXPECT_FLOAT_EQ(traffic->GetTrafficVolumeGrid()->GetValue(12, 10), 1.0f);
    EXPECT_FLOAT_EQ(record->loadRatio, 1.0f);
    EXPECT_FLOAT_EQ(record->lastLoad, 25.0f);
}

TEST_F(TrafficCycle, StatisticsAreOnlyPublishedAtTheEndOfAPass)
{
    Traffic();
    Node(1, 3, 3, 4.0f, 1.0f, 2, 2);
    Congestion();
    EXPECT_EQ(traffic->GetTripStatistics()->tileCount[2], 1);
    Node(1, 4, 3, 4.0f, 1.0f, 2, 2);
    traffic->ClearFillingStatistics();
    traffic->ResetScanCursor();
    clock.SetStep(1000000);
    // With no budget and a running clock the pass stops early, and the published count must remain
    // that of the previous pass.
    EXPECT_FALSE(traffic->RunCongestionStage(0));
    clock.SetStep(0);
    EXPECT_EQ(traffic->GetTripStatistics()->tileCount[2], 1);
    // The cursor is not reset in between, so this call finishes the interrupted pass. A count of 2
    // shows that no node was counted twice.
    EXPECT_TRUE(traffic->RunCongestionStage(1000000));
    EXPECT_EQ(traffic->GetTripStatistics()->tileCount[2], 2);
    EXPECT_EQ(traffic->GetTripStatistics()->networkType[2].congestedCells, 2u);
}

TEST_F(TrafficCycle, TurnTotalsAndTheCoarseGridSaturate)
{
    Traffic();
    RoadAlongX(10, 12, 10);
    const sVYRTrafficCellRect origin{9, 10, 9, 10};
    // Two paths of 30000 add up to 60000, which still fits in 16 bits. The third makes 90000, so
    // the total has to stop at 65535 instead of wrapping round.
    for (int i = 0; i < 3; ++i)
        traffic->ApplyTripPath(Record({{10, 10, 1}, {11, 10, 1}, {12, 10, 1}}), 30000, origin, 13,
                               10, 0, 1);
    EXPECT_TRUE(traffic->PublishTurnCounts());
    EXPECT_EQ(traffic->GetCellModeRecord(11, 10, 1, false).publishedTotal, 65535);
    EXPECT_EQ(traffic->CellPeakTripCount(11, 10, 0), 65535);
    EXPECT_EQ(traffic->BlockPeakTripCount(2, 2), 65535);
    Congestion();
    EXPECT_EQ(traffic->GetCoarseTrafficGrid()->GetCellValue(2, 2), 255);
    EXPECT_EQ(traffic->GetCoarseTrafficGrid()->GetCellValue(0, 0), 0);
}
