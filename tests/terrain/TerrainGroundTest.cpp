/*
 * Checks how a new city's ground comes about: flat by default, from a region's level, or from a
 * grey image. Region levels and grey values are both scaled by 1.5 to give altitudes, and the
 * water must match the new ground afterwards.
 */
#include "tests/terrain/TerrainShapingFixture.h"

#include <cmath>

namespace
{

class cTerrainGround : public cTerrainShapingTest
{
};

TEST_F(cTerrainGround, ANewCityWithoutHeightmapOrRegionIsFlat)
{
    StartTerrain(4);
    EXPECT_TRUE(terrain->IsLoadedFromSave());
    for (Uint32 i = 0; i < terrain->GetVertexCount(); ++i)
        EXPECT_FLOAT_EQ(terrain->GetVertexAltitudeByIndex(i), 50.0f);
    EXPECT_FLOAT_EQ(terrain->GetMinAltitude(), 50.0f);
    sTRNNewGround region;
    region.hasRegion = true;
    // Level 20 becomes altitude 30, and the depth shows that creating the ground also resets the
    // water to it.
    region.regionGroundLevel = 20;
    terrain->CreateGround(region);
    EXPECT_FLOAT_EQ(Altitude(2, 3), 20.0f * 1.5f);
    EXPECT_FLOAT_EQ(Depth(2, 3), terrain->GetSeaLevel() - 30.0f);
}

TEST_F(cTerrainGround, AHeightmapSamplesByTheRatioOfSizes)
{
    StartTerrain(64);
    sTRNGreyImage image;
    image.width = image.height = 257;
    image.pixels.resize(257 * 257);
    // The value changes with every step in x and by another amount in z, so swapped axes or a
    // neighbouring pixel would show.
    for (Uint32 z = 0; z < 257; ++z)
        for (Uint32 x = 0; x < 257; ++x)
            image.pixels[z * 257 + x] = static_cast<Uint8>((x + 3 * z) % 251);
    ASSERT_TRUE(terrain->ImportHeightmap(image));
    EXPECT_TRUE(terrain->IsHeightmapImported());
    for (Uint32 z : {0u, 1u, 17u, 64u})
        for (Uint32 x : {0u, 5u, 33u, 64u})
        {
            // Integer division rounds down: vertex 33 takes pixel 130 and the last vertex, 64,
            // takes 253, not 256.
            const Uint32 px = x * 257 / 65, pz = z * 257 / 65;
            EXPECT_FLOAT_EQ(Altitude(x, z), image.pixels[pz * 257 + px] * 1.5f) << x << "," << z;
        }
    // Every fourth pixel or so: vertex 1 takes pixel 3.
    EXPECT_FLOAT_EQ(Altitude(1, 0), image.pixels[3] * 1.5f);
}

TEST_F(cTerrainGround, BlackOrUnreadableHeightmapsGiveTheFloor)
{
    StartTerrain(8);
    // Without the weathering that follows, the floor shows as it stands.
    Tunables().waterErosionIterationsPerClick = 0;
    struct
    {
        const char* name;
        Uint32 width, height;
        size_t pixels;
        Float32 altitude;
    } const cases[] = {
        {"all black", 4, 4, 16, 5.0f},
        // Unreadable images leave the ground as it was.
        {"no width", 0, 4, 0, 50.0f},
        {"fewer pixels than its size", 4, 4, 10, 50.0f},
    };
    for (const auto& test : cases)
    {
        // The first case leaves the ground at 5, so it is raised again to let the refused images
        // show that they change nothing.
        Flat(50.0f);
        sTRNGreyImage image;
        image.width = test.width;
        image.height = test.height;
        // In the last case a 4 by 4 image needs 16 pixels and has 10.
        image.pixels.assign(test.pixels, 0);
        sTRNNewGround ground;
        // Only a pointer is passed, so the image has to outlive the call to CreateGround.
        ground.image = &image;
        terrain->CreateGround(ground);
        EXPECT_FLOAT_EQ(Altitude(3, 3), test.altitude) << test.name;
        EXPECT_FLOAT_EQ(terrain->GetMinAltitude(), test.altitude) << test.name;
        EXPECT_FLOAT_EQ(Depth(3, 3), terrain->GetSeaLevel() - test.altitude) << test.name;
    }
}

} // namespace
