#include "ui/fonts/scaler/GlyphProduction.h"
#include "tests/ui/ScalerTestSupport.h"
#include "ui/fonts/scaler/GlyphOutline.h"
#include "ui/fonts/scaler/ScalerContext.h"

#include <cstring>

using namespace FontSamples;

namespace
{

struct sScaleCase
{
    Sint32 ppem, unitsPerEm;
    Sint16 multiplier;
    Sint16 shift;
    Sint32 divisor, addend;
    Sint16 method;
    Sint16 units;
    Sint32 scaled;
};

// The small font's tables with other glyphs, each with its advance and its xMin as left side
// bearing, so that the origin stays at x = 0; units per em 1000.
cBytes _GlyphFont(const std::vector<cBytes>& glyphs, const std::vector<Uint16>& advances)
{
    cTables tables = SmallFontTables();
    cBytes glyf;
    std::vector<Uint32> offsets;
    for (const cBytes& glyph : glyphs)
    {
        offsets.push_back(Uint32(glyf.size()));
        glyf.insert(glyf.end(), glyph.begin(), glyph.end());
        glyf.resize((glyf.size() + 3) / 4 * 4);
    }
    offsets.push_back(Uint32(glyf.size()));
    std::vector<sLongMetric> metrics;
    for (size_t i = 0; i < advances.size(); ++i)
    {
        const cBytes& glyph = glyphs[i];
        const Sint16 xMin = glyph.size() >= 4 ? Sint16(glyph[2] << 8 | glyph[3]) : 0;
        metrics.push_back({advances[i], xMin});
    }
    sMetricsHeader hhea;
    hhea.longMetrics = Uint16(metrics.size());
    SetTable(tables, Tag("glyf"), glyf);
    SetTable(tables, Tag("loca"), Loca(offsets, true));
    sHead head;
    head.indexToLocFormat = 1;
    head.xMax = head.yMax = 700;
    SetTable(tables, Tag("head"), Head(head));
    SetTable(tables, Tag("hhea"), MetricsHeader(hhea));
    SetTable(tables, Tag("hmtx"), Metrics(metrics));
    SetTable(tables, Tag("maxp"),
             Maxp10(Uint16(glyphs.size()), {64, 8, 64, 8, 2, 0, 0, 1, 0, 16, 64, 8, 4}));
    return Sfnt(tables);
}

const cContour kSquare = {{100, 0, true}, {100, 700, true}, {600, 700, true}, {600, 0, true}};
const cContour kTriangle = {{50, 50, true}, {150, 300, true}, {250, 50, true}};

void _SetSize(cOpenedFont& opened, Sint32 ppem, const Sint32 (&turn)[4] = {1, 0, 0, 1})
{
    Sint32 matrix[4] = {turn[0] * ppem << 16, turn[1] * ppem << 16, turn[2] * ppem << 16,
                        turn[3] * ppem << 16};
    ScalerSetTransform(opened.context, 0, 72, 72, matrix, 0, &opened.error);
    ASSERT_EQ(opened.error, 0);
}

// The glyph by index with its outline kept; false after an error.
bool _Render(cOpenedFont& opened, Uint32 glyph, Uint32 flags = 0, Sint32 renderMode = 0,
             Sint32 xDelta = 0)
{
    ScalerRenderGlyph(opened.context, glyph, xDelta, 0, renderMode,
                      kScalerRenderKeepOutline | kScalerRenderGlyphIndex | flags, &opened.error);
    return opened.Settle() == 0;
}

} // namespace

TEST(GlyphProduction, ScaleRecordsAndTheirMethods)
{
    const sScaleCase cases[] = {
        // Both halve to 3 and 8: a shift.
        {12, 2048, 3, 3, 8, 4, 0, 100, 38},
        {12, 2048, 3, 3, 8, 4, 0, -100, -37},
        // 80 / 125: a divide, negative products rounded by magnitude.
        {10, 1000, 80, 0, 125, 62, 1, -100, -64},
        {10, 1000, 80, 0, 125, 62, 1, 100, 64},
        // A multiplier beyond 16 bits: the 16.16 factor, 65472 / 3.
        {1023, 3, 0, 0, 3, 0, 2, 3, 65472},
    };
    for (const sScaleCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.ppem << " / " << test.unitsPerEm);
        ScaleRecord record{};
        BuildScaleRecord(test.ppem, test.unitsPerEm, &record);
        EXPECT_EQ(record.method, test.method);
        EXPECT_EQ(record.divisor, test.divisor);
        if (test.method != 2)
        {
            EXPECT_EQ(record.multiplier, test.multiplier);
            EXPECT_EQ(record.shift, test.shift);
            EXPECT_EQ(record.roundingAddend, test.addend);
        }
        Sint32 scaled = 0;
        ScaleCoordinates(&record, &test.units, &scaled, 1);
        EXPECT_EQ(scaled, test.scaled);
    }
}

TEST(GlyphProduction, CompositesTakeOffsetsPointsAndMetrics)
{
    // 1 square, 2 triangle; 3 both, the triangle's metrics used; 4 the triangle's point 0 on the
    // square's point 3; 5 with point numbers beyond both outlines; 6 names itself; 7 glyph 3
    // one level deeper, by a rounded offset.
    const std::vector<cBytes> glyphs = {
        {},
        SimpleGlyph({kSquare}),
        SimpleGlyph({kTriangle}),
        CompositeGlyph({0x0023, 1, 0, 0, 0x0202, 2, Uint16(100 << 8 | 0)}),
        CompositeGlyph({0x0022, 1, 0, 0x0000, 2, Uint16(3 << 8 | 0)}),
        CompositeGlyph({0x0022, 1, 0, 0x0000, 2, Uint16(200 << 8 | 0)}),
        CompositeGlyph({0x0002, 6, 0}),
        CompositeGlyph({0x0007, 3, 50, 49}),
    };
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(_GlyphFont(glyphs, {500, 700, 650, 900, 900, 900, 900, 900}), false), 0);
    _SetSize(opened, 10);

    ASSERT_TRUE(_Render(opened, 3));
    const GlyphOutline* outline = opened.context->outline;
    ASSERT_EQ(outline->pointCount, 7);
    EXPECT_EQ(outline->contourCount, 2);
    EXPECT_EQ(outline->endPoints[1], 6);
    // The triangle 100 units (64) right.
    EXPECT_EQ(outline->x[4], 32 + 64);
    EXPECT_EQ(outline->y[4], 32);
    // The triangle's advance, 650 units, rounded to the pixel.
    EXPECT_EQ(opened.context->advance.x, 7 << 16);

    ASSERT_TRUE(_Render(opened, 4));
    outline = opened.context->outline;
    ASSERT_EQ(outline->pointCount, 7);
    EXPECT_EQ(outline->x[4], outline->x[3]);
    EXPECT_EQ(outline->y[4], outline->y[3]);
    EXPECT_EQ(outline->x[5] - outline->x[4], 64);
    // The composite's own advance.
    EXPECT_EQ(opened.context->advance.x, 9 << 16);

    ASSERT_TRUE(_Render(opened, 5));
    outline = opened.context->outline;
    ASSERT_EQ(outline->pointCount, 7);
    EXPECT_EQ(outline->x[4], 32);
    EXPECT_EQ(outline->y[4], 32);

    ASSERT_TRUE(_Render(opened, 6, kScalerRenderBitmap));
    EXPECT_EQ(opened.context->outline->pointCount, 0);
    EXPECT_EQ(opened.context->bitmapWidth, 0);

    // Glyph 3 moved by 50 and 49 units, 32 and 31 in 26.6, rounded to 64 and 0.
    ASSERT_TRUE(_Render(opened, 7));
    outline = opened.context->outline;
    ASSERT_EQ(outline->pointCount, 7);
    EXPECT_EQ(outline->x[0], 64 + 64);
    EXPECT_EQ(outline->y[0], 0);
    EXPECT_EQ(outline->x[4], 64 + 96);

    // Turned by 90 degrees (x' = -y, y' = x), each component's points once.
    _SetSize(opened, 10, {0, -1, 1, 0});
    ASSERT_TRUE(_Render(opened, 3));
    outline = opened.context->outline;
    ASSERT_EQ(outline->pointCount, 7);
    EXPECT_EQ(outline->x[4], -32);
    EXPECT_EQ(outline->y[4], 96);
}

TEST(GlyphProduction, LargeOffsetsAreExactAtLargeSizes)
{
    // 20000 units at 2048 pixels per em: 2048 × 20000 × 64 passes 32 bits.
    const std::vector<cBytes> glyphs = {
        {}, SimpleGlyph({kSquare}), CompositeGlyph({0x0003, 1, 20000, Uint16(-20000)})};
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(_GlyphFont(glyphs, {500, 700, 700}), false), 0);
    _SetSize(opened, 2048);
    ASSERT_TRUE(_Render(opened, 2));
    const GlyphOutline* outline = opened.context->outline;
    ASSERT_EQ(outline->pointCount, 4);
    EXPECT_EQ(outline->x[0], (2048 * 100 * 64 + 500) / 1000 + (2048LL * 20000 * 64 + 500) / 1000);
    EXPECT_EQ(outline->y[0], -(2048LL * 20000 * 64 - 500) / 1000);
}

TEST(GlyphProduction, DeltasTransformAndGrayLevels)
{
    const std::vector<cBytes> glyphs = {{}, SimpleGlyph({kSquare})};
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(_GlyphFont(glyphs, {500, 700}), false), 0);
    // 700 units at 9 pixels: 403.2 in 26.6.
    _SetSize(opened, 9);
    ASSERT_TRUE(_Render(opened, 1, kScalerRenderNoGridFit, 0, 5));
    EXPECT_EQ(opened.context->outline->x[0], 58 + 5);
    EXPECT_EQ(opened.context->advance.x, 403 << 10);
    ASSERT_TRUE(_Render(opened, 1, 0, 0, 5));
    EXPECT_EQ(opened.context->outline->x[0], 58);
    EXPECT_EQ(opened.context->advance.x, 6 << 16);
    EXPECT_EQ(opened.context->linearAdvance.x, 700 * opened.context->scaleX);

    // Turned by 90 degrees: x' = -y, y' = x.
    _SetSize(opened, 10, {0, -1, 1, 0});
    ASSERT_TRUE(_Render(opened, 1));
    EXPECT_EQ(opened.context->outline->x[1], -448);
    EXPECT_EQ(opened.context->outline->y[1], 64);
    EXPECT_EQ(opened.context->advance.x, 0);
    EXPECT_EQ(opened.context->advance.y, 7 << 16);

    // Gray levels 1 to 5 all fill a pixel inside with 126.
    _SetSize(opened, 10);
    for (Sint32 mode = 1; mode <= 5; ++mode)
    {
        ASSERT_TRUE(_Render(opened, 1, kScalerRenderBitmap, mode));
        const ScalerContext* context = opened.context;
        ASSERT_EQ(context->rowBytes, context->bitmapWidth);
        EXPECT_EQ(context->bitmap[3 * context->rowBytes + 2], 126) << mode;
    }
}

TEST(GlyphProduction, LearnedDropoutBitsCoverGlyphsBelow2048)
{
    // A stem of 40 to 72 in 26.6 at 10 pixels per em, between two pixel centres: only dropout
    // control sets pixels.
    const cBytes stem =
        SimpleGlyph({{{63, 0, true}, {63, 700, true}, {112, 700, true}, {112, 0, true}}});
    const cBytes square = SimpleGlyph({kSquare});
    std::vector<cBytes> glyphs(2050);
    glyphs[10] = square;
    glyphs[2047] = stem;
    glyphs[2048] = stem;
    glyphs[2049] = square;
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(_GlyphFont(glyphs, {500}), false), 0);
    _SetSize(opened, 10);
    ScalerAdvanceFlags* learned = opened.context->advanceFlags;
    ASSERT_NE(learned, nullptr);
    ASSERT_EQ(learned->byteLength, 2u * 256);

    // The square needs no repair: both bits are learned. The stem needs it: none.
    ASSERT_TRUE(_Render(opened, 10, kScalerRenderBitmap));
    EXPECT_EQ(learned->bitsA[1], 0x04);
    EXPECT_EQ(learned->bitsB[1], 0x04);
    // Dropout pixels in every row of the stem but the top one.
    const auto bottomRow = [&] {
        return opened.context
            ->bitmap[(opened.context->bitmapHeight - 1) * opened.context->rowBytes];
    };
    ASSERT_TRUE(_Render(opened, 2047, kScalerRenderBitmap));
    EXPECT_EQ(learned->bitsA[255], 0);
    EXPECT_EQ(bottomRow(), 0x80);
    ASSERT_TRUE(_Render(opened, 2049, kScalerRenderBitmap));

    // Bits set by hand skip the repair for glyph 2047; glyph 2048 has none and is repaired.
    std::memset(learned->bitsA, 0xFF, learned->byteLength);
    ASSERT_TRUE(_Render(opened, 2047, kScalerRenderBitmap));
    for (Sint32 row = 0; row < opened.context->bitmapHeight; ++row)
        EXPECT_EQ(opened.context->bitmap[row * opened.context->rowBytes], 0) << row;
    ASSERT_TRUE(_Render(opened, 2048, kScalerRenderBitmap));
    EXPECT_EQ(bottomRow(), 0x80);
}
