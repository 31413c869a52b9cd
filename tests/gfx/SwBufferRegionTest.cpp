/*
 * Tests the software driver's buffer regions, which keep rectangles of the colour or depth frame
 * for later, and its screen capture. A region is created as kind 0 for colour or 1 for depth,
 * filled by a save and copied back by a restore, and is named by a handle in which 0 means
 * failure. The tests work on a frame in memory, reading its pixels and the driver's tile words
 * directly to see what each call changed.
 */
#include "GraphicSystemStandIn.h"
#include "resdb/cKWPixelFormat.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/software/cKWGDriverSoftware.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

class SwRegionFixture : public cGraphicSystemTest
{
protected:
    void SetUp() override
    {
        cGraphicSystemTest::SetUp();
        driver.SetupMemoryFrame(64, 48);
    }

    // The row offset is added before the cast, so the pitch is not multiplied by the size of a
    // pixel.
    Uint32* Row(int y) const
    {
        return reinterpret_cast<Uint32*>(driver.GetColourBase() +
                                         std::size_t(driver.GetColourPitch()) * y);
    }

    // Tiles are 16 pixels square, so a frame 64 wide has four to a row and Tile(1, 2) is word 9.
    // The 4 holds for that width only.
    Uint32 Tile(int column, int row) const { return driver.tileWords[std::size_t(row) * 4 + column]; }

    cKWGDriverSoftware driver{false};
};

TEST_F(SwRegionFixture, HandlesFromOneInATableGrowingBySixteen)
{
    // There is no kind 2, so no handle is given out.
    EXPECT_EQ(driver.CreateBufferRegion(2), 0u);
    std::vector<Uint32> handles;
    // The seventeenth region is one more than a table of sixteen holds, so the table has to grow
    // while the earlier handles stay valid.
    for (int i = 0; i < 17; ++i)
        handles.push_back(driver.CreateBufferRegion(i % 2));
    EXPECT_EQ(handles.front(), 1u);
    EXPECT_EQ(handles.back(), 17u);
    EXPECT_TRUE(driver.IsBufferRegionValid(17));
    EXPECT_FALSE(driver.IsBufferRegionValid(18));
    EXPECT_FALSE(driver.IsBufferRegionValid(0));
    driver.DeleteBufferRegion(5);
    driver.DeleteBufferRegion(3);
    // Deleting 3 twice must not make it free twice: the next two regions get 3 and then 5, not 3
    // again, and neither takes the unused 18.
    driver.DeleteBufferRegion(3);
    EXPECT_FALSE(driver.IsBufferRegionValid(3));
    EXPECT_EQ(driver.CreateBufferRegion(0), 3u);
    EXPECT_EQ(driver.CreateBufferRegion(0), 5u);
    EXPECT_TRUE(driver.IsBufferRegionSupported());
}

TEST_F(SwRegionFixture, SaveAndRestoreColourAndDepth)
{
    // Each pixel records where it started: the one at x 20, y 30 holds 30 << 8 | 20, so a copied
    // pixel shows which place it came from.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            Row(y)[x] = Uint32(y << 8 | x);
    const Uint32 colour = driver.CreateBufferRegion(0);
    const Uint32 depth = driver.CreateBufferRegion(1);
    // The first pair is the position in the region, then come width and height, then the position
    // in the frame. Frame pixels from (20, 30) go to (4, 6) in the region.
    ASSERT_TRUE(driver.SaveBufferRegion(colour, 4, 6, 10, 5, 20, 30));
    ASSERT_TRUE(driver.SaveBufferRegion(depth, 0, 0, 64, 48, 0, 0));
    // Both frames are wiped so that any old value found later must have come out of a region.
    driver.ClearColor(0, 0, 0, 0);
    driver.ClearDepth(0.0);
    driver.Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
    ASSERT_TRUE(driver.RestoreBufferRegion(colour, 4, 6, 10, 5, 40, 2));
    EXPECT_EQ(Row(2)[40], Uint32(30 << 8 | 20));
    // The last pixel of the 10 x 5 rectangle: 40 + 9 and 2 + 4 in the frame now, 20 + 9 and 30 + 4
    // when it was saved. The next two checks look just past the bottom and right edges.
    EXPECT_EQ(Row(6)[49], Uint32(34 << 8 | 29));
    EXPECT_EQ(Row(7)[40], 0u);
    EXPECT_EQ(Row(2)[50], 0u);
    const auto* depths = reinterpret_cast<const Uint16*>(driver.GetDepthBase());
    // A clear depth of 0.0 is stored as 32768, and restoring colour has left it in place.
    EXPECT_EQ(depths[5], 32768u);
    // The depths saved were those of the new frame.
    ASSERT_TRUE(driver.RestoreBufferRegion(depth, 0, 0, 64, 48, 0, 0));
    EXPECT_EQ(depths[5], 0u);
}

TEST_F(SwRegionFixture, RectanglesOutsideTheFrameOrBufferFail)
{
    const Uint32 colour = driver.CreateBufferRegion(0);
    // Never saved: nothing to restore.
    EXPECT_FALSE(driver.RestoreBufferRegion(colour, 0, 0, 4, 4, 0, 0));
    const Sint32 big = std::numeric_limits<Sint32>::max();
    const struct
    {
        // x and y are in the region, fx and fy in the frame. The row with fx 61 and width 4 ends
        // at 65, one past the frame. In the last row 8 + (big - 4) is 2^31 + 3, which would turn
        // negative in 32 bits and pass a simple end check.
        Sint32 x, y, w, h, fx, fy;
    } bad[] = {
        {0, 0, 65, 1, 0, 0},     {0, 0, 4, 4, 61, 0},       {-1, 0, 4, 4, 0, 0},
        {0, 0, 4, 4, 0, -1},     {0, 0, 4, 49, 0, 0},       {0, 0, -4, 4, 8, 8},
        // Position plus size near 2^31 must not wrap back into the frame.
        {1, 0, big, 1, 1, 0},    {0, 8, 1, big - 4, 0, 8},
    };
    for (const auto& c : bad)
    {
        EXPECT_FALSE(driver.SaveBufferRegion(colour, c.x, c.y, c.w, c.h, c.fx, c.fy))
            << c.x << "," << c.y << "," << c.w << "," << c.h << "," << c.fx << "," << c.fy;
    }
    // With the whole frame saved, the restores below can fail only because of their rectangles,
    // not because the region is empty.
    ASSERT_TRUE(driver.SaveBufferRegion(colour, 0, 0, 64, 48, 0, 0));
    for (const auto& c : bad)
        EXPECT_FALSE(driver.RestoreBufferRegion(colour, c.x, c.y, c.w, c.h, c.fx, c.fy))
            << c.x << "," << c.y << "," << c.w << "," << c.h << "," << c.fx << "," << c.fy;
    EXPECT_FALSE(driver.SaveBufferRegion(99, 0, 0, 4, 4, 0, 0));
}

TEST_F(SwRegionFixture, RestoresStampTheTilesTheyCover)
{
    const Uint32 colour = driver.CreateBufferRegion(0);
    ASSERT_TRUE(driver.SaveBufferRegion(colour, 0, 0, 64, 48, 0, 0));
    // Columns 16 to 47 and rows 32 to 47 fill tiles 1 and 2 of tile row 2 exactly, and both get
    // the same word.
    ASSERT_TRUE(driver.RestoreBufferRegion(colour, 16, 32, 32, 16, 16, 32));
    const Uint32 first = Tile(1, 2);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(Tile(2, 2), first);
    EXPECT_EQ(Tile(0, 2), 0u);
    EXPECT_EQ(Tile(3, 2), 0u);
    EXPECT_EQ(Tile(1, 1), 0u);

    // Unaligned: the partly covered tiles are zeroed.
    for (Uint32& word : driver.tileWords)
        word = 0;
    // Columns 8 to 39 cover tile 1 whole, but tiles 0 and 2 only by half.
    ASSERT_TRUE(driver.RestoreBufferRegion(colour, 8, 32, 32, 16, 8, 32));
    EXPECT_EQ(Tile(0, 2), 0u);
    EXPECT_NE(Tile(1, 2), 0u);
    EXPECT_EQ(Tile(2, 2), 0u);

    // The same restore again gives the same signature; a save between changes it.
    ASSERT_TRUE(driver.RestoreBufferRegion(colour, 16, 32, 32, 16, 16, 32));
    EXPECT_EQ(Tile(1, 2), first);
    // This save changes no pixel of the frame and does not touch the part of the region restored
    // next, so the new signature comes from the save itself and not from different pixels.
    ASSERT_TRUE(driver.SaveBufferRegion(colour, 0, 0, 4, 4, 0, 0));
    ASSERT_TRUE(driver.RestoreBufferRegion(colour, 16, 32, 32, 16, 16, 32));
    EXPECT_NE(Tile(1, 2), first);
    EXPECT_NE(Tile(1, 2), 0u);

    // A depth restore leaves the tile words alone.
    const Uint32 depth = driver.CreateBufferRegion(1);
    ASSERT_TRUE(driver.SaveBufferRegion(depth, 0, 0, 64, 48, 0, 0));
    const std::vector<Uint32> before = driver.tileWords;
    ASSERT_TRUE(driver.RestoreBufferRegion(depth, 0, 0, 64, 48, 0, 0));
    EXPECT_EQ(driver.tileWords, before);
}

TEST_F(SwRegionFixture, CaptureClipsToTheFrame)
{
    Register(new cGraphicSystemStandIn());
    // Replaces the frame of SetUp with one larger than the captured area, so that only the
    // negative start is clipped.
    driver.SetupMemoryFrame(120, 100);
    Row(0)[0] = 0xFF112233u;
    Row(89)[89] = 0xFF445566u;
    cKWRefPtr<cIKWBitmap> image;
    // From -10 a length of 100 ends at 90, which leaves 90 x 90 pixels. The image starts at the
    // frame's corner, without a border for the missing ten. Attach takes over the reference that
    // the call returns.
    image.Attach(driver.CaptureScreen(-10, -10, 100, 100, nullptr));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 90u);
    EXPECT_EQ(image->GetHeight(), 90u);
    EXPECT_EQ(image->GetPixel(0, 0), 0xFF112233u);
    EXPECT_EQ(image->GetPixel(89, 89), 0xFF445566u);

    // Into a surface of the caller's, and not into a 16-bit one.
    EXPECT_EQ(driver.CaptureScreen(0, 0, 10, 10, image), image.get());
    cIKWBitmap* shallow = nullptr;
    ASSERT_TRUE(system->CreateBitmap(&shallow));
    cKWRefPtr<cIKWBitmap> held;
    // Attached before Create is checked, so the bitmap is released even if that assertion ends the
    // test.
    held.Attach(shallow);
    ASSERT_TRUE(held->Create(8, 8, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    EXPECT_EQ(driver.CaptureScreen(0, 0, 8, 8, held), nullptr);
}

} // namespace
