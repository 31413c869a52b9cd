#include "region/screen/VYRRegionWorld.h"

#include <gtest/gtest.h>

TEST(RegionWorld, FlatTerrainSpansTheRegionUpToThirtyTwoTiles)
{
    const struct
    {
        Sint32 bounds[4];
        Sint32 cellsX, cellsZ, grid, viewDepth, viewWidth;
    } cases[] = {
        {{0, 0, 4, 2}, 80, 48, 2, 3072, 5120},
        {{0, 0, 39, 39}, 512, 512, 8, 40960, 40960},
        {{-2, 1, 1, 1}, 64, 16, 1, 1024, 4096},
        {{0, 0, 0, 0}, 16, 16, 1, 1024, 1024},
        {{5, 5, 4, 4}, 0, 0, 1, 0, 0}, // no tiles
    };
    for (const auto& c : cases)
    {
        const sVYRRegionWorldSize size = VYRGetRegionWorldSize(c.bounds);
        EXPECT_EQ(size.cellsX, c.cellsX) << c.bounds[2];
        EXPECT_EQ(size.cellsZ, c.cellsZ) << c.bounds[3];
        EXPECT_EQ(size.gridSize, c.grid) << c.bounds[2];
        EXPECT_EQ(size.viewDepth, c.viewDepth) << c.bounds[3];
        EXPECT_EQ(size.viewWidth, c.viewWidth) << c.bounds[2];
    }
}

TEST(RegionWorld, CameraFollowsTheViewCentre)
{
    const Float32 right[3] = {1.0f, 0.0f, 2.0f};
    const Float32 up[3] = {0.0f, 3.0f, 1.0f};
    Float32 target[3];
    // a = (400 + 100) x 0.5 = 250, b = (300 - 50) x 0.5 = 125.
    VYRGetRegionCameraTarget(0.5f, right, up, 800, 600, 100.0f, -50.0f, target);
    EXPECT_FLOAT_EQ(target[0], 250.0f);
    EXPECT_FLOAT_EQ(target[1], -375.0f);
    EXPECT_FLOAT_EQ(target[2], 375.0f);
}
