/*
 * Checks how a flammability value is computed for each city cell, gathered into hot spots, turned
 * into fires and saved. Occupants set a base grid, and the city factor scales it into the
 * effective grid. A sweep driven by new-day messages raises unwatered cells, collects hot cells,
 * records the average and may start a fire. The tests act through messages, fixture helpers or
 * direct calls, then read the grids, spots and recorded fires. Tuning is put in place before
 * Flammability() brings the simulator up, and the grids can be read only between Init and
 * Shutdown.
 */
#include "resdb/KWPropertyFunctions.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/LandFireFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Holds three values in a fixed order: the hot threshold, the cluster distance and the smallest
// number of cells in a spot. The tests that need one-cell spots pass {196, 8, 1}.
constexpr Uint32 kFireTestSpots = 0x29b4013c;
// Holds pairs of spot size and chance in percent, with sizes between two pairs interpolated: {0,
// 0, 40, 0.02} gives a spot of 16 cells 0.02 * 16 / 40 = 0.008.
constexpr Uint32 kFireTestChanceCurve = 0x29b4013d;
constexpr Uint32 kFireTestRandomChance = 0x29b4013e;

using cSpots = std::vector<sVYRFlammabilitySpot>;
using cStarts = std::vector<cFireStarter::sStart>;

class FlammabilitySimulator : public cLandFireTest
{
protected:
    // Goes through the message target base, so that the address can be compared with the target
    // stored in a subscription.
    cIKWMessageTarget& Target() { return *static_cast<cIKWMessageTarget*>(flammability.get()); }
    // Sets the city factor from the season and the ordinances now in force.
    void Refactor() { Send(Target(), kVYRMessageSeasonChange); }
    // The value after the city factor, and after the raise for missing water once a sweep has
    // passed. The grid pointer is not checked, so call this only while the simulator is
    // initialised.
    Sint32 Effective(Sint32 x, Sint32 z) const
    {
        return flammability->GetFlammabilityGrid()->GetCellValue(x, z);
    }
    // The value before the city factor, kept even while that factor is 0.
    Sint32 Base(Sint32 x, Sint32 z) const
    {
        return flammability->GetBaseGrid()->GetCellValue(x, z);
    }
    // Days of the sweep until one completes; answers the days taken.
    int SweepOnce()
    {
        int days = 0;
        // The limit ends the loop when no sweep can complete. A completion on day 100 would give
        // the same answer, so the test that expects 100 also looks at the history.
        while (days < 100)
        {
            Send(Target(), kVYRMessageZurNewDay);
            ++days;
            if (Taken(kMessageTypeFlammabilityCycleComplete))
                break;
        }
        return days;
    }
    // Hot cells of one each, as the sweep collects them.
    void HotCells(const std::vector<std::pair<Sint32, Sint32>>& cells)
    {
        // Cleared first, so that the cases of a loop do not add to each other's cells.
        flammability->GetHotCells().clear();
        for (const auto& [x, z] : cells)
            flammability->GetHotCells().push_back({x, z, 1});
    }
    // A seed whose first draw of the generator lies in [low, high).
    static Uint32 SeedDrawing(Float32 low, Float32 high)
    {
        // Tries seeds in turn, since the generator cannot be asked for a value. With evenly spread
        // draws, a range of 0.002 out of 100 is met about once in 50000 seeds. The seed is of use
        // only while the simulator's first draw is this same RangeDouble call.
        for (Uint32 seed = 1; seed < 100000000; ++seed)
        {
            cPXRandom random(seed);
            const auto r = static_cast<Float32>(random.RangeDouble(0.0, 100.0));
            if (r >= low && r < high)
                return seed;
        }
        // ADD_FAILURE does not leave the function, so a seed must still be returned; the test is
        // already marked as failed.
        ADD_FAILURE() << "no seed draws in [" << low << ", " << high << ")";
        return 1;
    }
    // Fills the byte order and the spot count's place of a saved record.
    static void PutCount(std::vector<Uint8>& bytes, size_t spots, Uint32 count)
    {
        // The record opens with its version. If the first byte is the version itself, numbers are
        // stored lowest byte first; otherwise byte i goes to place 3 - i.
        const bool leastFirst = bytes[0] == cVYRFlammabilitySimulator::kVersion;
        // The record ends with a four-byte count followed by 12 bytes for each spot. With four
        // spots the count starts 48 + 4 = 52 bytes before the end. Here spots is the number really
        // written, while count is the number to claim.
        const size_t at = bytes.size() - 12 * spots - 4;
        for (size_t i = 0; i < 4; ++i)
            bytes[at + (leastFirst ? i : 3 - i)] = static_cast<Uint8>(count >> (8 * i));
    }
};

} // namespace

TEST_F(FlammabilitySimulator, EveryValueIsZeroUntilASeasonOrOrdinanceSetsTheCityFactor)
{
    Flammability();
    EXPECT_FLOAT_EQ(flammability->GetCityFactor(), 0.0f);
    // The base is set at once, but the effective value is base times city factor, so 100 * 0 stays
    // 0 even after a whole sweep.
    Building(3, 3, 4, 3, 100);
    EXPECT_EQ(Base(3, 3), 100);
    EXPECT_EQ(Base(4, 3), 100);
    EXPECT_EQ(Effective(3, 3), 0);
    EXPECT_FALSE(flammability->IsFlammable(3, 3));
    SweepOnce();
    EXPECT_EQ(Effective(3, 3), 0);

    Refactor();
    EXPECT_FLOAT_EQ(flammability->GetCityFactor(), 1.0f);
    SweepOnce();
    EXPECT_EQ(Effective(3, 3), 100);
    EXPECT_TRUE(flammability->IsFlammable(4, 3));
    // Four cells just outside each edge of the 64 by 64 city, and one inside it where nothing
    // stands.
    for (const auto& [x, z] :
         std::vector<std::pair<Sint32, Sint32>>{{-1, 0}, {0, -1}, {64, 0}, {0, 64}, {5, 5}})
        EXPECT_FALSE(flammability->IsFlammable(x, z)) << x << "," << z;
}

TEST_F(FlammabilitySimulator, TheSweepTakesAFortiethOfTheCityADay)
{
    Flammability();
    EXPECT_EQ(flammability->GetCellsPerDay(), 102);
    // 4096 / 40 is cut to 102 cells a day. Forty days cover 4080 cells, and the last 16 need day
    // 41.
    EXPECT_EQ(SweepOnce(), 41) << "4096 cells take a day more than 40";
    EXPECT_EQ(history.recorded.size(), 1u);
    flammability->Shutdown();

    // 13 by 3 cells: no cell a day, and no sweep ever completes.
    city->SetCitySize(13 * 16.0f, 3 * 16.0f);
    ASSERT_TRUE(flammability->Init());
    EXPECT_EQ(flammability->GetCellsPerDay(), 0);
    EXPECT_EQ(SweepOnce(), 100);
    EXPECT_EQ(history.recorded.size(), 1u);
}

TEST_F(FlammabilitySimulator, InitSubscribesOnceAndShutdownDropsTheGrids)
{
    Flammability();
    // A second Init on a running simulator must succeed without adding another subscription, or
    // each day would be swept twice.
    ASSERT_TRUE(flammability->Init());
    size_t mine = 0;
    for (const auto& subscription : dated.subscriptions)
        if (subscription.target == &Target())
        {
            ++mine;
            EXPECT_EQ(subscription.kind, kVYRZurNewDay);
            EXPECT_EQ(subscription.name, "cVYRFlammabilitySimulator");
        }
    EXPECT_EQ(mine, 1u);
    ASSERT_TRUE(flammability->Shutdown());
    EXPECT_EQ(flammability->GetFlammabilityGrid(), nullptr);
    EXPECT_TRUE(dated.subscriptions.empty());
    // Shutting down again is allowed and still answers true.
    EXPECT_TRUE(flammability->Shutdown());
}

TEST_F(FlammabilitySimulator, APreviewOccupantChangesNothing)
{
    Flammability();
    Refactor();
    cKWRefPtr<cTestOccupant> preview(new cTestOccupant(16.0f * 6, 16.0f * 6, 16.0f * 7, 16.0f * 7));
    preview->SetType(kVYROccupantTypeBuilding);
    // The mark must be set before Place, since placing is the moment at which the simulator weighs
    // an occupant.
    SetPropertyBool(preview->GetPropertyHolder(), cVYRFlammabilitySimulator::kPreviewProperty,
                    true);
    Place(*preview, 150);
    EXPECT_EQ(Base(6, 6), 0);
    EXPECT_EQ(flammability->RecomputeCell(6, 6), 0) << "nor is it weighed with the others";
    Remove(*preview);
    Thing(kVYROccupantTypeFlora, 6, 6, 40);
    EXPECT_EQ(Base(6, 6), 40);
}

// Two rules meet here. Placing takes the larger of the old and the new value, while recomputing
// takes the highest rank present, whatever its value. The base therefore climbs from 10 to 200
// with the tree, and falls to the prop's 50 only when removing the building forces a recompute.
TEST_F(FlammabilitySimulator, TheBuildingOutranksThePropAndThePropTheFlora)
{
    Flammability();
    Refactor();
    cVYRBuildingOccupant& building = Building(8, 8, 8, 8, 10);
    cTestOccupant& tree = Thing(kVYROccupantTypeFlora, 8, 8, 200);
    cTestOccupant& prop = Thing(kVYROccupantTypeProp, 8, 8, 50);
    Thing(kVYROccupantTypeAutomaton, 8, 8, 250);
    // Only answers the ranked value and does not store it: the base read next is still 200.
    EXPECT_EQ(flammability->RecomputeCell(8, 8), 10);
    EXPECT_EQ(Base(8, 8), 200) << "a placed occupant only raises the base";
    Remove(building);
    EXPECT_EQ(Base(8, 8), 50);
    EXPECT_EQ(Effective(8, 8), 50);
    Remove(prop);
    EXPECT_EQ(Base(8, 8), 200);
    Remove(tree);
    EXPECT_EQ(Base(8, 8), 0) << "the automaton does not burn";
    EXPECT_EQ(Effective(8, 8), 0);
}

TEST_F(FlammabilitySimulator, AConditionFourLotAndTheOrdinancesScaleWithHalvesToEven)
{
    Flammability();
    // Condition 4 adds a tenth: 100 becomes 110, and 250 becomes 275, which is capped at 255.
    // Condition 3 adds nothing. The result is held to 0 to 255 while still wide: the low 32 bits
    // of 0x7fffffffff alone would read as -1 and end up as 0.
    const struct
    {
        Sint64 value;
        Uint8 condition;
        Sint32 flammability;
    } cases[] = {
        {100, 4, 110},           {250, 4, 255}, {15, 4, 17}, {100, 3, 100},
        {kNoFlammability, 4, 0}, {300, 0, 255}, {-20, 0, 0}, {0x7fffffffffLL, 4, 255},
    };
    Sint32 x = 0;
    for (const auto& c : cases)
    {
        cVYRBuildingOccupant& building = Building(x, 20, x, 20, c.value, c.condition);
        EXPECT_EQ(flammability->GetOccupantFlammability(&building), c.flammability)
            << c.value << " at condition " << Sint32{c.condition};
        // Each building gets a cell of its own, so the cases do not share an occupied cell.
        ++x;
    }
    cTestOccupant& plant = Thing(kVYROccupantTypeFlora, 30, 30, 100);
    EXPECT_EQ(flammability->GetOccupantFlammability(&plant), 100) << "flora has no lot";

    ordinances.products[cVYRFlammabilitySimulator::kOrdinanceEffect] = 0.5f;
    Send(Target(), kVYRMessageOrdinanceUpdated);
    EXPECT_FLOAT_EQ(flammability->GetCityFactor(), 0.5f);
    // A factor of 0.5 is exact in binary, so 9 and 11 give true halves: 4.5 goes down to 4 and 5.5
    // goes up to 6, each to the even neighbour.
    Building(40, 40, 40, 40, 9);
    Building(41, 40, 41, 40, 11);
    EXPECT_EQ(Effective(40, 40), 4) << "4.5";
    EXPECT_EQ(Effective(41, 40), 6) << "5.5";
    // The dry season multiplies by 1.2 on top of the ordinances: 0.5 * 1.2 = 0.6. With no
    // ordinance product the factor is 1.2 alone.
    weather.season = cVYRFlammabilitySimulator::kDrySeason;
    Refactor();
    EXPECT_FLOAT_EQ(flammability->GetCityFactor(), 0.6f);
    ordinances.products.clear();
    Refactor();
    EXPECT_FLOAT_EQ(flammability->GetCityFactor(), 1.2f);
}

TEST_F(FlammabilitySimulator, AConditionChangeWeighsTheLotsBuildingAgain)
{
    Flammability();
    Refactor();
    cVYRBuildingOccupant& building = Building(12, 12, 12, 12, 100);
    EXPECT_EQ(Base(12, 12), 100);
    // The map is keyed by the occupant interface pointer, so the building has to be cast to that
    // base before the lookup.
    cIVYRLot& lot = *lots.of.at(static_cast<cIVYROccupant*>(&building));
    lot.SetCondition(4);
    Send(Target(), kMessageConditionChanged, 0, &lot);
    EXPECT_EQ(Base(12, 12), 110);
    EXPECT_EQ(Effective(12, 12), 110);
    // Neither a lot without a building nor another object is weighed.
    cKWRefPtr<cVYRLot> empty(new cVYRLot(30, 30, 1, 1, 0));
    // The message still answers true when there is nothing to weigh, be it a lot without a
    // building, an object that is no lot, or no object at all.
    EXPECT_TRUE(Send(Target(), kMessageConditionChanged, 0, static_cast<cIVYRLot*>(empty.get())));
    EXPECT_TRUE(
        Send(Target(), kMessageConditionChanged, 0, static_cast<cIVYROccupant*>(&building)));
    EXPECT_TRUE(Send(Target(), kMessageConditionChanged));
    EXPECT_EQ(Base(12, 12), 110);
}

TEST_F(FlammabilitySimulator, AnUnwateredCellIsRaisedAndTheHottestCellsGatherIntoSpots)
{
    SetPropertyUint32Array(FireTuning(), kFireTestSpots, {196, 8, 1});
    Flammability();
    Refactor();
    // Missing water adds a tenth: 180 becomes 198 and passes the threshold of 196, while 100
    // becomes 110. The cell at 21, 20 has water and stays at 100.
    plumbing.dry = {{20, 20}, {22, 20}};
    Building(20, 20, 20, 20, 180);
    Building(21, 20, 21, 20, 100);
    Building(22, 20, 22, 20, 100);
    // The zone covers four cells, one more than the buildings. The empty one counts as 0 but still
    // divides, so the average is 408 / 4 = 102.
    Zone(20, 20, 23, 20);
    SweepOnce();
    EXPECT_EQ(Effective(20, 20), 198);
    EXPECT_EQ(Effective(21, 20), 100);
    EXPECT_EQ(Effective(22, 20), 110);
    EXPECT_EQ(flammability->GetHotSpots(), (cSpots{{20, 20, 1}}));
    EXPECT_EQ(flammability->GetAverageFlammability(), (198 + 100 + 110) / 4);
    EXPECT_EQ(history.recorded,
              (std::vector<std::pair<Uint32, Sint32>>{
                  {cVYRFlammabilitySimulator::kAverageSeries, (198 + 100 + 110) / 4}}));
}

TEST_F(FlammabilitySimulator, RemovingTheOnlyOccupantClearsItsCellsAtOnce)
{
    Flammability();
    Refactor();
    cVYRBuildingOccupant& building = Building(30, 30, 31, 30, 100);
    // Read without a sweep in between: placing and removing both update the effective grid
    // themselves.
    EXPECT_EQ(Effective(31, 30), 100);
    Remove(building);
    EXPECT_EQ(Base(30, 30), 0);
    EXPECT_EQ(Effective(30, 30), 0);
    EXPECT_EQ(Effective(31, 30), 0);
    // An occupant reaching beyond the city changes only the cells inside it.
    Building(62, 62, 63, 63, 90);
    EXPECT_EQ(Effective(63, 63), 90);
}

// A cell joins when its distance to a spot's centre is below 8, so 7 joins and 8 opens a new spot.
// The centre is the mean of the joined cells, cut toward zero: 10 and 17 give 13, and -3 and 0
// give -1. It moves as cells join: 10, 14 and 16 end at 40 / 3 = 13. The result can thus depend on
// the order of the cells.
TEST_F(FlammabilitySimulator, HotCellsJoinTheFirstSpotWithinTheClusterDistance)
{
    SetPropertyUint32Array(FireTuning(), kFireTestSpots, {196, 8, 1});
    Flammability();
    const struct
    {
        std::vector<std::pair<Sint32, Sint32>> cells;
        cSpots spots;
    } cases[] = {
        {{{10, 10}, {17, 10}}, {{13, 10, 2}}},
        {{{10, 10}, {18, 10}}, {{10, 10, 1}, {18, 10, 1}}},
        {{{10, 10}, {14, 10}, {16, 10}}, {{13, 10, 3}}},
        {{{10, 10}, {20, 10}, {14, 10}}, {{12, 10, 2}, {20, 10, 1}}},
        {{{-3, 0}, {0, 0}}, {{-1, 0, 2}}},
    };
    for (const auto& c : cases)
    {
        HotCells(c.cells);
        flammability->ClusterHotCells();
        EXPECT_EQ(flammability->GetHotSpots(), c.spots) << c.cells.size();
    }
}

TEST_F(FlammabilitySimulator, ASpotNeedsTheSmallestNumberOfCells)
{
    Flammability();
    EXPECT_EQ(flammability->GetMinSpotCells(), 16);
    for (const size_t cells : {size_t{15}, size_t{16}})
    {
        // The same cell is repeated, and each entry counts, so the size of a spot is the number of
        // entries and not of different cells.
        HotCells(std::vector<std::pair<Sint32, Sint32>>(cells, {5, 6}));
        flammability->ClusterHotCells();
        EXPECT_EQ(flammability->GetHotSpots().size(), cells == 16 ? 1u : 0u) << cells;
    }
}

TEST_F(FlammabilitySimulator, ATuningOfAnotherSpotCountKeepsTheDefaults)
{
    // Two values where three are expected: the whole array is ignored, so even the 100 does not
    // replace the threshold of 196.
    SetPropertyUint32Array(FireTuning(), kFireTestSpots, {100, 3});
    // This property is the factor for cells without water. At 1.5 the dry cell below goes from 100
    // to 150, where the default would give 110.
    SetPropertyFloat32(FireTuning(), 0x29b4013b, 1.5f);
    Flammability();
    EXPECT_EQ(flammability->GetHotThreshold(), 196);
    EXPECT_EQ(flammability->GetClusterDistance(), 8);
    EXPECT_EQ(flammability->GetMinSpotCells(), 16);
    EXPECT_FALSE(flammability->HasFireChanceCurve());
    Refactor();
    plumbing.dry = {{2, 2}};
    Building(2, 2, 2, 2, 100);
    SweepOnce();
    EXPECT_EQ(Effective(2, 2), 150) << "the other properties are read";
}

TEST_F(FlammabilitySimulator, TheHottestSpotIsTheFirstLargestOnABurningCell)
{
    Flammability();
    Uint8 value = 0;
    Sint32 x = -1;
    Sint32 z = -1;
    EXPECT_FALSE(flammability->GetHottestSpot(&value, &x, &z));
    cIVYRZurGridUint8* grid = flammability->GetFlammabilityGrid();
    grid->SetCellValue(4, 5, 90);
    grid->SetCellValue(7, 8, 120);
    // Two spots tie at 20 cells. The earlier one wins although the other's cell has the higher
    // value, since size alone decides. The value reported is that of the cell at the centre, 90.
    flammability->GetHotSpots() = {{1, 1, 3}, {4, 5, 20}, {7, 8, 20}};
    ASSERT_TRUE(flammability->GetHottestSpot(&value, &x, &z));
    EXPECT_EQ(value, 90);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(4, 5));
    // Each output may be null when the caller only wants to know whether there is a spot.
    EXPECT_TRUE(flammability->GetHottestSpot(nullptr, nullptr, nullptr));

    // The largest spot's cell does not burn: none is reported, the outputs stay.
    flammability->GetHotSpots() = {{4, 5, 20}, {1, 1, 30}};
    value = 1;
    x = z = -1;
    EXPECT_FALSE(flammability->GetHottestSpot(&value, &x, &z));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(x, -1);
    // A centre outside the 64 cells of the city gives no spot.
    flammability->GetHotSpots() = {{80, 5, 20}};
    EXPECT_FALSE(flammability->GetHottestSpot(&value, &x, &z));
}

TEST_F(FlammabilitySimulator, ACompletedSweepMayStartAFireAtARandomBuilding)
{
    SetPropertyFloat32(FireTuning(), kFireTestRandomChance, 100.0f);
    Flammability();
    flammability->GetRandom().Seed(7);
    cVYRBuildingOccupant& building = Building(12, 14, 13, 15, 100);
    lots.randomLot = lots.of.at(static_cast<cIVYROccupant*>(&building));
    flammability->CompleteSweep();
    // The building covers cells 12 to 13 by 14 to 15, and the fire starts at 13, 15. The third
    // number is 1 here and 0 for the hot spot fires of the next test.
    EXPECT_EQ(disasters.fire.started, (cStarts{{13, 15, 1}}));
    EXPECT_EQ(disasters.fire.forwarded, (std::vector<Uint32>{5}));
    EXPECT_EQ(disasters.fire.refs, 0u) << "the manager is let go";
}

TEST_F(FlammabilitySimulator, WithoutARandomBuildingTheHotSpotsTryTheSameDraw)
{
    // A draw near 0.005: below the default chance of a random fire, and no lot to burn.
    const Uint32 seed = SeedDrawing(0.004f, 0.006f);
    SetPropertyFloat32Array(FireTuning(), kFireTestChanceCurve, {0.0f, 0.0f, 40.0f, 0.02f});
    Flammability();
    EXPECT_FLOAT_EQ(flammability->GetRandomFireChance(), 0.01f);
    const struct
    {
        cSpots spots;
        cStarts started;
    } cases[] = {
        // Chances of 0.004 and 0.008: only the larger spot's exceeds the draw.
        {{{3, 4, 8}, {20, 21, 16}}, {{20, 21, 0}}},
        {{{3, 4, 8}}, {}},
        {{}, {}},
    };
    for (const auto& c : cases)
    {
        // Seeded again for each case, because only the first draw after seeding is known to lie in
        // the range.
        flammability->GetRandom().Seed(seed);
        disasters.fire.started.clear();
        // No hot cells: the restored spots stand as they are until the sweep clusters.
        flammability->GetHotSpots() = c.spots;
        flammability->TryStartFire();
        EXPECT_EQ(disasters.fire.started, c.started) << c.spots.size();
    }
    // A random lot without a building leaves the draw to the spots as well.
    cKWRefPtr<cVYRLot> empty(new cVYRLot(40, 40, 1, 1, 0));
    lots.randomLot = empty.get();
    flammability->GetRandom().Seed(seed);
    disasters.fire.started.clear();
    flammability->GetHotSpots() = {{20, 21, 16}};
    flammability->TryStartFire();
    EXPECT_EQ(disasters.fire.started, (cStarts{{20, 21, 0}}));
}

TEST_F(FlammabilitySimulator, ARunningTutorialHoldsBackFiresButNotTheSweepsResults)
{
    // Both ways to start a fire are set to certain, so the empty list below can only come from the
    // running tutorial.
    SetPropertyFloat32(FireTuning(), kFireTestRandomChance, 100.0f);
    SetPropertyFloat32Array(FireTuning(), kFireTestChanceCurve, {0.0f, 100.0f});
    SetPropertyUint32Array(FireTuning(), kFireTestSpots, {196, 8, 1});
    Flammability();
    Refactor();
    cVYRBuildingOccupant& building = Building(5, 5, 5, 5, 250);
    lots.randomLot = lots.of.at(static_cast<cIVYROccupant*>(&building));
    Zone(5, 5, 5, 5);
    tutorial.running = true;
    SweepOnce();
    EXPECT_TRUE(disasters.fire.started.empty());
    EXPECT_EQ(flammability->GetAverageFlammability(), 250);
    EXPECT_EQ(flammability->GetHotSpots(), (cSpots{{5, 5, 1}}));
    EXPECT_EQ(history.recorded.size(), 1u);

    tutorial.running = false;
    flammability->CompleteSweep();
    messages->ProcessQueue(1000000);
    ASSERT_FALSE(posts.posted.empty());
    const auto& post = posts.posted.back();
    EXPECT_EQ(post.type, kMessageTypeFlammabilityCycleComplete);
    // The simulator has several bases whose addresses may differ, so the expected pointers are
    // formed through this interface to match what the message carries.
    auto* self = static_cast<cIVYRFlammabilitySimulator*>(flammability.get());
    EXPECT_EQ(post.object2, static_cast<cIKWUnknown*>(self));
    // The word holds 32 bits, so on a 64-bit platform only the low half of the address is
    // compared.
    EXPECT_EQ(post.words[0], static_cast<Uint32>(reinterpret_cast<uintptr_t>(self)));
    EXPECT_EQ(disasters.fire.started.size(), 1u);
}

TEST_F(FlammabilitySimulator, TheRecordKeepsTheGridsTheFactorAndTheSpots)
{
    Flammability();
    Refactor();
    Building(9, 9, 9, 9, 77);
    flammability->GetHotSpots() = {{9, 9, 20}, {70, 3, 20}, {-1, 0, 20}, {63, 63, 16}};
    cScratchSaveFile file;
    std::vector<Uint8> bytes;
    cKWRefPtr<cVYRFlammabilitySimulator> loaded = file.RoundTrip(*flammability, &bytes);
    ASSERT_TRUE(loaded);
    EXPECT_FLOAT_EQ(loaded->GetCityFactor(), 1.0f);
    EXPECT_EQ(loaded->GetBaseGrid()->GetCellValue(9, 9), 77);
    EXPECT_EQ(loaded->GetFlammabilityGrid()->GetCellValue(9, 9), 77);
    // Reading keeps all four spots as saved. Init is what drops 70, 3 and -1, 0, while 63, 63 is
    // the last cell inside and stays.
    EXPECT_EQ(loaded->GetHotSpots().size(), 4u);
    ASSERT_TRUE(loaded->Init());
    EXPECT_EQ(loaded->GetHotSpots(), (cSpots{{9, 9, 20}, {63, 63, 16}}))
        << "centres outside the city are dropped";
    EXPECT_TRUE(loaded->IsFlammable(9, 9));
    // Ends the subscription that Init made before the reference is released.
    loaded->Shutdown();

    // Another version, a spot count beyond the record and a short record are refused.
    for (const auto& damage :
         std::vector<std::function<void(std::vector<Uint8>&)>>{
             [](std::vector<Uint8>& b) { b[0] ^= 3; },
             [](std::vector<Uint8>& b) { PutCount(b, 4, 5); },
             [](std::vector<Uint8>& b) { PutCount(b, 4, 0xffffffffu); },
             [](std::vector<Uint8>& b) { b.resize(b.size() - 1); },
         })
    {
        // Damages a new copy each time, so that every case has one fault only. Claiming 5 spots
        // asks for 12 bytes more than the record holds.
        std::vector<Uint8> damaged = bytes;
        damage(damaged);
        cKWRefPtr<cVYRFlammabilitySimulator> fresh(new cVYRFlammabilitySimulator());
        EXPECT_FALSE(file.LoadRecord(*fresh, &damaged));
        // A refused record must leave nothing half read: neither spots nor a base grid.
        EXPECT_TRUE(fresh->GetHotSpots().empty());
        EXPECT_EQ(fresh->GetBaseGrid(), nullptr);
    }
}

TEST_F(FlammabilitySimulator, SavedGridsOfAnotherCityStartAfresh)
{
    Flammability();
    Refactor();
    Building(9, 9, 9, 9, 77);
    cScratchSaveFile file;
    file.SaveRecord(*flammability);
    // Changed after saving, so the record holds grids of 64 by 64 for a city of 32 by 32. Init
    // then builds new grids, and the saved 77 is gone although cell 9, 9 exists in both cities.
    city->SetCitySize(32 * 16.0f, 32 * 16.0f);
    cKWRefPtr<cVYRFlammabilitySimulator> loaded(new cVYRFlammabilitySimulator());
    ASSERT_TRUE(file.LoadRecord(*loaded));
    loaded->Init();
    EXPECT_EQ(loaded->GetFlammabilityGrid()->GetWidth(), 32);
    EXPECT_EQ(loaded->GetBaseGrid()->GetHeight(), 32);
    EXPECT_EQ(loaded->GetBaseGrid()->GetCellValue(9, 9), 0);
    EXPECT_EQ(loaded->GetCellsPerDay(), 32 * 32 / 40);
    loaded->Shutdown();
}

TEST_F(FlammabilitySimulator, AStreamOfUnknownLengthReadsNoMoreSpotsThanItHolds)
{
    cKWRefPtr<cVYRFlammabilitySimulator> fresh(new cVYRFlammabilitySimulator());
    fresh->GetHotSpots() = {{1, 2, 3}};
    cBytesWriteStream out;
    ASSERT_TRUE(fresh->Write(out));
    // The record holds one spot but claims far more, and with no known length the count cannot be
    // checked beforehand. The read has to fail when the bytes run out, and the one spot that was
    // there is not kept either.
    PutCount(out.bytes, 1, 0x07f8fffe);
    cBytesReadStream in(out.bytes);
    cKWRefPtr<cVYRFlammabilitySimulator> loaded(new cVYRFlammabilitySimulator());
    EXPECT_FALSE(loaded->Read(in));
    EXPECT_TRUE(loaded->GetHotSpots().empty());
}
