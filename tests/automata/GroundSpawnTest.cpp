/*
 * Checks when the vehicle manager adds or removes traffic on a single road piece and which kind
 * and turn it picks. The spawner under test keeps the manager's own decision code and replaces its
 * two ends: the cell mode and the drive tool state come from plain fields, and spawning and
 * despawning just append to two lists. A test sets the average in the map, the turn weights in the
 * trips and the limits in the global tuning, calls Run and reads the lists.
 */
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRVehicleManager.h"
#include "city/VYRCityGlobals.h"
#include "networks/VYRNetworkTypes.h"
#include "tests/automata/GroundStandIns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// A vehicle manager that logs what it spawns and despawns instead of making automata.
class cLoggingSpawner : public cVYRVehicleManager
{
public:
    // Row and column are the entry and the exit side of the turn, so the weight at 0 * 4 + 2 comes
    // back as row 0, column 2.
    struct sSpawn
    {
        Uint32 kind;
        Uint8 row, column;
    };
    Uint32 GetCellSpawnMode(Sint32, Sint32) const override { return mode; }
    bool IsDriveToolActive() const override { return driving; }
    void SpawnForOccupant(cIVYRNetworkOccupant*, cVYRTrafficMapPiece*, Uint32 kind, Uint8 row,
                          Uint8 column, Float32) override
    {
        // Nothing is added to the map, so repeated runs start from the same amount of traffic.
        spawns.push_back({kind, row, column});
    }
    void DespawnForOccupant(cVYRTrafficMapPiece*, Uint32 automatonClass) override
    {
        despawns.push_back(automatonClass);
    }

    // As the tests use it, 0 allows both actions, 1 forbids spawning, 2 forbids despawning, and 3
    // leaves the cell alone, its running average included.
    Uint32 mode = 0;
    bool driving = false;
    std::vector<sSpawn> spawns;
    std::vector<Uint32> despawns;
};

class cGroundSpawnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseGroundCity(*city, map);
        road.Path(PathKey(kGroundCar, 0, 2), {{16, 0, 24}, {32, 0, 24}});
        road.Path(PathKey(kGroundCar, 1, 3), {{24, 0, 16}, {24, 0, 32}});
        map.Add(road);
        spawner->SetDefaultTransportType(kGroundCar);
        spawner->UseTrafficSimulator(&trips);
        spawner->UseTrafficMap(&map);
        // A fixed seed makes the draws repeatable, which the counts over 400 runs below depend on.
        spawner->GetRandom().Seed(5);
    }
    void TearDown() override
    {
        spawner->UseTrafficSimulator(nullptr);
        spawner->UseTrafficMap(nullptr);
        ClearVYRCity(city);
    }

    // The time is in milliseconds: 1000 weighs as 1 in the running average.
    void Run(Float32 dt = 1000.0f)
    {
        spawner->SpawnOnPieceByKind(&road, map.FindPiece(&road), 1, 1, dt);
    }

    cGroundMap map;
    cGroundPiece road{1, 1, VYRNetworkTypeBit(kVYRNetworkRoad)};
    cGroundTrips trips;
    cKWRefPtr<cGroundCity> city{new cGroundCity()};
    cKWRefPtr<cLoggingSpawner> spawner{new cLoggingSpawner()};
};

} // namespace

// With s = dt / 1000 the new average is (count * s + old) / (s + 1). A count of 3 and an old value
// of 1 give 2 after one second, then (1.5 + 2) / 1.5, about 2.33, after another half second.
TEST_F(cGroundSpawnTest, RunningAverageOfThePiecesAutomata)
{
    map.pieceCounts[{&road, 1}] = 3;
    map.pieceValues[{&road, 1}] = 1.0f;
    Run(1000.0f);
    EXPECT_FLOAT_EQ((map.pieceValues[{&road, 1}]), (3.0f * 1.0f + 1.0f) / 2.0f);
    Run(500.0f);
    EXPECT_FLOAT_EQ((map.pieceValues[{&road, 1}]), (3.0f * 0.5f + 2.0f) / 1.5f);
    spawner->mode = 3;
    Run(1000.0f);
    EXPECT_FLOAT_EQ((map.pieceValues[{&road, 1}]), (3.0f * 0.5f + 2.0f) / 1.5f)
        << "a cell of mode 3 is left alone";
}

TEST_F(cGroundSpawnTest, SpawnsBelowTheTargetAndDespawnsAboveIt)
{
    // Spawning needs the ratio of average to target to be below the limit: 4 / 5 = 0.8 with a
    // limit of 0.8 is already too much. Above the target a despawn takes its place, but in mode 2
    // a cell at 20 / 5 = 4 still spawns, since 4 is below 10. NaN in a probability, the limit or
    // the trip rate stops the action. With a target of 0, existing traffic is removed even with a
    // margin of 100.
    const struct
    {
        const char* what;
        Uint32 mode;
        Float32 average;
        Float32 target;
        Float32 rate;
        Float32 spawnProbability, ratioLimit, despawnProbability, margin;
        bool spawns;
        bool despawns;
    } cases[] = {
        {"below the target", 0, 0.0f, 5.0f, 2.0f, 1, 10, 1, 0, true, false},
        {"spawning forbidden", 1, 0.0f, 5.0f, 2.0f, 1, 10, 1, 0, false, false},
        {"nothing in the cell", 3, 0.0f, 5.0f, 2.0f, 1, 10, 1, 0, false, false},
        {"above the target", 0, 20.0f, 5.0f, 2.0f, 1, 10, 1, 0, false, true},
        {"above, within the margin", 0, 20.0f, 5.0f, 2.0f, 1, 10, 1, 4, false, false},
        {"above, despawning forbidden", 2, 20.0f, 5.0f, 2.0f, 1, 10, 1, 0, true, false},
        {"at the ratio limit", 0, 4.0f, 5.0f, 2.0f, 1, 0.8f, 1, 0, false, false},
        {"no trip rate", 0, 0.0f, 5.0f, 0.0f, 1, 10, 1, 0, false, false},
        {"a rate that is not a number", 0, 0.0f, 5.0f, NAN, 1, 10, 1, 0, false, false},
        {"spawn probability 0", 0, 0.0f, 5.0f, 2.0f, 0, 10, 1, 0, false, false},
        {"spawn probability NaN", 0, 0.0f, 5.0f, 2.0f, NAN, 10, 1, 0, false, false},
        {"ratio limit NaN", 0, 0.0f, 5.0f, 2.0f, 1, NAN, 1, 0, false, false},
        {"despawn probability NaN", 0, 20.0f, 5.0f, 2.0f, 1, 10, NAN, 0, false, false},
        {"target 0 with nothing", 0, 0.0f, 0.0f, 2.0f, 1, 10, 1, 0, false, false},
        {"target 0 with traffic", 0, 1.0f, 0.0f, 2.0f, 1, 10, 1, 100, false, true},
        {"a curve point of no number: target 0", 0, 1.0f, NAN, 2.0f, 1, 10, 1, 0, false, true},
    };
    trips.counts.publishedTurns[0 * 4 + 2] = 10;
    for (const auto& c : cases)
    {
        spawner->spawns.clear();
        spawner->despawns.clear();
        spawner->mode = c.mode;
        trips.tripRate = c.rate;
        map.pieceValues[{&road, 1}] = c.average;
        // The count can follow the average freely here, because a run of zero time does not mix it
        // in.
        map.pieceCounts[{&road, 1}] = static_cast<Uint16>(c.average);
        sVYRSpawnStatistics& road0 = VYRGetGroundTuning().GetSpawnStatistics(kVYRNetworkRoad);
        // The rows count on a curve with a single point giving that point's value wherever it is
        // read.
        road0.curve.SetPoints({{0.0f, c.target}});
        road0.spawnProbability = c.spawnProbability;
        road0.spawnRatioLimit = c.ratioLimit;
        road0.despawnProbability = c.despawnProbability;
        road0.despawnRatioMargin = c.margin;
        // With dt = 0 the average becomes (count * 0 + old) / 1, so the decision sees exactly the
        // number set by the row.
        Run(0.0f);
        // An assertion that ends the test, because the first element of the list is read below.
        ASSERT_EQ(spawner->spawns.size(), c.spawns ? 1u : 0u) << c.what;
        EXPECT_EQ(spawner->despawns, (c.despawns ? std::vector<Uint32>{1} : std::vector<Uint32>{}))
            << c.what;
        if (!c.spawns)
            continue;
        const cLoggingSpawner::sSpawn& made = spawner->spawns[0];
        EXPECT_TRUE(made.kind == 1 || made.kind == 2 || made.kind == 3) << c.what << made.kind;
        EXPECT_EQ(made.row, 0) << c.what;
        EXPECT_EQ(made.column, 2) << c.what << " the only weighted turn";
    }
}

TEST_F(cGroundSpawnTest, KindsAreDrawnByTheirWeightsAndTheTurnWithinTheKind)
{
    // Layer 1 reads the traffic class of the manager's layer-one setting, 2 and 3 their own: the
    // stand-in answers every class alike, so the kinds weigh by their factors.
    trips.counts.publishedTurns[1 * 4 + 3] = 1;
    // The road has no path from side 2 to side 0. The turn is drawn by weight alone, before a path
    // matters.
    trips.counts.publishedTurns[2 * 4 + 0] = 3;
    trips.tripRate = 1.0f;
    sVYRSpawnStatistics& road0 = VYRGetGroundTuning().GetSpawnStatistics(kVYRNetworkRoad);
    // The target of 100 stays far above the traffic, and with a probability of 1 each of the 400
    // runs must spawn exactly once.
    road0.curve.SetPoints({{0.0f, 100.0f}});
    road0.spawnProbability = 1.0f;
    road0.spawnRatioLimit = 10.0f;
    spawner->mKindTwoFactor = 0.0f;
    int turns[4][4] = {};
    int kinds[4] = {};
    for (int i = 0; i < 400; ++i)
    {
        spawner->spawns.clear();
        Run(0.0f);
        ASSERT_EQ(spawner->spawns.size(), 1u);
        ++turns[spawner->spawns[0].row][spawner->spawns[0].column];
        ++kinds[spawner->spawns[0].kind];
    }
    EXPECT_EQ(kinds[2], 0) << "kind 2 weighs nothing with its factor 0";
    EXPECT_GT(kinds[1], 100);
    EXPECT_GT(kinds[3], 100);
    EXPECT_EQ(turns[1][3] + turns[2][0], 400) << "only weighted turns";
    // The weights 3 and 1 lead to about 300 and 100 of the 400 draws. The check passes from 267
    // on, which leaves room for chance.
    EXPECT_GT(turns[2][0], 2 * turns[1][3]) << "three times the weight";
}

TEST_F(cGroundSpawnTest, WhileThePlayerDrivesAClassWithoutKindsTakesTheFirstPlace)
{
    // The vehicle kinds are all of class 1; class 2 has none.
    trips.tripRate = 1.0f;
    sVYRSpawnStatistics& record = VYRGetGroundTuning().GetSpawnStatistics(kVYRNetworkRoad);
    record.spawnProbability = 1.0f;
    record.spawnRatioLimit = 10.0f;
    Run(0.0f);
    EXPECT_TRUE(spawner->spawns.empty()) << "not driving: the class is skipped";
    spawner->driving = true;
    spawner->mDriveTarget = 2.0f;
    Run(0.0f);
    // Class 1 has kinds without weights and spawns nothing.
    ASSERT_EQ(spawner->spawns.size(), 1u);
    EXPECT_EQ(spawner->spawns[0].kind, 1u);
    EXPECT_EQ(spawner->spawns[0].row, 0);
    // The road offers the places (0, 2) and (1, 3). Going through the table row by row, (0, 2)
    // comes first.
    EXPECT_EQ(spawner->spawns[0].column, 2) << "the first place of the 4 x 4 the piece offers";
    // Places have a direction: the road has a path from side 1 to side 3 but none back.
    EXPECT_TRUE(spawner->HasSpawnPlace(&road, 2, 1, 3));
    EXPECT_FALSE(spawner->HasSpawnPlace(&road, 2, 3, 1));
}

TEST(GroundKindTuning, FiveRecordsServeTheTrafficKinds)
{
    const struct
    {
        Uint32 kind;
        Uint32 record;
    } cases[] = {{1, 0}, {7, 0}, {8, 0}, {11, 0}, {2, 1}, {3, 2},
                 {4, 3}, {6, 3}, {9, 3}, {10, 3}, {5, 4}};
    // There is no fixture here to restore the global tuning, so it is reset before the test and
    // again at its end.
    VYRGetGroundTuning() = sVYRGroundTuning{};
    // Each float is its record's number plus 1, so a value read back tells which record it came
    // from: kind 4 uses record 3 and must give 4.
    for (Uint32 i = 0; i < 5; ++i)
        VYRGetGroundTuning().kindFloats[i] = static_cast<Float32>(i + 1);
    cKWRefPtr<cVYRVehicleManager> manager(new cVYRVehicleManager());
    for (const auto& c : cases)
    {
        EXPECT_EQ(VYRKindTuningIndex(c.kind), c.record) << c.kind;
        // Addresses are compared, since the manager has to hand out the entry of the global table
        // itself and not a copy.
        EXPECT_EQ(manager->GetKindTuning(c.kind), &VYRGetGroundTuning().kindCurves[c.record]);
        EXPECT_EQ(manager->GetKindTuningFloat(c.kind), static_cast<Float32>(c.record + 1));
    }
    VYRGetGroundTuning() = sVYRGroundTuning{};
}
