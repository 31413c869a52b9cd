/*
 * Checks how the tile cache sizes its grid, which tiles it keeps when scrolled and which ones a
 * changed rectangle marks dirty. A draw has the painter fill the dirty tiles and leaves them
 * clean, so the tests draw first and then read the flags that a scroll or a rectangle sets. The
 * painter writes each pixel's picture position as its value, which lets a test tell from the
 * target what part of the picture is shown.
 */
#include "region/screen/cVYRRegionTileCache.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "util/cKWRefCount.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace
{
// Fills each tile with a value of its picture position and records what it was asked.
class cTileCacheTestPainter final : public cKWRefCountOf<cIVYRRegionTilePainter>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    bool PaintTile(cIKWPixelSurface& tile, Sint32 pictureX, Sint32 pictureY) override
    {
        // Recorded before the lock, so a tile that cannot be painted still counts as asked for.
        painted.emplace_back(pictureX, pictureY);
        cKWPixelArea area;
        if (!tile.Lock(kKWPixelLockWrite, area))
            return false;
        for (Uint32 y = 0; y < area.height; ++y)
            for (Uint32 x = 0; x < area.width; ++x)
                area.SetPixel(x, y, static_cast<Uint32>((pictureX + Sint32(x)) * 1000 + pictureY + Sint32(y)));
        tile.Unlock(kKWPixelLockWrite);
        return true;
    }
    std::vector<std::pair<Sint32, Sint32>> painted;
};

const VYRImageMaker kTileCacheMaker = [] { return std::make_shared<cKWMemoryPixelSurface>(); };

// Row by row, so in a grid of 3 columns index 3 is the first tile of the second row.
std::vector<bool> TileCacheDirtyFlags(const cVYRRegionTileCache& cache)
{
    std::vector<bool> flags;
    for (Sint32 j = 0; j < cache.GetRows(); ++j)
        for (Sint32 i = 0; i < cache.GetColumns(); ++i)
            flags.push_back(cache.IsDirty(i, j));
    return flags;
}
} // namespace

TEST(RegionTileCache, GridCoversTheWindowWithASpareRowAndColumn)
{
    struct Case
    {
        Sint32 width, height, columns, rows;
    };
    // The tiles needed to cover the window, plus one: 600 / 256 rounds up to 3 and gives 4 rows.
    // Without the spare, a window scrolled into the middle of a tile would show an empty strip at
    // its far edge.
    const Case cases[] = {{800, 600, 5, 4}, {256, 257, 2, 3}, {1, 1, 2, 2}, {1024, 768, 5, 4}};
    for (const Case& c : cases)
    {
        cVYRRegionTileCache cache;
        ASSERT_TRUE(cache.Init(c.width, c.height, 256, 256, nullptr, 32, kTileCacheMaker));
        EXPECT_EQ(cache.GetColumns(), c.columns) << c.width;
        EXPECT_EQ(cache.GetRows(), c.rows) << c.height;
        EXPECT_TRUE(cache.IsDirty(0, 0));
    }
    cVYRRegionTileCache failing;
    EXPECT_FALSE(failing.Init(800, 600, 256, 256, nullptr, 32, [] { return nullptr; }));
    // A failed Init leaves no grid behind.
    EXPECT_EQ(failing.GetColumns(), 0);
}

TEST(RegionTileCache, ScrollingKeepsTilesThatStayInTheGrid)
{
    cTileCacheTestPainter painter;
    // The painter is on the stack, so the test keeps a reference of its own: the count must not
    // fall to 0 and have it deleted.
    painter.AddRef();
    cVYRRegionTileCache cache;
    ASSERT_TRUE(cache.Init(8, 4, 4, 4, &painter, 32, kTileCacheMaker)); // 3 x 2 tiles
    cKWMemoryPixelSurface target;
    ASSERT_TRUE(target.Create(8, 4, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    cache.DrawHook(target);
    EXPECT_EQ(painter.painted.size(), 6u);
    const std::vector<bool> clean(6, false);
    cache.SetScroll(2, 3); // inside the first tile
    EXPECT_EQ(TileCacheDirtyFlags(cache), clean);
    EXPECT_EQ(cache.GetOffsetX(), 2);
    EXPECT_EQ(cache.GetOffsetY(), 3);
    cIKWPixelSurface* second = cache.GetTileImage(1, 0);
    // 6 / 4 is tile 1 with an offset of 2. Old column 1 becomes column 0 with the same image and
    // no repainting; indices 2 and 5 are the new column.
    cache.SetScroll(6, 3); // one tile right: only the last column is new
    EXPECT_EQ(TileCacheDirtyFlags(cache), (std::vector<bool>{false, false, true, false, false, true}));
    EXPECT_EQ(cache.GetTileImage(0, 0), second);
    EXPECT_EQ(cache.GetOriginTileX(), 1);
    cache.DrawHook(target);
    // Rounding goes down, not toward zero: -7 lies in tile -2, which starts at -8, and leaves
    // offset 1. From origin 1 to -2 is three columns, so no tile survives.
    cache.SetScroll(-7, 3); // three tiles left, past the picture origin: a whole grid away
    EXPECT_EQ(cache.GetOriginTileX(), -2);
    EXPECT_EQ(cache.GetOffsetX(), 1);
    EXPECT_EQ(TileCacheDirtyFlags(cache), (std::vector<bool>{true, true, true, true, true, true}));
    cache.DrawHook(target);
    cache.SetScroll(-7, 3 + 8); // a whole grid down
    EXPECT_EQ(TileCacheDirtyFlags(cache), std::vector<bool>(6, true));
    painter.painted.clear();
    cache.DrawHook(target);
    // Painting starts at the top-left tile, whose corner is (-2 * 4, 2 * 4).
    EXPECT_EQ(painter.painted.front(), (std::pair<Sint32, Sint32>(-8, 8)));
    // The window's top-left pixel shows picture position (-7, 11).
    cKWPixelArea area;
    ASSERT_TRUE(target.Lock(kKWPixelLockRead, area));
    EXPECT_EQ(static_cast<Sint32>(area.GetPixel(0, 0)), -7 * 1000 + 11);
    // The last window pixel is 7 right and 3 down of (-7, 11), at (0, 14).
    EXPECT_EQ(static_cast<Sint32>(area.GetPixel(7, 3)), 0 * 1000 + 14);
    target.Unlock(kKWPixelLockRead);
    cache.Clear();
}

TEST(RegionTileCache, DirtyRectanglesRoundTowardMinusInfinity)
{
    struct Case
    {
        const char* name;
        Sint32 left, top, right, bottom;
        std::vector<bool> dirty; // 3 columns, 2 rows
    };
    // Right and bottom are exclusive, so 0 to 4 touches just tile 0. A left edge at -1 belongs to
    // column -1, which is cut off, and the rest marks column 0 of row 1. The rectangle from (7, 3)
    // starts in column 1 and row 0 and is clipped to the grid.
    const Case cases[] = {
        {"one pixel", 5, 0, 6, 1, {false, true, false, false, false, false}},
        {"left of the grid", -9, 0, -4, 8, std::vector<bool>(6, false)},
        {"negative left edge", -1, 4, 1, 5, {false, false, false, true, false, false}},
        {"right edge exclusive", 0, 0, 4, 4, {true, false, false, false, false, false}},
        {"beyond the grid", 7, 3, 400, 400, {false, true, true, false, true, true}},
        {"empty", 4, 4, 4, 4, std::vector<bool>(6, false)},
    };
    for (const Case& c : cases)
    {
        cVYRRegionTileCache cache;
        ASSERT_TRUE(cache.Init(8, 4, 4, 4, nullptr, 16, kTileCacheMaker));
        cKWMemoryPixelSurface target;
        ASSERT_TRUE(target.Create(8, 4, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
        // Drawing clears the flags that Init set, even without a painter; otherwise every tile
        // would already be dirty and the cases would show nothing.
        cache.DrawHook(target);
        cache.FlagRectDirty(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(TileCacheDirtyFlags(cache), c.dirty) << c.name;
    }
}
