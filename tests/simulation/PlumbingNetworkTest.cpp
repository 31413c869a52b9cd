/*
 * Floods small hand-laid pipe networks and checks which cells, buildings, sources and neighbour
 * deals end up with water. A test first places its sources, pipes, consumers and connections, then
 * calls RunWater, which steps the cycle until it is idle with no restart pending, and reads the
 * results after that. A further month comes from Cycle or from a month message sent by hand. Tests
 * that need other tuning derive a fixture that overrides Tune and give it an alias, which names
 * the suite. City cells run from 0 to 63 on both axes.
 */
#include "tests/simulation/PlumbingFixture.h"

#include <gtest/gtest.h>

namespace
{

using PlumbingNetworks = cPlumbingTest;

// Reach is counted in rings from the nearest watered pipe. For the first three rings a diagonal
// step counts as one; past them each step along an axis counts by itself. From the pipe at (20,
// 10), (23, 13) is ring 3, (24, 14) is 3 + 1 + 1 = 5 and (26, 16) is 3 + 3 + 3 = 9. Rings 0 to 6
// are served.
TEST_F(PlumbingNetworks, WaterFillsThePipesAndTheirRingsDiagonalOnlyNearThePipes)
{
    cVYRBuildingOccupant& pump = Source(10, 10, 10, 10, 1000);
    PipeRow(10, 20, 10);
    RunWater();
    for (Sint32 x = 10; x <= 20; ++x)
        EXPECT_TRUE(water->HasWater(x, 10)) << x;
    EXPECT_TRUE(pipes.back()->IsWatered());
    EXPECT_TRUE(water->HasWater(26, 10)) << "ring 6";
    EXPECT_FALSE(water->HasWater(27, 10)) << "ring 7 is beyond the service rings";
    EXPECT_TRUE(water->HasWater(23, 13)) << "three diagonal steps";
    EXPECT_TRUE(water->HasWater(24, 14)) << "ring 5 past the diagonals";
    EXPECT_FALSE(water->HasWater(26, 16)) << "ring 9";
    EXPECT_EQ(water->GetWaterValue(15, 10) & cPlumbing::kGridPipe, cPlumbing::kGridPipe);
    EXPECT_EQ(water->GetWaterValue(10, 10), 0x0f) << "the pump's own cell";
    EXPECT_EQ(water->GetWaterProduction(), 1000);
    EXPECT_EQ(water->GetWaterConsumption(), 0);
    // Delivery is a share of what was taken, not of the capacity, so a pump of 1000 without
    // consumers reports 0.
    EXPECT_EQ(Delivered(pump), 0u) << "nothing was used";
    EXPECT_EQ(water->GetPipesChecked(), 11u);
}

// Consumers are served in the order the flood reaches them from the pump. The first takes 60 of
// the 100, the second asks 50 of the 40 left and ends the flood, so the third stays dry although
// 40 would cover its 1.
TEST_F(PlumbingNetworks, TheFirstConsumerThatAsksTooMuchEndsTheFloodBehindIt)
{
    cVYRBuildingOccupant& pump = Source(10, 10, 10, 10, 100);
    PipeRow(10, 20, 10);
    WaterUser(10, 11, 60);
    WaterUser(15, 12, 50);
    WaterUser(18, 13, 1);
    EXPECT_EQ(water->GetWaterDemand(), 111);
    RunWater();
    EXPECT_TRUE(water->IsBuildingCellWatered(10, 11));
    EXPECT_FALSE(water->IsBuildingCellWatered(15, 12)) << "asked more than was left";
    EXPECT_FALSE(water->IsBuildingCellWatered(18, 13)) << "behind it, however little it asks";
    EXPECT_EQ(water->GetWaterValue(15, 12), cPlumbing::kGridWaterBuilding);
    EXPECT_EQ(water->GetConsumerBuildingCount(), 3u);
    EXPECT_EQ(water->GetWateredBuildingCount(), 1u);
    EXPECT_EQ(water->GetUnwateredBuildingCount(), 2u);
    // All 100 count as used although the one watered building asked 60: the 40 left when the flood
    // ended are charged to the pump too.
    EXPECT_EQ(water->GetWaterConsumption(), 100);
    EXPECT_EQ(Delivered(pump), 100u);
    EXPECT_EQ(water->GetSourceOutput(&pump), 100u);
}

// The joined sources form a pool of 100 + 50 = 150. With 75 used, each is credited with 75 / 150
// of its own output, 50 and 25. The source at (40, 40) stands apart and makes the second network
// that the cycle steps through.
TEST_F(PlumbingNetworks, SourcesOnOneNetworkPoolTheirWaterAndAreFloodedOnce)
{
    cVYRBuildingOccupant& first = Source(10, 10, 10, 10, 100);
    cVYRBuildingOccupant& second = Source(20, 10, 20, 10, 50);
    cVYRBuildingOccupant& dry = Source(40, 40, 40, 40, 0);
    // Merged into the network, it adds nothing and is not flooded on its own.
    cVYRBuildingOccupant& empty = Source(17, 10, 17, 10, 0);
    PipeRow(10, 20, 10);
    WaterUser(15, 11, 75);
    RunWater();
    // The run above works off the requests left by Init and the insertions. The month is sent by
    // hand instead of through Cycle because the step count of this one cycle is needed.
    SendWater(kVYRMessageZurNewMonth);
    const int steps = RunWater();
    EXPECT_EQ(water->GetWaterProduction(), 150);
    EXPECT_EQ(water->GetWaterConsumption(), 75);
    EXPECT_EQ(Delivered(first), 50u) << "half of what the network had was used";
    EXPECT_EQ(Delivered(second), 25u);
    EXPECT_EQ(Delivered(dry), 0u);
    EXPECT_EQ(Delivered(empty), 0u);
    EXPECT_FALSE(water->HasWater(40, 40)) << "a source of no output waters nothing";
    // States 0, 1, 2, two networks of states 3 and 4, the last state 3, then 5 to 8.
    EXPECT_EQ(steps, 12);
}

// Two neighbouring pipes are joined when either one has its bit set towards the other. In row 10
// the cells 11 and 12 have no west bit, yet the east bits of 10 and 11 carry the water on to 30.
TEST_F(PlumbingNetworks, AConnectionBitTowardsAPipeIsEnoughButNotTowardsBareGround)
{
    Source(10, 10, 10, 10, 1000);
    Pipe(10, 10, 4);
    Pipe(11, 10, 4) /* no way back west */;
    PipeRow(12, 30, 10);
    // In row 40 the east bit points at cell 11, where nothing lies. The rings around this pipe end
    // at x = 16, so water at 30 could come only along the row.
    Pipe(10, 40, 4);
    Source(10, 40, 10, 40, 1000);
    PipeRow(12, 30, 40);
    RunWater();
    EXPECT_TRUE(water->HasWater(30, 10)) << "joined by one-sided bits";
    EXPECT_TRUE(water->HasWater(16, 10)) << "ring 6 from the pipe at 10";
    EXPECT_FALSE(water->HasWater(30, 40)) << "the claimed side has no pipe";
    // The flags keep the east side the pipe claims even though no pipe answers it; it is the flood
    // that stops there.
    EXPECT_EQ(water->GetCellFlags(10, 40), cPlumbing::kFlagPipe | cPlumbing::kFlagEast |
                                               cPlumbing::kFlagSourceLot);
}

// The source's own cell serves as ring 0 here, so the limit is the same as around a pipe: 36 is
// ring 6 and 37 is ring 7.
TEST_F(PlumbingNetworks, ASourceWithoutAPipeWatersItsOwnSurroundings)
{
    Source(30, 30, 30, 30, 10);
    RunWater();
    EXPECT_TRUE(water->HasWater(30, 30));
    EXPECT_TRUE(water->HasWater(36, 30));
    EXPECT_FALSE(water->HasWater(37, 30));
}

// Sales come off the network's water before a building is served, even with the connection at the
// far end of the row. The deal takes 70 of 100; the first building takes 20 of the 30 left, and
// the next finds 10 for its 20.
TEST_F(PlumbingNetworks, ExportsAreServedFirstAndAnUnreachedBuyerIsFlagged)
{
    cFakeRegionalCity buyer;
    cFakeRegionalCity stranger;
    cTestPowerConnection ours(&buyer, 20, 10);
    ours.kind = kVYRConnectionPipe;
    cTestPowerConnection far(&stranger, 60, 60);
    far.kind = kVYRConnectionPipe;
    cTestPowerDeal sale(kNeighborDealSellWater, &buyer, 70);
    cTestPowerDeal unreached(kNeighborDealSellWater, &stranger, 10);
    neighbors.connections = {&ours, &far};
    neighbors.deals = {&sale, &unreached};
    Source(10, 10, 10, 10, 100);
    PipeRow(10, 20, 10);
    WaterUser(12, 11, 20);
    WaterUser(14, 11, 20);
    RunWater();
    EXPECT_EQ(sale.delivered, 70);
    EXPECT_EQ(water->GetWaterExported(), 70);
    EXPECT_TRUE(water->IsBuildingCellWatered(12, 11));
    EXPECT_FALSE(water->IsBuildingCellWatered(14, 11)) << "only 30 were left for the city";
    EXPECT_EQ(unreached.delivered, 0);
    EXPECT_TRUE(unreached.flags & kVYRDealNoConnection);
    EXPECT_TRUE(unreached.flags & kVYRDealOverCapacity) << "short at the end of the cycle";
    EXPECT_FALSE(sale.flags & (kVYRDealNoConnection | kVYRDealOverCapacity));
    EXPECT_TRUE(ours.usable) << "its cell has water";
    EXPECT_FALSE(far.usable);
    EXPECT_GE(neighbors.dirtied, 1u);
}

// The deal asks 500 and gets the 100 there are, so nothing is left for the city. The flood still
// wets pipes until a consumer asks for something, which here is the building at (20, 11).
TEST_F(PlumbingNetworks, AnExportTakingEverythingLeavesThePipesUpToTheFirstConsumerWatered)
{
    cFakeRegionalCity buyer;
    cTestPowerConnection ours(&buyer, 12, 10);
    ours.kind = kVYRConnectionPipe;
    cTestPowerDeal sale(kNeighborDealSellWater, &buyer, 500);
    neighbors.connections = {&ours};
    neighbors.deals = {&sale};
    Source(10, 10, 10, 10, 100);
    PipeRow(10, 20, 10);
    WaterUser(20, 11, 5);
    RunWater();
    EXPECT_EQ(sale.delivered, 100);
    EXPECT_TRUE(water->HasWater(15, 10));
    EXPECT_FALSE(water->IsBuildingCellWatered(20, 11));
}

// The flood from (0, 30) uses 40 of the 100 bought. The remaining 60 are offered at (0, 50), whose
// row has no consumer but still becomes wet.
TEST_F(PlumbingNetworks, BoughtWaterFloodsFromTheConnectionAndIsOfferedAgainElsewhere)
{
    cFakeRegionalCity seller;
    cTestPowerConnection first(&seller, 0, 30);
    cTestPowerConnection second(&seller, 0, 50);
    cTestPowerConnection theirs(&seller, 0, 0);
    for (cTestPowerConnection* c : {&first, &second, &theirs})
        c->kind = kVYRConnectionPipe;
    theirs.usable = true;
    // Both connections share one mirror, so the neighbour's single usable flag opens or closes the
    // two together.
    first.mirror = second.mirror = &theirs;
    cTestPowerDeal purchase(kNeighborDealBuyWater, &seller, 100);
    neighbors.connections = {&first, &second};
    neighbors.deals = {&purchase};
    PipeRow(0, 10, 30);
    PipeRow(0, 10, 50);
    WaterUser(5, 31, 40);
    RunWater();
    EXPECT_TRUE(first.claimed);
    EXPECT_TRUE(second.claimed) << "the rest of the deal was offered through it";
    EXPECT_TRUE(water->IsBuildingCellWatered(5, 31));
    EXPECT_TRUE(water->HasWater(10, 50));
    EXPECT_EQ(purchase.delivered, 40);
    EXPECT_EQ(water->GetWaterImported(), 40);
    // Bought water counts as imported and consumed but not as produced, and the deal is charged
    // with the 40 used, not the 100 agreed.
    EXPECT_EQ(water->GetWaterProduction(), 0);
    EXPECT_EQ(water->GetWaterConsumption(), 40);
    // The neighbour's side unusable: claimed, and no flood starts there.
    theirs.usable = false;
    Cycle();
    EXPECT_TRUE(first.claimed);
    EXPECT_FALSE(water->HasWater(5, 30));
    EXPECT_EQ(purchase.delivered, 0);
}

// The ring count is a template parameter so that one check serves both values. The aliases below
// are needed because TEST_F builds identifiers from its first argument, which a name with angle
// brackets cannot give.
template <Uint32 tRings>
class cPlumbingRings : public cPlumbingTest
{
protected:
    void Tune(cIKWPropertyHolder* tuning) override { SetPropertyUint32(tuning, 0x68f5436a, tRings); }
    // A count of 1 leaves ring 0, the pipe cells themselves. (13, 10) past the end and (11, 11)
    // beside the row are both ring 1, so water in either would mean one ring too many.
    void ExpectPipeCellsAlone()
    {
        Source(10, 10, 10, 10, 100);
        PipeRow(10, 12, 10);
        RunWater();
        EXPECT_TRUE(water->HasWater(10, 10));
        EXPECT_TRUE(water->HasWater(12, 10));
        EXPECT_FALSE(water->HasWater(13, 10));
        EXPECT_FALSE(water->HasWater(11, 11));
    }
};

using PlumbingOneRing = cPlumbingRings<1>;
using PlumbingNoRing = cPlumbingRings<0>;

TEST_F(PlumbingOneRing, WatersThePipeCellsAlone)
{
    ExpectPipeCellsAlone();
}

// The ring check comes only once ring 0 is used up.
TEST_F(PlumbingNoRing, WatersThePipeCellsToo)
{
    ExpectPipeCellsAlone();
}

// Plug-ins that give negative counts, percentages, capacities or consumptions count 0.
class cPlumbingNegativeTuning : public cPlumbingTest
{
protected:
    void Tune(cIKWPropertyHolder* tuning) override
    {
        // Written as signed values on purpose: read as unsigned, -3 would be 4294967293 rings.
        SetPropertySint32(tuning, 0x68f5436a, -3);
        SetPropertySint32(tuning, 0x68f5436d, -20);
    }
};

using PlumbingNegativeValues = cPlumbingNegativeTuning;

TEST_F(PlumbingNegativeValues, CountZero)
{
    // Two cells from the pump, a distance at which a kind 0 source otherwise gives 20 of its 100;
    // with the percentage at -20 it gives nothing.
    terrain.water = {{32, 30}};
    cVYRBuildingOccupant& far = Source(30, 30, 30, 30, 100, 0);
    // Source writes the capacity 0 first and calls the callback after it, so -100 is the value
    // that stands.
    cVYRBuildingOccupant& negative =
        Source(10, 10, 10, 10, 0, 2,
               [](cIKWPropertyHolder* p)
               { SetPropertySint32(p, cPlumbing::kCapacityProperty, -100); });
    Source(50, 50, 50, 50, 100);
    cIVYROccupant& user = WaterUser(50, 51, 0);
    SetPropertySint32(user.GetPropertyHolder(), cPlumbing::kConsumptionProperty, -7);
    // Inserted again because the consumption changed after WaterUser had placed the building.
    // Added as it stands, -7 would pull the city's demand below zero.
    SendWater(kVYRMessageInsertOccupant, 0, 0, user.GetOccupantType(), &user);
    RunWater();
    EXPECT_EQ(water->GetSourceOutput(&far), 0u) << "no share of distant water";
    // Starts at 1 so that the 0 expected below has to come from the call.
    Uint32 rated = 1;
    ASSERT_TRUE(water->GetSourceInfo(&negative, nullptr, &rated, nullptr, nullptr, nullptr));
    EXPECT_EQ(rated, 0u);
    EXPECT_EQ(water->GetSourceOutput(&negative), 0u);
    EXPECT_EQ(water->GetWaterDemand(), 0) << "inserted twice, asking nothing";
    EXPECT_EQ(water->GetWaterProduction(), 100);
    EXPECT_TRUE(water->HasWater(50, 50)) << "no rings: the start cell alone";
    EXPECT_FALSE(water->HasWater(50, 51));
}

// ---- Sources

TEST_F(PlumbingNetworks, AKindZeroSourceNeedsWaterNearby)
{
    struct sCase
    {
        Uint32 waterX;
        Uint32 waterZ;
        Uint32 output;
    };
    // Output by distance to the water, a diagonal step counting as one: 0 or 1 cell gives all 100,
    // 2 cells give 20, 3 cells give nothing.
    const sCase cases[] = {{30, 30, 100}, {31, 31, 100}, {32, 30, 20}, {33, 30, 0}};
    for (const sCase& c : cases)
    {
        terrain.water = {{c.waterX, c.waterZ}};
        cVYRBuildingOccupant& pump = Source(30, 30, 30, 30, 100, 0);
        RunWater();
        EXPECT_EQ(water->GetSourceOutput(&pump), c.output) << c.waterX;
        // Frees the cell, since the next case places its pump on the same one.
        Remove(pump);
    }
    terrain.water = {{31, 31}};
    cVYRBuildingOccupant& well = Source(30, 30, 30, 30, 100, 1);
    RunWater();
    EXPECT_EQ(water->GetSourceOutput(&well), 100u) << "kind 1 in its first ring";
    city->subsystems[kVYRSubsystemTerrain] = nullptr;
    CacheCitySubsystems();
    Cycle();
    EXPECT_EQ(water->GetSourceOutput(&well), 0u) << "no terrain, no water";
    EXPECT_EQ(water->FindWaterNear(30, 30, 2, 5), 0) << "a kind that needs none";
}

// The pollution grid has cells of 2 x 2 city cells, so the pump at (14, 14) reads cell (7, 7). A
// value of 100 still runs and 101 shuts down. The rated output stays 100 then; it is the factor of
// 0 that brings the output to 0.
TEST_F(PlumbingNetworks, PollutionAboveTheLimitShutsASourceDown)
{
    cVYRBuildingOccupant& pump = Source(14, 14, 14, 14, 100);
    pollution.grids[1]->SetCellValue(7, 7, 100);
    RunWater();
    EXPECT_EQ(water->GetSourceOutput(&pump), 100u) << "exactly at the limit";
    EXPECT_EQ(water->GetSourcePollution(), 100u);
    pollution.grids[1]->SetCellValue(7, 7, 101);
    Cycle();
    // These start at values other than the expected ones, so the checks hold only if the call
    // fills them in.
    bool shutDown = false;
    Float32 factor = 1.0f;
    Uint32 rated = 0;
    ASSERT_TRUE(water->GetSourceInfo(&pump, nullptr, &rated, &factor, &shutDown, nullptr));
    EXPECT_TRUE(shutDown);
    EXPECT_EQ(factor, 0.0f);
    EXPECT_EQ(rated, 100u);
    EXPECT_EQ(water->GetSourceOutput(&pump), 0u);
    EXPECT_EQ(water->GetPollutedSourceCount(), 1u);
}

TEST_F(PlumbingNetworks, BookkeepingOfSourcesAndConsumers)
{
    // A lot that needs no power runs without it.
    cVYRBuildingOccupant& pump = Source(20, 20, 21, 21, 80, 2,
                                        [](cIKWPropertyHolder* p)
                                        { SetPropertyFloat32(p, cPlumbing::kWearProperty, 40.0f); });
    EXPECT_FALSE(LotOf(pump).GetFlag4());
    // The callback gave the pump a wear of 40; being placed as a new source sets it back to 0.
    EXPECT_EQ(Wear(pump), 0.0f) << "a fresh source is unworn";
    EXPECT_EQ(water->GetCellFlags(21, 21), cPlumbing::kFlagSourceLot);
    RunWater();
    EXPECT_EQ(water->GetSourceOutput(&pump), 80u);
    EXPECT_EQ(water->GetWaterValue(20, 21) & 0x06, 0x06) << "a source's cells";
    cVYRBuildingOccupant& home = WaterUser(5, 5, 7);
    cIVYROccupant& again = home;
    SendWater(kVYRMessageInsertOccupant, 0, 0, again.GetOccupantType(), &again);
    EXPECT_EQ(water->GetWaterDemand(), 14) << "inserted twice, counted twice";
    // This tells something only because RunWater has already used up the request from Init.
    // Removing the pump further down does set it again.
    EXPECT_FALSE(water->IsRestartRequested()) << "a consumer asks for no cycle";
    cVYROccupantRefList sources;
    water->GetWaterSources(sources);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources.front().get(), static_cast<cIVYROccupant*>(&pump));
    Remove(pump);
    EXPECT_EQ(water->GetWaterSourceCount(), 0u);
    EXPECT_EQ(water->GetCellFlags(21, 21), 0);
    EXPECT_TRUE(water->IsRestartRequested());
    EXPECT_EQ(water->DemandAt(5, 5), 7);
}

// The lot claims 61 to 65 on both axes but the city ends at 63, so 3 x 3 cells remain; the last of
// them is checked in the flags and in the water map.
TEST_F(PlumbingNetworks, ASourceLotPastTheCityEdgeIsClipped)
{
    Source(61, 61, 65, 65, 100);
    ASSERT_EQ(water->GetWaterSourceCount(), 1u);
    EXPECT_EQ(water->GetCellFlags(63, 63), cPlumbing::kFlagSourceLot);
    RunWater();
    EXPECT_EQ(water->GetWaterValue(63, 63) & 0x06, 0x06);
}

// ---- Results

TEST_F(PlumbingNetworks, TheCycleEndsWithTheMapTheTerrainAndTheDeals)
{
    Source(10, 10, 10, 10, 100);
    PipeRow(10, 12, 10);
    ForgetPosts();
    RunWater();
    ASSERT_EQ(terrain.changes.size(), 1u);
    // The box is the pipes at x 10 to 12 and z 10 grown by six rings: 4 to 18 and 4 to 16.
    // RunWater goes through two cycles, but the second finds no cell changed, so there is one
    // report.
    EXPECT_EQ(terrain.changes[0], (std::array<Sint32, 4>{4, 4, 18, 16}));
    // Two cycles: the one Init asked for and the one the new pipes asked for.
    const auto updated = Posted(kVYRMessageWaterMapUpdated);
    ASSERT_EQ(updated.size(), 2u);
    EXPECT_EQ(updated[0].object2, static_cast<cIVYRPlumbingSimulator*>(water.get()));
    const auto done = Posted(kVYRMessageNeighborDealChanged);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].words[0], 8u);
    EXPECT_EQ(done[0].object2, nullptr);
    // Nothing changed: the terrain is told nothing.
    Cycle();
    EXPECT_EQ(terrain.changes.size(), 1u);
}

// Pumps in opposite corners put one change at the start of the walk and one at its end, so a walk
// cut into slices has to report them in different calls.
TEST_F(PlumbingNetworks, AChangeWalkThatRunsOutTellsTheTerrainWhatItFoundSoFar)
{
    Source(0, 0, 0, 0, 100);
    Source(63, 63, 63, 63, 100);
    for (int step = 0; step < 20 && water->GetState() != 7; ++step)
        water->RunCycleStep(cPlumbing::kDayBudget);
    ASSERT_EQ(water->GetState(), 7u);
    cVYRZurTimeSliceTuning& tuning = cPlumbing::GetChangeWalkTuning();
    const cVYRZurTimeSliceTuning kept = tuning;
    // The tuning is reached through a static function and outlives this test, hence the copy above
    // and the restoring below. Only EXPECT checks stand in between, so a failed one cannot leave
    // the test before the old values are back.
    tuning = {1, 0};
    // Every slice has run out at its first test, after 1023 cells.
    VYRSetZurCyclesPerMillisecond(-1e9f);
    int calls = 0;
    while (water->GetState() == 7 && calls < 100)
    {
        const bool done = water->RunCycleStep(cPlumbing::kDayBudget);
        EXPECT_EQ(done, water->GetState() != 7);
        ++calls;
    }
    VYRSetZurCyclesPerMillisecond(1e9f);
    tuning = kept;
    EXPECT_GT(calls, 2);
    ASSERT_GE(terrain.changes.size(), 2u);
    // 1023 cells are sixteen lines of 64 less one, enough to cover the whole corner from 0 to 6 in
    // the first call.
    EXPECT_EQ(terrain.changes.front(), (std::array<Sint32, 4>{0, 0, 6, 6}));
    // Starts inside out, minima at 64 and maxima at 0, so that the first area replaces all four.
    // The far corner may arrive in several pieces, which is why their union is compared.
    std::array<Sint32, 4> rest = {64, 64, 0, 0};
    for (size_t i = 1; i < terrain.changes.size(); ++i)
        for (int k = 0; k < 4; ++k)
            rest[k] = k < 2 ? std::min(rest[k], terrain.changes[i][k])
                            : std::max(rest[k], terrain.changes[i][k]);
    EXPECT_EQ(rest, (std::array<Sint32, 4>{57, 57, 63, 63})) << "the rest at the later calls";
}

} // namespace
