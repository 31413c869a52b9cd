/*
 * Pins down the edge rules of integer rectangle, line, blit, polygon and segment helpers, which
 * differ from one helper to the next. Containment, intersection and line clipping count the right
 * and bottom edges as inside, while the half-open test, blit clipping and span ends leave them
 * out. The clipping helpers change their arguments in place and return whether anything is left,
 * so the table tests copy each row into locals first. They compare clipped values just for rows
 * expected to succeed.
 */
#include "tests/util/RectCompare.h"
#include "util/KWRect.h"
#include "util/PXScanConvert.h"
#include "util/VYRSegments.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST(Rect, EmptinessAndContainment)
{
    EXPECT_TRUE(KWRectIsEmpty(KWRect{0, 0, 0, 5}));
    EXPECT_TRUE(KWRectIsEmpty(KWRect{3, 0, 2, 5}));
    EXPECT_FALSE(KWRectIsEmpty(KWRect{0, 0, 1, 1}));

    const KWRect r{2, 3, 6, 8};
    EXPECT_TRUE(KWRectContainsPoint(r, 2, 3));
    EXPECT_TRUE(KWRectContainsPoint(r, 6, 8));
    EXPECT_FALSE(KWRectContainsPoint(r, 7, 8));
    EXPECT_FALSE(KWRectContainsPoint(r, 2, 2));
    EXPECT_TRUE(KWRectContainsPointInclusive(r, KWPoint{6, 3}));
    // The inner rectangle comes first and the outer one second. Shared right and bottom edges are
    // allowed.
    EXPECT_TRUE(KWRectContainsRect(KWRect{3, 4, 6, 8}, r));
    EXPECT_FALSE(KWRectContainsRect(KWRect{1, 4, 6, 8}, r));
    EXPECT_TRUE(PXPairEqual(KWPoint{1, -2}, KWPoint{1, -2}));
    EXPECT_FALSE(PXPairEqual(KWPoint{1, -2}, KWPoint{-2, 1}));
}

TEST(Rect, HalfOpenTestKeepsLeftAndTopEdgesOnly)
{
    struct sCase
    {
        KWRect rect;
        Sint32 x, y;
        bool inside;
    };
    // A point is inside when left <= x < right and top <= y < bottom, so two rectangles that share
    // an edge never both claim a pixel on it. Equal edges leave no room: for {5, 5, 5, 9}, x = 5
    // meets 5 <= x but not x < 5.
    const sCase cases[] = {
        {{-10, -10, 10, 10}, -10, -10, true}, {{-10, -10, 10, 10}, 9, 9, true},
        {{-10, -10, 10, 10}, 10, 0, false},   {{-10, -10, 10, 10}, 0, 10, false},
        {{-10, -10, 10, 10}, 10, 10, false},  {{-10, -10, 10, 10}, -11, 0, false},
        {{5, 5, 5, 9}, 5, 6, false},          {{5, 5, 9, 5}, 6, 5, false},
        {{0, 0, 1, 1}, 0, 0, true},           {{3, 0, 2, 5}, 2, 1, false},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(KWRectContainsPointHalfOpen(c.rect, c.x, c.y), c.inside)
            << c.rect << " (" << c.x << "," << c.y << ")";
}

TEST(Rect, IntersectionHasInclusiveBounds)
{
    KWRect r{0, 0, 10, 10};
    EXPECT_TRUE(KWIntersectRects(r, KWRect{5, -5, 20, 5}));
    EXPECT_EQ(r, (KWRect{5, 0, 10, 5}));

    // Touching edges overlap in one row.
    KWRect edge{0, 0, 10, 10};
    // Left becomes max(0, 10) and right min(10, 12), both 10. That still counts as a hit, so a
    // true result does not promise a width or height above zero.
    EXPECT_TRUE(KWIntersectRects(edge, KWRect{10, 10, 12, 12}));
    EXPECT_EQ(edge, (KWRect{10, 10, 10, 10}));

    KWRect apart{0, 0, 10, 10};
    // Left would be 11 and right 10. A miss overwrites the first argument with a default
    // rectangle, so a caller that needs the old value must copy it first.
    EXPECT_FALSE(KWIntersectRects(apart, KWRect{11, 0, 12, 10}));
    EXPECT_EQ(apart, KWRect{});

    KWRect out{1, 1, 1, 1};
    EXPECT_FALSE(KWIntersectRects(out, KWRect{0, 0, 1, 1}, KWRect{0, 2, 1, 3}));
    EXPECT_EQ(out, KWRect{});
}

TEST(Rect, Union)
{
    KWRect out;
    VYRUnionRect(out, KWRect{0, 5, 2, 6}, KWRect{-1, 7, 1, 9});
    EXPECT_EQ(out, (KWRect{-1, 5, 2, 9}));

    KWRect grown{0, 0, 1, 1};
    EXPECT_TRUE(VYRUnionRect(grown, KWRect{4, 4, 5, 5}));
    EXPECT_EQ(grown, (KWRect{0, 0, 5, 5}));
    KWRect flat{0, 0, 5, 0};
    EXPECT_FALSE(VYRUnionRect(flat, KWRect{1, 0, 2, 0}));
}

TEST(ClipLine, CohenSutherlandWithInclusiveBounds)
{
    struct sCase
    {
        Sint32 x0, y0, x1, y1;
        bool visible;
        Sint32 cx0, cy0, cx1, cy1;
    };
    // The box includes 10 on both axes. {-3, 0, 7, 10} meets x = 0 at y = 10 * 3 / 10 = 3, and {0,
    // 0, 3, 20} meets y = 10 at x = 3 * 10 / 20 = 1.5, stored as 1. The ends (-1, 22) and (22, -1)
    // are not both beyond the same side, so that line cannot be refused at first sight; along it x
    // + y stays 21, while the far corner of the box reaches 20.
    const sCase cases[] = {
        {2, 2, 8, 8, true, 2, 2, 8, 8},         // inside
        {-5, 5, 15, 5, true, 0, 5, 10, 5},      // horizontal through
        {5, -5, 5, 15, true, 5, 0, 5, 10},      // vertical through
        {-10, -10, 20, 20, true, 0, 0, 10, 10}, // diagonal through both corners
        {0, 0, 10, 10, true, 0, 0, 10, 10},     // on the corners
        {-5, 0, -1, 10, false, 0, 0, 0, 0},     // left of the box
        {11, 11, 20, 30, false, 0, 0, 0, 0},    // beyond the far corner
        {-1, 22, 22, -1, false, 0, 0, 0, 0},    // passes outside the far corner
        {-3, 0, 7, 10, true, 0, 3, 7, 10},      // enters through the left edge
        {0, 0, 3, 20, true, 0, 0, 1, 10},       // truncating division at the bottom
    };
    for (const sCase& c : cases)
    {
        Sint32 x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1);
        ASSERT_EQ(PXClipLine(&x0, &y0, &x1, &y1, 0, 0, 10, 10), c.visible);
        if (c.visible)
        {
            EXPECT_EQ(x0, c.cx0);
            EXPECT_EQ(y0, c.cy0);
            EXPECT_EQ(x1, c.cx1);
            EXPECT_EQ(y1, c.cy1);
        }
    }
}

TEST(ClipBlit, SourceFollowsTheDestination)
{
    struct sCase
    {
        KWRect source, destination;
        const KWRect* clip;
        bool result;
        KWRect clippedSource, clippedDestination;
    };
    const KWRect clip{10, 10, 30, 30};
    // Both rectangles have the same size, so what is cut from one side of the destination is cut
    // from that side of the source. Destination {90, 95, 110, 115} loses 10 on the right and 15 at
    // the bottom, leaving source right 20 - 10 = 10 and bottom 20 - 15 = 5. A destination starting
    // at 100 lies on the excluded bound and is refused.
    const sCase cases[] = {
        {{0, 0, 20, 20}, {5, 5, 25, 25}, nullptr, true, {0, 0, 20, 20}, {5, 5, 25, 25}},
        {{0, 0, 20, 20}, {-5, -8, 15, 12}, nullptr, true, {5, 8, 20, 20}, {0, 0, 15, 12}},
        {{0, 0, 20, 20}, {90, 95, 110, 115}, nullptr, true, {0, 0, 10, 5}, {90, 95, 100, 100}},
        {{0, 0, 20, 20}, {100, 0, 120, 20}, nullptr, false, {}, {}},
        {{0, 0, 20, 20}, {5, 5, 25, 25}, &clip, true, {5, 5, 20, 20}, {10, 10, 25, 25}},
        {{0, 0, 40, 40}, {0, 0, 40, 40}, &clip, true, {10, 10, 30, 30}, {10, 10, 30, 30}},
        {{0, 0, 5, 5}, {0, 0, 5, 5}, &clip, false, {}, {}},
    };
    const KWRect bounds{0, 0, 100, 100};
    for (const sCase& c : cases)
    {
        KWRect source = c.source, destination = c.destination;
        SCOPED_TRACE(testing::Message() << c.destination);
        ASSERT_EQ(PXClipBlitRect(bounds, source, destination, c.clip), c.result);
        if (c.result)
        {
            EXPECT_EQ(source, c.clippedSource);
            EXPECT_EQ(destination, c.clippedDestination);
        }
    }
}

TEST(ClipBlit, RectanglesNearTheIntegerLimitsClipWithoutWrapping)
{
    constexpr Sint32 kMin = std::numeric_limits<Sint32>::min();
    constexpr Sint32 kMax = std::numeric_limits<Sint32>::max();
    struct sCase
    {
        KWRect source, destination;
        bool withClip;
        bool result;
        KWRect clippedSource, clippedDestination;
    };
    const KWRect clip{10, 10, 30, 30};
    // The offsets can exceed Sint32, so the sums need a wider range and a clamp when stored. In
    // the first row the left edge moves by 0 - kMin = kMax + 1 and stops at kMax; the right edge
    // gives 10 - (kMax - 100) = 110 - kMax, which fits. A successful clip can therefore leave a
    // source whose left lies beyond its right.
    const sCase cases[] = {
        // The whole integer range over a 100 by 100 target: the source's left edge would move
        // past the limit and stops there.
        {{0, 0, 10, 10},
         {kMin, kMin, kMax, kMax},
         false,
         true,
         {kMax, kMax, 110 - kMax, 110 - kMax},
         {0, 0, 100, 100}},
        // Sources at either end of the range, moved further out by the clipping.
        {{kMax - 10, kMax - 10, kMax, kMax},
         {-20, -20, 50, 50},
         false,
         true,
         {kMax, kMax, kMax, kMax},
         {0, 0, 50, 50}},
        {{kMin, kMin, kMin + 10, kMin + 10},
         {-10, -10, 200, 200},
         false,
         true,
         {kMin + 10, kMin + 10, kMin, kMin},
         {0, 0, 100, 100}},
        // Far off either side stays refused.
        {{0, 0, 10, 10}, {kMin, kMin, kMin + 10, kMin + 10}, false, false, {}, {}},
        {{0, 0, 10, 10}, {kMax - 10, kMax - 10, kMax, kMax}, false, false, {}, {}},
        // The clip rectangle moves the source on from beyond the limit before it is clamped.
        {{0, 0, 10, 10},
         {kMin, kMin, kMax, kMax},
         true,
         true,
         {kMax, kMax, 40 - kMax, 40 - kMax},
         {10, 10, 30, 30}},
    };
    const KWRect bounds{0, 0, 100, 100};
    for (const sCase& c : cases)
    {
        KWRect source = c.source, destination = c.destination;
        SCOPED_TRACE(testing::Message() << c.source << " " << c.destination);
        ASSERT_EQ(PXClipBlitRect(bounds, source, destination, c.withClip ? &clip : nullptr),
                  c.result);
        if (c.result)
        {
            EXPECT_EQ(source, c.clippedSource);
            EXPECT_EQ(destination, c.clippedDestination);
        }
    }
}

TEST(ClipScaledBlit, SourceMovesInProportion)
{
    // Twice the size: 10 source pixels over 20 target pixels, half of them off the left edge.
    KWRect source{0, 0, 10, 10}, destination{-10, 0, 10, 20};
    ASSERT_TRUE(PXClipScaledBlitRect(100, 100, source, destination, nullptr));
    EXPECT_EQ(destination, (KWRect{0, 0, 10, 20}));
    EXPECT_EQ(source, (KWRect{5, 0, 10, 10}));

    KWRect untouchedSource{0, 0, 10, 10}, untouched{0, 0, 20, 20};
    ASSERT_TRUE(PXClipScaledBlitRect(100, 100, untouchedSource, untouched, nullptr));
    EXPECT_EQ(untouchedSource, (KWRect{0, 0, 10, 10}));

    KWRect awaySource{0, 0, 10, 10}, away{200, 0, 220, 20};
    EXPECT_FALSE(PXClipScaledBlitRect(100, 100, awaySource, away, nullptr));

    // Half scale trimmed to one column has no source pixel of its own.
    KWRect halfSource{0, 0, 10, 10}, half{-19, 0, 1, 20};
    // The one column left of 20 stands for 10 * 1 / 20 = 0.5 source pixel, and the call refuses.
    EXPECT_FALSE(PXClipScaledBlitRect(100, 100, halfSource, half, nullptr));

    // A source span that truncates to nothing keeps one pixel.
    const KWRect clip{0, 0, 1, 100};
    // One source column is spread over 10 target columns, of which the clip leaves one. The checks
    // fix the remaining source width at 1 but not which column it is.
    KWRect thinSource{4, 0, 5, 10}, thin{-3, 0, 7, 10};
    ASSERT_TRUE(PXClipScaledBlitRect(100, 100, thinSource, thin, &clip));
    EXPECT_EQ(thin, (KWRect{0, 0, 1, 10}));
    EXPECT_EQ(thinSource.right - thinSource.left, 1);
}

TEST(ScanConvert, SquareInPixelUnits)
{
    const float square[] = {2, 2, 2, 6, 6, 6, 6, 2};
    std::vector<KWCoverageSpan> spans;
    PXScanConvertPolygon(spans, square, 4);
    ASSERT_EQ(spans.size(), 4u);
    for (size_t i = 0; i < spans.size(); ++i)
    {
        EXPECT_EQ(spans[i].y, static_cast<Sint32>(2 + i));
        EXPECT_EQ(spans[i].x0, 2);
        EXPECT_EQ(spans[i].x1, 6);
    }
}

TEST(ScanConvert, ClockwiseVerticesGiveNoCoverage)
{
    const float square[] = {2, 2, 6, 2, 6, 6, 2, 6};
    std::vector<KWCoverageSpan> spans;
    PXScanConvertPolygon(spans, square, 4);
    // A reversed outline may still yield spans, but with x1 not above x0, so code that draws spans
    // must treat those as empty. An empty list passes as well.
    for (const KWCoverageSpan& span : spans)
        EXPECT_LE(span.x1, span.x0);
}

TEST(ScanConvert, TriangleRowsAndHalfPixelSamples)
{
    // The left edge is vertical at x = 0, the right edge runs from (0, 0) to (8, 8).
    const float triangle[] = {0, 0, 0, 8, 8, 8};
    std::vector<KWCoverageSpan> spans;
    PXScanConvertPolygon(spans, triangle, 3);
    ASSERT_EQ(spans.size(), 8u);
    // Row 3 is sampled at y = 3.5, where the right edge is at x = 3.5. Columns 0 to 2 have their
    // centres left of it, so x1 is 3, one past the last covered column. Row 0 covers nothing but
    // still has its span.
    for (Sint32 row = 0; row < 8; ++row)
    {
        EXPECT_EQ(spans[row].y, row);
        EXPECT_EQ(spans[row].x0, 0);
        // The sample of column row lies on the right edge, which does not cover it.
        EXPECT_EQ(spans[row].x1, row);
    }
}

TEST(ScanConvert, TooFewVerticesGiveNothing)
{
    const float line[] = {0, 0, 5, 5};
    std::vector<KWCoverageSpan> spans;
    PXScanConvertPolygon(spans, line, 2);
    EXPECT_TRUE(spans.empty());
}

TEST(IntersectSegments, CrossingsWithEndsIncluded)
{
    struct Case
    {
        const char* name;
        Float32 a1[2], a2[2], b1[2], b2[2];
        bool crosses;
        Float32 point[2];
    };
    // In both "beyond" rows the lines meet at (2, 2), past the end of a in one and of b in the
    // other, so each segment needs its own range check. Collinear segments count as not crossing
    // even where they overlap, here from x = 2 to 4. In the last row the directions (1, 0) and (1,
    // 0.008) have a cross product of 0.008, and the pair is treated as parallel.
    const Case cases[] = {
        {"cross", {0, 0}, {4, 4}, {0, 4}, {4, 0}, true, {2, 2}},
        {"shared end", {0, 0}, {2, 0}, {2, 0}, {2, 3}, true, {2, 0}},
        {"end on the other's middle", {1, -1}, {1, 0}, {0, 0}, {4, 0}, true, {1, 0}},
        {"lines cross beyond a", {0, 0}, {1, 1}, {0, 4}, {4, 0}, false, {}},
        {"lines cross beyond b", {0, 0}, {4, 4}, {0, 4}, {1, 3}, false, {}},
        {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, false, {}},
        {"collinear overlap", {0, 0}, {4, 0}, {2, 0}, {6, 0}, false, {}},
        // Their lines cross inside both segments, but the directions are almost parallel.
        {"nearly parallel", {0, 0}, {1, 0}, {0, -0.004f}, {1, 0.004f}, false, {}},
    };
    for (const Case& c : cases)
    {
        Float32 point[2] = {-99, -99};
        EXPECT_EQ(VYRIntersectSegments2D(c.a1, c.a2, c.b1, c.b2, point), c.crosses) << c.name;
        if (c.crosses)
        {
            EXPECT_FLOAT_EQ(point[0], c.point[0]) << c.name;
            EXPECT_FLOAT_EQ(point[1], c.point[1]) << c.name;
        }
        // The answer does not depend on which segment comes first.
        EXPECT_EQ(VYRIntersectSegments2D(c.b1, c.b2, c.a1, c.a2, nullptr), c.crosses) << c.name;
    }
}
