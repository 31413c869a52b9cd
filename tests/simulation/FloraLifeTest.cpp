/*
 * Runs planted flora through its life in a test city: growth by age, death on ground that no
 * longer suits, seeding, burning and clearing, terrain changes and random planting. Exemplars and
 * tuning are written first, then Begin packs them and starts the simulator, so properties have to
 * be set before that call. Time moves through day and month messages, while the driver's day dates
 * newly planted flora, so tests that depend on birth days set both. Results are read back from the
 * city's occupants once the message queue has run.
 */
#include "app/cIVYRAnimationTickManager.h"
#include "city/cVYRCOMDirector.h"
#include "city/cVYRFireOccupant.h"
#include "city/cVYRToxicOccupant.h"
#include "effects/cVYRDisasterLayer.h"
#include "terrain/cITRNTerrain.h"
#include "tests/simulation/FloraFixture.h"

#include <gtest/gtest.h>

#include <bit>

namespace
{

// Plant uses the type id as the exemplar instance too, so types of one test need different ids.
constexpr Uint32 kOak = 0x61;
constexpr Uint32 kFern = 0x62;
constexpr Uint32 kOakGrove = 0x63;

// Rows of the suitability table are altitude bands: only the lowest one suits.
std::vector<Float32> LowGroundOnly()
{
    // The index is altitude band * 16 + moisture level. Entries 0 to 15 make band 0 suit at every
    // moisture level, while band 8, entries 128 to 143, stays at zero.
    std::vector<Float32> table(256, 0.0f);
    std::fill_n(table.begin(), 16, 1.0f);
    return table;
}

class FloraLife : public FloraLand
{
protected:
    // No seeds unless a test sows them.
    static constexpr std::pair<size_t, Float32> kNoSeeds{3, 0.0f};

    // Reads the position afresh, so it shows moves made by terrain changes; element 1 is the
    // height, between x and z.
    Float32 Height(cIVYRFloraOccupant* plant)
    {
        Float32 position[3];
        plant->GetOccupant()->GetPosition(position);
        return position[1];
    }
    // Six flora burnt, each twice, then the flora left after each day.
    void BurnSixAndClear(Float32 removalsPerStep, const std::vector<size_t>& leftAfterEachDay)
    {
        // Tuning and type go in before Begin packs them. A failed ASSERT in this helper leaves the
        // helper alone, so code after a call to it would still run.
        SetPropertyFloat32(lifeTuning, 0xc9dbdd01, removalsPerStep);
        Plant(kOak);
        cVYRFloraSimulator& life = Begin();
        // The second burn of a plant still returns true but must not queue it again: twelve calls
        // leave a queue of six.
        for (Uint32 i = 0; i < 6; ++i)
        {
            cIVYRFloraOccupant* plant = Planted(kOak, 40.0f + 20.0f * i, 300.0f);
            ASSERT_NE(plant, nullptr);
            EXPECT_TRUE(life.BurnFlora(plant->GetOccupant()));
            EXPECT_TRUE(life.BurnFlora(plant->GetOccupant())) << "burnt already";
            EXPECT_EQ(plant->GetTypeID(), cVYRFloraSimulator::kBurntTypeID);
            EXPECT_EQ(plant->GetGrowthStage(), 3);
        }
        EXPECT_EQ(life.GetBurntQueue().size(), 6u);
        // A burnt plant stays in the city until it is cleared, so the flora and the queue must
        // shrink together.
        for (size_t left : leftAfterEachDay)
        {
            SendWords(Target(), kVYRMessageZurNewDay, 0, 0);
            EXPECT_EQ(AllFlora().size(), left);
            EXPECT_EQ(life.GetBurntQueue().size(), left);
        }
    }
    // Each word packs a first and a last cell, the first in the upper 16 bits: cells 2 to 3 become
    // 0x00020003. A last cell above 65535 would spill into the first.
    void HeightsChanged(Uint32 x0, Uint32 z0, Uint32 x1, Uint32 z1)
    {
        SendWords(Target(), kVYRMessageTerrainHeightsChanged, (x0 << 16) + x1, (z0 << 16) + z1);
        messages->ProcessQueue(1000000);
    }
};

// Ages count from the planted day, 100. Stage 1 starts at half the mature age of 730, on day 465,
// and stage 2 at the full age, on day 830; the visits fall on a boundary or one day before it.
TEST_F(FloraLife, StagesFollowTheAgeAndOldFloraIsRebornInPlace)
{
    Plant(kOak, With({kNoSeeds}));
    Begin();
    Driver().day = 100;
    Month(100);
    cIVYRFloraOccupant* oak = Planted(kOak, 200.0f, 200.0f);
    ASSERT_NE(oak, nullptr);
    EXPECT_EQ(oak->GetPlantedDay(), 100u);
    const std::pair<Uint32, Sint32> visits[] = {{464, 0}, {465, 1}, {829, 1}, {830, 2}, {1559, 2}};
    for (const auto& [day, stage] : visits)
    {
        Month(day);
        EXPECT_EQ(oak->GetGrowthStage(), stage) << day;
    }
    // Day 1560 is age 1460, the old age. The same occupant starts over with a new planted day,
    // which moves its next stage to 1560 + 365 = 1925.
    Month(1560);
    ASSERT_EQ(AllFlora().size(), 1u);
    EXPECT_EQ(oak->GetGrowthStage(), 0);
    EXPECT_EQ(oak->GetPlantedDay(), 1560u);
    EXPECT_EQ(oak->GetTypeID(), kOak);
    Month(1925);
    EXPECT_EQ(oak->GetGrowthStage(), 1);
}

TEST_F(FloraLife, WithPropagationDormantOnlyTypesWithoutTheKeepFlagDieWhereTheyNoLongerSuit)
{
    SetPropertyFloat32Array(Plant(kOak, With({kNoSeeds})), kFloraTestSuitability, LowGroundOnly());
    cIKWPropertyHolder* fern = Plant(kFern, With({kNoSeeds}));
    SetPropertyFloat32Array(fern, kFloraTestSuitability, LowGroundOnly());
    SetPropertyBool(fern, kFloraTestKeep, false);
    // Set before Begin, so the simulator starts with propagation inactive. The oak's exemplar has
    // no keep flag, so its survival also covers the value used when the property is absent.
    city->SetEstablished(true);
    cVYRFloraSimulator& simulator = Begin();
    ASSERT_FALSE(simulator.IsPropagationActive());
    // The oak at 40 m and the fern at 50 m share the 32 m block {1, 1}, so one height change
    // reaches both.
    cIVYRFloraOccupant* oak = Planted(kOak, 40.0f, 40.0f);
    ASSERT_NE(Planted(kFern, 50.0f, 40.0f), nullptr);
    ASSERT_NE(oak, nullptr);
    // The ground rises to band 8 without a terrain message: the place stops suiting.
    ground.blocks[{1, 1}] = 100.0f;
    Month(30);
    const auto left = AllFlora();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->GetTypeID(), kOak);
    // Propagating again, the oak dies too.
    Cheat("Ferny propogation");
    Month(60);
    EXPECT_TRUE(AllFlora().empty());
}

TEST_F(FloraLife, SeedsAreOfTheChainsRootTypeAndComeOncePerInterval)
{
    // The grove is added first, then the sapling that leads to it: the sapling is the root.
    const auto sown = With({{1, 10.0f}, {2, 100.0f}, {3, 3.0f}, {4, 60.0f}, {9, 1.0f}});
    // Both types seed from age 10, at intervals of 100 days, with three seeds, a radius of 60 m
    // and a planting chance of 1.
    Plant(kOakGrove, sown);
    SetPropertyUint32(Plant(kOak, sown), kFloraTestNext, kOakGrove);
    ASSERT_EQ(Begin(5).GetFloraType(kOakGrove)->rootTypeId, kOak);
    cIVYRFloraOccupant* grove = Planted(kOakGrove, 500.0f, 500.0f);
    ASSERT_NE(grove, nullptr);
    // Seedlings take their birth day from the driver, so its day has to match the month message.
    Driver().day = 150;
    Month(150);
    const auto planted = AllFlora();
    // The grove and its three seeds make 4 at most; the lower bound leaves room for seeds that
    // find no free place.
    EXPECT_GT(planted.size(), 1u);
    EXPECT_LE(planted.size(), 4u);
    for (const auto& plant : planted)
        if (plant.get() != grove)
        {
            EXPECT_EQ(plant->GetTypeID(), kOak);
            Float32 position[3];
            plant->GetOccupant()->GetPosition(position);
            EXPECT_LE(std::abs(position[0] - 500.0f), 60.0f);
            EXPECT_LE(std::abs(position[2] - 500.0f), 60.0f);
        }
    EXPECT_EQ(grove->GetLastSeedDay(), 150u);
    // Within the interval no more seeds come.
    Driver().day = 200;
    // Day 200 is 50 days after the last seeding, half the interval. The seedlings are past the
    // seeding age of 10 by now, and the unchanged count covers them as well.
    Month(200);
    EXPECT_EQ(AllFlora().size(), planted.size());
}

TEST_F(FloraLife, BurntFloraIsQueuedOnceAndFourAreClearedADay)
{
    // Six less four leaves 2, and the second day clears the rest.
    BurnSixAndClear(4.0f, {2, 0});
}

TEST_F(FloraLife, HalfARemovalPerStepClearsOneEverySecondDay)
{
    // The fraction carries over between days: 0.5 clears nothing, 1.0 clears one, so the count
    // drops on the second and fourth day.
    BurnSixAndClear(0.5f, {6, 5, 5, 4});
}

TEST_F(FloraLife, FloraRemovedOtherwiseLeavesTheQueueAndUnfiledFloraCannotBurn)
{
    Plant(kOak);
    cVYRFloraSimulator& simulator = Begin();
    cIVYRFloraOccupant* first = Planted(kOak, 40.0f, 300.0f);
    cIVYRFloraOccupant* second = Planted(kOak, 80.0f, 300.0f);
    ASSERT_TRUE(first && second);
    // Burnt in this order, so the removal of the first must take its queue entry along and bring
    // the second to the front.
    simulator.BurnFlora(first->GetOccupant());
    simulator.BurnFlora(second->GetOccupant());
    EXPECT_TRUE(simulator.RemoveFloraOccupant(first->GetOccupant(), 0));
    messages->ProcessQueue(1000000);
    ASSERT_EQ(simulator.GetBurntQueue().size(), 1u);
    EXPECT_EQ(simulator.GetBurntQueue().front().get(), second->GetOccupant());
    // Made directly and not filed in the city, so it cannot be burnt, although it is a real flora
    // occupant.
    cKWRefPtr<cVYRFloraOccupant> loose(new cVYRFloraOccupant());
    EXPECT_FALSE(simulator.BurnFlora(loose.get()));
    EXPECT_FALSE(simulator.BurnFlora(nullptr));
}

// The game's own fire disaster over the flora simulator: a while after a building catches
// fire, the flora on the cells around it burns, and no flora farther out; a fire set on a cell
// of flora with no building burns that flora alone and leaves no fire; once the fire is out, new
// flora beside the building stays green.
TEST_F(FloraLife, TheFireBurnsTheFloraBesideABurningBuildingAndWhereItIsSet)
{
    Plant(kOak, With({kNoSeeds}));
    cVYRFloraSimulator& life = Begin();
    cKWRefPtr<cIVYRDisasterLayer> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRDisasterLayerCID, kVYRDisasterLayerIID,
                                                   made.AsPPVoid()));
    const cKWRefPtr<cVYRDisasterLayer> layer(static_cast<cVYRDisasterLayer*>(made.get()));
    ASSERT_TRUE(layer->Init());
    city->subsystems[kVYRSubsystemDisasterLayer] = layer.get();
    CacheCitySubsystems();
    const cKWRefPtr<cIVYRFireDisasterManager> fire = VYRGetFireDisasterManager(layer.get());
    ASSERT_TRUE(fire);
    auto& spreading = static_cast<cVYRFireDisasterManager&>(*fire);
    // The elapsed time travels as the bits of a float in word 3, so it is bit-cast and not
    // converted to an integer.
    const auto tick = [&spreading](Float32 ms)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageAnimationTick);
        message->SetData(3, std::bit_cast<Uint32>(ms));
        spreading.DoMessage(message);
    };
    const auto burnt = [](cIVYRFloraOccupant* plant)
    {
        return plant->GetTypeID() == cVYRFloraSimulator::kBurntTypeID &&
               plant->GetGrowthStage() == 3;
    };
    // The building stands on cells 10 to 11; the middles of cells around it.
    Building(10, 10, 11, 11, 0);
    // The reach is one cell around the building, corners included: cells 9 and 12 burn, cells 8
    // and 13 do not. The far oak has to stay last, as plants.back() stands for it below.
    const struct
    {
        Sint32 cellX, cellZ;
        bool burns;
    } cases[] = {{9, 10, true},   {12, 11, true},  {12, 12, true},  {9, 9, true},
                 {11, 8, false},  {13, 10, false}, {10, 13, false}, {30, 30, false}};
    std::vector<cIVYRFloraOccupant*> plants;
    for (const auto& c : cases)
    {
        plants.push_back(Planted(kOak, 16.0f * c.cellX + 8.0f, 16.0f * c.cellZ + 8.0f));
        ASSERT_NE(plants.back(), nullptr) << c.cellX << "," << c.cellZ;
    }
    EXPECT_FALSE(fire->IgniteAt(20, 20, 0, 100)) << "nothing to catch on an empty cell";
    ASSERT_TRUE(fire->IgniteAt(10, 10, 0, 100));
    // The fire's first step comes a step's time and up to four seconds more after it started.
    const Float32 step = spreading.GetTuning().stepMilliseconds;
    // One millisecond short of a step nothing may burn. The next tick brings the total to step +
    // kDeadlineSpread, so the first step is due wherever in the spread its deadline fell.
    tick(step - 1.0f);
    for (cIVYRFloraOccupant* plant : plants)
        EXPECT_FALSE(burnt(plant)) << "burnt as the fire started";
    tick(cVYRFireDisasterManager::kDeadlineSpread + 1.0f);
    messages->ProcessQueue(1000000);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(burnt(plants[i]), cases[i].burns) << cases[i].cellX << "," << cases[i].cellZ;
    EXPECT_EQ(life.GetBurntQueue().size(), 4u);
    EXPECT_EQ(fire->GetBurningFireCount(), 1u);
    // Set on the far oak's cell, the fire burns the oak and burns on nothing.
    EXPECT_TRUE(fire->IgniteAt(30, 30, 0, 100));
    EXPECT_TRUE(burnt(plants.back()));
    EXPECT_EQ(fire->GetBurningFireCount(), 1u);
    // Put out, the fire reaches no new flora.
    ASSERT_TRUE(fire->ExtinguishAt(10, 10, 1000));
    // Cell (9, 11) touches the building and held no plant before, so a fire still spreading would
    // burn this one within the full step and spread that follow.
    cIVYRFloraOccupant* late = Planted(kOak, 16.0f * 9 + 4.0f, 16.0f * 11 + 8.0f);
    ASSERT_NE(late, nullptr);
    tick(step + cVYRFireDisasterManager::kDeadlineSpread + 1.0f);
    EXPECT_FALSE(burnt(late));
    // The disaster layer goes before the flora it burnt.
    layer->Shutdown();
    city->subsystems[kVYRSubsystemDisasterLayer] = &disasters;
    CacheCitySubsystems();
}

TEST_F(FloraLife, TerrainChangesKeepFloraWithinAMillimetreAndMoveItWhenPreserved)
{
    Plant(kOak);
    cVYRFloraSimulator& simulator = Begin();
    ground.altitude = 2.0f;
    cIVYRFloraOccupant* steady = Planted(kOak, 40.0f, 40.0f);
    cIVYRFloraOccupant* lifted = Planted(kOak, 300.0f, 300.0f);
    ASSERT_TRUE(steady && lifted);
    // The steady oak's block rises by 0.5 mm, the other oak's block, from 288 to 320 m, by a full
    // metre.
    ground.blocks[{1, 1}] = 2.0005f;
    ground.blocks[{9, 9}] = 3.0f;
    ground.ready = false;
    HeightsChanged(0, 0, 63, 63);
    EXPECT_EQ(AllFlora().size(), 2u) << "a terrain that is not ready is not followed";
    ground.ready = true;
    // Cells 2 to 3 cover 32 to 64 m. The lifted oak at 300 m is in cell 18, so it stays until a
    // message covers the whole city.
    HeightsChanged(2, 2, 3, 3);
    EXPECT_EQ(AllFlora().size(), 2u) << "outside the rectangle";
    HeightsChanged(0, 0, 63, 63);
    ASSERT_EQ(AllFlora().size(), 1u);
    EXPECT_EQ(Height(steady), 2.0f) << "a change under a millimetre is no move";
    // Under the sea a kept land flora rises to the sea level.
    ground.seaLevel = 2.5f;
    HeightsChanged(2, 2, 3, 3);
    EXPECT_EQ(Height(steady), 2.5f);

    // With preserve on, a rise that would have removed the oak moves it to the new ground height.
    Cheat("Ferny preserve");
    ground.seaLevel = 0.0f;
    ground.blocks[{1, 1}] = 7.0f;
    HeightsChanged(2, 2, 3, 3);
    ASSERT_EQ(AllFlora().size(), 1u);
    EXPECT_EQ(Height(steady), 7.0f);
    EXPECT_TRUE(simulator.IsPreserve());
}

TEST_F(FloraLife, RandomPlantingDrawsOnlyOpenTypesAndStopsWithoutPropagation)
{
    // Replaces the 0 from SetUp, which keeps random plantings out of the other tests.
    SetPropertySint32(lifeTuning, kFloraTestPlantings, 40);
    Plant(kOak, With({kNoSeeds, {9, 1.0f}}));
    SetPropertyBool(Plant(kFern, With({kNoSeeds, {9, 1.0f}})), kFloraTestNoChoice, true);
    cVYRFloraSimulator& simulator = Begin(9);
    ASSERT_EQ(simulator.GetRandomPlantingsPerMonth(), 40u);
    Month(30);
    const auto planted = AllFlora();
    // Forty attempts can still hit a taken spot or the city edge, hence a range and not an exact
    // count.
    EXPECT_GT(planted.size(), 20u);
    EXPECT_LE(planted.size(), 40u);
    for (const auto& plant : planted)
        EXPECT_EQ(plant->GetTypeID(), kOak);
    // Ends propagation in a running simulator, where SetEstablished before Begin does so from the
    // start.
    SendWords(Target(), kVYRMessageCityEstablished, 0, 0);
    Month(60);
    EXPECT_EQ(AllFlora().size(), planted.size());
    // Off clears the flora. Propagation is then switched on again, so the empty city after the
    // next month comes from the simulation being off.
    Cheat("Ferny off");
    Cheat("Ferny propogation");
    Month(90);
    EXPECT_TRUE(AllFlora().empty()) << "with the simulation off nothing is planted";
}

} // namespace
