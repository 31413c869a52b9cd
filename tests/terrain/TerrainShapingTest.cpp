#include "tests/terrain/TerrainShapingFixture.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace
{

class cTerrainShaping : public cTerrainShapingTest
{
protected:
    void SetUp() override
    {
        cTerrainShapingTest::SetUp();
        StartTerrain(64);
    }
    Uint32 Index(Uint32 ix, Uint32 iz) const { return terrain->GetVertexIndex(ix, iz); }
    std::vector<Float32> Altitudes() const
    {
        std::vector<Float32> out;
        for (Uint32 v = 0; v < terrain->GetVertexCount(); ++v)
            out.push_back(terrain->GetVertexAltitudeByIndex(v));
        return out;
    }
    bool AnyTemporaryFlag() const
    {
        for (Uint32 v = 0; v < terrain->GetVertexCount(); ++v)
            if (terrain->GetVertexFlags(v) &
                (kTRNVertexVisited | kTRNVertexSmoothZone | kTRNVertexOutcrop))
                return true;
        return false;
    }
    // High ground at 150 with a patch at 50 (rippled by 0.5) of the given number of vertices,
    // filled row by row from (10, 10), 20 vertices a row.
    void Patch(Uint32 count)
    {
        Flat(150.0f);
        for (Uint32 i = 0; i < count; ++i)
        {
            const Uint32 x = 10 + i % 20, z = 10 + i / 20;
            Height(x, z, 50.0f + 0.5f * static_cast<Float32>((x + z) % 2));
        }
    }
    // Sea below 20 over the columns x0..x1, land at 40 elsewhere.
    void Coast(Uint32 x0, Uint32 x1)
    {
        ASSERT_TRUE(terrain->SetSeaLevel(20.0f));
        Flat(40.0f);
        for (Uint32 z = 0; z <= 64; ++z)
            for (Uint32 x = x0; x <= x1; ++x)
                Height(x, z, 10.0f);
    }
};

TEST_F(cTerrainShaping, OnlyAPlateauOfMoreThanTheMinimumSizeIsLevelled)
{
    const struct
    {
        Uint32 vertices;
        bool levelled;
    } cases[] = {{401, false}, {402, true}};
    for (const auto& c : cases)
    {
        Patch(c.vertices);
        terrain->LevelPlateaus(false);
        // The first patch vertex in index order, (10, 10), gives the plateau's altitude.
        EXPECT_FLOAT_EQ(Altitude(11, 10), c.levelled ? 50.0f : 50.5f) << c.vertices;
        EXPECT_FLOAT_EQ(Altitude(11, 11), 50.0f) << c.vertices;
        EXPECT_FALSE(AnyTemporaryFlag());
    }
}

TEST_F(cTerrainShaping, AFlatTileFloodsWholeOnlyInsideTheBandAndChangesNothing)
{
    const struct
    {
        Float32 altitude;
        Float32 sea;
        bool levelled;
    } cases[] = {
        {50.0f, 30.0f, true}, {35.0f, 30.0f, true}, {32.0f, 30.0f, false}, {80.0f, 30.0f, false},
        // Without sea the band a/10 .. 6a/10 never holds a itself.
        {50.0f, 0.0f, false},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(terrain->SetSeaLevel(c.sea));
        Flat(c.altitude);
        Drain();
        recorder.posted.clear();
        const std::vector<Float32> before = Altitudes();
        terrain->LevelPlateaus(true);
        Drain();
        EXPECT_EQ(Altitudes(), before);
        EXPECT_EQ(recorder.Of(kVYRMessageTerrainHeightsChanged).empty(), !c.levelled)
            << c.altitude << " over " << c.sea;
        EXPECT_FALSE(AnyTemporaryFlag());
    }
}

TEST_F(cTerrainShaping, ARimWiderThanTheTileSmoothsAsTheTileWideRim)
{
    Tunables().erosionFactor = 0.25f;
    std::vector<std::vector<Float32>> results;
    for (const Uint32 rim : {0u, 64u, UINT32_MAX})
    {
        Tunables().plateauRimWidth = rim;
        Patch(402);
        terrain->LevelPlateaus(false);
        results.push_back(Altitudes());
    }
    EXPECT_NE(results[0], results[1]);
    EXPECT_EQ(results[2], results[1]);
}

TEST_F(cTerrainShaping, OutcropsRiseOnlyAlongRunsOfAtLeastFiveSites)
{
    Coast(0, 2);
    const struct
    {
        Uint32 length;
        Uint32 maxCount;
        Uint32 raised;
    } cases[] = {{3, 70, 0}, {4, 70, 0}, {5, 70, 5}, {7, 3, 3}};
    for (const auto& c : cases)
    {
        Tunables().outcropMaxCount = c.maxCount;
        Coast(0, 2);
        std::deque<Uint32> line;
        for (Uint32 z = 10; z < 10 + c.length; ++z)
            line.push_back(Index(3, z));
        EXPECT_EQ(terrain->FindOutcropRuns(line), c.raised > 0) << c.length;
        for (Uint32 i = 0; i < c.length; ++i)
        {
            const Float32 shore = Altitude(3, 10 + i);
            if (i < c.raised)
            {
                // The run's height is 40.1 to 50.1 above the sea, give or take 2.
                EXPECT_GE(shore, 58.1f) << c.length << " " << i;
                EXPECT_LE(shore, 72.1f) << c.length << " " << i;
                EXPECT_TRUE(terrain->GetVertexFlags(Index(2, 10 + i)) & kTRNVertexOutcrop);
            }
            else
                EXPECT_FLOAT_EQ(shore, 40.0f) << c.length << " " << i;
        }
        terrain->ClearAllFlags(kTRNVertexOutcrop);
    }
}

TEST_F(cTerrainShaping, InlandStepsDoNotWrapPastTheTilesEdge)
{
    // The sea lies east of the shore at x = 2, so its inland vertices run off the west edge;
    // the land at the far end of the row above must not stand in for them.
    ASSERT_TRUE(terrain->SetSeaLevel(20.0f));
    Flat(40.0f);
    for (Uint32 z = 0; z <= 64; ++z)
        for (Uint32 x = 3; x <= 60; ++x)
            Height(x, z, 10.0f);
    std::deque<Uint32> line;
    for (Uint32 z = 10; z < 20; ++z)
        line.push_back(Index(2, z));
    EXPECT_FALSE(terrain->FindOutcropRuns(line));
    EXPECT_FLOAT_EQ(Altitude(2, 12), 40.0f);
}

TEST_F(cTerrainShaping, ShapingShoresRaisesTheCoastAndLeavesOnlyTheShoreFlags)
{
    Coast(0, 2);
    EXPECT_TRUE(terrain->ShapeShores(true));
    EXPECT_GT(Altitude(3, 30), 50.0f);
    EXPECT_TRUE(terrain->GetVertexFlags(Index(3, 30)) & kTRNVertexShore);
    EXPECT_FALSE(AnyTemporaryFlag());

    // Without sea nothing is raised, but stray temporary flags are still cleared.
    ASSERT_TRUE(terrain->SetSeaLevel(0.0f));
    Flat(40.0f);
    terrain->SetVertexFlags(Index(5, 5), kTRNVertexVisited | kTRNVertexOutcrop);
    const std::vector<Float32> before = Altitudes();
    EXPECT_FALSE(terrain->ShapeShores(true));
    terrain->PlaceShoreObjects();
    EXPECT_EQ(Altitudes(), before);
    EXPECT_FALSE(AnyTemporaryFlag());
}

} // namespace
