/*
 * Checks where flora may stand and how it enters and leaves the city: placement rules and forcing,
 * choice of a type, merging along a chain, clearing by buildings, cheats, the script command and
 * saving. Exemplars are set up before Begin, but ground, sea and weather can change afterwards, as
 * later calls see their new values. Ground heights are keyed by 32 m blocks, occupants and lots by
 * 16 m cells, so x = 100 lies in block 3 but in cell 6. CanPlaceFlora answers without placing,
 * while Planted places and then runs the message queue, so that the result can be counted.
 */
#include "city/cIVYROccupantManager.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "tests/simulation/FloraFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

constexpr Uint32 kPine = 0x41;
constexpr Uint32 kGrove = 0x42;
constexpr Uint32 kReed = 0x43;
constexpr Uint32 kMoss = 0x44;

using FloraPlacement = FloraLand;

TEST_F(FloraPlacement, WaterSlopeAndTheCityEdgeDecideWhereATypeMayStand)
{
    Plant(kPine);
    // This flag makes the reed a water type, which may stand below the sea level.
    SetPropertyBool(Plant(kReed), 0xea346888, true);
    cVYRFloraSimulator& simulator = Begin();
    // Block {3, 3} lies exactly at the sea level and still takes a land type. Block {4, 3}, from x
    // = 128 on, is a centimetre lower and takes the reed but not the pine.
    ground.seaLevel = 5.0f;
    ground.altitude = 6.0f;
    ground.blocks[{3, 3}] = 5.0f;
    ground.blocks[{4, 3}] = 4.99f;
    struct sCase
    {
        Uint32 type;
        Float32 x;
        Float32 z;
        bool placed;
    };
    // Clearance half-width 3: the box may touch the edge, not cross it.
    const sCase cases[] = {
        {kPine, 100.0f, 100.0f, true},   {kPine, 1021.0f, 100.0f, true},
        {kPine, 1021.5f, 100.0f, false}, {kPine, 100.0f, 3.0f, true},
        {kPine, 100.0f, 2.5f, false},    {kPine, 105.0f, 105.0f, true},
        {kPine, 135.0f, 105.0f, false},  {kReed, 135.0f, 105.0f, true},
        {0x99, 100.0f, 100.0f, false},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(simulator.CanPlaceFlora(c.type, c.x, c.z, nullptr), c.placed)
            << c.type << " at " << c.x << ", " << c.z;
    // The type's slope value is 0.5 and the normal's y has to exceed it: 0.5 itself is refused,
    // 0.51 passes.
    ground.normal[1] = 0.5f;
    EXPECT_FALSE(simulator.CanPlaceFlora(kPine, 100.0f, 100.0f, nullptr)) << "too steep";
    ground.normal[1] = 0.51f;
    EXPECT_TRUE(simulator.CanPlaceFlora(kPine, 100.0f, 100.0f, nullptr));
}

TEST_F(FloraPlacement, OtherOccupantsBlockTheClearanceUnlessIgnoredOrOnlyTouching)
{
    Plant(kPine);
    cVYRFloraSimulator& simulator = Begin();
    cIVYRFloraOccupant* first = Planted(kPine, 100.0f, 100.0f);
    ASSERT_NE(first, nullptr);
    // The first flora's box spans 99..101; a clearance of 3 from 104 only touches it.
    EXPECT_TRUE(simulator.CanPlaceFlora(kPine, 104.0f, 100.0f, nullptr));
    // 103.9 - 3 = 100.9 reaches 0.1 m into the first box. Passing the first flora as the occupant
    // to ignore lifts that block.
    EXPECT_FALSE(simulator.CanPlaceFlora(kPine, 103.9f, 100.0f, nullptr));
    EXPECT_TRUE(simulator.CanPlaceFlora(kPine, 103.9f, 100.0f, first->GetOccupant()));
    // A network occupant that is no surface network keeps nothing away.
    Thing(kVYROccupantTypeNetwork, 10, 10, kNoFlammability);
    // 168 is the middle of cell 10, right on the network occupant; 200 below is the middle of cell
    // 12, right on the prop.
    EXPECT_TRUE(simulator.CanPlaceFlora(kPine, 168.0f, 168.0f, nullptr));
    Thing(kVYROccupantTypeProp, 12, 12, kNoFlammability);
    EXPECT_FALSE(simulator.CanPlaceFlora(kPine, 200.0f, 200.0f, nullptr));
}

TEST_F(FloraPlacement, PlacementStandsOnTheGroundAndForceSkipsOnlyTheChecks)
{
    Plant(kPine);
    SetPropertyBool(Plant(kReed), 0xea346888, true);
    cVYRFloraSimulator& simulator = Begin();
    simulator.GetRandom().Seed(3);
    sky.band = 2;
    ground.blocks[{2, 2}] = 12.0f;
    // The height of -1 passed in has no effect: the plant takes the 12 m of block {2, 2}, which
    // spans 64 to 96 m.
    cIVYRFloraOccupant* plant = Planted(kPine, 70.0f, 70.0f, false, -1.0f);
    ASSERT_NE(plant, nullptr);
    Float32 position[3];
    plant->GetOccupant()->GetPosition(position);
    EXPECT_EQ(position[1], 12.0f);
    EXPECT_LT(plant->GetOrientation(), 4);
    EXPECT_EQ(plant->GetPlantedDay(), simulator.GetCurrentDay());
    EXPECT_EQ(static_cast<cVYRFloraOccupant*>(plant)->GetTypeRecord(),
              simulator.GetFloraType(kPine));
    // Where the first stands a second cannot, unless forced.
    EXPECT_EQ(Planted(kPine, 70.5f, 70.0f, false), nullptr);
    EXPECT_NE(Planted(kPine, 70.5f, 70.0f, true), nullptr);
    // Below the sea a land type is raised to it, a water type is not; below 0 nothing stands.
    ground.seaLevel = 10.0f;
    // Block {5, 5} spans 160 to 192 m and block {6, 6} 192 to 224 m. With the sea at 10 m a pine
    // in either is raised to 10, while a reed keeps the ground height, so 4 is accepted and -3 is
    // not.
    ground.blocks[{5, 5}] = 4.0f;
    ground.blocks[{6, 6}] = -3.0f;
    cIVYRFloraOccupant* raised = Planted(kPine, 170.0f, 170.0f, true);
    ASSERT_NE(raised, nullptr);
    raised->GetOccupant()->GetPosition(position);
    EXPECT_EQ(position[1], 10.0f);
    cIVYRFloraOccupant* sunk = Planted(kReed, 175.0f, 175.0f, true);
    ASSERT_NE(sunk, nullptr);
    sunk->GetOccupant()->GetPosition(position);
    EXPECT_EQ(position[1], 4.0f);
    EXPECT_EQ(Planted(kReed, 200.0f, 200.0f, true), nullptr);
    EXPECT_NE(Planted(kPine, 200.0f, 200.0f, true), nullptr);
    // The pine is raised from -20 to a sea at -10, which is still below 0, so not even force
    // places it.
    ground.seaLevel = -10.0f;
    ground.blocks[{6, 6}] = -20.0f;
    EXPECT_EQ(Planted(kPine, 200.0f, 200.0f, true), nullptr) << "raised, still below 0";
    EXPECT_EQ(Planted(0x99, 300.0f, 300.0f, true), nullptr) << "unregistered";
    // Force does not let a coordinate through that is not a finite number.
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    EXPECT_EQ(Planted(kPine, nan, 300.0f, true), nullptr);
    EXPECT_EQ(Planted(kPine, 300.0f, std::numeric_limits<Float32>::infinity(), true), nullptr);
    // On a levelled lot a plant stands on the lot's surface, not on the ground under it.
    lots.levelled[{15, 15}] = 20.0f;
    // Lots are keyed by cell: 250 / 16 gives cell 15, whose levelled height of 20 wins over the
    // terrain.
    cIVYRFloraOccupant* onLot = Planted(kPine, 250.0f, 250.0f, true);
    ASSERT_NE(onLot, nullptr);
    onLot->GetOccupant()->GetPosition(position);
    EXPECT_EQ(position[1], 20.0f);
}

TEST_F(FloraPlacement, TypeZeroChoosesTheBestSuitedTypeByAltitudeAndWeather)
{
    // Pine suits low ground, moss the high bands; reed lives under water.
    std::vector<Float32> low(256, 0.0f);
    std::vector<Float32> high(256, 0.0f);
    std::vector<Float32> deep(256, 0.0f);
    // Whole rows are filled, at index band * 16 + moisture level, so that altitude alone decides.
    // For the reed, a water type, row 2 is a band of depth.
    for (size_t column = 0; column < 16; ++column)
    {
        low[column] = 0.8f;
        high[8 * 16 + column] = 0.6f;
        deep[2 * 16 + column] = 0.9f;
    }
    SetPropertyFloat32Array(Plant(kPine), kFloraTestSuitability, low);
    SetPropertyFloat32Array(Plant(kMoss), kFloraTestSuitability, high);
    cIKWPropertyHolder* reed = Plant(kReed);
    SetPropertyBool(reed, 0xea346888, true);
    SetPropertyFloat32Array(reed, kFloraTestSuitability, deep);
    cVYRFloraSimulator& simulator = Begin();
    // These heights give band 8 on land, at 140 m, and band 2 under water, at 200 m, matching the
    // rows filled for moss and reed.
    ground.blocks[{4, 4}] = 100.0f;
    ground.blocks[{6, 6}] = -25.0f;
    Float32 suitability = 0.0f;
    EXPECT_EQ(simulator.ChooseFloraType(40.0f, 40.0f, suitability), kPine);
    // Suitability is stored in steps of 1/255: 0.8 * 255 = 204, which reads back as 204 / 255.
    EXPECT_FLOAT_EQ(suitability, 204.0f / 255.0f);
    EXPECT_EQ(simulator.GetAltitudeBand(140.0f, 140.0f, false), 8);
    EXPECT_EQ(simulator.ChooseFloraType(140.0f, 140.0f, suitability), kMoss);
    EXPECT_EQ(simulator.GetAltitudeBand(200.0f, 200.0f, true), 2);
    EXPECT_EQ(simulator.ChooseFloraType(200.0f, 200.0f, suitability), kReed);
    // A height far beyond the table is held to the last band, which keeps the row index within 0
    // to 15.
    ground.blocks[{8, 8}] = 1.0e9f;
    EXPECT_EQ(simulator.GetAltitudeBand(260.0f, 260.0f, false), 15);
    // No type scores at the high band of the weather: nothing is chosen or placed.
    sky.band = 40;
    EXPECT_EQ(simulator.ChooseFloraType(140.0f, 140.0f, suitability), kMoss) << "band held to 15";
    // 50 m falls in neither band 0 nor band 8, so pine and moss both score zero. The output is
    // reset to 0 and does not keep the score of the moss chosen before.
    ground.blocks[{9, 9}] = 50.0f;
    EXPECT_EQ(simulator.ChooseFloraType(300.0f, 300.0f, suitability), 0u);
    EXPECT_EQ(suitability, 0.0f);
    // Force cannot make up for a missing choice: type 0 places nothing where no type scores.
    EXPECT_EQ(Planted(0, 300.0f, 300.0f, true), nullptr);
    cIVYRFloraOccupant* chosen = Planted(0, 40.0f, 40.0f, false);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetTypeID(), kPine);
}

TEST_F(FloraPlacement, FloraOfOneChainMergesIntoTheNextTypeAtTheMidpoint)
{
    // Saplings merge into a grove; reeds have no next type and never merge.
    cIKWPropertyHolder* sapling = Plant(kPine);
    SetPropertyUint32(sapling, kFloraTestNext, kGrove);
    SetPropertyFloat32(sapling, 0x2a0348bb, 10.0f);
    SetPropertyFloat32(sapling, 0x2a0348bc, 5.0f);
    Plant(kGrove);
    // The reed gets the same two values as the sapling but no next type, so a different outcome
    // comes from the chain alone.
    cIKWPropertyHolder* reed = Plant(kReed);
    SetPropertyFloat32(reed, 0x2a0348bb, 10.0f);
    SetPropertyFloat32(reed, 0x2a0348bc, 5.0f);
    Begin();
    ASSERT_NE(Planted(kPine, 100.0f, 100.0f), nullptr);
    // At 4 m the clearance just touches the first box, 104 - 3 = 101, so an unforced planting can
    // pass. The grove then stands at (100 + 104) / 2 = 102 and replaces both saplings.
    cIVYRFloraOccupant* merged = Planted(kPine, 104.0f, 100.0f, false);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->GetTypeID(), kGrove);
    Float32 position[3];
    merged->GetOccupant()->GetPosition(position);
    EXPECT_FLOAT_EQ(position[0], 102.0f);
    EXPECT_FLOAT_EQ(position[2], 100.0f);
    EXPECT_EQ(AllFlora().size(), 1u) << "the old sapling is gone";

    ASSERT_NE(Planted(kReed, 300.0f, 300.0f), nullptr);
    cIVYRFloraOccupant* second = Planted(kReed, 304.0f, 300.0f, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetTypeID(), kReed);
    // One grove and two reeds.
    EXPECT_EQ(AllFlora().size(), 3u);
    // Forced, a sapling beside a sapling stays a sapling.
    ASSERT_NE(Planted(kPine, 500.0f, 500.0f), nullptr);
    EXPECT_EQ(Planted(kPine, 504.0f, 500.0f, true)->GetTypeID(), kPine);
}

TEST_F(FloraPlacement, ChainNeighboursAreFoundEitherWayAndLoopsEnd)
{
    // Types 1, 2 and 3 form a ring without a last type, so a walk along it has to stop by itself.
    // Type 7 leads to 8, which is not registered.
    SetPropertyUint32(Plant(0x1), kFloraTestNext, 0x2);
    SetPropertyUint32(Plant(0x2), kFloraTestNext, 0x3);
    SetPropertyUint32(Plant(0x3), kFloraTestNext, 0x1);
    SetPropertyUint32(Plant(0x7), kFloraTestNext, 0x8);
    cVYRFloraSimulator& simulator = Begin();
    struct sCase
    {
        Uint32 a;
        Uint32 b;
        Uint32 next;
    };
    // For two ids on one chain the result is the type after the second: 3 then 1 gives 2. It is 0
    // when the ids are unrelated or, as with 8, nothing follows the second.
    const sCase cases[] = {{0x1, 0x3, 0x1}, {0x3, 0x1, 0x2}, {0x2, 0x2, 0x3},
                           {0x7, 0x8, 0x0}, {0x1, 0x7, 0x0}, {0x0, 0x0, 0x0}};
    for (const sCase& c : cases)
        EXPECT_EQ(simulator.IsChainNeighbour(c.a, c.b), c.next) << c.a << " " << c.b;
}

TEST_F(FloraPlacement, PlantingAtTheMinimumSuitabilityAlwaysPlacesAndBelowNever)
{
    // 0.6 is stored as 153 of 255: exactly the minimum.
    Plant(kPine, With({{8, 153.0f / 255.0f}, {9, 0.001f}}), 0.6f);
    // The stored 153 is one step below this minimum of 154, so the moss is refused by the smallest
    // possible margin.
    Plant(kMoss, With({{8, 154.0f / 255.0f}}), 0.6f);
    cVYRFloraSimulator& simulator = Begin();
    // With a planting chance of 0.001, eight successes in a row would be very unlikely, so the
    // chance cannot be what decides at the minimum.
    for (Uint32 i = 0; i < 8; ++i)
        EXPECT_TRUE(simulator.TryPlantFlora(kPine, 40.0f + 40.0f * i, 40.0f)) << i;
    EXPECT_EQ(AllFlora().size(), 8u);
    // The ground at z = 600 is free, so the refusals come from the suitability and from the
    // unregistered id, not from a neighbour.
    EXPECT_FALSE(simulator.TryPlantFlora(kMoss, 40.0f, 600.0f));
    EXPECT_FALSE(simulator.TryPlantFlora(0x99, 40.0f, 600.0f));
    EXPECT_FALSE(simulator.TryPlantFlora(kPine, 40.0f, 40.0f)) << "taken";
}

TEST_F(FloraPlacement, ABuildingClearsFloraAroundItsFootprintAndOtherOccupantsDoNot)
{
    Plant(kPine);
    Begin();
    // The building covers cells 4..5, metres 64..96; flora within 2 m of it goes.
    const Float32 xs[] = {61.0f, 62.5f, 80.0f, 97.5f, 99.0f};
    // 61 and 99 stand 3 m outside the footprint and remain; 62.5 and 97.5 are 1.5 m outside and
    // go, as does the one at 80 inside it.
    for (Float32 x : xs)
        ASSERT_NE(Planted(kPine, x, 80.0f), nullptr) << x;
    // Shares x = 80 with the flora inside the footprint but stands far away in z. It is the single
    // 80 in the final list.
    ASSERT_NE(Planted(kPine, 80.0f, 400.0f), nullptr);
    // Both occupants reach the flora at (80, 400): cell 5 begins at x = 80, cell 4 ends there and
    // row 25 begins at z = 400. Its survival is therefore no matter of distance.
    Thing(kVYROccupantTypeNetwork, 5, 25, kNoFlammability);
    Thing(kVYROccupantTypeProp, 4, 25, kNoFlammability);
    EXPECT_EQ(AllFlora().size(), 6u) << "neither a pipe nor a prop clears";
    Building(4, 4, 5, 5, kNoFlammability);
    std::vector<Float32> left;
    for (const auto& plant : AllFlora())
    {
        Float32 position[3];
        plant->GetOccupant()->GetPosition(position);
        left.push_back(position[0]);
    }
    // Sorted because the comparison should not depend on the order in which the city lists its
    // occupants.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<Float32>{61.0f, 80.0f, 99.0f}));
}

TEST_F(FloraPlacement, RemovalByCellRectangleAndTheCheatsOffAndBlast)
{
    // Chance 1 keeps the planting draw from thinning out the blast below.
    Plant(kPine, With({{9, 1.0f}}));
    cVYRFloraSimulator& simulator = Begin();
    ASSERT_NE(Planted(kPine, 40.0f, 40.0f), nullptr);
    ASSERT_NE(Planted(kPine, 56.0f, 40.0f), nullptr);
    ASSERT_NE(Planted(kPine, 80.0f, 40.0f), nullptr);
    // The rectangle includes both ends: 40 m is in cell 2 and 56 m in cell 3, so both go, while 80
    // m is in cell 5.
    EXPECT_TRUE(simulator.RemoveFloraInCellRect({2, 2, 3, 2}));
    ASSERT_EQ(AllFlora().size(), 1u);
    Float32 position[3];
    AllFlora()[0]->GetOccupant()->GetPosition(position);
    EXPECT_EQ(position[0], 80.0f);

    // Sixteen clusters of three attempts on one point: one flora each.
    Cheat("Ferny blast 0x10 3");
    EXPECT_EQ(AllFlora().size(), 17u);
    // Off removes the flora and on does not bring it back. A blast without its two numbers then
    // plants nothing.
    Cheat("Ferny off");
    EXPECT_TRUE(AllFlora().empty());
    Cheat("Ferny on");
    EXPECT_TRUE(AllFlora().empty());
    Cheat("Ferny blast");
    EXPECT_TRUE(AllFlora().empty());
}

TEST_F(FloraPlacement, TheCommandPlacesOnTheGroundAndRefusesWhatIsNoPlace)
{
    Plant(kPine);
    Begin();
    ground.blocks[{3, 3}] = 7.0f;
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 inf = std::numeric_limits<Float32>::infinity();
    // In order: a missing z, three non-finite coordinates, a negative one, one on the far edge at
    // 1024, an unregistered type and text in place of the id. The cases share one city, so a plant
    // let through would show in the later ones too.
    const std::vector<std::vector<cKWVariant>> refused = {
        {cKWVariant(kPine), cKWVariant(100.0f)},
        {cKWVariant(kPine), cKWVariant(nan), cKWVariant(100.0f)},
        {cKWVariant(kPine), cKWVariant(100.0f), cKWVariant(inf)},
        {cKWVariant(kPine), cKWVariant(-inf), cKWVariant(100.0f)},
        {cKWVariant(kPine), cKWVariant(-5.0f), cKWVariant(100.0f)},
        {cKWVariant(kPine), cKWVariant(100.0f), cKWVariant(1024.0f)},
        {cKWVariant(0x99u), cKWVariant(100.0f), cKWVariant(100.0f)},
        {cKWVariant("pine"), cKWVariant(100.0f), cKWVariant(100.0f)},
    };
    for (size_t i = 0; i < refused.size(); ++i)
    {
        Command(refused[i]);
        EXPECT_TRUE(AllFlora().empty()) << "case " << i;
    }
    // Type 0 leaves the choice to the simulator, and pine is the one type registered. The command
    // carries no height, so the 7 m come from the ground of block {3, 3}.
    Command({cKWVariant(0u), cKWVariant(100.0f), cKWVariant(100.0f)});
    const auto planted = AllFlora();
    ASSERT_EQ(planted.size(), 1u);
    EXPECT_EQ(planted[0]->GetTypeID(), kPine);
    Float32 position[3];
    planted[0]->GetOccupant()->GetPosition(position);
    EXPECT_EQ(position[1], 7.0f);
}

TEST_F(FloraPlacement, AFloraWithoutItsRecordFindsItByItsTypeId)
{
    // Half-width 2.5 and height 6 put the box's low x at 10 - 2.5 = 7.5 and its top at 1 + 6 = 7.
    Plant(kPine, With({{10, 2.5f}, {13, 6.0f}}));
    Begin();
    cKWRefPtr<cVYRFloraOccupant> plant(new cVYRFloraOccupant());
    plant->SetTypeID(kPine);
    plant->SetPosition(10.0f, 1.0f, 20.0f);
    Float32 minimum[3];
    Float32 maximum[3];
    // No record has been set on this plant, so the box can match the exemplar only if the type is
    // looked up by its id.
    plant->GetBoundingBox(minimum, maximum);
    EXPECT_EQ(minimum[0], 7.5f);
    EXPECT_EQ(maximum[1], 7.0f);
    EXPECT_EQ(plant->GetTypeRecord(), flora->GetFloraType(kPine));
    plant->SetTypeID(0x99);
    // Drops the pine's record so that 0x99 has to be looked up. That finds nothing, and the
    // default extent applies on both sides of the position, hence the factor of 2.
    plant->SetTypeRecord(nullptr);
    plant->GetBoundingBox(minimum, maximum);
    EXPECT_EQ(maximum[0] - minimum[0], 2.0f * cVYRFloraOccupant::kDefaultExtent);
}

TEST_F(FloraPlacement, ExportedFloraComesBackThroughASegmentAndDamagedRecordsStayOut)
{
    Plant(kPine);
    Plant(kMoss);
    cVYRFloraSimulator& simulator = Begin();
    ASSERT_NE(Planted(kPine, 40.0f, 40.0f), nullptr);
    ASSERT_NE(Planted(kMoss, 300.0f, 200.0f), nullptr);
    ASSERT_NE(Planted(kPine, 600.0f, 500.0f), nullptr);
    cKWRefPtr<cKWDBSegmentPackedFile> segment = Pack(true, "flora.dat");
    EXPECT_TRUE(simulator.ExportFlora(segment.get()));
    // Gives sorted pairs of type and x, so that two states of the city compare equal whatever the
    // listing order, and checks on the way that each plant is filed.
    const auto kept = [this]
    {
        std::vector<std::pair<Uint32, Float32>> out;
        for (const auto& plant : AllFlora())
        {
            Float32 position[3];
            plant->GetOccupant()->GetPosition(position);
            out.emplace_back(plant->GetTypeID(), position[0]);
            EXPECT_TRUE(plant->GetOccupant()->TestFlags(kVYROccupantFlagFiled));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto exported = kept();
    ASSERT_EQ(exported.size(), 3u);
    // The city is emptied before the import, so what is found afterwards came from the segment. On
    // must follow off, or the simulation would stay off.
    Cheat("Ferny off");
    Cheat("Ferny on");
    ASSERT_TRUE(AllFlora().empty());
    simulator.ImportFlora(segment.get());
    EXPECT_EQ(kept(), exported);

    // A count far beyond the records, one record cut short and one missing.
    Cheat("Ferny off");
    Cheat("Ferny on");
    // The claimed count is far above the three plants exported. Record 0 is cut to 3 bytes and
    // record 2 is deleted, which leaves record 1 to be restored; the import has to pass over the
    // others and still finish.
    const Uint32 count = 0x7fffffff;
    ASSERT_TRUE(segment->WriteRecord({0xc9bb3fc6, 0xc9bb3fc7, 1}, &count, sizeof count));
    const Uint8 cut[3] = {3, 0, 4};
    ASSERT_TRUE(segment->WriteRecord({0xc9bb3fc6, 0x4a664f83, 0}, cut, sizeof cut));
    ASSERT_TRUE(segment->DeleteRecord({0xc9bb3fc6, 0x4a664f83, 2}));
    simulator.ImportFlora(segment.get());
    const auto left = kept();
    ASSERT_EQ(left.size(), 1u);
    // Which plant survives depends on the order of export, so the test asks just that it equals
    // one of the three.
    EXPECT_NE(std::find(exported.begin(), exported.end(), left[0]), exported.end());
}

} // namespace
