/*
 * Checks the pixel routines behind the data maps: clipping, blending, rings, icons, drawing grids
 * through a palette, resampling, footprint averages, overlay cells and premultiplied colours.
 * Drawing tests paint into a small memory surface from RasterSurface and read single pixels back
 * through RasterAt; the others compare returned values or filled grids. Grids are indexed [x][z],
 * with z running down the image, and signed cells look up the palette at 128 plus their value.
 * Expected colours are exact, so a change of rounding in any blend shows here, often as a
 * difference of one.
 */
#include "gameui/datamap/VYRMapRaster.h"
#include "gfx/2d/cKWBitmap.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// A 32-bit memory surface of the 2D module, cleared to the colour.
cKWRefPtr<cIKWBitmap> RasterSurface(Uint32 width, Uint32 height, Uint32 colour = 0)
{
    cKWRefPtr<cIKWBitmap> surface;
    surface.Attach(static_cast<cIKWBitmap*>(cKWBitmap::Create()));
    surface->AddRef();
    // EXPECT and not ASSERT, because a failed ASSERT returns without a value and so can't be used
    // in a function that returns one.
    EXPECT_TRUE(surface->Create(width, height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    surface->Clear(colour, nullptr);
    return surface;
}

Uint32 RasterAt(cIKWBitmap* surface, Sint32 x, Sint32 y)
{
    return VYRMapPixelsOf(surface).At(x, y);
}

} // namespace

TEST(DataMapRaster, PixelRectanglesMeetOnlyWhenTheyOverlap)
{
    struct sCase
    {
        KWRect a, b;
        bool meet;
        KWRect out;
    } cases[] = {
        // Touching at the right edge: right is exclusive.
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {0, 10, 10, 20}, false, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}},
        {{5, 5, 20, 20}, {0, 0, 10, 10}, true, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {9, 9, 11, 11}, true, {9, 9, 10, 10}},
        {{2, 2, 4, 4}, {0, 0, 10, 10}, true, {2, 2, 4, 4}},
    };
    for (const sCase& c : cases)
    {
        // Filled with 7 beforehand, so a miss has to write zeros to pass; leaving the result
        // untouched would fail.
        KWRect out{7, 7, 7, 7};
        EXPECT_EQ(VYRIntersectPixelRects(out, c.a, c.b), c.meet) << c.b.left << "," << c.b.top;
        EXPECT_EQ(out.left, c.out.left);
        EXPECT_EQ(out.top, c.out.top);
        EXPECT_EQ(out.right, c.out.right);
        EXPECT_EQ(out.bottom, c.out.bottom);
    }
}

TEST(DataMapRaster, BlendingRoundsEachChannelAndGrowsTheAlpha)
{
    struct sCase
    {
        // The alpha argument alone sets the strength; the colour's own top byte is ignored, as
        // 0x00ffffff still blends. The results fit a weight of alpha / 256: white at 128 over zero
        // is 255 * 128 / 256 = 127.5, which gives 0x80 in the colours and 0x7f in the alpha. At
        // 255 the old pixel keeps 1 / 256, so white under black leaves 1.
        Uint32 old, colour, alpha, expected;
    } cases[] = {
        // Full alpha of black over white leaves 1 in each channel, not 0.
        {0xffffffff, 0x00000000, 255, 0xff010101},
        {0x12345678, 0xffffffff, 0, 0x12345678},
        {0x00000000, 0x00ffffff, 128, 0x7f808080},
        {0x00000000, 0x00ff0000, 255, 0xfefe0000},
        // An alpha above 255 counts as 255.
        {0xffffffff, 0x00000000, 1000, 0xff010101},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cIKWBitmap> image = RasterSurface(2, 2, c.old);
        VYRBlendPixel(VYRMapPixelsOf(image.get()), 1, 1, c.colour, c.alpha);
        EXPECT_EQ(RasterAt(image.get(), 1, 1), c.expected) << std::hex << c.old << " " << c.colour;
        EXPECT_EQ(RasterAt(image.get(), 0, 0), c.old) << "a neighbour stays";
    }
    // Outside the image nothing is written.
    cKWRefPtr<cIKWBitmap> image = RasterSurface(2, 2, 0);
    // The first x past the right edge. Unchecked, it could land on the first pixel of the next
    // row, so the loop below looks at the whole image and not only at row 0.
    VYRBlendPixel(VYRMapPixelsOf(image.get()), 2, 0, 0xffffffff, 255);
    VYRBlendPixel(VYRMapPixelsOf(image.get()), -1, 0, 0xffffffff, 255);
    for (Sint32 y = 0; y < 2; ++y)
        for (Sint32 x = 0; x < 2; ++x)
            EXPECT_EQ(RasterAt(image.get(), x, y), 0u);
}

TEST(DataMapRaster, FilledRectanglesAreClippedAndTakeTheColoursAlpha)
{
    cKWRefPtr<cIKWBitmap> image = RasterSurface(8, 8, 0xff000000);
    // Clipped to x 6..7 and y 0..1. The colour's top byte is the strength here, so 255 over opaque
    // black gives red 0xfe.
    VYRFillRectBlend(VYRMapPixelsOf(image.get()), {6, -2, 12, 2}, 0xffff0000);
    VYRFillRectBlend(VYRMapPixelsOf(image.get()), {0, 4, 2, 6}, 0x00ffffff);
    EXPECT_EQ(RasterAt(image.get(), 7, 0), 0xfffe0000);
    EXPECT_EQ(RasterAt(image.get(), 6, 1), 0xfffe0000);
    EXPECT_EQ(RasterAt(image.get(), 5, 1), 0xff000000);
    EXPECT_EQ(RasterAt(image.get(), 7, 2), 0xff000000) << "bottom is exclusive";
    EXPECT_EQ(RasterAt(image.get(), 0, 4), 0xff000000) << "a transparent colour blends nothing";
}

TEST(DataMapRaster, RingsHaveFullAlphaOnTheCircleAndFadeOutTwoPixelsAway)
{
    // The centre 15.5 puts pixel centres on whole distances along the row through it.
    struct sCase
    {
        // A centre of 15.5 falls on pixel 16, so along row 16 the distance is x - 16: 10 for pixel
        // 26, 11 for 27 and 12 for 28. The alpha drops evenly over two pixels on either side of
        // the radius, 255, then 127, then 0.
        Sint32 x, y;
        Uint32 expected;
    } cases[] = {
        {26, 16, 0xfefefefe}, // on the circle
        {27, 16, 0x7f7f7f7f}, // one pixel out: alpha 127
        {25, 16, 0x7f7f7f7f}, // one pixel in
        {28, 16, 0x00000000}, // two pixels out: nothing
        {16, 16, 0x00000000}, // the centre
        {16, 6, 0xfefefefe},  // the top of the circle
    };
    cKWRefPtr<cIKWBitmap> image = RasterSurface(40, 40);
    VYRDrawRing(image.get(), 15.5f, 15.5f, 10.0f, 0xffffffff);
    for (const sCase& c : cases)
        EXPECT_EQ(RasterAt(image.get(), c.x, c.y), c.expected) << c.x << "," << c.y;
    EXPECT_FALSE(image->IsLocked());

    // A ring reaching past every edge is clipped; one of no finite size draws nothing.
    cKWRefPtr<cIKWBitmap> small = RasterSurface(4, 4);
    // Nothing is read back: the call itself is the test, since the circle lies wholly outside the
    // 4 x 4 image and its bounds reach far past it.
    VYRDrawRing(small.get(), 1.5f, 1.5f, 30.0f, 0xffffffff);
    const Float32 bad[] = {std::numeric_limits<Float32>::quiet_NaN(),
                           std::numeric_limits<Float32>::infinity()};
    for (const Float32 r : bad)
    {
        cKWRefPtr<cIKWBitmap> clear = RasterSurface(8, 8);
        VYRDrawRing(clear.get(), 4.0f, 4.0f, r, 0xffffffff);
        // The bad value is also tried as a centre. Converting a NaN or an infinity to an integer
        // is undefined in C++, so such input has to be turned away before pixel bounds are formed
        // from it.
        VYRDrawRing(clear.get(), r, 4.0f, 2.0f, 0xffffffff);
        for (Sint32 y = 0; y < 8; ++y)
            for (Sint32 x = 0; x < 8; ++x)
                EXPECT_EQ(RasterAt(clear.get(), x, y), 0u);
    }
}

// An icon two wide and three high, numbered row by row, turned by each quarter: the
// orientation's turns are clockwise and the centre stays where it is given.
TEST(DataMapRaster, IconsAreTurnedByQuartersAboutTheirCentre)
{
    cKWRefPtr<cIKWBitmap> icon = RasterSurface(2, 3);
    // The values 1 to 6 are small enough to survive the blend's rounding: 6 * 255 / 256 is 5.98,
    // which rounds back to 6. Larger ones could come out one lower.
    for (Uint32 i = 0; i < 6; ++i)
        icon->SetPixel(i % 2, i / 2, 0xff000001 + i);
    const struct
    {
        // Turns count modulo four, negative ones too: -1 gives the rows of 3, and 5 those of 1.
        Sint32 orientation;
        std::vector<std::vector<Uint32>> rows;
    } cases[] = {
        {0, {{1, 2}, {3, 4}, {5, 6}}}, {1, {{5, 3, 1}, {6, 4, 2}}},  {2, {{6, 5}, {4, 3}, {2, 1}}},
        {3, {{2, 4, 6}, {1, 3, 5}}},   {-1, {{2, 4, 6}, {1, 3, 5}}}, {5, {{5, 3, 1}, {6, 4, 2}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        cKWRefPtr<cIKWBitmap> image = RasterSurface(10, 10, 0xff000000);
        VYRBlitIcon(image.get(), icon.get(), 5, 5, c.orientation);
        const Sint32 height = Sint32(c.rows.size()), width = Sint32(c.rows[0].size());
        // The halves are rounded down after the turn. Unturned, the icon covers x 4..5 and y 4..6;
        // after a quarter turn it covers x 4..6 and y 4..5.
        const Sint32 left = 5 - width / 2, top = 5 - height / 2;
        size_t drawn = 0;
        for (Sint32 y = 0; y < 10; ++y)
            for (Sint32 x = 0; x < 10; ++x)
            {
                const bool inside = x >= left && x < left + width && y >= top && y < top + height;
                const Uint32 expected =
                    inside ? 0xff000000 | c.rows[size_t(y - top)][size_t(x - left)] : 0xff000000;
                EXPECT_EQ(RasterAt(image.get(), x, y), expected) << x << "," << y;
                drawn += inside;
            }
        // Guards the test itself: the expected box holds all six icon pixels and none fell outside
        // the image.
        EXPECT_EQ(drawn, 6u);
        EXPECT_FALSE(image->IsLocked());
        EXPECT_FALSE(icon->IsLocked());
    }
}

// Each pixel is laid over by its own alpha, and the alpha it leaves grows towards opaque; an icon
// over an edge keeps to the image.
TEST(DataMapRaster, IconsAreComposedByTheirAlphaAndClippedToTheImage)
{
    // Over an empty pixel, alpha 128 leaves 0x80 here, while VYRBlendPixel leaves 0x7f for the
    // same strength, so the two can't be exchanged without changing results.
    const struct
    {
        Uint32 under, pixel, expected;
    } cases[] = {
        {0xff000000, 0x80ffffff, 0xff808080}, // half over opaque black
        {0x00000000, 0x80ffffff, 0x80808080}, // half over nothing: alpha 128
        {0xff204060, 0x00ffffff, 0xff204060}, // a clear pixel leaves it
        {0x40204060, 0xff102030, 0xff102030}, // an opaque one replaces it
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cIKWBitmap> icon = RasterSurface(1, 1, c.pixel);
        cKWRefPtr<cIKWBitmap> image = RasterSurface(3, 3, c.under);
        VYRBlitIcon(image.get(), icon.get(), 1, 1, 0);
        EXPECT_EQ(RasterAt(image.get(), 1, 1), c.expected) << std::hex << c.pixel;
    }
    // Full green over black rounds to 254, as the blend does.
    cKWRefPtr<cIKWBitmap> icon = RasterSurface(4, 4, 0xff00ff00);
    cKWRefPtr<cIKWBitmap> image = RasterSurface(4, 4, 0xff000000);
    // The icon starts at x = 0 - 2 = -2 and y = 3 - 2 = 1, so only x 0..1 and y 1..3 lie in the
    // image. Both the left and the bottom edge are clipped.
    VYRBlitIcon(image.get(), icon.get(), 0, 3, 1);
    for (Sint32 y = 0; y < 4; ++y)
        for (Sint32 x = 0; x < 4; ++x)
            EXPECT_EQ(RasterAt(image.get(), x, y), x < 2 && y >= 1 ? 0xff00fe00u : 0xff000000u)
                << x << "," << y;
}

TEST(DataMapRaster, GridCellsBecomePowerOfTwoBlocksOfThePalette)
{
    struct sBlock
    {
        // A block is the smallest power of two that makes the cells cover the image: 48 cells over
        // 128 pixels need 4, as 48 * 2 = 96 falls short. It is never below 1, even for 300 cells
        // over 256 pixels, and it stops at 1 << 30, because the next doubling would overflow a
        // Sint32.
        Sint32 rows, cols, width, height, bx, by;
    } blocks[] = {
        {64, 64, 256, 256, 4, 4}, {256, 256, 256, 256, 1, 1}, {32, 16, 32, 32, 1, 2},
        {48, 48, 128, 128, 4, 4}, {300, 300, 256, 256, 1, 1}, {1, 1, 0x7fffffff, 8, 1 << 30, 8},
    };
    for (const sBlock& b : blocks)
    {
        Sint32 bx = 0, by = 0;
        VYRMapBlockSize(b.rows, b.cols, b.width, b.height, bx, by);
        EXPECT_EQ(bx, b.bx) << b.rows << " rows over " << b.width;
        EXPECT_EQ(by, b.by) << b.cols << " columns over " << b.height;
    }

    Uint32 palette[256] = {};
    palette[1] = 0xff0000ff;
    palette[2] = 0xff00ff00;
    palette[128] = 0xffff0000;
    // Two rows of two cells over 4 x 4 pixels: x is the outer index, z the row of pixels.
    const tVYRMapGridU8 grid = {{1, 2}, {0, 1}};
    // The fill differs from palette[0], which is 0, so the check at (2, 0) proves that cells of
    // value 0 are painted and that a transparent colour overwrites the pixel instead of blending.
    cKWRefPtr<cIKWBitmap> image = RasterSurface(4, 4, 0x11111111);
    VYRDrawGridU8(grid, image.get(), palette);
    EXPECT_EQ(RasterAt(image.get(), 0, 0), palette[1]);
    EXPECT_EQ(RasterAt(image.get(), 1, 1), palette[1]);
    EXPECT_EQ(RasterAt(image.get(), 0, 2), palette[2]);
    EXPECT_EQ(RasterAt(image.get(), 2, 0), palette[0]);
    EXPECT_EQ(RasterAt(image.get(), 3, 3), palette[1]);
    EXPECT_FALSE(image->IsLocked());
    // Signed cells index from the middle of the palette.
    const tVYRMapGridS8 signedGrid = {{0, -127}};
    VYRDrawGridS8(signedGrid, image.get(), palette);
    EXPECT_EQ(RasterAt(image.get(), 0, 0), palette[128]);
    EXPECT_EQ(RasterAt(image.get(), 0, 3), palette[1]);
}

TEST(DataMapRaster, ResamplingIsBilinearAndHoldsTheEdges)
{
    const tVYRMapGridU8 source = {{0, 100}, {100, 200}};
    // The target's own size sets the resolution; the 7s must all be overwritten.
    tVYRMapGridU8 fine(4, std::vector<Uint8>(4, 7));
    VYRResampleGridU8(fine, source);
    struct sCase
    {
        // Samples sit at cell centres: target index i reads the source at (i + 0.5) / 2 - 0.5,
        // which is -0.25, 0.25, 0.75 and 1.25, held to 0..1 at the ends. So fine[0][1] is a
        // quarter of the way from 0 to 100, that is 25.
        size_t x, z;
        Uint8 value;
    } cases[] = {{0, 0, 0}, {3, 3, 200}, {1, 1, 50}, {0, 1, 25}, {3, 0, 100}, {2, 2, 150}};
    for (const sCase& c : cases)
        EXPECT_EQ(fine[c.x][c.z], c.value) << c.x << "," << c.z;

    // The full signed range: a quarter of the way is -128 + 255 / 4 = -64.25, stored as -64. The
    // step of 255 does not fit a Sint8, so the arithmetic has to be wider than the cells.
    const tVYRMapGridS8 signedSource = {{-128, 127}};
    tVYRMapGridS8 signedFine(1, std::vector<Sint8>(4, 0));
    VYRResampleGridS8(signedFine, signedSource);
    EXPECT_EQ(signedFine[0][0], -128);
    EXPECT_EQ(signedFine[0][1], -64);
    EXPECT_EQ(signedFine[0][3], 127);
}

TEST(DataMapRaster, FootprintAveragesRoundAwayFromZeroAndNeverGiveZero)
{
    struct sCase
    {
        // Halves go away from zero: 7 / 2 gives 4 and -7 / 2 gives -4. A result that would round
        // to 0 becomes 1 or -1 by the sign of the sum, and a sum of 0 gives 1.
        Sint64 sum, count;
        Sint32 average;
    } cases[] = {
        {0, 4, 1},   {1, 4, 1},   {7, 2, 4},   {6, 4, 2},
        {-7, 2, -4}, {-1, 4, -1}, {-6, 4, -2}, {255 * 9, 9, 255},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(VYRFootprintAverage(c.sum, c.count), c.average) << c.sum << " / " << c.count;

    // A footprint partly outside the grid averages the cells inside.
    const tVYRMapGridU8 grid = {{10, 20, 30}, {40, 50, 60}};
    tVYRMapGridU8 out;
    // Unlike the pixel rectangles, footprints include their right and bottom cells. {1, 1, 5, 2}
    // keeps cells [1][1] and [1][2] of this grid, so the average is (50 + 60) / 2 = 55; with an
    // exclusive bottom it would be 50. Cells under no footprint are copied, such as the 20.
    VYRAverageFootprintsU8(out, grid, {{1, 1, 5, 2}, {0, 0, 0, 0}}, 2, 3, 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1][1], 55);
    EXPECT_EQ(out[1][2], 55);
    EXPECT_EQ(out[0][1], 20);
    EXPECT_EQ(out[0][0], 10);
}

TEST(DataMapRaster, OverlayCellsAreThoseAtTheMinimumWithVisibleColours)
{
    Uint32 palette[256] = {};
    palette[5] = 0x80ff0000;
    palette[7] = 0x00ffffff; // transparent white is no colour
    palette[133] = 0xff00ff00;
    const tVYRMapGridU8 grid = {{5, 0}, {5, 7}};
    std::vector<sVYRMapCell> cells;
    std::vector<Uint32> colours;
    // The minimum of 0 lets all four cells through, so the colours decide: the 0 and the 7 map to
    // colours with no alpha and are dropped. The two 5s remain, in order of x.
    VYRCollectOverlayCellsU8(grid, palette, 0, cells, colours);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1].x, 1);
    EXPECT_EQ(cells[1].z, 0);
    EXPECT_EQ(colours[0], palette[5]);
    cells.clear();
    colours.clear();
    // The 7 does reach this minimum, but its transparent colour still leaves it out.
    VYRCollectOverlayCellsU8(grid, palette, 6, cells, colours);
    EXPECT_TRUE(cells.empty()) << "below the minimum";
    const tVYRMapGridS8 signedGrid = {{5}};
    // The signed 5 reads palette[128 + 5], not palette[5].
    VYRCollectOverlayCellsS8(signedGrid, palette, 0, cells, colours);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0], palette[133]);
}

TEST(DataMapRaster, PremultiplyingScalesTheColourByItsAlpha)
{
    struct sCase
    {
        // The alpha byte is kept and the colours are scaled by alpha / 256, rounded to nearest:
        // 0xff at 0x80 is 127.5, giving 0x80, and at 0x01 it is 0.996, giving 1. An opaque white
        // therefore drops to 0xfe.
        Uint32 colour, expected;
    } cases[] = {{0x80ff8000, 0x80804000},
                 {0xffffffff, 0xfffefefe},
                 {0x00ffffff, 0x00000000},
                 {0x01ff0000, 0x01010000}};
    for (const sCase& c : cases)
        EXPECT_EQ(VYRPremultiplyColour(c.colour), c.expected) << std::hex << c.colour;
}
