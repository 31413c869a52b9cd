/*
 * Drives the commercial simulator through its message interface and checks the two office distance
 * maps it hands out under ids 0x3320 and 0x3330. The fixture registers the demands and the
 * building purposes that the simulator looks up; each test then calls Init and steps the work with
 * day and idle messages. A recomputation spreads over three steps and the 0x3330 map is written in
 * the last, so the tests read the grids between steps. Saving midway, refused versions and a
 * failed Init are covered too.
 */
#include "framework/cIKWMessageTarget.h"
#include "simulation/services/cVYRCommercialSimulator.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/ServicesFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

constexpr Uint32 kOfficeType = 0x5e000001;
constexpr Uint32 kShopType = 0x5e000002;

class cCommercialSimulatorTest : public cServicesTest
{
protected:
    void SetUp() override
    {
        cServicesTest::SetUp();
        // Init needs both demands; the last test removes them one at a time to see it fail.
        demands.Demand(0x3000);
        demands.Demand(0x3800);
        development.records[kOfficeType].purpose = 3;
        development.records[kShopType].purpose = 2;
    }
    cIKWMessageTarget& Target() { return *static_cast<cIKWMessageTarget*>(simulator.get()); }
    // Alternates the messages starting with a new day, so Step(3) sends day, idle, day. Both kinds
    // move a recomputation on by one stage.
    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
            Deliver(Target(), i % 2 ? kVYRMessageZurIdle : kVYRMessageZurNewDay);
    }

    cKWRefPtr<cVYRCommercialSimulator> simulator{new cVYRCommercialSimulator()};
};

} // namespace

TEST_F(cCommercialSimulatorTest, BuildsBothMapsInThreeSteps)
{
    ASSERT_TRUE(simulator->Init());
    EXPECT_EQ(driver.subscriptions[&Target()].size(), 4u);
    cIVYRZurGridUint8* co2 = simulator->GetOfficeDistanceGrid(0x3320);
    cIVYRZurGridUint8* co3 = simulator->GetOfficeDistanceGrid(0x3330);
    ASSERT_TRUE(co2 && co3);
    EXPECT_EQ(simulator->GetOfficeDistanceGrid(0x3310), nullptr);
    // In the development grid 15 marks an office for the 0x3320 map, and 16 in the next test one
    // for the 0x3330 map.
    development.grid->SetCellValue(10, 20, 15);
    Step(2);
    EXPECT_EQ(simulator->GetStage(), 2u);
    // Distances add the two axes: (11, 21) is 1 + 1 = 2 from the office at (10, 20), and (0, 0) is
    // 10 + 20 = 30.
    const struct
    {
        Sint32 x, z;
        Uint8 distance;
    } cells[] = {{10, 20, 0}, {11, 20, 1}, {10, 19, 1}, {11, 21, 2}, {9, 19, 2}, {0, 0, 30}};
    for (const auto& c : cells)
        EXPECT_EQ(co2->GetCellValue(c.x, c.z), c.distance) << c.x << "," << c.z;
    EXPECT_EQ(co3->GetCellValue(0, 0), 0) << "not built yet";
    Step(1);
    EXPECT_EQ(co3->GetCellValue(0, 0), 255) << "no Co$$$ office";
    EXPECT_EQ(co3->GetCellValue(63, 63), 255);
    EXPECT_EQ(simulator->GetStage(), 3u);
}

TEST_F(cCommercialSimulatorTest, OnlyOfficesStartARecomputation)
{
    ASSERT_TRUE(simulator->Init());
    Step(3);
    cIVYRZurGridUint8* co3 = simulator->GetOfficeDistanceGrid(0x3330);
    development.grid->SetCellValue(5, 5, 16);
    // Neither a shop, whose purpose is 2, nor a type without a development record may start the
    // work, so the office already in the grid at (5, 5) stays unseen after three more steps.
    DeliverBuilding(Target(), kVYRMessageInsertOccupant, kShopType);
    DeliverBuilding(Target(), kVYRMessageRemoveOccupant, 0x5e0000ff);
    Step(3);
    EXPECT_EQ(co3->GetCellValue(5, 5), 255);
    DeliverBuilding(Target(), kVYRMessageInsertOccupant, kOfficeType);
    EXPECT_TRUE(simulator->IsRecomputePending());
    Step(2);
    EXPECT_EQ(co3->GetCellValue(5, 5), 255) << "the Co$$$ map changes in the third step";
    Step(1);
    EXPECT_EQ(co3->GetCellValue(5, 5), 0);
    EXPECT_EQ(co3->GetCellValue(6, 6), 2);
}

TEST_F(cCommercialSimulatorTest, ARecomputationSavedMidwayStartsOverAfterALoad)
{
    ASSERT_TRUE(simulator->Init());
    Step(2);
    cScratchSaveFile file;
    std::vector<Uint8> out;
    cKWRefPtr<cVYRCommercialSimulator> loaded = file.RoundTrip(*simulator, &out);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsRecomputePending());
    // The load drops the half-done stage 2: the stage reads as finished while the pending flag
    // asks for a new run from the start.
    EXPECT_EQ(loaded->GetStage(), 3u);
    EXPECT_EQ(file.SaveRecord(*loaded), out);
    for (Uint8 version : {0, 2})
    {
        std::vector<Uint8> other = out;
        // The first byte of the record is its version.
        other[0] = version;
        cKWRefPtr<cVYRCommercialSimulator> wrong(new cVYRCommercialSimulator());
        EXPECT_FALSE(file.LoadRecord(*wrong, &other)) << int(version);
    }
}

TEST_F(cCommercialSimulatorTest, WithoutItsDemandsInitFailsAndHandsOutNoGrids)
{
    for (Uint32 missing : {0x3000u, 0x3800u})
    {
        demands.demands.erase(missing);
        cKWRefPtr<cVYRCommercialSimulator> lacking(new cVYRCommercialSimulator());
        EXPECT_FALSE(lacking->Init()) << std::hex << missing;
        EXPECT_FALSE(lacking->IsInitialised());
        EXPECT_EQ(lacking->GetOfficeDistanceGrid(0x3320), nullptr);
        EXPECT_EQ(lacking->GetOfficeDistanceGrid(0x3330), nullptr);
        EXPECT_TRUE(driver.subscriptions[static_cast<cIKWMessageTarget*>(lacking.get())].empty());
        Deliver(*static_cast<cIKWMessageTarget*>(lacking.get()), kVYRMessageZurNewDay);
        // Puts the demand back, so that the next pass lacks just the other one.
        demands.Demand(missing);
    }
}
