/*
 * Steps the pollution simulator day by day and checks how emissions become air, water and garbage
 * pollution, and what treatment plants, burners, the landfill, deals and recycling take away.
 * Tuning goes in before Scanning() starts the simulator; emissions are then written straight into
 * its grids. Cycle() sends days until the deal change message marks the end of a cycle. Figures of
 * the last cycle, totals of the month and shares that act only in the next cycle are kept apart,
 * so several tests run more than one cycle.
 */
#include "tests/simulation/PollutionFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace
{

// A city of 30 x 30 cells: 225 grid cells, 15 of them a day, so that a scan cycle ends with its
// fifteenth day. The steps reach any target in one visit unless a test slows them.
class PollutionScan : public cPollutionTest
{
protected:
    void SetUp() override
    {
        cPollutionTest::SetUp();
        city->SetCitySize(30 * 16.0f, 30 * 16.0f);
        SetPropertyUint32(PollutionTuning(), kTestAirStep, 32767);
        SetPropertyUint32(PollutionTuning(), kTestWaterStep, 32767);
    }
    // The simulator with the capacity multiplier made, as the first simulation day makes it.
    cVYRPollutionSimulator& Scanning()
    {
        cVYRPollutionSimulator& p = Pollution();
        Tell(p, kVYRMessageZurBegin);
        return p;
    }
    // Takes grid cells, not city cells: grid cell (3, 3) covers city cells 6 and 7 on both axes.
    // Kind 0 is air, 1 water and 2 garbage.
    static void SetEmission(cVYRPollutionSimulator& p, Uint32 kind, Sint32 gridX, Sint32 gridZ,
                            Sint16 value)
    {
        p.GetEmissionGrid(kind)->SetCellValue(gridX, gridZ, value);
    }
};

TEST_F(PollutionScan, TheWalkVisitsEveryGridCellOnceACycleInAShuffledOrder)
{
    // One unit a visit towards a far target of 1000 makes a cell's air count its visits.
    SetPropertyUint32(PollutionTuning(), kTestAirStep, 1);
    cVYRPollutionSimulator& p = Scanning();
    EXPECT_EQ(p.GetCellsPerDay(), 15u);
    p.GetEmissionGrid(0)->Fill(1000);
    const auto visited = [&](Sint32 value)
    {
        std::vector<std::pair<Sint32, Sint32>> cells;
        for (Sint32 x = 0; x < 15; ++x)
            for (Sint32 z = 0; z < 15; ++z)
                if (Air(p, 2 * x, 2 * z) == value)
                    cells.emplace_back(x, z);
        return cells;
    };
    Day();
    const std::vector<std::pair<Sint32, Sint32>> first = visited(1);
    ASSERT_EQ(first.size(), 15u);
    std::vector<std::pair<Sint32, Sint32>> leading;
    for (Sint32 z = 0; z < 15; ++z)
        leading.emplace_back(0, z);
    EXPECT_NE(first, leading) << "not in row order";
    // One day has passed already, so fourteen more end the cycle of 225 / 15 = 15 days.
    EXPECT_EQ(Cycle(), 14u);
    EXPECT_EQ(visited(1).size(), 225u) << "each cell once in the cycle";
    Day();
    EXPECT_EQ(visited(2).size(), 15u);
}

TEST_F(PollutionScan, ZoningScalesTheTargetsAndLandfillsTakeNoPart)
{
    // Grid cells along z = 0: A all landfill, B unzoned, C residential, D half landfill and
    // half residential, E residential with traffic only.
    zones.fallback = 0;
    zones.Set(0, 0, 1, 1, 14);
    zones.Set(4, 0, 5, 1, 1);
    zones.Set(6, 0, 6, 1, 14);
    zones.Set(7, 0, 7, 1, 1);
    zones.Set(8, 0, 9, 1, 1);
    // For this property indexes 0 and 1 act on unzoned and residential cells: B's air goes from
    // 1000 to 500, C's and D's to 2000, while A, all landfill, keeps 1000.
    effectsOfOrdinances.effects[{0x8a67e373, 0}] = 0.5f;
    effectsOfOrdinances.effects[{0x8a67e373, 1}] = 2.0f;
    effectsOfOrdinances.effects[{0x8a67e378, 0}] = 0.5f;
    // Without overflow, garbage that finds no plant or landfill stays in the cells, where it can
    // be read.
    SetPropertyUint32(PollutionTuning(), kTestOverflowAllowance, 0);
    cVYRPollutionSimulator& p = Scanning();
    traffic.load = AuraTestGrid<Uint8>(1, 0);
    traffic.load->SetCellValue(8, 0, 10);
    // E gets no emission, so its air of 40 comes from traffic alone.
    for (Sint32 x = 0; x < 4; ++x)
    {
        SetEmission(p, 0, x, 0, 1000);
        SetEmission(p, 1, x, 0, 500);
        SetEmission(p, 2, x, 0, 800);
    }
    Cycle();
    struct sCell
    {
        Sint32 x;
        Sint32 z;
        Sint32 air;
        Sint32 water;
        Sint32 garbage;
    };
    // A's garbage of 800 is dropped, B and C split theirs four ways into 200, and D's goes to its
    // two residential cells as 400 each.
    for (const sCell& cell : {sCell{0, 0, 1000, 500, 0},
                              {2, 1, 500, 500, 200},
                              {4, 0, 2000, 500, 200},
                              {6, 0, 2000, 500, 0},
                              {7, 1, 2000, 500, 400},
                              {8, 0, 40, 0, 0}})
    {
        EXPECT_EQ(Air(p, cell.x, cell.z), cell.air) << cell.x;
        EXPECT_EQ(Water(p, cell.x, cell.z), cell.water) << cell.x;
        EXPECT_EQ(Garbage(p, cell.x, cell.z), cell.garbage) << cell.x;
    }
    // C, D and E are zoned: the averages divide by 3.
    EXPECT_EQ(p.GetAirAverage(), (1000u + 500u + 2000u + 2000u + 40u) / 3u);
    EXPECT_EQ(p.GetWaterAverage(), 2000u / 3u);
    // B adds its 800 to the sum but not to the divisor, and A's 800 is never produced: 2400 / 3 =
    // 800.
    EXPECT_EQ(p.GetGarbageAverage(), 800u);
    EXPECT_EQ(p.GetUncollectedGarbage(), 2400u);
    EXPECT_TRUE(p.HasUncollectedGarbage());
    EXPECT_EQ(p.GetThisMonth().produced, 2400);
    // The last five records belong to the cycle's end. The averages are cut, not rounded: 5540 / 3
    // = 1846 and 2000 / 3 = 666.
    const std::vector<std::pair<Uint32, Sint32>> recorded(history.recorded.end() - 5,
                                                          history.recorded.end());
    EXPECT_EQ(recorded, (std::vector<std::pair<Uint32, Sint32>>{{0x0a1100e8, 1846},
                                                                {0xea110130, 666},
                                                                {0xea110134, 800},
                                                                {0xea110137, 0},
                                                                {0xea110138, 1846}}));
}

TEST_F(PollutionScan, WaterPassesUntreatedWithoutPlantsAndIsTreatedWithAmpleCapacity)
{
    cVYRPollutionSimulator& p = Scanning();
    SetEmission(p, 1, 3, 3, 1000);
    Cycle();
    EXPECT_EQ(Water(p, 6, 6), 1000);
    EXPECT_EQ(p.GetLastCycleWaterUntreated(), 1000);
    EXPECT_EQ(p.GetLastCycleWaterTreated(), 0);

    cVYRBuildingOccupant& plant =
        Inserted(Facility(20, 20, cVYRPollutionSimulator::kWaterTreatmentCapacity, 5000));
    SetEmission(p, 1, 3, 3, 0);
    SetEmission(p, 1, 14, 14, 1000);
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        Cycle();
        EXPECT_EQ(Water(p, 28, 28), 0) << cycle;
        EXPECT_EQ(p.GetLastCycleWaterTreated(), 1000);
    }
    // The plant's amount adds up over both cycles because no month ends between them, while the
    // simulator's figure covers one cycle.
    EXPECT_EQ(SintOf(plant, cVYRPollutionSimulator::kWaterTreatedNow), 2000);
}

TEST_F(PollutionScan, ShortCapacityIsSharedAsTheLastCycleTreated)
{
    cVYRPollutionSimulator& p = Scanning();
    cVYRBuildingOccupant& plant =
        Inserted(Facility(20, 20, cVYRPollutionSimulator::kWaterTreatmentCapacity, 600));
    SetEmission(p, 1, 2, 2, 1000);
    SetEmission(p, 1, 9, 9, 1000);
    Cycle();
    // The cell visited first took all the capacity.
    EXPECT_EQ(Water(p, 4, 4) + Water(p, 18, 18), 1400);
    EXPECT_EQ(p.GetLastCycleWaterTreated(), 600);
    // Counts all the water that arrived, the 600 treated included; the next cycle's share divides
    // by it.
    EXPECT_EQ(p.GetLastCycleWaterUntreated(), 2000);
    EXPECT_EQ(SintOf(plant, cVYRPollutionSimulator::kWaterTreatedNow), 600);
    Month();
    EXPECT_EQ(UintOf(plant, cVYRPollutionSimulator::kWaterTreatedLast), 600u);
    // 600 / 2000 = 0.3, so 1000 - 300 = 700 in both cells, whatever the order of the walk.
    Cycle();
    // Each cell now gets 600 / 2000 of its water treated.
    EXPECT_EQ(Water(p, 4, 4), 700);
    EXPECT_EQ(Water(p, 18, 18), 700);
}

TEST_F(PollutionScan, CleanWaterKeepsATraceBesidePollutedWater)
{
    cVYRPollutionSimulator& p = Scanning();
    // A cell that stays polluted, one beside it and one alone, both at the far edge; and one
    // inside the city, whose neighbours to the right and below lie in its own grid cell.
    SetEmission(p, 1, 13, 14, 5);
    p.SetWaterPollution(26, 28, 5);
    p.SetWaterPollution(28, 28, 500);
    p.SetWaterPollution(28, 20, 500);
    p.SetWaterPollution(6, 6, 500);
    Cycle();
    EXPECT_EQ(Water(p, 26, 28), 5);
    // Grid cell (14, 14) borders the source at (13, 14), so it stops at 1 and not at its target of
    // 0; (14, 10) borders no polluted cell and reaches 0.
    EXPECT_EQ(Water(p, 28, 28), 1);
    EXPECT_EQ(Water(p, 28, 20), 0);
    EXPECT_EQ(Water(p, 6, 6), 1) << "it read its own water";
    // A trace of 1 does not keep itself alive: (6, 6) clears, while (28, 28) still borders the
    // lasting 5.
    Cycle();
    EXPECT_EQ(Water(p, 6, 6), 0);
    EXPECT_EQ(Water(p, 28, 28), 1);
}

TEST_F(PollutionScan, AnOverfullLandfillGivesGarbageBackToTheCells)
{
    SetPropertyUint32(PollutionTuning(), kTestOverflowAllowance, 0);
    cVYRPollutionSimulator& p = Scanning();
    // A content of 1000 over a capacity of 0 makes the landfill overfull, which sends garbage
    // back.
    p.AddToLandfill(1000);
    p.SetLandfillCapacity(0);
    SetEmission(p, 2, 0, 0, 40);
    p.SetGarbage(10, 10, 5);
    // Two cells at and near the Sint16 limit: of 10 new garbage, 32767 has room for none and 32760
    // for 7.
    p.SetGarbage(20, 20, 32767);
    p.SetGarbage(21, 20, 32760);
    SetEmission(p, 2, 10, 10, 40);
    Cycle();
    // New garbage of 10 a cell takes 10 more back; lying garbage without new takes 1.
    for (Sint32 x : {0, 1})
        EXPECT_EQ(Garbage(p, x, 0), 20);
    EXPECT_EQ(Garbage(p, 10, 10), 6);
    EXPECT_EQ(Garbage(p, 20, 20), 32767) << "never above the largest value";
    EXPECT_EQ(Garbage(p, 21, 20), 32767);
    // 4 x 10 and 1 taken back; the two full cells return what they cannot hold, 10 and 3, and
    // the other two cells of their grid cell take 10 each.
    EXPECT_EQ(p.GetLandfillContent(), 1000 - 40 - 1 + 10 + 3 - 2 * 10);
}

TEST_F(PollutionScan, WithoutDealsGarbageGoesToThePlantsTheLandfillAndTheOverflow)
{
    // A flat curve gives an intake limit of 2000 wherever it is read.
    SetPropertyFloat32Array(PollutionTuning(), kTestLandfillCurve, {0.0f, 2000.0f, 1.0f, 2000.0f});
    cVYRPollutionSimulator& p = Scanning();
    landfill.total = 100000;
    // Within its capacity the landfill keeps what it took.
    p.SetLandfillCapacity(5000);
    cVYRBuildingOccupant& energy =
        Inserted(Facility(20, 20, cVYRPollutionSimulator::kWasteToEnergyCapacity, 50));
    cVYRBuildingOccupant& burner =
        Inserted(Facility(22, 20, cVYRPollutionSimulator::kIncineratorCapacity, 100));
    // One visit collects all 4000: 50 go to energy, 100 are burned, 2000 reach the landfill and
    // 4000 - 2150 = 1850 overflow.
    SetEmission(p, 2, 3, 3, 4000);
    Cycle();
    const cVYRPollutionSimulator::sGarbageTotals& month = p.GetThisMonth();
    EXPECT_EQ(month.produced, 4000);
    EXPECT_EQ(month.imported, 0);
    EXPECT_EQ(month.exported, 0);
    EXPECT_EQ(month.toEnergy, 50);
    EXPECT_EQ(month.incinerated, 100);
    EXPECT_EQ(month.landfilled, 0) << "the landfill developer books its own";
    // The landfill takes up to its intake limit of 2000; the overflow the rest.
    EXPECT_EQ(p.GetLandfillContent(), 2000);
    EXPECT_EQ(p.GetOverflowThisMonth(), 1850u);
    EXPECT_EQ(p.GetUncollectedGarbage(), 0u);
    EXPECT_EQ(SintOf(energy, cVYRPollutionSimulator::kBurnedForEnergyNow), 50);
    EXPECT_EQ(SintOf(burner, cVYRPollutionSimulator::kIncineratedNow), 100);
    EXPECT_EQ(p.GetIncineratorCapacity(), 100u);
    EXPECT_EQ(p.GetWasteToEnergyCapacity(), 50u);
}

TEST_F(PollutionScan, TheDaysUseIsSharedAmongThePlants)
{
    cVYRPollutionSimulator& p = Scanning();
    cVYRBuildingOccupant& large =
        Inserted(Facility(20, 20, cVYRPollutionSimulator::kIncineratorCapacity, 100));
    cVYRBuildingOccupant& small =
        Inserted(Facility(22, 20, cVYRPollutionSimulator::kIncineratorCapacity, 30));
    cVYRBuildingOccupant& dark = Facility(24, 20, cVYRPollutionSimulator::kIncineratorCapacity, 50);
    power.unpowered.insert(&dark);
    Insert(dark);
    // 60 / 3 = 20 each at first; the dark plant's 20 is shared again, and the resulting 30 just
    // fills the small plant.
    SetEmission(p, 2, 3, 3, 60);
    Cycle();
    // A third each; the unpowered plant takes none, which leaves half each to the others.
    EXPECT_EQ(SintOf(dark, cVYRPollutionSimulator::kIncineratedNow), 0);
    EXPECT_EQ(SintOf(small, cVYRPollutionSimulator::kIncineratedNow), 30);
    EXPECT_EQ(SintOf(large, cVYRPollutionSimulator::kIncineratedNow), 30);
    EXPECT_EQ(p.GetThisMonth().incinerated, 60);
}

TEST_F(PollutionScan, GarbageDealsTakeATenthOfTheirQuantityADay)
{
    cVYRPollutionSimulator& p = Scanning();
    cTestPowerDeal incoming(kTestGarbageImport, nullptr, 1000);
    cTestPowerDeal outgoing(kTestGarbageExport, nullptr, 504);
    neighbors.deals = {&incoming, &outgoing};
    // No emissions are set, so imports are the only garbage: of the 100 brought in, 504 / 10 = 50
    // leave through the export deal and 50 overflow.
    Day();
    EXPECT_EQ(incoming.delivered, 100);
    EXPECT_EQ(outgoing.delivered, 50);
    EXPECT_EQ(p.GetExportAllowance(), 50);
    // The imported garbage leaves through the export room and then the overflow.
    EXPECT_EQ(p.GetThisMonth().imported, 100);
    EXPECT_EQ(p.GetThisMonth().exported, 50);
    EXPECT_EQ(p.GetOverflowThisMonth(), 50u);
    // Twelve days stay within one cycle. Imports end on day ten at 1000. The export deal delivers
    // 50 on each of ten days and the last 4 on day eleven, when no garbage is left, so its
    // allowance reaches 504 but exports stop at 500.
    Day(11);
    EXPECT_EQ(incoming.delivered, 1000);
    EXPECT_EQ(outgoing.delivered, 504) << "the last share is what remains";
    EXPECT_EQ(p.GetExportAllowance(), 504);
    EXPECT_EQ(p.GetThisMonth().imported, 1000);
    EXPECT_EQ(p.GetThisMonth().exported, 500);
    EXPECT_EQ(p.GetOverflowThisMonth(), 500u);
    // The deals live on this test's stack and TearDown runs after they are gone, so the neighbours
    // must not keep their addresses.
    neighbors.deals.clear();
}

TEST_F(PollutionScan, RecyclingCentresTakeTheirShareFromTheNextCycle)
{
    SetPropertyUint32(PollutionTuning(), kTestOverflowAllowance, 0);
    cVYRPollutionSimulator& p = Scanning();
    SetEmission(p, 2, 3, 3, 400);
    Cycle();
    EXPECT_FLOAT_EQ(*p.GetRecyclingEffect(), 0.0f) << "no centre, no recycling";
    EXPECT_EQ(p.GetThisMonth().recycled, 0.0);
    EXPECT_EQ(Garbage(p, 6, 6), 100);

    residents.population = 800;
    const auto centre = [this](Sint32 x, Uint32 reduction,
                               Float32 capacity) -> cVYRBuildingOccupant&
    {
        return Building(x, 20, x, 20,
                        [=](cIKWPropertyHolder* properties)
                        {
                            SetPropertyUint32(
                                properties, cVYRPollutionSimulator::kRecyclingReduction, reduction);
                            SetPropertyFloat32(
                                properties, cVYRPollutionSimulator::kRecyclingCapacity, capacity);
                        });
    };
    Insert(centre(20, 50, 600));
    Insert(centre(22, 80, 300));
    Insert(centre(24, 20, 1000));
    // 300 + 600 = 900 already serve 800 people, so the centre with reduction 20 is left out;
    // counting it would lower the average to 74000 / 1900, about 39 percent.
    Cycle();
    // The best centres first, until they serve the population: (80 x 300 + 50 x 600) / 900.
    EXPECT_FLOAT_EQ(*p.GetRecyclingEffect(), 0.6f);
    // The share set in one cycle acts in the next: the second cycle still leaves 100 a cell, the
    // third recycles 400 x 0.6 = 240 and leaves 160 / 4 = 40. Garbage adds up over the cycles.
    Cycle();
    EXPECT_NEAR(p.GetThisMonth().recycled, 240.0, 1e-3);
    EXPECT_EQ(Garbage(p, 6, 6), 100 + 100 + 40);
}

TEST_F(PollutionScan, ACycleEndPostsTheChangedMapsAndTheDealChange)
{
    // Landfill everywhere: no garbage is collected, which would mark the garbage map.
    zones.fallback = 14;
    cVYRPollutionSimulator& p = Scanning();
    Cycle();
    // Cycle() reads the posts without clearing them, so the cycle's messages are still here;
    // PostedTypes() then empties the record for the next check.
    EXPECT_EQ(PostedTypes(), std::vector<Uint32>{kVYRMessageNeighborDealChanged});
    EXPECT_FLOAT_EQ(p.GetCapacityMultiplier(), 1.0f);

    SetEmission(p, 0, 1, 1, 300);
    SetEmission(p, 1, 2, 1, 300);
    p.SetRadiationEmission(4, 4, 9);
    p.SetGarbage(8, 8, 3);
    Day(15);
    // PostedTypes() keeps the order of posting, so this also fixes the sequence: the maps first,
    // the deal change last.
    const std::vector<Uint32> expected = {
        kVYRMessagePollutionRadiationChange, kVYRMessagePollutionAirChange,
        kVYRMessagePollutionWaterChange, kVYRMessagePollutionGarbageChange,
        kVYRMessageNeighborDealChanged};
    EXPECT_EQ(PostedTypes(), expected);
    Day(15);
    const std::vector<cBudgetRecorder::sPosted> changed = Posted(kVYRMessageNeighborDealChanged);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].words[0], 8u);
    EXPECT_EQ(changed[0].object2, nullptr);
}

} // namespace
