/*
 * Checks which cells conduct, how supply reaches consumers, plants and neighbours, and how plants
 * and poles wear and are paid for. The three aliases name one fixture and only group the tests,
 * while the two derived fixtures change the tuning before the simulator is created. Insertions and
 * removals show at once in counts and sums, so many conductor tests read them without a cycle.
 * Powered cells, output and deliveries come from a cycle, so those tests call Cycle, after a
 * new-month message where nothing else has asked for a fresh one.
 */
#include "app/VYRAppMessages.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/simulation/PowerFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using PowerConductors = cPowerTest;
using PowerNetworks = cPowerTest;
using PowerUpkeep = cPowerTest;

TEST_F(PowerConductors, BuildingsConductTheirCellsWidenedByTheMarginInsideTheCity)
{
    Consumer(10, 10, 5);
    // The margin is two cells on each side, so the single cell 10 conducts from 8 to 12 on both
    // axes.
    EXPECT_TRUE(power->IsConductorAt(8, 8));
    EXPECT_TRUE(power->IsConductorAt(12, 12));
    EXPECT_FALSE(power->IsConductorAt(7, 10));
    EXPECT_FALSE(power->IsConductorAt(13, 10));
    EXPECT_EQ(power->GetDemandAt(10, 10), 5);
    // Partly outside: clipped to the city, its centre outside records no demand.
    Building(-5, 62, 1, 70, 5, 0);
    // Cells -5 to 1 by 62 to 70 widen to -7 to 3 by 60 to 72, and the city keeps 0 to 3 by 60 to
    // 63 of that.
    EXPECT_TRUE(power->IsConductorAt(0, 63));
    EXPECT_TRUE(power->IsConductorAt(3, 60));
    EXPECT_FALSE(power->IsConductorAt(4, 63));
    EXPECT_FALSE(power->IsConductorAt(-1, 63));
    // Wholly outside: still a consumer, nowhere in the maps.
    Building(100, 100, 101, 101, 5, 0);
    EXPECT_EQ(power->GetConsumerCount(), 3);
    // Three consumers of 5 each count, although only the first has its centre on the map.
    EXPECT_EQ(power->GetTotalDemand(), 15);
    EXPECT_EQ(power->GetDemandAt(100, 100), 0);
    EXPECT_FALSE(power->IsRestartRequested()) << "consumers wait for the next cycle";
}

TEST_F(PowerConductors, ConsumptionAndCapacityTellConsumersFromPlants)
{
    struct sCase
    {
        Uint32 consumption;
        Uint32 capacity;
        bool consumer;
        bool plant;
    };
    // The larger figure decides and a tie makes neither. The comparison must be unsigned: read as
    // signed, 0xffffffff would be -1 and would lose to 0, turning the fourth case into a plant.
    const sCase cases[] = {{50, 100, false, true}, {100, 100, false, false},
                           {100, 50, true, false}, {0xffffffffu, 0, true, false},
                           {0, 0, false, false},   {0, 0xffffffffu, false, true}};
    Sint32 x = 0;
    for (const sCase& c : cases)
    {
        // Buildings of earlier cases stay in the city, so each case is judged by the change in the
        // counts.
        const Sint32 consumers = power->GetConsumerCount();
        const Sint32 plants = power->GetPlantCount();
        Building(x, 0, x, 0, c.consumption, c.capacity);
        // Eight cells apart, the widened areas do not touch: 0 to 2, then 6 to 10.
        x += 8;
        EXPECT_EQ(power->GetConsumerCount() - consumers, c.consumer ? 1 : 0) << c.consumption;
        EXPECT_EQ(power->GetPlantCount() - plants, c.plant ? 1 : 0) << c.consumption;
    }
    EXPECT_EQ(power->GetTotalDemand(), std::numeric_limits<Sint32>::max())
        << "a sum beyond the range stops at its end";
}

TEST_F(PowerConductors, RemovingWhatWasInsertedRestoresTheDemand)
{
    // The cell keeps 16 bits and wraps.
    cVYRBuildingOccupant& big = Consumer(5, 5, 70000);
    // 70000 less 65536 leaves 4464 in the cell, while the city-wide total below keeps the full
    // 70000.
    EXPECT_EQ(power->GetDemandAt(5, 5), static_cast<Sint16>(70000 & 0xffff));
    cVYRBuildingOccupant& small = Consumer(5, 5, 30);
    EXPECT_EQ(power->GetConsumerCount(), 2);
    EXPECT_EQ(power->GetTotalDemand(), 70030);
    // The subtraction has to wrap as the addition did: the cell holds 4494, and taking 70000 away
    // gives -65506, which is 30 in 16 bits. The second removal then brings it to exactly 0.
    Remove(big);
    Remove(small);
    EXPECT_EQ(power->GetDemandAt(5, 5), 0);
    EXPECT_EQ(power->GetConsumerCount(), 0);
    EXPECT_EQ(power->GetTotalDemand(), 0);
    cVYRPowerSimulator::cRect dirty = {};
    ASSERT_TRUE(power->GetDirtyRect(dirty));
    // Cell 5 widened by two on each side, with both ends included. Both removals cover the same
    // cells, so the rectangle does not grow.
    EXPECT_EQ(std::vector<Sint32>(dirty, dirty + 4), (std::vector<Sint32>{3, 3, 7, 7}));
}

TEST_F(PowerConductors, RemovalsFarApartMakeOneDirtyRegion)
{
    cVYRBuildingOccupant& first = Consumer(2, 2, 5);
    cVYRBuildingOccupant& second = Consumer(60, 60, 5);
    cVYRPowerSimulator::cRect dirty = {};
    // Inserting marks nothing as dirty; a region appears with the first removal.
    EXPECT_FALSE(power->GetDirtyRect(dirty));
    Remove(first);
    EXPECT_TRUE(power->IsRestartRequested());
    Remove(second);
    ASSERT_TRUE(power->GetDirtyRect(dirty));
    // The areas 0 to 4 and 58 to 62 are kept as one rectangle around both, not as a list of two.
    EXPECT_EQ(std::vector<Sint32>(dirty, dirty + 4), (std::vector<Sint32>{0, 0, 62, 62}));
    // The next step rebuilds the region: what has gone conducts no more.
    EXPECT_TRUE(power->IsConductorAt(60, 60));
    power->RunCycleStep();
    EXPECT_FALSE(power->GetDirtyRect(dirty));
    EXPECT_FALSE(power->IsConductorAt(60, 60));
    EXPECT_EQ(power->GetPowerGrid()->GetValue(60, 60), 0);
}

TEST_F(PowerConductors, OnlyNetworkPiecesCarryingThePowerLineConductAndOnlyTheirCell)
{
    // Bit 5 of the flags stands for the power line. Unlike a building, the piece gets no margin,
    // so its direct neighbours stay dark.
    const auto line = Piece(20, 20, 1u << 5);
    EXPECT_TRUE(power->IsConductorAt(20, 20));
    EXPECT_FALSE(power->IsConductorAt(21, 20));
    EXPECT_FALSE(power->IsConductorAt(20, 19));
    EXPECT_TRUE(power->IsRestartRequested());
    const auto road = Piece(30, 30, 1u << 0);
    EXPECT_FALSE(power->IsConductorAt(30, 30));
    // The preview flag wins over the power line bit.
    const auto preview = Piece(40, 40, (1u << 5) | kVYRNetworkFlagPreview);
    EXPECT_FALSE(power->IsConductorAt(40, 40));
    // Neither the occupant manager nor the fixture knows these pieces, so they are shut down here,
    // before TearDown releases the class-wide network data.
    for (const auto& piece : {line, road, preview})
        piece->Shutdown();
}

TEST_F(PowerConductors, PreviewOccupantsAreNotTracked)
{
    // The property is set through prepare because the simulator decides on tracking when the
    // building is inserted.
    Building(4, 4, 4, 4, 10, 0,
             [](cIKWPropertyHolder* properties)
             { SetPropertyBool(properties, cVYRPowerSimulator::kPreviewProperty, true); });
    EXPECT_EQ(power->GetConsumerCount(), 0);
    EXPECT_FALSE(power->IsConductorAt(4, 4));
}

TEST_F(PowerConductors, AConsumerBesideAPoweredLineIsPoweredAtOnceOnlyWhenItsCentreIs)
{
    Plant(0, 0, 1, 1, 100);
    for (Sint32 x = 4; x <= 10; ++x)
        Line(x, 0);
    Cycle();
    // Checked first so that the two consumers below really stand on a powered and an unpowered
    // cell.
    ASSERT_TRUE(power->IsPoweredAt(10, 2));
    ASSERT_FALSE(power->IsPoweredAt(12, 4));
    cVYRBuildingOccupant& near = Consumer(10, 2, 10);
    // Widened by two, this consumer covers 10 to 14 by 2 to 6 and so overlaps the powered cell
    // (10, 2). Its own centre at (12, 4) is dark, and that is what counts.
    cVYRBuildingOccupant& beyond = Consumer(12, 4, 10);
    // No step runs between the insertion and this check, so the flag was set by the insertion
    // itself.
    EXPECT_TRUE(LotOf(near).GetFlag4());
    EXPECT_FALSE(LotOf(beyond).GetFlag4());
    EXPECT_TRUE(power->IsOccupantPowered(&near));
    cKWRefPtr<cVYRBuildingOccupant> loose(new cVYRBuildingOccupant());
    EXPECT_FALSE(power->IsOccupantPowered(loose.get())) << "without a lot";
}

TEST_F(PowerConductors, ALotOccupiedOnAPoweredCentreIsPowered)
{
    Plant(0, 0, 1, 1, 100);
    Cycle();
    // The lot covers cells 2 to 4 in row 2 with its centre at (3, 2). The plant's cells 0 to 1
    // widen to 0 to 3, which takes in the centre but not cell 4.
    cKWRefPtr<cVYRLot> lot(new cVYRLot(2, 2, 3, 1, 0));
    civicLots.lots.emplace_back(lot.get());
    ASSERT_TRUE(power->IsPoweredAt(3, 2));
    lot->SetState(kVYRLotStateOccupied, 1, 0);
    Send(kMessageStateChanged, 0, 0, 0, 0, static_cast<cIVYRLot*>(lot.get()));
    EXPECT_FALSE(lot->GetFlag4()) << "only a lot of state 1";
    // The same message is sent again with nothing changed but the lot's state, so the flag that
    // follows is due to the state.
    lot->SetState(1, 0, 0);
    Send(kMessageStateChanged, 0, 0, 0, 0, static_cast<cIVYRLot*>(lot.get()));
    EXPECT_TRUE(lot->GetFlag4());
}

TEST_F(PowerConductors, PolesCountTheirUpkeepAndAnExcludedPoleWaitsForARebuild)
{
    cVYRPowerPoleOccupant& first = Pole(10, 10, 25);
    Pole(20, 20, 5);
    EXPECT_EQ(power->GetPoleCount(), 2u);
    EXPECT_EQ(power->GetPoleUpkeepSum(), 30);
    // A pole is widened by two cells like a building.
    EXPECT_TRUE(power->IsConductorAt(12, 12));
    Remove(first);
    EXPECT_EQ(power->GetPoleCount(), 1u);
    EXPECT_EQ(power->GetPoleUpkeepSum(), 5);

    poles.push_back(MakeTestPole(40, 40));
    // With this mark set, the insertion changes neither the count nor the map, though the pole is
    // in the occupant manager.
    poles.back()->SetSimulationMark(1);
    ASSERT_TRUE(occupants->InsertOccupant(poles.back().get(), 0));
    Deliver();
    EXPECT_EQ(power->GetPoleCount(), 1u);
    EXPECT_FALSE(power->IsConductorAt(40, 40));
    // A consumer's removal there rebuilds the region, which takes every pole.
    Remove(Consumer(41, 41, 5));
    power->RunCycleStep();
    EXPECT_TRUE(power->IsConductorAt(40, 40));
    // The consumer's removal marks 39 to 43, and column 38 lies outside that. The rebuild
    // therefore puts back the pole's whole area, not just the part inside the region.
    EXPECT_TRUE(power->IsConductorAt(38, 42));
}

TEST_F(PowerConductors, TheCityInitCheckDropsPolesNotInTheCity)
{
    Pole(10, 10, 7);
    cVYRPowerPoleOccupant& unfiled = Pole(20, 20, 5, false);
    // Only the simulator hears of this pole. The occupant manager does not hold it, which is the
    // mismatch the check looks for.
    SendOccupantMessage(kVYRMessageInsertOccupant, unfiled);
    EXPECT_EQ(power->GetPoleCount(), 2u);
    EXPECT_EQ(power->GetPoleUpkeepSum(), 12);
    // Uses up the restart request left by the insertions, so that the request seen at the end must
    // come from the check.
    Cycle();
    EXPECT_FALSE(power->IsRestartRequested());
    Send(kVYRMessagePostCityInit);
    EXPECT_EQ(power->GetPoleCount(), 1u);
    // The dropped pole's 5 is taken off the sum of 12.
    EXPECT_EQ(power->GetPoleUpkeepSum(), 7);
    EXPECT_TRUE(power->IsRestartRequested());
}

TEST_F(PowerConductors, ATerrainChangeTakesThePolesOnItAndTheWiresAcrossIt)
{
    // Both poles are made without insertion so that they can be joined before the city gets them.
    cVYRPowerPoleOccupant& west = Pole(10, 10, 0, false);
    cVYRPowerPoleOccupant& east = Pole(20, 10, 0, false);
    JoinTestPoles(west, east, {{14, 10}, {15, 10}, {16, 10}});
    for (cVYRPowerPoleOccupant* pole : {&west, &east})
        ASSERT_TRUE(occupants->InsertOccupant(pole, 0));
    Deliver();
    ASSERT_EQ(west.GetConnectionCount(), 1u);
    // The upper half holds the minimum plus one and the lower half the maximum: pack(9, 11) is 10
    // << 16 | 11, or 0xa000b. The first word sent is the x range and the second the z range.
    const auto pack = [](Sint32 minimum, Sint32 maximum)
    { return static_cast<Uint32>((minimum + 1) << 16 | maximum); };
    // Kinds 4 and 5 change nothing.
    for (Uint32 kind : {4u, 5u})
        Send(kVYRMessageTerrainHeightsChanged, pack(9, 11), pack(9, 11), 0, kind);
    EXPECT_EQ(west.GetConnectionCount(), 1u);
    EXPECT_TRUE(occupants->ContainsOccupant(&west, true, nullptr, nullptr));
    // Across the wires only: the span goes, both poles stay.
    Send(kVYRMessageTerrainHeightsChanged, pack(14, 16), pack(9, 11), 0, 0);
    // Columns 14 to 16 hold wires but neither pole, which stand at 10 and 20. The span has to
    // vanish from both ends, or one pole would keep a connection to nothing.
    EXPECT_EQ(west.GetConnectionCount(), 0u);
    EXPECT_EQ(east.GetConnectionCount(), 0u);
    EXPECT_TRUE(occupants->ContainsOccupant(&west, true, nullptr, nullptr));
    // Under a pole: the pole leaves the city.
    Send(kVYRMessageTerrainHeightsChanged, pack(9, 11), pack(9, 11), 0, 0);
    EXPECT_FALSE(occupants->ContainsOccupant(&west, true, nullptr, nullptr));
    // Only the pole on the changed ground goes.
    EXPECT_TRUE(occupants->ContainsOccupant(&east, true, nullptr, nullptr));
}

TEST_F(PowerNetworks, APlantWithoutConsumersRunsIdle)
{
    cVYRBuildingOccupant& plant = Plant(0, 0, 1, 1, 100);
    Cycle();
    Sint32 capacity = 0;
    // Starts at -1 so that the 0 checked below must have been written by the call.
    Sint32 output = -1;
    ASSERT_TRUE(power->GetCapacityAndOutput(&plant, capacity, output));
    EXPECT_EQ(capacity, 100);
    EXPECT_EQ(output, 0);
    EXPECT_EQ(power->GetDraw(), 0);
    // Nothing is drawn, so the whole capacity is spare.
    EXPECT_FLOAT_EQ(power->GetSpareRatio(), 1.0f);
}

TEST_F(PowerNetworks, PlantsShareTheDrawByTheirCapacity)
{
    cVYRBuildingOccupant& small = Plant(0, 0, 1, 1, 100);
    // The widened areas of the two plants, 0 to 3 and 1 to 6, overlap, so both feed one network
    // that also takes in the consumers at 6 and 7.
    cVYRBuildingOccupant& large = Plant(3, 0, 4, 1, 300);
    Consumer(6, 0, 100);
    Consumer(7, 0, 100);
    Cycle();
    EXPECT_EQ(power->GetCapacity(), 400);
    EXPECT_EQ(power->GetDraw(), 200);
    Sint32 capacity = 0;
    Sint32 output = 0;
    power->GetCapacityAndOutput(&small, capacity, output);
    // The draw of 200 is half of the 400 available, so each plant gives half of its own: 50 of 100
    // and 150 of 300.
    EXPECT_EQ(output, 50);
    power->GetCapacityAndOutput(&large, capacity, output);
    EXPECT_EQ(output, 150);
    // A range of one month from the current slot returns this cycle's output of both plants.
    EXPECT_EQ(power->GetOutputHistory(power->GetMonthSlot(), 1), 200);
}

TEST_F(PowerNetworks, ABlockIsPoweredOnlyWholeInAnyOrder)
{
    // 91 boosted by a tenth gives a supply of 100 along the zoned strip.
    cVYRBuildingOccupant& plant = Plant(0, 0, 1, 1, 91);
    Zone(0, 0, 40, 1);
    // Cells 17 and 18 lie in one block that needs 150, and cell 33 in another that needs 80. With
    // a supply of 100 either 75 would fit alone, so serving a block in part would show at cell 17
    // and could leave too little for cell 33.
    Consumer(17, 1, 75);
    Consumer(18, 1, 75);
    Consumer(33, 1, 80);
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u})
    {
        // Each seed can give another order of the blocks; the outcome must not depend on it.
        std::srand(seed);
        // Asks for a new cycle although nothing in the city has changed.
        Send(kVYRMessageZurNewMonth);
        Cycle();
        EXPECT_FALSE(power->IsPoweredAt(17, 1)) << seed;
        EXPECT_TRUE(power->IsPoweredAt(33, 1)) << seed;
        // The demand counts the unserved block too: 75 + 75 + 80.
        EXPECT_EQ(power->GetNetworkDemand(), 230) << seed;
        // After the shortage the rest counts as drawn: the plant runs full.
        EXPECT_EQ(power->GetDraw(), 100) << seed;
        Sint32 capacity = 0;
        Sint32 output = 0;
        power->GetCapacityAndOutput(&plant, capacity, output);
        // The draw of 100 includes the added tenth, but a plant's own output stops at its capacity
        // of 91.
        EXPECT_EQ(output, 91) << seed;
        EXPECT_EQ(power->GetPoweredConsumerCellCount(), 1) << seed;
    }
}

TEST_F(PowerNetworks, AShortNetworkRunsItsPlantsFull)
{
    cVYRBuildingOccupant& plant = Plant(0, 0, 1, 1, 100);
    Consumer(3, 0, 150);
    Cycle();
    EXPECT_FALSE(power->IsPoweredAt(3, 0));
    // The supply is 100 plus a tenth, 110, which cannot cover the block of 150. Nobody is served,
    // yet the whole 110 counts as drawn.
    EXPECT_EQ(power->GetDraw(), 110);
    Sint32 capacity = 0;
    Sint32 output = 0;
    power->GetCapacityAndOutput(&plant, capacity, output);
    EXPECT_EQ(output, 100);
    // Being short leaves nothing spare, even though the single consumer got no power.
    EXPECT_FLOAT_EQ(power->GetSpareRatio(), 0.0f);
}

TEST_F(PowerNetworks, ADemandOf32768OrMoreCountsAsNone)
{
    Plant(0, 0, 1, 1, 100);
    Consumer(3, 0, 40000);
    Cycle();
    // In 16 bits 40000 reads as -25536. A negative demand adds nothing to the network, so the cell
    // is powered although 40000 is far above the supply of 110; the city-wide total keeps the true
    // figure.
    EXPECT_LT(power->GetDemandAt(3, 0), 0);
    EXPECT_TRUE(power->IsPoweredAt(3, 0));
    EXPECT_EQ(power->GetNetworkDemand(), 0);
    EXPECT_EQ(power->GetTotalDemand(), 40000);
}

TEST_F(PowerNetworks, APlantOfNoKnownTypeSuppliesWithoutFigures)
{
    // Type 12 lies outside the known types, so the plant has no per-type entry to be counted in.
    cVYRBuildingOccupant& plant = Plant(0, 0, 1, 1, 100, 12);
    Consumer(3, 0, 40);
    Cycle();
    EXPECT_EQ(power->GetPlantCount(), 1);
    for (Uint32 type = 0; type < kVYRPowerPlantTypeCount; ++type)
        EXPECT_EQ(power->GetPlantCountOfType(type), 0) << type;
    EXPECT_TRUE(power->IsPoweredAt(3, 0));
    // The output figures leave this plant out, even though it powers the consumer.
    EXPECT_EQ(power->GetRecentOutput(), 0);
    // Taking it out must lower the overall count without touching a per-type one.
    Remove(plant);
    EXPECT_EQ(power->GetPlantCount(), 0);
}

TEST_F(PowerNetworks, PlantsWithoutFundingOrCapacityCurveHaveNoCapacity)
{
    // Made with Building and not Plant, so it has a rated capacity but neither a budget item nor a
    // capacity curve.
    cVYRBuildingOccupant& bare = Building(0, 0, 1, 1, 0, 100);
    Float32 efficiency = -1.0f;
    // The result is the address passed in, and the -1 there is replaced by 0.
    EXPECT_EQ(power->GetPlantEfficiency(efficiency, &bare), &efficiency);
    EXPECT_EQ(efficiency, 0.0f);
    Sint32 capacity = -1;
    Sint32 output = -1;
    // True means the building is a known plant, even when its capacity comes out as 0.
    EXPECT_TRUE(power->GetCapacityAndOutput(&bare, capacity, output));
    EXPECT_EQ(capacity, 0);
    Uint32 rated = 0;
    // The rating is what the building was given, and does not depend on funding or the curve.
    EXPECT_TRUE(power->GetRatedCapacity(&bare, rated));
    EXPECT_EQ(rated, 100u);
    cVYRBuildingOccupant& consumer = Consumer(10, 10, 3);
    // The capacity queries refuse a consumer, just as the consumption query below refuses a plant.
    EXPECT_FALSE(power->GetCapacityAndOutput(&consumer, capacity, output));
    Uint32 consumption = 0;
    EXPECT_TRUE(power->GetConsumption(&consumer, consumption));
    EXPECT_EQ(consumption, 3u);
    EXPECT_FALSE(power->GetConsumption(&bare, consumption));
}

// With no margin the zoned cells conduct alone.
class PowerNarrowNetworks : public cPowerTest
{
protected:
    // SetUp calls this before Init, so the margin of 0 holds from the first building on.
    void Tune(cIKWPropertyHolder* tuning) override { SetPropertyUint32(tuning, 0xa911e2f1, 0); }
};

TEST_F(PowerNarrowNetworks, TheFloodStopsAfterSixHundredPasses)
{
    // A serpentine of columns: each column climbed costs a pass a cell, each descent one pass.
    for (Sint32 column = 0; column < 20; ++column)
    {
        // Columns stand on the even x from 0 to 38 and are linked alternately at z 0 and z 63, so
        // the path from the plant runs up one column and down the next.
        const Sint32 x = 2 * column;
        Zone(x, 0, x, 63);
        const bool climbed = column % 2 == 0;
        if (column < 19)
            Zone(x + 1, climbed ? 0 : 63, x + 1, climbed ? 0 : 63);
    }
    // 100 is far more than the two consumers' 20, so a dark consumer here means the flood did not
    // arrive, not that power was short.
    Plant(0, 63, 0, 63, 100);
    Consumer(2, 63, 10);
    Consumer(38, 63, 10);
    Send(kVYRMessageZurNewMonth);
    Cycle();
    EXPECT_TRUE(power->IsPoweredAt(2, 63)) << "reached after one climb";
    // The path goes up column 0 from the plant, across at z 0 and down to this cell.
    EXPECT_FALSE(power->IsPoweredAt(38, 63)) << "ten climbs are beyond the limit";
    // With the usual margin the gaps between the columns would conduct too, and the flood could
    // cut across instead of following the serpentine.
    EXPECT_FALSE(power->IsConductorAt(1, 10)) << "the zoned cells alone conduct";
}

TEST_F(PowerNetworks, PurchasesSupplyANetworkAndAreDrawnFirst)
{
    cFakeRegionalCity seller;
    cTestPowerConnection connection(&seller, 30, 30);
    cTestPowerConnection theirs(&seller, 0, 0);
    // The purchase can enter only while the neighbour's side is usable; the second half of the
    // test switches this off.
    theirs.usable = true;
    connection.mirror = &theirs;
    cTestPowerDeal purchase(kNeighborDealBuyPower, &seller, 100);
    neighbors.connections = {&connection};
    neighbors.deals = {&purchase};
    Consumer(30, 30, 60);
    Send(kVYRMessageZurNewMonth);
    Cycle();
    EXPECT_TRUE(connection.claimed);
    EXPECT_TRUE(power->IsPoweredAt(30, 30));
    // The deal allows 100 and the consumer takes 60, so 60 is what is recorded as delivered.
    EXPECT_EQ(purchase.delivered, 60) << "only what was drawn";
    EXPECT_EQ(power->GetImported(), 60);
    // Bought power is not capacity. There is no plant here, so this stays 0 while the consumer is
    // lit.
    EXPECT_EQ(power->GetCapacity(), 0);
    EXPECT_TRUE(connection.usable) << "its cell is powered";
    // The neighbour's side unusable: claimed, but no network starts there.
    theirs.usable = false;
    Send(kVYRMessageZurNewMonth);
    Cycle();
    EXPECT_TRUE(connection.claimed);
    EXPECT_FALSE(power->IsPoweredAt(30, 30));
    // The 60 of the cycle before must be reset, not left standing.
    EXPECT_EQ(purchase.delivered, 0);
    EXPECT_FALSE(connection.usable);
}

TEST_F(PowerNetworks, SalesAreServedFirstAndFlaggedWhenShort)
{
    cFakeRegionalCity buyer;
    cFakeRegionalCity stranger;
    // Cell (3, 3) is the corner of the plant's widened area, so the connection belongs to its
    // network.
    cTestPowerConnection connection(&buyer, 3, 3);
    cTestPowerDeal sale(kNeighborDealSellPower, &buyer, 50);
    // No connection leads to this buyer, so the sale cannot be served however much power there is.
    cTestPowerDeal unserved(kNeighborDealSellPower, &stranger, 10);
    neighbors.connections = {&connection};
    neighbors.deals = {&sale, &unserved};
    Plant(0, 0, 1, 1, 100);
    Consumer(5, 0, 80);
    Cycle();
    // The supply is 110; the sale takes its 50 before any consumer, which leaves 60.
    EXPECT_EQ(sale.delivered, 50);
    EXPECT_EQ(power->GetExported(), 50);
    EXPECT_FALSE(power->IsPoweredAt(5, 0)) << "60 left for a block of 80";
    EXPECT_TRUE(power->IsPoweredAt(3, 3)) << "the sale's cell";
    EXPECT_FALSE(sale.TestFlag(kVYRDealOverCapacity));
    EXPECT_TRUE(unserved.TestFlag(kVYRDealOverCapacity));
    // One notice covers the cycle.
    EXPECT_EQ(neighbors.dirtied, 1u);
    // A sale larger than the supply keeps the part delivered and is flagged every short cycle.
    sale.quantity = 200;
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        // Cleared in every round, so a flag seen afterwards was set again by that cycle.
        sale.flags = 0;
        Send(kVYRMessageZurNewMonth);
        Cycle();
        // All 110 of the supply goes to the sale, short of the 200 agreed.
        EXPECT_EQ(sale.delivered, 110) << cycle;
        EXPECT_TRUE(sale.TestFlag(kVYRDealOverCapacity)) << cycle;
    }
}

TEST_F(PowerUpkeep, APlantIsBookedOnItsOwnLineAndLetGo)
{
    cVYRBuildingOccupant& plant = Plant(0, 0, 1, 1, 100);
    cVYRDepartmentBudget* department = power->GetDepartment();
    // The line is found by the building's own key, which is different for every building of the
    // fixture.
    cVYRLineItem* line = department->GetLineItem(plant.GetBuildingKey());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetOccupantCount(), 1);
    EXPECT_NE(line->GetFlags() & 2, 0u);
    cIKWPropertyHolder* properties = static_cast<cIVYROccupant&>(plant).GetPropertyHolder();
    EXPECT_TRUE(department->HasOccupant(properties, kTestPowerPurpose));
    Sint64 base = 0;
    // The plant was not given this property; it is filled in from the budget item's cost of 1000
    // when the plant is booked.
    EXPECT_TRUE(GetPropertySint64(properties, cVYRPowerSimulator::kBaseUpkeepProperty, base));
    EXPECT_EQ(base, 1000);
    Sint64 upkeep = 0;
    EXPECT_TRUE(power->GetPlantUpkeep(&plant, upkeep));
    EXPECT_EQ(upkeep, 1000);
    Remove(plant);
    // The line itself outlives the plant and merely counts nobody. The properties can still be
    // read because the fixture keeps the building.
    EXPECT_EQ(line->GetOccupantCount(), 0);
    EXPECT_FALSE(department->HasOccupant(properties, kTestPowerPurpose));
}

TEST_F(PowerUpkeep, UpkeepFollowsWearAndTheLineCarriesTheOperatingCost)
{
    cVYRBuildingOccupant& plant =
        Plant(0, 0, 1, 1, 100, 1,
              [](cIKWPropertyHolder* properties)
              {
                  // The factor runs from 1 at wear 0 to 2 at wear 100. Wear 50 gives 1.5, which
                  // turns the base of 1000 into an upkeep of 1500.
                  SetPropertyFloat32Array(properties, cVYRPowerSimulator::kUpkeepCurveProperty,
                                          {0.0f, 1.0f, 100.0f, 2.0f});
                  SetPropertyFloat32(properties, cVYRPowerSimulator::kWearProperty, 50.0f);
                  SetPropertyFloat32(properties, cVYRPowerSimulator::kCostPerUnitProperty, 2.0f);
              });
    Consumer(3, 0, 20);
    Pole(40, 40, 7);
    Cycle();
    Sint64 upkeep = 0;
    ASSERT_TRUE(power->GetPlantUpkeep(&plant, upkeep));
    EXPECT_EQ(upkeep, 1500);
    cIKWPropertyHolder* properties = static_cast<cIVYROccupant&>(plant).GetPropertyHolder();
    // The department must be charged the new amount too, not the 1000 it was booked with.
    EXPECT_EQ(power->GetDepartment()->GetOccupantCost(properties, kTestPowerPurpose), 1500);
    // The plant puts out 20 units at a cost of 2 each, and the pole adds its upkeep of 7, together
    // 47.
    EXPECT_EQ(power->GetDepartment()->GetLineItem(1)->GetIdealCost(), 20 * 2 + 7);
}

TEST_F(PowerUpkeep, PlantsWearWithTheMonthsAndEndTheirLife)
{
    struct sCase
    {
        Float32 rate;
        Uint32 flags;
        Sint32 type;
        Float32 radius;
        Float32 wear;
        bool old;
        Uint32 demolishedWith;
        bool radiation;
    };
    // Every plant starts at wear 98.5 and ends its life at 99. Rate 0 leaves it below the end, so
    // nothing happens. Rate 1 takes it to 99.5: without flag 4 it stays as an old plant, with it
    // the plant is demolished. Radiation needs type 5 and a radius as well.
    const sCase cases[] = {
        {0.0f, 0x4, 1, 0.0f, 98.5f, false, 0, false},
        {1.0f, 0, 1, 0.0f, 99.5f, true, 0, false},
        {1.0f, 0x4, 1, 0.0f, 99.5f, false, 0x304, false},
        {1.0f, 0x4, 5, 0.0f, 99.5f, false, 0x304, false},
        {1.0f, 0x4, 5, 12.0f, 99.5f, false, 0x304, true},
    };
    Sint32 x = 0;
    for (const sCase& c : cases)
    {
        // Each plant on a lot of its own.
        x += 4;
        // The recorders keep what earlier cases left, so they are emptied before each plant.
        demolition.demolished.clear();
        demolition.executedFlags = 0;
        pollution.radiation.clear();
        ForgetPosts();
        cVYRBuildingOccupant& plant = Plant(
            x, 10, x + 1, 11, 100, c.type,
            [&](cIKWPropertyHolder* properties)
            {
                SetPropertyFloat32(properties, cVYRPowerSimulator::kWearRateProperty, c.rate);
                SetPropertyFloat32(properties, cVYRPowerSimulator::kWearProperty, 98.5f);
                SetPropertyFloat32(properties, cVYRPowerSimulator::kEndWearProperty, 99.0f);
                SetPropertyUint32(properties, cVYRPowerSimulator::kDemolitionFlagsProperty,
                                  c.flags);
                SetPropertyFloat32(properties, cVYRPowerSimulator::kRadiationRadiusProperty,
                                   c.radius);
                SetPropertyFloat32(properties, cVYRPowerSimulator::kRadiationAmountProperty, 3.0f);
            });
        Send(kVYRMessageZurNewMonth);
        Cycle();
        cIKWPropertyHolder* properties = static_cast<cIVYROccupant&>(plant).GetPropertyHolder();
        Float32 wear = 0.0f;
        GetPropertyFloat32(properties, cVYRPowerSimulator::kWearProperty, wear);
        EXPECT_FLOAT_EQ(wear, c.wear) << c.rate << " " << c.flags;
        EXPECT_EQ(power->GetOldPlantCount(), c.old ? 1 : 0) << c.flags;
        // Condition 2 on the lot goes together with being counted as old.
        EXPECT_EQ(LotOf(plant).GetCondition() == 2, c.old) << c.flags;
        EXPECT_EQ(demolition.executedFlags, c.demolishedWith) << c.flags;
        EXPECT_EQ(demolition.demolished.size(), c.demolishedWith ? 1u : 0u) << c.flags;
        ASSERT_EQ(pollution.radiation.size(), c.radiation ? 1u : 0u);
        const auto failures = Posted(kVYRMessagePowerPlantFailure);
        ASSERT_EQ(failures.size(), c.radiation ? 1u : 0u);
        if (c.radiation)
        {
            EXPECT_FLOAT_EQ(pollution.radiation[0].radius, 12.0f);
            EXPECT_FLOAT_EQ(pollution.radiation[0].amount, 3.0f);
            // The plant covers cells x and x + 1, so its centre is at their shared edge: for x =
            // 20 that is 336, in the middle of 320 to 352.
            EXPECT_FLOAT_EQ(pollution.radiation[0].x, 16.0f * (x + 1));
            EXPECT_EQ(failures[0].object2,
                      static_cast<cIKWUnknown*>(static_cast<cIVYROccupant*>(&plant)));
        }
        // Takes the old plant off the count before the next case.
        Remove(plant);
    }
}

TEST_F(PowerUpkeep, TheOrdinanceDemolishesThePlantsOfTypeFive)
{
    // Word 2 names the ordinance and word 3 says whether it is enacted.
    Send(kVYRMessageOrdinanceUpdated, 0, 0xe0d0722e, 0);
    EXPECT_EQ(demolition.executedFlags, 0u) << "not enacted";
    Send(kVYRMessageOrdinanceUpdated, 0, 0xe0d0722e, 1);
    EXPECT_EQ(demolition.executedFlags, 1u) << "called even with nothing to demolish";
    EXPECT_TRUE(demolition.demolished.empty());
    Plant(0, 0, 1, 1, 100, 1);
    cVYRBuildingOccupant& nuclear = Plant(10, 10, 11, 11, 100, 5);
    Send(kVYRMessageOrdinanceUpdated, 0, 0xe0d0722e, 1);
    ASSERT_EQ(demolition.demolished.size(), 1u);
    // Demolition is asked for by lot, and the plant of type 1 is left alone.
    EXPECT_EQ(demolition.demolished[0].get(), &LotOf(nuclear));
}

TEST_F(PowerUpkeep, TheWorstPlantsAreTheLeastFundedAndTheMostWorn)
{
    cIVYROccupant* least = nullptr;
    cIVYROccupant* oldest = nullptr;
    Float32 funding = -1.0f;
    Sint32 age = -1;
    // Without plants the pointers stay null and the figures keep the -1 they came with.
    power->GetWorstPlants(&least, funding, &oldest, age);
    EXPECT_EQ(least, nullptr);
    EXPECT_EQ(oldest, nullptr);
    EXPECT_EQ(funding, -1.0f);
    cVYRBuildingOccupant& fresh = Plant(0, 0, 1, 1, 100);
    cVYRBuildingOccupant& worn =
        Plant(10, 10, 11, 11, 100, 1,
              [](cIKWPropertyHolder* properties)
              {
                  // Wear 45 against an end of 90 is an age of 50 percent. The old-wear mark of 80
                  // plays no part in it; that would give 56.
                  SetPropertyFloat32(properties, cVYRPowerSimulator::kWearProperty, 45.0f);
                  SetPropertyFloat32(properties, cVYRPowerSimulator::kOldWearProperty, 80.0f);
                  SetPropertyFloat32(properties, cVYRPowerSimulator::kEndWearProperty, 90.0f);
              });
    const Float32 half = 0.5f;
    ASSERT_TRUE(power->SetPlantFunding(&worn, &half));
    Float32 fraction = 0.0f;
    ASSERT_TRUE(power->GetPlantFunding(&worn, fraction));
    EXPECT_FLOAT_EQ(fraction, 0.5f);
    // Either half of the question can be left out by passing null, and its figure is then not
    // touched.
    power->GetWorstPlants(&least, funding, nullptr, age);
    EXPECT_EQ(least, static_cast<cIVYROccupant*>(&worn));
    EXPECT_FLOAT_EQ(funding, 0.5f);
    EXPECT_EQ(age, -1) << "not asked for";
    // A plant handed back comes with a reference that the caller has to release.
    least->Release();
    power->GetWorstPlants(nullptr, funding, &oldest, age);
    EXPECT_EQ(oldest, static_cast<cIVYROccupant*>(&worn));
    EXPECT_EQ(age, 50);
    oldest->Release();
    // A consumer has no plant funding to set.
    EXPECT_FALSE(power->SetPlantFunding(&Consumer(20, 20, 5), &half));
    // Above the department's maximum: refused, and said so.
    const Float32 tooMuch = 5.0f;
    EXPECT_FALSE(power->SetPlantFunding(&worn, &tooMuch));
    // The refused call must leave the earlier half in force.
    ASSERT_TRUE(power->GetPlantFunding(&worn, fraction));
    EXPECT_FLOAT_EQ(fraction, 0.5f);
    (void)fresh;
}

// Poles decay by a quarter a month.
class PowerDecay : public cPowerTest
{
protected:
    void Tune(cIKWPropertyHolder* tuning) override
    {
        // The curve is flat at -0.25 from 0 to 200, so the loss is the same however the poles are
        // funded.
        SetPropertyFloat32Array(tuning, 0xaa713782, {0.0f, -0.25f, 200.0f, -0.25f});
    }
};

TEST_F(PowerDecay, PolesBreakAsTheirFundingLets)
{
    for (Sint32 i = 0; i < 10; ++i)
        Pole(3 * i, 5);
    const auto zapping = [&]
    {
        // Counted from the poles themselves, so that the simulator's figure is checked against
        // what the poles show.
        Uint32 count = 0;
        for (const auto& pole : poles)
            count += pole->IsZapping() ? 1 : 0;
        return count;
    };
    Send(kVYRMessageZurNewMonth);
    // After one month a quarter of ten poles is 2.5, cut to 2.
    EXPECT_EQ(power->GetBrokenPoleCount(), 2u);
    EXPECT_EQ(zapping(), 2u);
    Send(kVYRMessageZurNewMonth);
    // The decay adds up before it is rounded: two months make a half, so 5 are broken, not 2 + 2.
    // The two from the first month are among them.
    EXPECT_EQ(power->GetBrokenPoleCount(), 5u);
    EXPECT_EQ(zapping(), 5u);
}

TEST_F(PowerUpkeep, PolesHoldWhileTheDepartmentIsFunded)
{
    // The same ten poles as above, but without the changed decay curve.
    for (Sint32 i = 0; i < 10; ++i)
        Pole(3 * i, 5);
    for (int month = 0; month < 3; ++month)
        Send(kVYRMessageZurNewMonth);
    // Three months pass without a cycle in between, since poles are looked at when the month
    // message arrives.
    EXPECT_EQ(power->GetBrokenPoleCount(), 0u);
}

} // namespace
