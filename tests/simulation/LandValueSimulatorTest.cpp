/*
 * Checks the land value simulator's pass: when it starts, what each stage leaves in the grids, and
 * what a saved record brings back. A test first sets terrain, zones, sources and tuning, then
 * calls LandValue(), which packs the tuning and initialises the simulator, and then sends it day
 * messages through RunTo. The clock stands still, so a message gets its work done in one go unless
 * a test moves the clock. The city has 64 by 64 cells, and at the default cell size of 2 the byte
 * grids have 32 by 32 blocks.
 */
#include "framework/KWLog.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/KeptLog.h"
#include "tests/simulation/LandFireFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kLandTestCellSize = 0x47e2c200;
// The first value is what dry land starts from, as the 220 in FlatCurveValues shows. Tests that
// leave the property out see 20.
constexpr Uint32 kLandTestBase = 0x47e2c300;
// Curves are flat lists of x, y pairs, so two numbers make a curve of a single point.
constexpr Uint32 kLandTestHeightCurve = 0x47e2c320;
// Keys and weights are matched by position: the weight at an index belongs to the key at that
// index.
constexpr Uint32 kLandTestSourceKeys = 0x47e2c330;
constexpr Uint32 kLandTestSourceWeights = 0x47e2c331;

// Building types whose developers some keys share.
class cLandBuildings : public cFakeBuildingTypes
{
public:
    cIVYRGrowthDeveloper* GetDeveloper(Uint32 key) const override
    {
        // Looks up one step only: an alias that leads to another alias is not followed. Two keys
        // that end at the same key get the same developer object, which is what the test of shared
        // developers needs.
        const auto it = aliases.find(key);
        return cFakeBuildingTypes::GetDeveloper(it == aliases.end() ? key : it->second);
    }
    std::map<Uint32, Uint32> aliases;
};

class LandValueSimulator : public cLandFireTest
{
protected:
    // The base class gave the slopes to its own building types, which this fixture replaces, so
    // the replacement needs them too. The subsystems are cached again because the slot changed
    // after the base class cached them.
    void SetUp() override
    {
        cLandFireTest::SetUp();
        landBuildings.lotDeveloper = &slopes;
        city->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &landBuildings;
        CacheCitySubsystems();
    }

    // Needs LandValue() first, since the pointer is null until then.
    cIKWMessageTarget& Target() { return *static_cast<cIKWMessageTarget*>(landValue.get()); }
    // Steps the pass a day at a time until it reaches the stage; answers the stages it passed.
    std::vector<Sint32> RunTo(Sint32 stage)
    {
        // Holds the stage after each message, not the one the pass started from, so a stage that
        // takes several calls appears several times. The list is empty if the simulator already
        // stands at the wanted stage.
        std::vector<Sint32> stages;
        // The limit of 100 messages turns a stage that is never reached into a failed expectation
        // instead of an endless loop.
        while (landValue->GetStage() != stage && stages.size() < 100)
        {
            Send(Target(), kVYRMessageZurNewDay);
            stages.push_back(landValue->GetStage());
        }
        return stages;
    }
    // Ends the pass and starts a new one from the month start.
    void Restart()
    {
        // The order matters: a month start during a pass does not restart it, and an idle, clean
        // simulator whose source grids are unchanged ignores it. So the pass is finished first,
        // then marked dirty, then restarted.
        RunTo(cVYRLandValueSimulator::kStageIdle);
        Send(Target(), kVYRMessageZoningChange);
        Send(Target(), kVYRMessageZurNewMonth);
        // A failed assertion here returns from Restart only; the calling test goes on.
        ASSERT_EQ(landValue->GetStage(), 0);
    }
    Sint32 Work(Sint32 x, Sint32 z) const { return landValue->GetWorkGrid()->GetCellValue(x, z); }
    Sint32 Terrain(Sint32 x, Sint32 z) const
    {
        return landValue->GetTerrainValueGrid()->GetCellValue(x, z);
    }
    // A growth developer of the key whose source grid of the cell size holds the value.
    cFakeGrowthDeveloper& Source(Uint32 key, Sint32 cellSize, Sint16 value)
    {
        // Call it before LandValue(), because Init gathers the sources from the keys in the
        // tuning.
        cFakeGrowthDeveloper& developer = landBuildings.Developer(key);
        developer.source = AuraTestGrid<Sint16>(cellSize, value).get();
        return developer;
    }
    // The terrain value of a water block and of land far from it after a pass whose height
    // curve is flat at the value, with a land base of 220.
    std::pair<Sint32, Sint32> FlatCurveValues(Float32 value)
    {
        SetPropertyUint8Array(LandTuning(), kLandTestBase, {220, 120});
        // With a single point the curve gives the same answer at every height, so the result does
        // not depend on the terrain's altitude.
        SetPropertyFloat32Array(LandTuning(), kLandTestHeightCurve, {0.0f, value});
        terrain.Flood(10, 10, 10, 10);
        LandValue();
        RunTo(cVYRLandValueSimulator::kStageIdle);
        // Block (30, 30) is far beyond the reach of the water bonus, so it shows the land base
        // plus the curve alone.
        return {Terrain(10, 10), Terrain(30, 30)};
    }
    // Initialises a simulator over a tuning of its own and answers its byte grids' cell size.
    Sint32 CellSizeOf(const std::string& file, Uint8 size)
    {
        SetPropertyUint8(Exemplar(kTestLandValueTuningKey, 0), kLandTestCellSize, size);
        Pack(true, file);
        // Each call packs the same exemplar key into a file of its own. The purge comes before
        // Init so that the simulator reads the new exemplar and not one loaded earlier.
        manager->PurgeResources();
        cKWRefPtr<cVYRLandValueSimulator> values(new cVYRLandValueSimulator());
        values->Init();
        const Sint32 cellSize = values->GetLandValueGrid()->GetCellSize();
        EXPECT_EQ(values->GetCellSize(), cellSize);
        // This simulator is not the one TearDown shuts down, so it has to be shut down here.
        values->Shutdown();
        return cellSize;
    }

    cLandBuildings landBuildings;
};

} // namespace

TEST_F(LandValueSimulator, ChangesMarkItDirtyAndAMonthStartRestartsOnlyAnIdlePass)
{
    LandValue();
    EXPECT_EQ(landValue->GetStage(), 0);
    EXPECT_FALSE(landValue->IsDirty());
    std::vector<Uint32> kinds;
    // The list can hold other subscribers, so entries are picked by target. Comparing with
    // Target() uses the message target's address within the object, which is the one that was
    // registered.
    for (const auto& subscription : dated.subscriptions)
        if (subscription.target == &Target())
        {
            kinds.push_back(subscription.kind);
            EXPECT_EQ(subscription.name, "cVYRLandValueSimulator");
        }
    EXPECT_EQ(kinds,
              (std::vector<Uint32>{kVYRZurBegin, kVYRZurIdle, kVYRZurNewDay, kVYRZurNewMonth}));
    ASSERT_TRUE(landValue->Init());
    EXPECT_EQ(dated.subscriptions.size(), 4u) << "a second Init registers nothing";

    // Every kind of change is tried from a clean, idle simulator. The first month start must do
    // nothing, which proves that the second one starts the pass because of the change.
    for (Uint32 change :
         {kVYRMessageZoningChange, kVYRMessageTerrainHeightsChanged, kVYRMessageWaterHeightsChanged,
          kVYRMessageInsertOccupant, kVYRMessageRemoveOccupant})
    {
        RunTo(cVYRLandValueSimulator::kStageIdle);
        Send(Target(), kVYRMessageZurNewMonth);
        EXPECT_EQ(landValue->GetStage(), cVYRLandValueSimulator::kStageIdle) << "clean";
        EXPECT_TRUE(Send(Target(), change));
        EXPECT_TRUE(landValue->IsDirty()) << change;
        Send(Target(), kVYRMessageZurNewMonth);
        EXPECT_EQ(landValue->GetStage(), 0) << change;
        // Starting the pass takes the mark off, so a later change can set it anew.
        EXPECT_FALSE(landValue->IsDirty());
    }

    // A change during a pass waits for the next month start after it.
    RunTo(3);
    Send(Target(), kVYRMessageZoningChange);
    Send(Target(), kVYRMessageZurNewMonth);
    EXPECT_EQ(landValue->GetStage(), 3);
    // The mark set in mid-pass outlives both the ignored month start and the end of the pass, and
    // so the next month start begins another.
    EXPECT_TRUE(landValue->IsDirty());
    RunTo(cVYRLandValueSimulator::kStageIdle);
    Send(Target(), kVYRMessageZurNewMonth);
    EXPECT_EQ(landValue->GetStage(), 0);
}

TEST_F(LandValueSimulator, TheLevelFollowsTheTwoLimits)
{
    LandValue();
    cIVYRZurGridUint8* grid = landValue->GetLandValueGrid();
    ASSERT_EQ(grid->GetCellSize(), 2);
    const struct
    {
        Uint8 value;
        Sint32 level;
    } cases[] = {{0, 1}, {49, 1}, {50, 2}, {74, 2}, {75, 3}, {255, 3}};
    for (const auto& c : cases)
    {
        // Grid cell (3, 4) covers the city cells 6 to 7 by 8 to 9, so city cell (7, 9) reads it: 7
        // / 2 = 3 and 9 / 2 = 4. The level changes at 50 and at 75, each limit belonging to the
        // higher level.
        grid->SetCellValue(3, 4, c.value);
        EXPECT_EQ(landValue->GetLandValue(7, 9), c.value);
        EXPECT_EQ(landValue->GetLandValueLevel(7, 9), c.level) << Sint32{c.value};
    }
    // The city's cells run from 0 to 63; a place outside them answers 0 and reads no grid cell.
    EXPECT_EQ(landValue->GetLandValue(-1, 0), 0);
    EXPECT_EQ(landValue->GetLandValue(64, 0), 0);
}

TEST_F(LandValueSimulator, StagesRunInTheirOrderOnePerCall)
{
    // With zones present the height stage needs one call; without them it takes a second one, as a
    // later test shows.
    Zone(0, 0, 63, 63);
    Source(1, 2, 0);
    Source(2, 2, 0);
    SetPropertyUint32Array(LandTuning(), kLandTestSourceKeys, {1, 2});
    SetPropertyFloat32Array(LandTuning(), kLandTestSourceWeights, {1.0f, 1.0f});
    LandValue();
    // Stage 5 comes before stage 4. With two sources, 7 stands three times: on arrival from 6 and
    // after two calls that stay in it. The closing 9 is the idle stage.
    EXPECT_EQ(RunTo(cVYRLandValueSimulator::kStageIdle),
              (std::vector<Sint32>{1, 2, 3, 5, 4, 6, 7, 7, 7, 8, 9}));
    EXPECT_EQ(Taken(kMessageTypeLandValueMapChanged), 1u);
    // The idle stage does nothing, and neither does a stage outside the pass.
    Send(Target(), kVYRMessageZurIdle, 1000);
    EXPECT_EQ(landValue->GetStage(), cVYRLandValueSimulator::kStageIdle);
    EXPECT_EQ(Taken(kMessageTypeLandValueMapChanged), 0u);
}

TEST_F(LandValueSimulator, ABudgetThatRunsOutAtOnceTakesNoCellAndTheNextCallResumes)
{
    LandValue();
    RunTo(1);
    Sint32 x = -1;
    Sint32 z = -1;
    // Every read of the clock moves it on: a slice of no time is past at its first test.
    clock.SetStep(1);
    // The third word of an idle message is the length of the slice in milliseconds.
    Send(Target(), kVYRMessageZurIdle, 0);
    EXPECT_EQ(landValue->GetStage(), 1);
    ASSERT_TRUE(landValue->PeekCell(x, z));
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(0, 0));
    EXPECT_EQ(Work(0, 0), 0);
    // Three ticks a millisecond: a slice of one lasts a few cells.
    VYRSetZurCyclesPerMillisecond(3.0f);
    Send(Target(), kVYRMessageZurIdle, 1);
    EXPECT_EQ(landValue->GetStage(), 1);
    ASSERT_TRUE(landValue->PeekCell(x, z));
    // Cells are taken along x first: the slice ended within the first row of 32, so z is still 0.
    EXPECT_EQ(z, 0);
    EXPECT_GT(x, 0);
    EXPECT_EQ(Work(x - 1, 0), 20);
    EXPECT_EQ(Work(x, 0), 0) << "the next cell is untouched";
    // The clock stands still again, so the next call takes all the remaining cells and moves on to
    // stage 2.
    clock.SetStep(0);
    VYRSetZurCyclesPerMillisecond(1e9f);
    Send(Target(), kVYRMessageZurIdle, 5);
    EXPECT_EQ(landValue->GetStage(), 2);
    EXPECT_EQ(Work(x, 0), 20);
    EXPECT_EQ(Work(31, 31), 20);
}

TEST_F(LandValueSimulator, WaterAddsItsBonusByDistanceAndASourceLiftsEveryCellToOne)
{
    terrain.Flood(10, 10, 10, 10);
    Source(1, 2, 0);
    SetPropertyUint32Array(LandTuning(), kLandTestSourceKeys, {1});
    SetPropertyFloat32Array(LandTuning(), kLandTestSourceWeights, {1.0f});
    LandValue();
    // Stage 1 has laid the land base and stage 2 the water bonus; nothing has been copied to the
    // terrain values yet.
    RunTo(3);
    const struct
    {
        Sint32 x, z, value;
    } cases[] = {{10, 10, 0},  {9, 10, 100}, {11, 10, 100}, {10, 9, 100}, {10, 11, 100},
                 {12, 10, 80}, {14, 10, 40}, {15, 10, 20},  {12, 12, 40}, {0, 0, 20}};
    // The value falls by 20 with each block of distance, counted along x plus along z, down to the
    // base of 20. Block (12, 12) is 2 + 2 = 4 blocks away and has 40, the same as (14, 10).
    for (const auto& c : cases)
        EXPECT_EQ(Work(c.x, c.z), c.value) << c.x << "," << c.z;
    // Without a height curve the terrain values stay 0 and the water bonus is lost; the source
    // still lifts every cell it reaches, water too.
    RunTo(cVYRLandValueSimulator::kStageIdle);
    EXPECT_EQ(Terrain(9, 10), 0);
    for (const auto& c : cases)
        EXPECT_EQ(landValue->GetLandValue(2 * c.x, 2 * c.z), 1) << c.x << "," << c.z;
}

TEST_F(LandValueSimulator, WithoutSourcesTheLandValueIsTheTerrainValue)
{
    terrain.Flood(10, 10, 10, 10);
    // A curve flat at 0 adds nothing, but there must be a curve for the terrain values to be
    // filled in at all.
    SetPropertyFloat32Array(LandTuning(), kLandTestHeightCurve, {0.0f, 0.0f});
    LandValue();
    RunTo(cVYRLandValueSimulator::kStageIdle);
    EXPECT_EQ(landValue->GetLandValue(20, 20), 0) << "water keeps 0";
    // City cell (18, 20) lies in block (9, 10), right beside the water, and so keeps the full
    // bonus.
    EXPECT_EQ(landValue->GetLandValue(18, 20), 100);
    EXPECT_EQ(landValue->GetLandValue(0, 0), 20);
    EXPECT_TRUE(landValue->GetSources().empty());
}

TEST_F(LandValueSimulator, TheLandTestReadsTheBlockCornersAndTheZoneTestItsCells)
{
    // Only one vertex is dry: the cells whose corners reach it are land.
    terrain.Flood(0, 0, 31, 31);
    // A block has its corners at vertices 2b and 2b + 2 on each axis, so vertex (2, 2) is shared
    // by four blocks. One dry corner is enough to make a block land.
    terrain.wet.erase({2, 2});
    LandValue();
    RunTo(2);
    std::string land;
    for (Sint32 x = 0; x < 32; ++x)
        for (Sint32 z = 0; z < 32; ++z)
            if (Work(x, z) != 0)
                land += std::to_string(x) + "," + std::to_string(z) + " ";
    EXPECT_EQ(land, "0,0 0,1 1,0 1,1 ");
    EXPECT_TRUE(terrain.asked.count({0, 0}) && terrain.asked.count({2, 2}));

    // Zoned city cells count the block that holds them.
    terrain.wet.clear();
    // A terrain block spans 2 by 2 city cells, so city cell (2, 1) falls in block (1, 0) and must
    // give the height 70.
    terrain.blocks = {{{0, 0}, 10.0f}, {{1, 1}, 30.0f}, {{1, 0}, 70.0f}};
    const struct
    {
        Sint32 x, z;
        Float32 height;
    } zoned[] = {{1, 1, 10.0f}, {0, 0, 10.0f}, {2, 2, 30.0f}, {3, 3, 30.0f}, {2, 1, 70.0f}};
    for (const auto& c : zoned)
    {
        // Replaces the whole set: with a single zoned cell the average is just the height of its
        // block.
        zones.zoned = {{c.x, c.z}};
        Restart();
        RunTo(5);
        EXPECT_FALSE(landValue->CountsAllLand());
        EXPECT_FLOAT_EQ(landValue->GetAverageHeight(), c.height) << c.x << "," << c.z;
    }
}

TEST_F(LandValueSimulator, HeightStatisticsGiveTheTypicalHeightAndTheAverage)
{
    terrain.altitude = 40.0f;
    terrain.blocks = {{{5, 5}, 100.0f}};
    // Zones the city cells 8 to 11 on both axes, which are the blocks 4 to 5.
    Zone(8, 8, 11, 11);
    LandValue();
    RunTo(cVYRLandValueSimulator::kStageIdle);
    // Blocks (4, 4), (4, 5), (5, 4) at 40 and (5, 5) at 100: the band of 32 to 63 is fullest.
    EXPECT_FLOAT_EQ(landValue->GetAverageHeight(), 55.0f);
    // 48 is the middle of the band that starts at 32 and is 32 wide. The one high block pulls the
    // average to (3 * 40 + 100) / 4 = 55 but does not move the typical height.
    EXPECT_FLOAT_EQ(landValue->GetTypicalLandHeight(), 48.0f);
    EXPECT_FLOAT_EQ(landValue->GetReferenceHeight(), 48.0f);
    EXPECT_FLOAT_EQ(landValue->GetMinHeight(), 40.0f);
    EXPECT_FLOAT_EQ(landValue->GetMaxHeight(), 100.0f);
    EXPECT_EQ(landValue->GetPeakValue(), 100);
    EXPECT_FALSE(landValue->CountsAllLand());
    EXPECT_EQ(landValue->GetAverageLandValue(), 0) << "no height curve";
    // A finished pass records its average land value once in the history, even when that is 0.
    EXPECT_EQ(history.recorded, (std::vector<std::pair<Uint32, Sint32>>{
                                    {cVYRLandValueSimulator::kAverageSeries, 0}}));
    EXPECT_EQ(history.limits.front(),
              std::make_pair(cVYRLandValueSimulator::kAverageSeries, Uint32{1}));
}

TEST_F(LandValueSimulator, ThePeakValueGrowsWithTheLandAboveTheReference)
{
    terrain.altitude = 40.0f;
    Zone(8, 8, 11, 11);
    LandValue();
    // One unzoned block raises the highest land; the reference stays at 40.
    const struct
    {
        Float32 height;
        Sint32 peak;
    } cases[] = {{140.0f, 100}, {460.0f, 135}, {1000.0f, 150}};
    // The block lies outside the zoned blocks 4 to 5, so it raises the highest land without
    // entering the average. Rising 100, 420 and 960 above the reference of 40 gives the peaks 100,
    // 135 and 150.
    for (const auto& c : cases)
    {
        terrain.blocks = {{{20, 20}, c.height}};
        Restart();
        RunTo(cVYRLandValueSimulator::kStageIdle);
        EXPECT_FLOAT_EQ(landValue->GetReferenceHeight(), 40.0f);
        EXPECT_EQ(landValue->GetPeakValue(), c.peak) << c.height;
    }
}

TEST_F(LandValueSimulator, ATerrainLowerThanOneBandStillCountsItsHeights)
{
    terrain.altitude = 10.0f;
    // The highest point is below the band width of 32, where a band count rounded down would be 0.
    // One band must still exist to take all 1024 blocks.
    terrain.highest = 20.0f;
    Zone(0, 0, 63, 63);
    LandValue();
    RunTo(cVYRLandValueSimulator::kStageIdle);
    EXPECT_EQ(landValue->GetHeightHistogram(), (std::vector<Sint32>{32 * 32}));
    EXPECT_FLOAT_EQ(landValue->GetAverageHeight(), 10.0f);
    EXPECT_FLOAT_EQ(landValue->GetTypicalLandHeight(), 10.0f);
}

TEST_F(LandValueSimulator, WithoutZonesEveryLandCellCountsAndWithoutLandTheTypicalHeightIsTheLowest)
{
    terrain.altitude = 40.0f;
    terrain.blocks = {{{0, 0}, 100.0f}};
    SetPropertyFloat32Array(LandTuning(), kLandTestHeightCurve, {0.0f, 0.0f});
    LandValue();
    // The second 3 is the call that found no zoned block and stayed in the stage to count all land
    // instead.
    EXPECT_EQ(RunTo(5), (std::vector<Sint32>{1, 2, 3, 3, 5}));
    EXPECT_TRUE(landValue->CountsAllLand());
    // One block of the 1024 stands at 100 and the other 1023 at 40, about 40.06 on average.
    EXPECT_FLOAT_EQ(landValue->GetAverageHeight(), (1023 * 40.0f + 100.0f) / 1024);
    RunTo(cVYRLandValueSimulator::kStageIdle);
    EXPECT_TRUE(landValue->CountsAllLand()) << "for the rest of the pass";
    EXPECT_EQ(landValue->GetAverageLandValue(), 20);

    // With every vertex wet no block counts as land, so the average height is 0 and the typical
    // height falls back to the terrain's minimum of 5.
    terrain.Flood(0, 0, 31, 31);
    terrain.lowest = 5.0f;
    Restart();
    RunTo(cVYRLandValueSimulator::kStageIdle);
    EXPECT_FLOAT_EQ(landValue->GetAverageHeight(), 0.0f);
    EXPECT_FLOAT_EQ(landValue->GetTypicalLandHeight(), 5.0f);
    EXPECT_EQ(landValue->GetAverageLandValue(), 0);
}

TEST_F(LandValueSimulator, SlopesAreMeasuredOverBlocksOfEightCells)
{
    slopes.slopes[{8, 16}] = 0.25f;
    slopes.slopes[{56, 56}] = 2.0f;
    LandValue();
    // Stage 4 follows stage 5 in the pass, so stage 5 is already done here.
    RunTo(4);
    cIVYRZurGridFloat32* grid = landValue->GetSlopeGrid();
    ASSERT_EQ(grid->GetCellSize(), 8);
    // Slopes are listed by the first city cell of their block: (8, 16) divided by 8 is grid cell
    // (1, 2), and (56, 56) is the last one, (7, 7).
    EXPECT_FLOAT_EQ(grid->GetCellValue(1, 2), 0.25f);
    EXPECT_FLOAT_EQ(grid->GetCellValue(7, 7), 2.0f);
    EXPECT_FLOAT_EQ(grid->GetCellValue(0, 0), 0.0f);
}

TEST_F(LandValueSimulator, KeysOfOneDeveloperGiveOneEntryWithTheLaterWeight)
{
    cFakeGrowthDeveloper& shared = Source(1, 2, 10);
    cFakeGrowthDeveloper& other = Source(3, 2, 50);
    // Key 2 now leads to the developer of key 1, so the first two weights meet on one entry. The
    // later 2.0 replaces the 0.5; they are not added.
    landBuildings.aliases[2] = 1;
    SetPropertyUint32Array(LandTuning(), kLandTestSourceKeys, {1, 2, 3, 9});
    SetPropertyFloat32Array(LandTuning(), kLandTestSourceWeights, {0.5f, 2.0f, 1.5f, 1.0f});
    LandValue();
    const auto& sources = landValue->GetSources();
    ASSERT_EQ(sources.size(), 2u) << "key 9 names no developer";
    EXPECT_FLOAT_EQ(sources.at(&shared).weight, 2.0f);
    EXPECT_FLOAT_EQ(sources.at(&other).weight, 1.5f);
    RunTo(cVYRLandValueSimulator::kStageIdle);
    // 10 * 2.0 from the shared developer plus 50 * 1.5 from the other gives 20 + 75 = 95. The
    // terrain adds nothing, as there is no height curve.
    EXPECT_EQ(landValue->GetLandValue(0, 0), 95);
}

// A developer's grid changes with its own monthly cycle, a month after what changed it was
// placed: a month start after a pass that weighed another grid starts a pass, one after a pass
// that weighed the same does not.
TEST_F(LandValueSimulator, AMonthStartAfterASourceGridChangedStartsAPass)
{
    cFakeGrowthDeveloper& developer = Source(1, 1, 10);
    SetPropertyUint32Array(LandTuning(), kLandTestSourceKeys, {1});
    SetPropertyFloat32Array(LandTuning(), kLandTestSourceWeights, {1.0f});
    LandValue();
    RunTo(cVYRLandValueSimulator::kStageIdle);
    const Uint8 before = landValue->GetLandValue(0, 0);
    Send(Target(), kVYRMessageZurNewMonth);
    EXPECT_EQ(landValue->GetStage(), cVYRLandValueSimulator::kStageIdle) << "the same grid";

    // These four city cells make up block (0, 0), so its mean goes from 10 to 40 and, at a weight
    // of 1, its value rises by 30. No change message is sent: the new grid contents alone must
    // start the pass.
    for (const auto& [x, z] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}})
        developer.source->SetCellValue(x, z, 40);
    Send(Target(), kVYRMessageZurNewMonth);
    EXPECT_EQ(landValue->GetStage(), 0) << "the grid changed";
    RunTo(cVYRLandValueSimulator::kStageIdle);
    EXPECT_EQ(landValue->GetLandValue(0, 0), before + 30);
    Send(Target(), kVYRMessageZurNewMonth);
    EXPECT_EQ(landValue->GetStage(), cVYRLandValueSimulator::kStageIdle) << "weighed as it is";
}

TEST_F(LandValueSimulator, ASourceGridIsWeighedThroughItsCurveAtItsOwnCellSize)
{
    cFakeGrowthDeveloper& developer = Source(1, 1, 0);
    // The four cells of a block are averaged and rounded down before the curve: 1, 2, 2 and 2 give
    // 1.75 and count as 1, while 30, 30, 30 and 31 give 30.25 and count as 30.
    developer.source->SetCellValue(0, 0, 1);
    developer.source->SetCellValue(0, 1, 2);
    developer.source->SetCellValue(1, 0, 2);
    developer.source->SetCellValue(1, 1, 2);
    developer.source->SetCellValue(4, 4, 30);
    developer.source->SetCellValue(4, 5, 30);
    developer.source->SetCellValue(5, 4, 30);
    developer.source->SetCellValue(5, 5, 31);
    SetPropertyUint32Array(LandTuning(), kLandTestSourceKeys, {1});
    SetPropertyFloat32Array(LandTuning(), kLandTestSourceWeights, {10.0f});
    // Doubles what it is given up to 100, then stays.
    SetPropertyFloat32Array(LandTuning(), 0x47e2c332, {0.0f, 0.0f, 50.0f, 100.0f});
    LandValue();
    RunTo(cVYRLandValueSimulator::kStageIdle);
    // The curve turns 1 into 2, and the weight of 10 makes 20.
    EXPECT_EQ(landValue->GetLandValue(0, 0), 20) << "mean 1, doubled, weighed 10";
    EXPECT_EQ(landValue->GetLandValue(4, 4), 255) << "mean 30: 600 is capped";
    // The source holds 0 here, yet a cell it reaches gets at least 1.
    EXPECT_EQ(landValue->GetLandValue(6, 6), 1);
}

TEST_F(LandValueSimulator, AHeightCurveAddsTheLowByteOfItsAnswer)
{
    const std::pair<Sint32, Sint32> values = FlatCurveValues(300.0f);
    // 300 is 256 + 44, and water has no base, so the 44 shows alone.
    EXPECT_EQ(values.first, 44) << "300 leaves the byte 44";
    EXPECT_EQ(values.second, 255) << "220 + 44 is capped";
}

TEST_F(LandValueSimulator, AHeightCurveOfNaNAddsNothing)
{
    // Water stays at 0 and land at its base of 220, so the NaN counts as 0.
    EXPECT_EQ(FlatCurveValues(std::numeric_limits<Float32>::quiet_NaN()), std::make_pair(0, 220));
}

TEST_F(LandValueSimulator, AHeightCurveBeyondTheIntegersSaturatesFirst)
{
    // The largest 32-bit integer ends in the byte 255, which fills the water block and pushes the
    // land block to the cap.
    EXPECT_EQ(FlatCurveValues(1e20f), std::make_pair(255, 255));
}

TEST_F(LandValueSimulator, AHeightCurveBelowTheIntegersSaturatesFirst)
{
    EXPECT_EQ(FlatCurveValues(-1e20f), std::make_pair(0, 220)) << "the low byte of INT_MIN";
}

TEST_F(LandValueSimulator, ACellSizeWithoutAShiftKeepsTheDefault)
{
    // 0 and 3 are no powers of two, so the default of 2 stays; 4 and 1 are taken as given. Each
    // size has a file name of its own.
    EXPECT_EQ(CellSizeOf("zero.dat", 0), 2);
    EXPECT_EQ(CellSizeOf("three.dat", 3), 2);
    EXPECT_EQ(CellSizeOf("four.dat", 4), 4);
    EXPECT_EQ(CellSizeOf("one.dat", 1), 1);
}

TEST_F(LandValueSimulator, ASaveDuringAPassLoadsDirtyAndStartsAgain)
{
    LandValue();
    RunTo(4);
    // A recognisable value in block (2, 3), read back below as city cell (4, 6).
    landValue->GetLandValueGrid()->SetCellValue(2, 3, 66);
    cScratchSaveFile file;
    std::vector<Uint8> bytes;
    cKWRefPtr<cVYRLandValueSimulator> loaded = file.RoundTrip(*landValue, &bytes);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsDirty());
    ASSERT_TRUE(loaded->Init());
    // Init starts the pass from its first stage but keeps the loaded land values, which stay
    // readable meanwhile.
    EXPECT_EQ(loaded->GetStage(), 0);
    EXPECT_EQ(loaded->GetLandValue(4, 6), 66);
    EXPECT_FLOAT_EQ(loaded->GetAverageHeight(), landValue->GetAverageHeight());
    loaded->Shutdown();

    RunTo(cVYRLandValueSimulator::kStageIdle);
    loaded = file.RoundTrip(*landValue);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->IsDirty()) << "an idle, clean pass stores nothing pending";
}

TEST_F(LandValueSimulator, AnotherVersionOrAShortRecordLeavesTheObjectAsItWas)
{
    LandValue();
    RunTo(cVYRLandValueSimulator::kStageIdle);
    cScratchSaveFile file;
    const std::vector<Uint8> saved = file.SaveRecord(*landValue);
    cIVYRZurGridUint8* grid = landValue->GetLandValueGrid();
    // The record begins with its version. The three damages are a version of 0, one above the
    // current, and a record that ends one byte early.
    for (const auto& damage :
         std::vector<std::function<void(std::vector<Uint8>&)>>{
             [](std::vector<Uint8>& b) { b[0] = 0; },
             [](std::vector<Uint8>& b) { b[0] = cVYRLandValueSimulator::kVersion + 1; },
             [](std::vector<Uint8>& b) { b.resize(b.size() - 1); },
         })
    {
        std::vector<Uint8> bytes = saved;
        damage(bytes);
        EXPECT_FALSE(file.LoadRecord(*landValue, &bytes));
        // The same grid pointer shows that a record found short at its very end has not replaced a
        // grid on the way.
        EXPECT_EQ(landValue->GetLandValueGrid(), grid);
        EXPECT_FALSE(landValue->IsDirty());
    }
}

// A slope is a measure of 0 or more: a saved slope cell or average height that is no number, or
// a slope below 0, loads as 0, logged once; the measures beside them stay.
TEST_F(LandValueSimulator, SavedSlopesAndHeightsThatAreNoMeasureLoadAsNoneAndAreLogged)
{
    LandValue();
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 infinity = std::numeric_limits<Float32>::infinity();
    const struct
    {
        Sint32 x, z;
        Float32 saved, loaded;
    } cells[] = {{0, 0, 0.5f, 0.5f},      {1, 0, nan, 0.0f},   {2, 0, infinity, 0.0f},
                 {3, 0, -infinity, 0.0f}, {0, 1, -2.0f, 0.0f}, {1, 1, 3.0f, 3.0f}};
    for (const auto& c : cells)
        landValue->GetSlopeGrid()->SetCellValue(c.x, c.z, c.saved);
    cScratchSaveFile file;
    std::vector<Uint8> bytes = file.SaveRecord(*landValue);
    // The average height comes before whether a pass ran (a byte) and the digests the last one
    // weighed (a count, none here).
    ASSERT_GE(bytes.size(), 9u);
    // 9 bytes from the end: 4 for the height, 1 for the flag and 4 for the count. A new field at
    // the end of the record would move this place.
    std::memcpy(bytes.data() + bytes.size() - 9, &nan, 4);
    cKWRefPtr<cVYRLandValueSimulator> loaded(new cVYRLandValueSimulator());
    // Loading accepts such values; it is Init that turns them into 0.
    ASSERT_TRUE(file.LoadRecord(*loaded, &bytes));
    cKeptLog kept;
    // The log is installed around Init alone, so just its texts are kept, and it is removed again
    // before the local object goes out of scope.
    KWSetLogService(&kept);
    ASSERT_TRUE(loaded->Init());
    KWClearLogService(&kept);
    for (const auto& c : cells)
        EXPECT_EQ(loaded->GetSlopeGrid()->GetCellValue(c.x, c.z), c.loaded) << c.x << "," << c.z;
    EXPECT_EQ(loaded->GetAverageHeight(), 0.0f);
    ASSERT_EQ(kept.texts.size(), 1u);
    EXPECT_NE(kept.texts[0].find("cVYRLandValueSimulator::Init"), std::string::npos);
    // Five values were replaced: the four bad slope cells and the average height. They share one
    // log text that carries their count.
    EXPECT_NE(kept.texts[0].find("(00000005)"), std::string::npos) << kept.texts[0];
    loaded->Shutdown();
}

TEST_F(LandValueSimulator, SavedGridsOfAnotherCityStartAfresh)
{
    LandValue();
    landValue->GetLandValueGrid()->SetCellValue(2, 3, 66);
    cScratchSaveFile file;
    file.SaveRecord(*landValue);
    // The record was saved with 64 cells a side; the city now has 32.
    city->SetCitySize(32 * 16.0f, 32 * 16.0f);
    cKWRefPtr<cVYRLandValueSimulator> loaded(new cVYRLandValueSimulator());
    ASSERT_TRUE(file.LoadRecord(*loaded));
    // Loading keeps the saved size; the comparison with the city comes in Init.
    ASSERT_EQ(loaded->GetLandValueGrid()->GetWidth(), 32);
    loaded->Init();
    for (cIVYRZurGrid* grid : std::initializer_list<cIVYRZurGrid*>{
             loaded->GetTerrainValueGrid(), loaded->GetLandValueGrid(), loaded->GetWorkGrid()})
    {
        EXPECT_EQ(grid->GetWidth(), 16);
        EXPECT_EQ(grid->GetHeight(), 16);
    }
    // Slope blocks are 8 cells wide, so 32 cells give 4 of them, while the byte grids have 32 / 2
    // = 16.
    EXPECT_EQ(loaded->GetSlopeGrid()->GetWidth(), 4);
    // The saved 66 is gone with the old grid.
    EXPECT_EQ(loaded->GetLandValue(4, 6), 0);
    RunTo(cVYRLandValueSimulator::kStageIdle);
    loaded->Shutdown();
}
