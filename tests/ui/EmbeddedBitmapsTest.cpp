#include "ui/fonts/scaler/EmbeddedBitmaps.h"
#include "tests/ui/ScalerTestSupport.h"
#include "ui/fonts/scaler/ScalerContext.h"
#include "ui/fonts/scaler/ScalerFont.h"
#include "ui/fonts/scaler/ScalerMemory.h"

using namespace FontSamples;

namespace
{

cBytes _Join(cBytes bytes, const cBytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

// A byte-aligned one-bit image of format 1.
sSbitImage _Image(Uint16 glyph, Uint8 height, Uint8 width, const cBytes& rows, Sint8 bearingX = 1,
                  Sint8 bearingY = 2, Uint8 advance = 3)
{
    return {glyph, _Join(SbitSmallMetrics(height, width, bearingX, bearingY, advance), rows)};
}

// The image rows as bytes, top row first.
std::vector<cBytes> _Rows(const SbitGlyph& glyph)
{
    std::vector<cBytes> rows;
    for (Sint32 row = 0; row < glyph.height && glyph.bits; ++row)
        rows.emplace_back(glyph.bits + row * glyph.rowBytes,
                          glyph.bits + (row + 1) * glyph.rowBytes);
    return rows;
}

// Locates and builds the glyph through the opened font's tables; the rows of its image.
std::vector<cBytes> _Build(cOpenedFont& opened, Uint16 glyph, Uint16 ppem, bool eightBit,
                           SbitGlyph* record = nullptr)
{
    std::vector<cBytes> rows;
    SbitGlyph found{};
    ScalerFont* font = opened.font;
    const int error =
        RunScalerGuarded(opened.memory,
                         [&]
                         {
                             if (!SbitLocateGlyph(font->bitmapLocations, font->bitmapScales,
                                                  font->stream, glyph, ppem, ppem, &found))
                                 return;
                             SbitBuildGlyph(font->bitmapLocations, font->bitmapScales, &found,
                                            font->stream, font->bitmapDataOffset, eightBit, 0, 126);
                             rows = _Rows(found);
                             ScalerFree(opened.memory, found.bits);
                             found.bits = nullptr;
                         });
    EXPECT_EQ(error, 0);
    if (error)
        opened.Forget();
    if (record)
        *record = found;
    return rows;
}

} // namespace

TEST(EmbeddedBitmaps, ChoosesAStrikeByCost)
{
    const sSbitImage image = _Image(1, 1, 1, {0x80});
    const std::vector<sSbitStrike> strikes = {{11, 11, 1, {{1, 1, {image}}}},
                                              {14, 14, 1, {{1, 1, {image}}}}};
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(SmallFontWithStrikes(strikes, {{13, 13, 11, 11}, {20, 20, 9, 9}}), false),
              0);
    SbitLocationTable* location = opened.font->bitmapLocations;
    ASSERT_NE(location, nullptr);
    ASSERT_EQ(location->strikeCount, 2u);
    ASSERT_NE(opened.font->bitmapScales, nullptr);
    struct sCase
    {
        Uint16 ppem;
        bool nearest;
        // 0 for none.
        Uint8 strike;
    };
    const sCase cases[] = {
        {11, false, 11},
        {12, false, 0},
        // 14 costs 2 + 2, 11 costs 4 + 4.
        {12, true, 14},
        {10, true, 11},
        {30, true, 14},
        // Through the scaling table.
        {13, false, 11},
        // The substitute 9 has no strike: the nearest to 9.
        {20, false, 0},
        {20, true, 11},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.ppem << (test.nearest ? " nearest" : ""));
        location->nearestAllowed = test.nearest;
        SbitGlyph glyph{};
        const SbitStrike* strike =
            SbitFindStrike(location, opened.font->bitmapScales, test.ppem, test.ppem, &glyph);
        EXPECT_EQ(strike ? strike->ppemX : 0, test.strike);
        if (strike)
        {
            EXPECT_EQ(glyph.requestedX, test.ppem);
            EXPECT_EQ(glyph.strikeX, test.strike);
        }
    }
}

TEST(EmbeddedBitmaps, LineMetricsAtTheRequestedSize)
{
    sSbitStrike strike{10, 10, 1, {{1, 1, {_Image(1, 1, 1, {0x80})}}}};
    strike.ascender = 8;
    strike.descender = -3;
    strike.widthMax = 10;
    strike.caretNumerator = 1;
    strike.caretDenominator = 0;
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(SmallFontWithStrikes({strike}, {{20, 20, 10, 10}}), false), 0);
    SbitLineRecord horizontal{}, vertical{};
    SbitLineMetrics(opened.font->bitmapLocations, opened.font->bitmapScales, 20, 20, &horizontal,
                    &vertical);
    EXPECT_EQ(horizontal.valid, 1);
    EXPECT_EQ(horizontal.ascender, 16);
    // Negative values scale by magnitude.
    EXPECT_EQ(horizontal.descender, -6);
    EXPECT_EQ(horizontal.widthMax, 20);
    // 2 doubled until it reaches 0x10000.
    EXPECT_EQ(horizontal.caretNumerator, 0x10000);
    EXPECT_EQ(horizontal.caretDenominator, 0);
    EXPECT_EQ(vertical.ascender, 16);
    SbitLineMetrics(opened.font->bitmapLocations, opened.font->bitmapScales, 12, 12, &horizontal,
                    &vertical);
    EXPECT_EQ(horizontal.valid, 0);
    EXPECT_EQ(vertical.valid, 0);

    // The context takes the strike's metrics when it may use strikes.
    Sint32 matrix[4] = {20 << 16, 0, 0, 20 << 16};
    ScalerSetTransform(opened.context, 0, 72, 72, matrix, 1, &opened.error);
    ASSERT_EQ(opened.error, 0);
    EXPECT_EQ(opened.context->ascender.y, 16 << 16);
    EXPECT_EQ(opened.context->descender.y, -6 << 16);
    EXPECT_EQ(opened.context->advanceMax.x, 20 << 16);
}

TEST(EmbeddedBitmaps, EveryIndexFormatFindsItsGlyph)
{
    const cBytes big = SbitBigMetrics(2, 3, 0, 2, 4);
    struct sCase
    {
        Uint16 indexFormat, imageFormat;
        std::vector<sSbitImage> images;
        cBytes bigMetrics;
        Uint16 glyph;
        std::vector<cBytes> rows;
    };
    const sCase cases[] = {
        {1,
         1,
         {_Image(1, 1, 3, {0x20}), _Image(2, 2, 3, {0x40, 0xE0}), _Image(3, 1, 3, {0x80})},
         {},
         2,
         {{0x40}, {0xE0}}},
        {3,
         1,
         {_Image(1, 1, 3, {0x20}), _Image(2, 2, 3, {0x40, 0xE0}), _Image(3, 1, 3, {0x80})},
         {},
         3,
         {{0x80}}},
        // Bit-aligned 2 × 3 images of one byte.
        {2, 5, {{1, {0x5C}}, {2, {0xBC}}, {3, {0x00}}}, big, 2, {{0xA0}, {0xE0}}},
        // The middle of the list, ending at the next entry.
        {4,
         1,
         {_Image(1, 1, 3, {0x20}), _Image(5, 2, 3, {0x40, 0xE0}), _Image(9, 1, 3, {0x80})},
         {},
         5,
         {{0x40}, {0xE0}}},
        {5, 5, {{1, {0x5C}}, {4, {0xB8}}, {7, {0xFC}}}, big, 7, {{0xE0}, {0xE0}}},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "index format " << test.indexFormat);
        const sSbitStrike strike{
            10, 10, 1, {{test.indexFormat, test.imageFormat, test.images, test.bigMetrics}}};
        cOpenedFont opened;
        ASSERT_EQ(opened.Open(SmallFontWithStrikes({strike}), false), 0);
        SbitGlyph record{};
        EXPECT_EQ(_Build(opened, test.glyph, 10, false, &record), test.rows);
        EXPECT_EQ(record.imageFormat, test.imageFormat);
        // A glyph between the listed ones, and one outside the strike.
        EXPECT_TRUE(_Build(opened, 0, 10, false).empty());
        EXPECT_TRUE(_Build(opened, 12, 10, false).empty());
    }
}

TEST(EmbeddedBitmaps, ImageFormatsAndBitDepths)
{
    struct sCase
    {
        const char* name;
        Uint16 imageFormat;
        Uint8 bitDepth;
        Uint8 height, width;
        cBytes rows;
        bool eightBit;
        std::vector<cBytes> expected;
    };
    const sCase cases[] = {
        {"byte-aligned",
         1,
         1,
         2,
         10,
         {0xFF, 0xC0, 0x80, 0x40},
         false,
         {{0xFF, 0xC0}, {0x80, 0x40}}},
        {"bit-aligned", 2, 1, 2, 10, {0xFF, 0xE0, 0x10}, false, {{0xFF, 0xC0}, {0x80, 0x40}}},
        {"big metrics, byte-aligned", 6, 1, 1, 3, {0xA0}, false, {{0xA0}}},
        {"big metrics, bit-aligned", 7, 1, 2, 3, {0xAC}, false, {{0xA0}, {0x60}}},
        {"one bit to eight", 1, 1, 1, 3, {0xA0}, true, {{126, 0, 126}}},
        // Values 0 to 3: monochrome from 1 up.
        {"two bits", 1, 2, 1, 4, {0x1B}, false, {{0x70}}},
        {"two bits to eight", 1, 2, 1, 4, {0x1B}, true, {{0, 42, 84, 126}}},
        {"four bits", 2, 4, 1, 2, {0x7F}, true, {{59, 126}}},
        {"unknown format", 3, 1, 1, 3, {0xA0}, false, {}},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        const bool big = test.imageFormat == 6 || test.imageFormat == 7;
        const cBytes metrics = big ? SbitBigMetrics(test.height, test.width, 0, 0, 5)
                                   : SbitSmallMetrics(test.height, test.width, 0, 0, 5);
        const sSbitStrike strike{
            10, 10, test.bitDepth, {{1, test.imageFormat, {{1, _Join(metrics, test.rows)}}}}};
        cOpenedFont opened;
        ASSERT_EQ(opened.Open(SmallFontWithStrikes({strike}), false), 0);
        EXPECT_EQ(_Build(opened, 1, 10, test.eightBit), test.expected);
    }
}

TEST(EmbeddedBitmaps, CompositesAreClippedAndNestAtMost16Deep)
{
    // Glyph 1: 2 × 2 full. Glyph 2 (format 9, 4 × 8): glyph 1 at (0, 0), at (7, 3) half outside,
    // at (20, 20) wholly outside. Glyph 3 (format 8) names itself.
    const cBytes square = SbitSmallMetrics(2, 2, 0, 2, 2);
    cBytes composite = _Join(SbitBigMetrics(4, 8, 0, 4, 8), {0, 3});
    for (const cBytes& part : {cBytes{0, 1, 0, 0}, cBytes{0, 1, 7, 3}, cBytes{0, 1, 20, 20}})
        composite = _Join(composite, part);
    cBytes self = _Join(SbitSmallMetrics(2, 2, 0, 2, 2), {0, 0, 1, 0, 3, 0, 0});
    const sSbitStrike strike{10,
                             10,
                             1,
                             {{1, 1, {{1, _Join(square, {0xC0, 0xC0})}}},
                              {1, 9, {{2, composite}}},
                              {1, 8, {{3, self}}}}};
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(SmallFontWithStrikes({strike}), false), 0);
    EXPECT_EQ(_Build(opened, 2, 10, false), (std::vector<cBytes>{{0xC0}, {0xC0}, {0x00}, {0x01}}));
    EXPECT_EQ(_Build(opened, 2, 10, true), (std::vector<cBytes>{{126, 126, 0, 0, 0, 0, 0, 0},
                                                                {126, 126, 0, 0, 0, 0, 0, 0},
                                                                {0, 0, 0, 0, 0, 0, 0, 0},
                                                                {0, 0, 0, 0, 0, 0, 0, 126}}));
    EXPECT_EQ(_Build(opened, 3, 10, false), (std::vector<cBytes>{{0x00}, {0x00}}));
}

TEST(EmbeddedBitmaps, ImagesOfAnotherSizeAreRescaled)
{
    const sSbitStrike strike{10, 10, 1, {{1, 1, {_Image(1, 2, 2, {0x80, 0x40}, 1, 2, 3)}}}};
    cOpenedFont opened;
    ASSERT_EQ(
        opened.Open(SmallFontWithStrikes({strike}, {{20, 20, 10, 10}, {5, 5, 10, 10}}), false), 0);
    SbitGlyph record{};
    EXPECT_EQ(_Build(opened, 1, 20, false, &record),
              (std::vector<cBytes>{{0xC0}, {0xC0}, {0x30}, {0x30}}));
    EXPECT_EQ(record.horiBearingX, 2);
    EXPECT_EQ(record.horiBearingY, 4);
    EXPECT_EQ(record.horiAdvance, 6);
    EXPECT_EQ(_Build(opened, 1, 5, false), (std::vector<cBytes>{{0x80}}));
}

TEST(EmbeddedBitmaps, RenderingTakesTheStrikeWhenAllowed)
{
    const sSbitStrike strike{10, 10, 1, {{1, 1, {_Image(1, 2, 3, {0xA0, 0x40}, 1, 2, 4)}}}};
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(SmallFontWithStrikes({strike}), false), 0);
    Sint32 matrix[4] = {10 << 16, 0, 0, 10 << 16};
    for (const int allowed : {1, 0})
    {
        SCOPED_TRACE(allowed);
        ScalerSetTransform(opened.context, 0, 72, 72, matrix, allowed, &opened.error);
        ScalerRenderGlyph(opened.context, 'A', 0, 0, 0, kScalerRenderBitmap, &opened.error);
        ASSERT_EQ(opened.error, 0);
        const ScalerContext* context = opened.context;
        EXPECT_EQ(context->fromEmbeddedBitmap, allowed);
        if (!allowed)
            continue;
        EXPECT_EQ(context->bitmapWidth, 3);
        EXPECT_EQ(context->bitmapHeight, 2);
        EXPECT_EQ(context->bitmapLeft, 64);
        EXPECT_EQ(context->bitmapTop, 128);
        EXPECT_EQ(context->advance.x, 4 << 16);
        EXPECT_EQ(context->bitmap[0], 0xA0);
        EXPECT_EQ(context->bitmap[1], 0x40);
        // Glyph 2 has no image: its outline is drawn.
        ScalerRenderGlyph(opened.context, 'B', 0, 0, 0, kScalerRenderBitmap, &opened.error);
        ASSERT_EQ(opened.error, 0);
        EXPECT_EQ(context->fromEmbeddedBitmap, 0);
        EXPECT_GT(context->bitmapWidth, 0);
    }
}

TEST(EmbeddedBitmaps, TheSampleStrikesRender)
{
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(SmallFontWithSampleStrikes(), false), 0);
    // Glyph and size: 1 to 3 at 12 pixels, and at 14 through the scaling table; 1, 2 and 4 at 16.
    const std::pair<Uint32, Sint32> drawn[] = {{1, 12}, {2, 12}, {3, 12}, {3, 14},
                                               {1, 16}, {2, 16}, {4, 16}};
    for (const auto& [glyph, ppem] : drawn)
    {
        SCOPED_TRACE(testing::Message() << glyph << " at " << ppem);
        Sint32 matrix[4] = {ppem << 16, 0, 0, ppem << 16};
        ScalerSetTransform(opened.context, 0, 72, 72, matrix, 1, &opened.error);
        ScalerRenderGlyph(opened.context, glyph, 0, 0, 0,
                          kScalerRenderGlyphIndex | kScalerRenderBitmap, &opened.error);
        ASSERT_EQ(opened.error, 0);
        EXPECT_EQ(opened.context->fromEmbeddedBitmap, 1);
        EXPECT_NE(opened.context->bitmap, nullptr);
    }
}
