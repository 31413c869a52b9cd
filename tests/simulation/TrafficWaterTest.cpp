#include "terrain/cITRNTerrain.h"
#include "tests/simulation/TrafficRouteFixture.h"

#include <utility>
#include <vector>

namespace
{

class TrafficWater : public cTrafficRouteTest
{
protected:
    cVYRWaterPathFinder& Boats()
    {
        Traffic();
        cVYRWaterPathFinder& finder = *traffic->GetWaterPathFinder();
        // Nothing left to rebuild from the surface water: the test lays the depths.
        finder.RebuildDirty();
        return finder;
    }
    Sint32 Width()
    {
        Sint32 x = 0;
        while (traffic->IsInsideCity(x, 0))
            ++x;
        return x;
    }
};

} // namespace

TEST_F(TrafficWater, AStartAtTheGoalIsOneNodeOfThreeBytes)
{
    cVYRWaterPathFinder& boats = Boats();
    boats.SetDepth(4, 6, 200);
    Uint32 nodes = 0;
    std::vector<Uint8> route;
    std::vector<Uint8> back;
    ASSERT_TRUE(boats.FindWaterPath(4, 6, 4, 6, nodes, &route, &back));
    EXPECT_EQ(nodes, 1u);
    EXPECT_EQ(route, (std::vector<Uint8>{0, 4, 6}));
    EXPECT_EQ(back, route);
    EXPECT_TRUE(traffic->FindWaterPath(4, 6, 4, 6, route));
}

TEST_F(TrafficWater, ADryGoalIsEnteredLastButDryCellsBlockTheWay)
{
    cVYRWaterPathFinder& boats = Boats();
    for (Sint32 x = 1; x <= 4; ++x)
        boats.SetDepth(x, 5, 200);
    boats.SetDepth(6, 5, 200);
    Uint32 nodes = 0;
    std::vector<Uint8> route;
    ASSERT_TRUE(boats.FindWaterPath(1, 5, 5, 5, nodes, &route, nullptr));
    EXPECT_EQ(nodes, 5u);
    EXPECT_EQ(route, (std::vector<Uint8>{0, 1, 5, 0x40, 4, 0xAA}));
    // Beyond the dry cell: no route, and the outputs stay as they were.
    nodes = 77;
    EXPECT_FALSE(boats.FindWaterPath(1, 5, 6, 5, nodes, &route, nullptr));
    EXPECT_EQ(nodes, 77u);
    EXPECT_EQ(route.size(), 6u);
    // Cells off the city have no route at all.
    for (const auto& cell : {std::pair{-1, 5}, std::pair{1, -1}, std::pair{Width(), 5}})
        EXPECT_FALSE(boats.FindWaterPath(1, 5, cell.first, cell.second, nodes, &route, nullptr));
    EXPECT_FALSE(boats.FindWaterPath(-1, 5, 1, 5, nodes, &route, nullptr));
}

TEST_F(TrafficWater, EqualCostsKeepTheOrderTheyWereFoundIn)
{
    cVYRWaterPathFinder& boats = Boats();
    for (Sint32 x = 0; x < 2; ++x)
        for (Sint32 z = 0; z < 2; ++z)
            boats.SetDepth(x, z, 200);
    Uint32 nodes = 0;
    std::vector<Uint8> route;
    ASSERT_TRUE(boats.FindWaterPath(0, 0, 1, 1, nodes, &route, nullptr));
    // East first, found before south: +x then +z.
    EXPECT_EQ(route, (std::vector<Uint8>{0, 0, 0, 0x40, 2, 0x02 | 0x03 << 2}));
}

TEST_F(TrafficWater, ALongRouteIsWrittenInRunsOf255Steps)
{
    cVYRWaterPathFinder& boats = Boats();
    // A winding channel of 300 steps: along even rows, turning at alternate ends.
    const Sint32 width = Width();
    std::vector<std::pair<Sint32, Sint32>> channel;
    Sint32 x = 0;
    Sint32 z = 0;
    Sint32 dx = 1;
    channel.push_back({x, z});
    while (channel.size() < 301)
    {
        if ((z % 2 == 0) && x + dx >= 0 && x + dx < width)
            x += dx;
        else
        {
            ++z;
            if (z % 2 == 0)
                dx = -dx;
        }
        channel.push_back({x, z});
    }
    for (const auto& [cx, cz] : channel)
        boats.SetDepth(cx, cz, 200);
    Uint32 nodes = 0;
    std::vector<Uint8> route;
    std::vector<Uint8> back;
    ASSERT_TRUE(boats.FindWaterPath(0, 0, channel.back().first, channel.back().second, nodes,
                                    &route, &back));
    EXPECT_EQ(nodes, 301u);
    ASSERT_EQ(route.size(), 3u + 2 + 64 + 2 + 12);
    EXPECT_EQ(route[3], 0x40);
    EXPECT_EQ(route[4], 255);
    EXPECT_EQ(route[69], 0x40);
    EXPECT_EQ(route[70], 45);
    EXPECT_EQ(back.size(), route.size());
    EXPECT_EQ(back[1], channel.back().first);
}

TEST_F(TrafficWater, TerrainAndWaterChangesAreRebuiltOnceTheOperationEnds)
{
    cVYRWaterPathFinder& boats = Boats();
    boats.SetDepth(1, 2, 200);
    boats.SetDepth(10, 10, 200);
    // Cells 2 to 4 in x and 3 to 5 in z, widened by one towards the origin.
    EXPECT_TRUE(SendTraffic(kVYRMessageWaterHeightsChanged, 2u << 16 | 4, 3u << 16 | 5));
    EXPECT_TRUE(boats.IsDirty());
    EXPECT_EQ(boats.GetDepth(1, 2), 200);
    // This city has no surface water, so the rebuilt cells are dry.
    EXPECT_TRUE(SendTraffic(kVYRMessageLongTerrainOperationEnd));
    EXPECT_FALSE(boats.IsDirty());
    EXPECT_EQ(boats.GetDepth(1, 2), 0);
    EXPECT_EQ(boats.GetDepth(10, 10), 200);
}
