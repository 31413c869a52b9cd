/*
 * Checks the ground beneath the region screen: its size from the region's tile bounds, the point
 * the camera looks at, the level terrain, and the overlay that lays that terrain's depth. The
 * overlay takes its extent from whichever flat terrain is the current global one and draws nothing
 * without it. A driver that copies the vertices at the moment of drawing makes the overlay's
 * corners visible to the test.
 */
#include "region/screen/VYRRegionWorld.h"
#include "region/screen/cVYRRegionFlatTerrain.h"
#include "region/screen/cVYRRegionOverlay.h"
#include "render/context/cVYRDrawContext.h"
#include "render/settings/cVYRRenderSettings.h"
#include "tests/render/RecordingDriver.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(RegionWorld, FlatTerrainSpansTheRegionUpToThirtyTwoTiles)
{
    const struct
    {
        // First and last tile in x and z, both inclusive: {0, 0, 4, 2} is 5 by 3 tiles, so 5 x 16
        // = 80 and 3 x 16 = 48 cells, and 5 x 1024 = 5120 units of view width. With 40 tiles the
        // cells stop at 32 x 16 = 512, while the view size goes on to 40960. A last tile one
        // before the first makes a count of 0.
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
    // The target is a x right - b x up, as view coordinates grow downward: y = -125 x 3 and z =
    // 250 x 2 - 125 = 375.
    EXPECT_FLOAT_EQ(target[0], 250.0f);
    EXPECT_FLOAT_EQ(target[1], -375.0f);
    EXPECT_FLOAT_EQ(target[2], 375.0f);
}

TEST(RegionWorld, FlatTerrainAnswersLevelGround)
{
    cKWRefPtr<cVYRRegionFlatTerrain> terrain(new cVYRRegionFlatTerrain(10, 4));
    EXPECT_FALSE(terrain->IsInitialized());
    terrain->Init();
    EXPECT_TRUE(terrain->IsInitialized());
    const struct
    {
        Float32 x;
        Float32 z;
        Sint32 index;
        bool inside;
    } points[] = {
        {96.0f, 32.0f, 1, true},   {64.0f, 64.0f, 12, true}, {0.0f, 0.0f, 0, true},
        {-1.0f, 0.0f, -1, false},  {639.0f, 255.0f, 42, true}, {640.0f, 0.0f, 10, false},
        {0.0f, 256.0f, 44, false},
    };
    for (const auto& p : points)
    {
        EXPECT_EQ(terrain->VertexIndexAt(p.x, p.z), p.index) << p.x << ", " << p.z;
        EXPECT_EQ(terrain->Contains(p.x, p.z), p.inside) << p.x << ", " << p.z;
    }
    Sint32 x = 0;
    Sint32 z = 0;
    terrain->VertexCoords(terrain->VertexIndex(3, 2), x, z);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(z, 2);

    Float32 grid[3][4];
    for (auto& row : grid)
        for (Float32& value : row)
            value = -1.0f;
    // The array holds the rectangle from its first element on.
    terrain->FillAltitudes({1, 0, 2, 1}, &grid[0][0], 4, 1);
    EXPECT_EQ(grid[0][0], 270.0f);
    EXPECT_EQ(grid[1][1], 270.0f);
    EXPECT_EQ(grid[0][2], -1.0f) << "right of the rectangle";
    EXPECT_EQ(grid[2][0], -1.0f) << "below it";
    // A single vertex, written to the first element although its own coordinates are (1, 1).
    terrain->ClearRect({1, 1, 1, 1}, &grid[0][0], 4, 1);
    EXPECT_EQ(grid[0][0], 0.0f);
    EXPECT_EQ(grid[0][1], 270.0f);

    void* out = nullptr;
    EXPECT_TRUE(terrain->QueryInterface(kVYRRegionFlatTerrainIID, &out));
    terrain->Release();
    EXPECT_FALSE(terrain->QueryInterface(0x12345678, &out));
    EXPECT_TRUE(terrain->Shutdown());
    EXPECT_FALSE(terrain->IsInitialized());
}

namespace
{
// Keeps the vertices handed to the driver, as they stand when drawn.
class cVertexKeepingDriver final : public cRecordingDriver
{
public:
    void SetVertexArray(Sint32 format, Uint32 stride, const void* vertices) override
    {
        cRecordingDriver::SetVertexArray(format, stride, vertices);
        // Only the pointer is kept here, because the number of vertices is not known before the
        // draw call.
        mpVertices = vertices;
    }
    void DrawArrays(Uint32 primitive, Sint32 first, Sint32 count) override
    {
        cRecordingDriver::DrawArrays(primitive, first, count);
        const auto* v = static_cast<const cVYRRegionOverlay::sVertex*>(mpVertices);
        // Copied at once, since the caller's array need not live longer than the call.
        drawn.assign(v + first, v + first + count);
    }
    std::vector<cVYRRegionOverlay::sVertex> drawn;

private:
    const void* mpVertices = nullptr;
};
} // namespace

TEST(RegionWorld, TheOverlayLaysTheFlatTerrainsDepthAndKeepsTheColourUnderIt)
{
    cVertexKeepingDriver driver;
    cVYRRenderSettings settings;
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.SetRenderSettings(&settings);
    context.Init();
    cKWRefPtr<cVYRRegionOverlay> overlay(new cVYRRegionOverlay());

    // No flat terrain as the current one: nothing to cover.
    driver.Take();
    EXPECT_TRUE(overlay->Draw(context));
    EXPECT_TRUE(driver.drawn.empty());

    cKWRefPtr<cVYRRegionFlatTerrain> terrain(new cVYRRegionFlatTerrain(80, 48));
    terrain->Init();
    VYRTerrainGlobal() = terrain.get();
    EXPECT_TRUE(overlay->Draw(context));
    // Cleared right after the draw, so the global does not outlive the terrain.
    VYRTerrainGlobal() = nullptr;
    const std::vector<std::string> calls = driver.Take();
    const auto has = [&calls](const std::string& call)
    { return std::find(calls.begin(), calls.end(), call) != calls.end(); };
    EXPECT_TRUE(has("DrawArrays(" + DriverArg(kKWGDriverPrimitive_TriangleFan) + ",0,4)"));
    // Zero for the source and one for the target leave the colour as it was, while the depth is
    // written whatever was there before.
    EXPECT_TRUE(has("BlendFunc(" + DriverArg(kKWGDriverBlend_Zero) + "," +
                    DriverArg(kKWGDriverBlend_One) + ")"))
        << "the colour under it stays";
    EXPECT_TRUE(has("DepthMask(1)"));
    EXPECT_TRUE(has("DepthFunc(" + DriverArg(kKWGDriverCompare_Always) + ")"));

    // 80 by 48 cells of 64 units, at the flat terrain's altitude.
    const Float32 corners[4][2] = {
        {0.0f, 0.0f}, {0.0f, 3072.0f}, {5120.0f, 3072.0f}, {5120.0f, 0.0f}};
    // An assertion, because the loop below indexes four vertices.
    ASSERT_EQ(driver.drawn.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(driver.drawn[i].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(driver.drawn[i].y, cVYRRegionFlatTerrain::kAltitude) << i;
        EXPECT_FLOAT_EQ(driver.drawn[i].z, corners[i][1]) << i;
        EXPECT_EQ(driver.drawn[i].colour, 0xff400000u) << i;
    }
}
