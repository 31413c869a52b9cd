/*
 * Paints hand-made images a few pixels wide and compares the resulting pixels, exactly on 32-bit
 * surfaces and within a tolerance on 16-bit ones. Run lists tie the steps together: pairs of
 * packed positions, the row in the upper 16 bits and the column in the lower, the end exclusive; a
 * list that tints carries one strength per pixel after its pair. Building the draw runs first
 * softens the work image and then lists its filled pixels, and drawing follows that list.
 */
#include "region/screen/VYRRegionTilePainting.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "tests/region/RegionTestImages.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
void PaintingTestFill(cKWMemoryPixelSurface& image, const RegionTestRows& rows)
{
    // ASSERT_TRUE can only leave a function that returns void, so it ends this helper and not the
    // test that called it.
    ASSERT_TRUE(FillRegionTestImage(image, rows));
}

std::vector<Uint32> PaintingTestRow(cKWMemoryPixelSurface& image, Uint32 y)
{
    return RegionTestImageRows(image)[y];
}
} // namespace

TEST(RegionTilePainting, BorderAndHighlightTintByTheirValues)
{
    struct Case
    {
        const char* name;
        bool border;
        Uint32 value;
        Uint32 pixel;
        Uint32 expected;
    };
    const Case cases[] = {
        // Toward 0x00FF00C8: green 0 -> 255, red 0xC8 -> 0, blue 0x14 -> 0xC8.
        {"border 255 tints 127/256", true, 255, 0x7FC80014u, 0x7F657F6Du},
        {"border 1 tints nothing", true, 1, 0x7FC80014u, 0x7FC80014u},
        {"highlight 255 tints 255/256", false, 255, 0x7FC80014u, 0x7F01FEC7u},
        {"highlight 0 tints nothing", false, 0, 0x7FC80014u, 0x7FC80014u},
    };
    // Read as red 0, green 0xFF, blue 0xC8. With strength 127/256 the red byte goes from 200 to
    // 200 - 200 x 127 / 256 = 100.8, stored as 0x65, and green from 0 to 126.5, stored as 0x7F.
    const Uint32 colour = 0x0000FFC8u;
    for (const Case& c : cases)
    {
        cKWMemoryPixelSurface image;
        PaintingTestFill(image, {{0, c.pixel}});
        // One run that covers column 1 of row 0 alone, followed by the strength of that single
        // pixel.
        const std::vector<Uint32> runs = {1, 2, c.value};
        if (c.border)
        {
            cKWMemoryPixelSurface source;
            // The source is one column wider than the work image, so the two sizes need not match.
            PaintingTestFill(source, {{0, c.pixel, 0x12345678}});
            VYRPrepareWorkImage(image, source, &runs, colour);
        }
        else
            VYRDrawHighlight(image, 0, 0, runs, colour);
        EXPECT_EQ(PaintingTestRow(image, 0)[1], c.expected) << c.name;
    }
}

TEST(RegionTilePainting, DrawRunsSoftenEdgesAndSplitByOpacity)
{
    cKWMemoryPixelSurface work;
    PaintingTestFill(work, {{0x80000000u, 0xFF0000FFu, 0xFF0000FFu, 0x00000000u, 0x00000000u},
                            {0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x40102030u}});
    // The 99 must be gone afterwards: the list is replaced, not extended.
    std::vector<Uint32> runs{99};
    VYRBuildDrawRuns(work, runs);
    // Over the opaque pixel to its right the first pixel becomes alpha 0xFE, blue 0x7E; an empty
    // pixel left of a translucent one takes it on, and a run in the last column ends with the width.
    EXPECT_EQ(PaintingTestRow(work, 0)[0], 0xFE00007Eu);
    // Its right neighbour counts as the empty pixel it was, although column 4 ends up filled, and
    // the opaque pixel on its left does not spread to it.
    EXPECT_EQ(PaintingTestRow(work, 0)[3], 0u);
    EXPECT_EQ(PaintingTestRow(work, 1)[3], 0x40102030u);
    EXPECT_EQ(PaintingTestRow(work, 1)[2], 0u);
    EXPECT_EQ(PaintingTestRow(work, 0)[4], 0x40102030u) << "takes on the pixel below";
    // Columns 0 and 1 to 2 touch but stay separate runs, since the first is translucent and the
    // others opaque. Row 1 has one run over columns 3 and 4, whose end 5 is the width.
    EXPECT_EQ(runs, (std::vector<Uint32>{0, 1, 1, 3, 4, 5, (1u << 16) + 3, (1u << 16) + 5}));
}

TEST(RegionTilePainting, WorkImageDrawsByItsRunsWithinTheTarget)
{
    cKWMemoryPixelSurface work;
    // The 0x40 colour bytes go in whole, not scaled by the pixel's alpha of 0x80; only what lies
    // beneath is weakened.
    PaintingTestFill(work, {{0x80404040u, 0xFF0000FFu, 0xFF00FF00u}});
    const std::vector<Uint32> runs = {0, 1, 1, 3};
    struct Case
    {
        Sint32 x;
        std::vector<Uint32> row;
    };
    // Under the translucent pixel: 0x40 + 0x80 x 127 / 256 per colour byte, the target's top kept;
    // the opaque run is copied whole and clipped at both edges.
    const Case cases[] = {
        {0, {0x11808080u, 0xFF0000FFu, 0xFF00FF00u, 0x11808080u}},
        {-1, {0xFF0000FFu, 0xFF00FF00u, 0x11808080u, 0x11808080u}},
        {2, {0x11808080u, 0x11808080u, 0x11808080u, 0xFF0000FFu}},
    };
    for (const Case& c : cases)
    {
        cKWMemoryPixelSurface target;
        PaintingTestFill(target, {{0x11808080u, 0x11808080u, 0x11808080u, 0x11808080u}});
        VYRDrawWorkImage(target, c.x, 0, work, runs);
        EXPECT_EQ(PaintingTestRow(target, 0), c.row) << c.x;
    }
}

// A 16-bit tile takes the colours the 32-bit one gets, to the precision of its format.
TEST(RegionTilePainting, SixteenBitTilesGetTheSameColours)
{
    cKWMemoryPixelSurface work;
    PaintingTestFill(work, {{0x80404040u, 0xFF0000FFu, 0xFFFF8000u, 0x00000000u}});
    // Column 3 is in neither list, so it shows how the bare background survives the format.
    const std::vector<Uint32> runs = {0, 1, 1, 3};
    const std::vector<Uint32> highlight = {0, 0x00000003u, 0, 255, 128};
    const Uint32 background = 0xFF808080u;
    cKWMemoryPixelSurface wide;
    PaintingTestFill(wide, {{background, background, background, background}});
    VYRDrawWorkImage(wide, 0, 0, work, runs);
    VYRDrawHighlight(wide, 0, 0, highlight, 0xFFFF00u);
    for (const Uint32 format : {kKWPixelFormat_X1R5G5B5, kKWPixelFormat_R5G6B5})
    {
        cKWMemoryPixelSurface narrow;
        ASSERT_TRUE(narrow.Create(4, 1, cKWPixelFormat(format)));
        cKWPixelArea area;
        ASSERT_TRUE(narrow.Lock(kKWPixelLockWrite, area));
        for (Uint32 x = 0; x < 4; ++x)
            VYRWriteTilePixel(area, x, 0, background);
        // The lock ends before painting, because the painting functions are given the surface and
        // not the locked area.
        narrow.Unlock(kKWPixelLockWrite);
        VYRDrawWorkImage(narrow, 0, 0, work, runs);
        VYRDrawHighlight(narrow, 0, 0, highlight, 0xFFFF00u);
        cKWPixelArea wideArea;
        ASSERT_TRUE(narrow.Lock(kKWPixelLockRead, area));
        ASSERT_TRUE(wide.Lock(kKWPixelLockRead, wideArea));
        for (Uint32 x = 0; x < 4; ++x)
        {
            const Uint32 got = VYRReadTilePixel(area, x, 0);
            const Uint32 want = VYRReadTilePixel(wideArea, x, 0);
            EXPECT_EQ(got >> 24, 0xFFu) << "a 16-bit pixel reads as opaque";
            // A 5-bit channel moves in steps of about 8 (255 / 31), and two paints in a row each
            // round to such a step, so the tolerance is wider than one step.
            for (Uint32 shift = 0; shift < 24; shift += 8)
                EXPECT_NEAR(static_cast<int>(got >> shift & 0xFF),
                            static_cast<int>(want >> shift & 0xFF), 12)
                    << "format " << format << ", pixel " << x << ", byte " << shift / 8;
        }
        wide.Unlock(kKWPixelLockRead);
        narrow.Unlock(kKWPixelLockRead);
    }
}
