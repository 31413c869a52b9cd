#include "tests/terrain/TerrainShapingFixture.h"

#include <cmath>
#include <cstring>

namespace
{

class cTerrainErosion : public cTerrainShapingTest
{
protected:
    void SetUp() override
    {
        cTerrainShapingTest::SetUp();
        StartTerrain(8);
        Flat(50.0f);
        Tunables().talusHeight = 16.0f;
        Tunables().talusHeightDiagonal = 16.0f * std::sqrt(2.0f);
    }
    void Erode(Uint32 kind)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageTerrainDoErosion);
        message->SetData(1, kind);
        terrain->DoMessage(message.get());
    }
};

TEST_F(cTerrainErosion, WindErosionMovesOnlyWhatExceedsTheTalus)
{
    struct
    {
        const char* name;
        Float32 factor;
        Float32 rise;
        bool locked;
        Float32 high, west;
    } const cases[] = {
        {"no factor", 0.0f, 40.0f, false, 90.0f, 50.0f},
        {"exactly the talus", 0.5f, 16.0f, false, 66.0f, 50.0f},
        // 24 over the talus, half of it moves west.
        {"above the talus", 0.5f, 40.0f, false, 78.0f, 62.0f},
        {"locked", 0.5f, 40.0f, true, 90.0f, 62.0f},
    };
    for (const auto& test : cases)
    {
        Flat(50.0f);
        Tunables().erosionFactor = test.factor;
        // Only the orthogonal neighbours erode.
        Tunables().talusHeightDiagonal = 1000.0f;
        // A wall along x = 4 so that only the west neighbours see a drop after the first step.
        for (Uint32 z = 0; z <= 8; ++z)
            for (Uint32 x = 4; x <= 8; ++x)
                Height(x, z, 50.0f + test.rise);
        terrain->SetRectLocked({4, 4, 4, 4}, test.locked);
        terrain->WindErosion(1);
        EXPECT_FLOAT_EQ(Altitude(4, 4), test.high) << test.name;
        EXPECT_FLOAT_EQ(Altitude(3, 4), test.west) << test.name;
        terrain->SetRectLocked({4, 4, 4, 4}, false);
    }
}

TEST_F(cTerrainErosion, SteepestDescentPrefersADiagonalOnlyWhenItIsSteeperBySqrtTwo)
{
    const Uint32 centre = terrain->GetVertexIndex(4, 4);
    // Dry ground's depth is negative: with no water at all the surface is the ground.
    const auto dry = [this]
    {
        for (Uint32 i = 0; i < terrain->GetVertexCount(); ++i)
            water->GetRecord(i)->depth = 0.0f;
    };
    dry();
    Height(3, 4, 40.0f);
    Height(3, 3, 36.0f);
    // West drops 10, north-west 14: less than 10 x sqrt 2.
    EXPECT_EQ(terrain->FindSteepestDescent(centre), 0);
    Height(3, 3, 35.0f);
    EXPECT_EQ(terrain->FindSteepestDescent(centre), 1);
    Flat(50.0f);
    dry();
    EXPECT_EQ(terrain->FindSteepestDescent(centre), -1);
    Height(5, 4, 45.0f);
    Height(3, 4, 45.0f);
    // Equal drops keep the earlier direction.
    EXPECT_EQ(terrain->FindSteepestDescent(centre), 0);
}

TEST_F(cTerrainErosion, WaterErosionUnderDeepWaterLeavesTheGround)
{
    terrain->SetSeaLevel(100.0f);
    Height(4, 4, 60.0f);
    terrain->WaterErosion(terrain->GetWholeRect(), 5);
    EXPECT_FLOAT_EQ(Altitude(4, 4), 60.0f);
    EXPECT_FLOAT_EQ(Altitude(2, 2), 50.0f);
    // The water is the sea's again afterwards.
    EXPECT_FLOAT_EQ(Depth(4, 4), 40.0f);
    EXPECT_FLOAT_EQ(water->GetRecord(terrain->GetVertexIndex(4, 4))->sediment, 0.0f);
}

TEST_F(cTerrainErosion, OneStepRainsFlowsAndErodesByTheSlopeRamp)
{
    const sTRNTerrainTunables& tunables = Tunables();
    Height(2, 2, 60.0f);
    terrain->WaterErosion({1, 1, 3, 3}, 1);
    // The border's rain leaves the rectangle and takes the least rate of its capacity.
    const Float32 rain = tunables.rainFallFactor * 50.0f;
    const Float32 border =
        50.0f - tunables.minErosionRate * tunables.maxSedimentPerUnitWater * rain;
    EXPECT_FLOAT_EQ(Altitude(1, 1), border);
    EXPECT_FLOAT_EQ(Altitude(3, 3), border);
    // The raised vertex sends all its rain west, down the slope to the eroded border.
    const Float32 slope = 60.0f - border;
    const Float32 rate =
        tunables.minErosionRate + (slope - tunables.erosionRampBegin) *
                                      (tunables.maxErosionRate - tunables.minErosionRate) /
                                      (tunables.erosionRampEnd - tunables.erosionRampBegin);
    const Float32 flow = tunables.rainFallFactor * 60.0f;
    EXPECT_NEAR(Altitude(2, 2), 60.0f - rate * tunables.maxSedimentPerUnitWater * flow, 1e-4);
    // Outside the rectangle nothing changes, and the water is the sea's again.
    EXPECT_FLOAT_EQ(Altitude(0, 2), 50.0f);
    EXPECT_FLOAT_EQ(Depth(1, 2), terrain->GetSeaLevel() - border);
    EXPECT_FLOAT_EQ(water->GetRecord(terrain->GetVertexIndex(1, 2))->sediment, 0.0f);
}

TEST_F(cTerrainErosion, RainOnASlopeErodesTheTopAndTheMessageNotifies)
{
    Tunables().erosionFactor = 0.0f;
    for (Uint32 z = 0; z <= 8; ++z)
        for (Uint32 x = 0; x <= 8; ++x)
            Height(x, z, 50.0f + 10.0f * static_cast<Float32>(x));
    Tunables().flowStepsForGlobalWaterErosion = 3;
    Erode(0);
    Float32 moved = 0.0f;
    for (Uint32 x = 1; x < 8; ++x)
        moved += std::fabs(Altitude(x, 4) - (50.0f + 10.0f * static_cast<Float32>(x)));
    EXPECT_GT(moved, 0.0f);
    EXPECT_FLOAT_EQ(Depth(3, 3), terrain->GetSeaLevel() - Altitude(3, 3));
    Drain();
    const auto heights = recorder.Of(kVYRMessageTerrainHeightsChanged);
    ASSERT_EQ(heights.size(), 1u);
    EXPECT_EQ(heights[0].data[3], 1u);
}

TEST_F(cTerrainErosion, TheErosionMessageOfKindOneRunsTheWindIterations)
{
    Tunables().erosionFactor = 0.5f;
    Tunables().windIterationsPerClick = 1;
    Height(4, 4, 90.0f);
    Erode(7);
    EXPECT_FLOAT_EQ(Altitude(4, 4), 90.0f);
    Erode(1);
    EXPECT_LT(Altitude(4, 4), 90.0f);
}

class cTerrainTestWater : public cTerrainShapingTest
{
};

TEST_F(cTerrainTestWater, RunsItsTicksAndRestoresTheDepths)
{
    StartTerrain(64);
    Flat(50.0f);
    Height(30, 30, 20.0f);
    const Float32 before = Depth(30, 30);
    terrain->AddTestWater();
    EXPECT_TRUE(terrain->IsWaterPending());
    // The first tick moved some water on but the rectangle still holds it.
    EXPECT_GT(terrain->CountWetVertices({20, 20, 40, 40}), 0u);
    Drain();
    EXPECT_FALSE(recorder.Of(kVYRMessageWaterHeightsChanged).empty());
    for (Uint32 tick = 0; tick < 500; ++tick)
        Tick(16);
    EXPECT_TRUE(terrain->IsWaterPending());
    Tick(16);
    EXPECT_FALSE(terrain->IsWaterPending());
    Float32 now = Depth(30, 30), saved = before;
    EXPECT_EQ(std::memcmp(&now, &saved, sizeof now), 0);
    EXPECT_EQ(terrain->CountWetVertices(terrain->GetWholeRect()), 0u);
}

} // namespace
