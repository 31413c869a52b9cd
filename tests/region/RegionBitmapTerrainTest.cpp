/*
 * Checks how one terrain picture of a whole region is measured and cut into a patch for each tile.
 * Tiles are turned into records first, since both the size and the cutting work from records.
 */
#include "region/cIVYRRegion.h"
#include "region/screen/VYRRegionBitmapTerrain.h"
#include "tests/region/RegionTestImages.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<sVYRTileRecord> BitmapTestRecords(const std::vector<sVYRRegionTile>& tiles)
{
    std::vector<sVYRTileRecord> records;
    for (const sVYRRegionTile& tile : tiles)
        records.push_back(VYRMakeTileRecord(tile));
    return records;
}
} // namespace

TEST(RegionBitmapTerrain, PictureSizeFollowsTheFarthestTiles)
{
    // A side is 64 pixels per tile up to the farthest edge, plus one. The tile at (2, 0) of size 2
    // spans four tiles, so the width is (2 + 4) * 64 + 1 = 385 and the height 4 * 64 + 1 = 257. No
    // tiles leave just the one pixel.
    const struct
    {
        std::vector<sVYRRegionTile> tiles;
        Uint32 width, height;
    } cases[] = {
        {{{0, 0, 0}}, 65, 65},
        {{{2, 0, 2}}, 385, 257},
        {{{0, 0, 0}, {1, 3, 1}}, 193, 321},
        {{}, 1, 1},
    };
    for (const auto& c : cases)
    {
        Uint32 width = 0, height = 0;
        VYRGetRegionBitmapSize(BitmapTestRecords(c.tiles), width, height);
        EXPECT_EQ(width, c.width) << c.tiles.size();
        EXPECT_EQ(height, c.height) << c.tiles.size();
    }
    cPXString text;
    VYRFormatRegionBitmapSizeError(64, 64, 65, 65, text);
    EXPECT_STREQ(text.c_str(), "Region bitmap size is incorrect -- 64x64, should be 65x65");
}

TEST(RegionBitmapTerrain, EachTileTakesItsSquareBeforeAnythingChanges)
{
    const std::vector<sVYRTileRecord> records = BitmapTestRecords({{0, 0, 0}, {1, 1, 1}});
    // 193 x 193: pixel (x, y) holds (x + 3 y) as its low byte.
    const auto picture = MakeRegionTestImage(193, 193, [](Uint32 x, Uint32 y) { return (x + 3 * y) & 0xFF; });
    std::vector<std::shared_ptr<cIKWPixelSurface>> patches;
    ASSERT_TRUE(VYRMakeTerrainPatches(*picture, records, RegionTestImageMaker(), patches));
    ASSERT_EQ(patches.size(), 2u);
    ASSERT_TRUE(patches[0] && patches[1]);
    const RegionTestRows medium = RegionTestImageRows(*patches[1]);
    ASSERT_EQ(medium.size(), 128u);
    ASSERT_EQ(medium[0].size(), 128u);
    // The medium tile at (1, 1) covers pixels 64 to 191 both ways, so its corners show the
    // picture's values there.
    EXPECT_EQ(medium[0][0], (64u + 3 * 64) & 0xFF);
    EXPECT_EQ(medium[127][127], (191u + 3 * 191) & 0xFF);
    EXPECT_EQ(RegionTestImageRows(*patches[0]).size(), 64u);
    const auto wrong = MakeRegionTestImage(192, 193, [](Uint32, Uint32) { return 0u; });
    // One column too few is refused, and the patches of the earlier call are cleared from the
    // list.
    EXPECT_FALSE(VYRMakeTerrainPatches(*wrong, records, RegionTestImageMaker(), patches));
    EXPECT_TRUE(patches.empty());
    ASSERT_TRUE(VYRMakeTerrainPatches(*picture, records, [] { return nullptr; }, patches));
    EXPECT_FALSE(patches[0]) << "a patch that cannot be made leaves its tile's city alone";
}
