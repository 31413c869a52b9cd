/*
 * Checks the steps that turn a region tile and its city pictures into something drawable: painter
 * order, placement on the region picture, shifting by part of a pixel, putting the mask into
 * alpha, run lists and the label position. The pictures are tiny and made from rules, so expected
 * pixels can be worked out by hand. The last test runs the whole preparation on one record, where
 * the earlier steps have to fit together.
 */
#include "region/cIVYRRegion.h"
#include "region/screen/VYRRegionTileImages.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "tests/region/RegionTestImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
void TileTestSize(cIKWPixelSurface& image, Uint32& width, Uint32& height)
{
    // A fatal assertion needs a function that returns nothing, hence the reference parameters. It
    // leaves just this helper, so callers start both sizes at 0.
    ASSERT_TRUE(VYRGetImageSize(&image, width, height));
}

const VYRImageMaker& kTileTestMaker = RegionTestImageMaker();
} // namespace

TEST(RegionTileRecords, PainterOrderSortsBySumThenX)
{
    struct Case
    {
        sVYRRegionTile a;
        sVYRRegionTile b;
        bool aFirst;
    };
    // The order compares x + z + the tile's side, which is 1, 2 or 4 for size codes 0, 1 and 2; on
    // a tie the smaller x goes first.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, false}, // equal sums: the smaller x first
        {{0, 1, 0}, {1, 0, 0}, true},
        {{0, 0, 2}, {3, 0, 0}, true},  // 0 + 0 + 4 against 3 + 0 + 1: equal, x decides
        {{0, 0, 1}, {2, 0, 0}, true},  // 2 < 3
        {{5, 5, 0}, {0, 0, 2}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VYRIsBeforeInPainterOrder(c.a, c.b), c.aFirst)
            << c.a.x << "," << c.a.z << "," << c.a.sizeCode;
    }
    // The sums are 2, 10, 2 and 1, so (0, 0) leads, the tie puts (0, 1) before (1, 0), and (4, 4)
    // comes last.
    std::vector<sVYRRegionTile> tiles = {{1, 0, 0}, {4, 4, 1}, {0, 1, 0}, {0, 0, 0}};
    VYRSortIntoPainterOrder(tiles);
    EXPECT_EQ(tiles[0].x, 0);
    EXPECT_EQ(tiles[0].z, 0);
    EXPECT_EQ(tiles[1].z, 1);
    EXPECT_EQ(tiles[2].x, 1);
    EXPECT_EQ(tiles[3].x, 4);
}

TEST(RegionTileRecords, RecordPlacesTileOnRegionPicture)
{
    const sVYRTileRecord small = VYRMakeTileRecord({0, 0, 0});
    EXPECT_FLOAT_EQ(small.anchorX, -37.49f);
    EXPECT_FLOAT_EQ(small.anchorY, 64.0f);
    EXPECT_EQ(small.farX, 0);
    EXPECT_EQ(small.farZ, 0);
    const sVYRTileRecord large = VYRMakeTileRecord({2, 1, 2});
    // Size code 2 covers 4 cells, so the far cells are 2 + 4 - 1 = 5 and 1 + 4 - 1 = 4.
    EXPECT_EQ(large.farX, 5);
    EXPECT_EQ(large.farZ, 4);
    // The left edge comes from the near x, 2, and the end of the far z, 4 + 1 = 5; the height
    // below uses the far ends in both directions, 5 and 6.
    EXPECT_FLOAT_EQ(large.anchorX, 5.0f * -37.49f + 2.0f * 90.51f);
    EXPECT_FLOAT_EQ(large.anchorY, 5.0f * 45.25f + 6.0f * 18.75f);
    EXPECT_EQ(large.prepared, 0);
    // Size code 1 has an image style of its own; codes 0 and 2 share style 0.
    EXPECT_EQ(VYRTileImageStyle(1), 1u);
    EXPECT_EQ(VYRTileImageStyle(0), 0u);
    EXPECT_EQ(VYRTileImageStyle(2), 0u);
}

TEST(RegionTileImages, TapWeightsSumExactly)
{
    struct Case
    {
        float f;
        Sint32 before;
        Sint32 at;
    };
    const Case cases[] = {
        {1.0f, 16384, 0}, {0.0f, 0, 16384}, {0.5f, 8192, 8192}, {0.3f, 4916, 11468},
    };
    for (const Case& c : cases)
    {
        Sint32 weights[2];
        VYRGetTapWeights(c.f, weights);
        EXPECT_EQ(weights[0], c.before) << c.f;
        EXPECT_EQ(weights[1], c.at) << c.f;
    }
    for (float f = 0.0f; f <= 1.0f; f += 0.0137f)
    {
        Sint32 weights[2];
        // The sum must be exact for fractions that do not divide evenly, too, or a blend of two
        // equal pixels would not give the same pixel back.
        VYRGetTapWeights(f, weights);
        EXPECT_EQ(weights[0] + weights[1], kVYRTapWeightOne) << f;
    }
}

TEST(RegionTileImages, WholePixelShiftMovesImageIntoEnlargedFrame)
{
    const auto source = MakeRegionTestImage(3, 2, [](Uint32 x, Uint32 y) {
        // Every pixel and every channel gets a different value, so a swapped channel or a picture
        // moved to the wrong place shows up.
        return 0x01020304u * (x + 1) + 0x10000000u * y;
    });
    const auto shifted = VYRShiftImage(source.get(), 1.0f, 1.0f, kTileTestMaker);
    ASSERT_TRUE(shifted);
    Uint32 width = 0, height = 0;
    TileTestSize(*shifted, width, height);
    // The frame grows by 2 in both directions, which leaves room for a shift of up to one pixel
    // and its blended edge.
    ASSERT_EQ(width, 5u);
    ASSERT_EQ(height, 4u);
    for (Uint32 y = 0; y < 4; ++y)
        for (Uint32 x = 0; x < 5; ++x)
        {
            const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 2;
            const Uint32 expected = inside ? RegionTestPixel(*source, x - 1, y - 1) : 0;
            EXPECT_EQ(RegionTestPixel(*shifted, x, y), expected) << x << "," << y;
        }
}

TEST(RegionTileImages, HalfPixelShiftBlendsEveryChannelAndFadesTheEdge)
{
    const auto source = MakeRegionTestImage(1, 1, [](Uint32, Uint32) { return 0xFF8001FFu; });
    const auto shifted = VYRShiftImage(source.get(), 0.5f, 1.0f, kTileTestMaker);
    ASSERT_TRUE(shifted);
    // Half of each byte, rounded: 0xFF -> 0x80, 0x80 -> 0x40, 0x01 -> 0x01.
    EXPECT_EQ(RegionTestPixel(*shifted, 1, 1), 0x80400180u);
    // A single source pixel is spread over two columns, half to each; the row moves by a whole
    // pixel, so row 0 stays empty.
    EXPECT_EQ(RegionTestPixel(*shifted, 0, 1), 0x80400180u);
    EXPECT_EQ(RegionTestPixel(*shifted, 2, 1), 0u);
    EXPECT_EQ(RegionTestPixel(*shifted, 1, 0), 0u);
    // A missing source and a maker that yields no image both give a null result.
    EXPECT_FALSE(VYRShiftImage(nullptr, 1.0f, 1.0f, kTileTestMaker));
    EXPECT_FALSE(VYRShiftImage(source.get(), 1.0f, 1.0f, [] { return nullptr; }));
}

TEST(RegionTileImages, ComposePutsMaskSilhouetteIntoAlpha)
{
    const auto colour = MakeRegionTestImage(3, 2, [](Uint32, Uint32) { return 0x11223344u; });
    // The mask's lowest byte, here the column number, replaces the alpha. The sizes differ on
    // purpose: the pictures overlap in 2 by 2 pixels, and the mask's third row has no colour
    // beneath it.
    const auto mask = MakeRegionTestImage(2, 3, [](Uint32 x, Uint32) { return 0xAABBCC00u + x; });
    VYRComposeColourAndMask(*colour, *mask);
    EXPECT_EQ(RegionTestPixel(*colour, 0, 0), 0x00223344u);
    EXPECT_EQ(RegionTestPixel(*colour, 1, 1), 0x01223344u);
    // Outside the mask the colour stays as it was.
    EXPECT_EQ(RegionTestPixel(*colour, 2, 0), 0x11223344u);
}

TEST(RegionTileImages, RunListsSelectTheirChannel)
{
    // Row 0: silhouette at columns 1-2 and 4 (the last column); row 1: none.
    const auto mask = MakeRegionTestImage(5, 2, [](Uint32 x, Uint32 y) -> Uint32 {
        if (y == 1)
            return 0;
        if (x == 1 || x == 2)
            return 0x00070000u | (x << 8) | 0xFF;
        return x == 4 ? 0x00000901u : 0;
    });
    std::vector<Uint32> runs;
    VYRBuildRunList(*mask, 0, false, runs);
    // Pairs of first column and one past the last, so the run that reaches the edge ends at 5, the
    // width. The list is replaced by every call, not extended.
    EXPECT_EQ(runs, (std::vector<Uint32>{1, 3, 4, 5}));
    VYRBuildRunList(*mask, 8, true, runs);
    // With values asked for, each pair is followed by one channel value per pixel: columns 1 and 2
    // hold 1 and 2, and column 4 holds 9.
    EXPECT_EQ(runs, (std::vector<Uint32>{1, 3, 1, 2, 4, 5, 9}));
    VYRBuildRunList(*mask, 16, true, runs);
    // Column 4 has nothing in this channel, so its run is missing: the chosen channel decides what
    // belongs to a run.
    EXPECT_EQ(runs, (std::vector<Uint32>{1, 3, 7, 7}));
    const auto lower = MakeRegionTestImage(3, 3, [](Uint32 x, Uint32 y) { return y == 2 && x > 0 ? 1u : 0u; });
    VYRBuildRunList(*lower, 0, false, runs);
    // The row sits in the upper 16 bits of both the start and the end.
    EXPECT_EQ(runs, (std::vector<Uint32>{(2u << 16) + 1, (2u << 16) + 3}));
}

TEST(RegionTileImages, LabelAnchorIsWeightedSilhouetteCentre)
{
    // Weight 3 at (1, 0) and 1 at (5, 2); the other channels do not count.
    const auto mask = MakeRegionTestImage(7, 4, [](Uint32 x, Uint32 y) -> Uint32 {
        if (x == 1 && y == 0)
            return 0xFFFFFF03u;
        if (x == 5 && y == 2)
            return 0x00000001u;
        return 0xFFFFFF00u;
    });
    // Neither is a possible answer, so a call that writes nothing is noticed.
    Sint32 x = -1, y = -1;
    VYRGetLabelAnchor(*mask, x, y);
    EXPECT_EQ(x, 2); // (3 + 5 + 2) / 4
    EXPECT_EQ(y, 1); // (0 + 2 + 2) / 4
    // The lowest byte is 0 everywhere, so there is no weight to divide by and the middle of the
    // picture is used: 7 / 2 = 3 and 5 / 2 = 2.
    const auto empty = MakeRegionTestImage(7, 5, [](Uint32, Uint32) { return 0xFFFF00u << 8; });
    VYRGetLabelAnchor(*empty, x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
}

TEST(RegionTileImages, CityImagesAcceptedOnlyWhenTheyFit)
{
    const auto image = [](Uint32 w, Uint32 h) { return MakeRegionTestImage(w, h, [](Uint32, Uint32) { return 0u; }); };
    struct Case
    {
        const char* name;
        Uint32 colourW, maskW, secondW, secondMaskW; // widths, 0 for none; height 2
        bool accepted;
        bool secondKept;
    };
    // The first pair decides acceptance. A second pair that is incomplete or of another size is
    // dropped as a whole without rejecting the record. A width of 65536 is refused because a run's
    // end column would no longer fit in 16 bits and would spill into the row.
    const Case cases[] = {
        {"pair", 4, 4, 0, 0, true, false},
        {"sizes differ", 4, 5, 0, 0, false, false},
        {"no mask", 4, 0, 0, 0, false, false},
        {"second pair", 4, 4, 4, 4, true, true},
        {"lone second", 4, 4, 4, 0, true, false},
        {"second of another size", 4, 4, 3, 3, true, false},
        {"too wide for the run lists", 65536, 65536, 0, 0, false, false},
    };
    for (const Case& c : cases)
    {
        sVYRTileRecord record;
        if (c.colourW)
            record.colourImage = image(c.colourW, 2);
        if (c.maskW)
            record.maskImage = image(c.maskW, 2);
        if (c.secondW)
            record.secondColourImage = image(c.secondW, 2);
        if (c.secondMaskW)
            record.secondMaskImage = image(c.secondMaskW, 2);
        EXPECT_EQ(VYRAcceptCityImages(record), c.accepted) << c.name;
        // What a rejected record still holds is left open, so it is not checked.
        if (c.accepted)
        {
            EXPECT_EQ(record.secondColourImage != nullptr, c.secondKept) << c.name;
            EXPECT_EQ(record.secondMaskImage != nullptr, c.secondKept) << c.name;
        }
    }
}

TEST(RegionTileImages, PreparedRecordCarriesShiftedPicturesAndRuns)
{
    sVYRTileRecord record = VYRMakeTileRecord({0, 0, 0});
    record.colourImage = MakeRegionTestImage(4, 3, [](Uint32, Uint32) { return 0x00336699u; });
    record.maskImage = MakeRegionTestImage(4, 3, [](Uint32, Uint32) { return 0x00FFFFFFu; });
    VYRPrepareTileImages(record, kTileTestMaker);
    ASSERT_TRUE(record.colourImage && record.maskImage && record.workImage);
    Uint32 width = 0, height = 0;
    TileTestSize(*record.workImage, width, height);
    EXPECT_EQ(width, 6u);
    EXPECT_EQ(height, 5u);
    // The anchor (-37.49, 64.0) leaves 0.49 of a pixel in x and a whole pixel in y.
    EXPECT_EQ(RegionTestPixel(*record.colourImage, 2, 2), 0xFF336699u);
    EXPECT_EQ(RegionTestPixel(*record.colourImage, 2, 0), 0u);
    EXPECT_FALSE(record.runList0.empty());
    // The whole-pixel shift leaves row 0 empty, so runs begin in row 1. The partial shift spreads
    // 4 columns over 5, from 0 to the exclusive end 5, and the 3 rows end at row 3.
    EXPECT_EQ(record.runList0.front(), (1u << 16) + 0);
    EXPECT_EQ(record.runList0.back(), (3u << 16) + 5);
    // The mask is white, so its channels have the same runs and both lists the same length.
    EXPECT_EQ(record.runList8.size(), record.runList16.size());
    EXPECT_FALSE(record.secondColourImage);
}
