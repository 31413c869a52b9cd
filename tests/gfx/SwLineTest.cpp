/*
 * Draws lines with KWSoftDrawLine into a small frame in memory and compares the pixels and depths
 * it leaves with expected ones. SwLineFrame owns the colour and depth buffers and gives the line
 * code a target whose pixel (0, 0) lies inside them, so a stray write of up to 32 pixels lands in
 * the margin, where Drawn still finds it. SwVertex converts pixel coordinates to the 1/16 pixel
 * units of a vertex. The tests cover the choice of end pixels, clipping to a viewport, depth at
 * pixel centres and the depth comparison.
 */
#include "gfx/soft/KWSoftLine.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// A frame with a margin of 32 pixels on every side of the addressed area, so that unclipped
// lines can be drawn for comparison.
struct SwLineFrame
{
    static constexpr Sint32 kMargin = 32;
    static constexpr Sint32 kSize = 24;
    // 24 + 2 * 32 = 88 pixels, which makes the pitches 352 bytes for colour and 176 for depth.
    static constexpr Sint32 kStride = kSize + 2 * kMargin;

    // Colour 0 means not drawn, so tests must draw in a non-zero colour. Depth starts at its
    // largest value so that lines drawn with the depth test pass on untouched pixels.
    SwLineFrame() : colour(kStride * kStride, 0), depth(kStride * kStride, 0xFFFF)
    {
        // The target borrows the vectors' storage: the target of a copied frame would still point
        // into the original's buffers.
        target.colour = reinterpret_cast<Uint8*>(&colour[kMargin * kStride + kMargin]);
        target.colourPitch = kStride * 4;
        target.depth = reinterpret_cast<Uint8*>(&depth[kMargin * kStride + kMargin]);
        target.depthPitch = kStride * 2;
        target.width = kSize;
        target.height = kSize;
    }
    Uint32& Pixel(Sint32 x, Sint32 y) { return colour[(y + kMargin) * kStride + x + kMargin]; }
    Uint16& Depth(Sint32 x, Sint32 y) { return depth[(y + kMargin) * kStride + x + kMargin]; }
    // Scans row by row from the top, so the result is sorted by y, then x, whichever way the line
    // was drawn.
    std::vector<std::pair<Sint32, Sint32>> Drawn()
    {
        std::vector<std::pair<Sint32, Sint32>> pixels;
        for (Sint32 y = -kMargin; y < kSize + kMargin; ++y)
            for (Sint32 x = -kMargin; x < kSize + kMargin; ++x)
                if (Pixel(x, y))
                    pixels.push_back({x, y});
        return pixels;
    }

    std::vector<Uint32> colour;
    std::vector<Uint16> depth;
    KWSoftLineTarget target;
};

KWSoftLineVertex SwVertex(double x, double y, Sint32 z = 0)
{
    return {static_cast<Sint32>(std::lround(x * 16)), static_cast<Sint32>(std::lround(y * 16)), z};
}

// A pixel's diamond holds the points whose |dx| + |dy| from its centre is below 1/2, and a pixel
// is drawn when the line leaves its diamond. From x = 0.25 to 3.25 the line ends 0.25 from the
// centre of pixel 3, still inside, so pixel 3 is left out; reversed, it is pixel 0 that is left
// out.
TEST(SoftLine, DiamondRuleChoosesTheEndPixels)
{
    using Pixels = std::vector<std::pair<Sint32, Sint32>>;
    struct Case
    {
        const char* name;
        double ax, ay, bx, by;
        Pixels expected;
    } cases[] = {
        {"forward: a before its centre, b before its centre",
         0.25,
         0.5,
         3.25,
         0.5,
         {{0, 0}, {1, 0}, {2, 0}}},
        {"reversed: a inside its diamond, b inside its diamond",
         3.25,
         0.5,
         0.25,
         0.5,
         {{1, 0}, {2, 0}, {3, 0}}},
        {"inside one diamond", 1.375, 0.5, 1.625, 0.5, {}},
        {"zero length", 2.25, 2.25, 2.25, 2.25, {}},
        {"vertical", 4.5, 0.25, 4.5, 3.25, {{4, 0}, {4, 1}, {4, 2}}},
        {"vertical reversed", 4.5, 3.25, 4.5, 0.25, {{4, 1}, {4, 2}, {4, 3}}},
        {"b past its centre and outside its diamond",
         0.25,
         0.5,
         2.9375,
         0.0625,
         {{0, 0}, {1, 0}, {2, 0}}},
        // End points sit 1/32 pixel past their coordinates, so the tie at x = 1.5 goes down.
        {"diagonal", 0.5, 0.5, 4.5, 2.5, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
    };
    for (const Case& c : cases)
    {
        SwLineFrame frame;
        KWSoftDrawLine(frame.target, SwVertex(c.ax, c.ay), SwVertex(c.bx, c.by), false, false,
                       0xFF00FF00);
        EXPECT_EQ(frame.Drawn(), c.expected) << c.name;
    }
}

TEST(SoftLine, ClippingKeepsThePixelsOfTheUnclippedLine)
{
    Uint32 state = 99;
    auto next = [&](Sint32 low, Sint32 high)
    {
        // A fixed seed gives the same 400 lines on each run. The low bits of such a generator
        // repeat quickly, so the result is taken from bit 8 upwards; both bounds are included.
        state = state * 1664525u + 1013904223u;
        return low + static_cast<Sint32>((state >> 8) % Uint32(high - low + 1));
    };
    for (int i = 0; i < 400; ++i)
    {
        // Coordinates in 1/16 pixel reaching outside the viewport on every side.
        const KWSoftLineVertex a{next(-320, 700), next(-320, 700), 0};
        const KWSoftLineVertex b{next(-320, 700), next(-320, 700), 0};
        SwLineFrame whole;
        // This viewport covers -32 to 55, while end points stay between -20 and 43.75 pixels, so
        // the reference line is never clipped.
        whole.target.x0 = whole.target.y0 = -SwLineFrame::kMargin;
        whole.target.width = whole.target.height = SwLineFrame::kStride;
        KWSoftDrawLine(whole.target, a, b, false, false, 1);
        SwLineFrame clipped;
        // The largest origin and size give 8 + 16 = 24, the edge of the addressed area.
        clipped.target.x0 = next(0, 8);
        clipped.target.y0 = next(0, 8);
        clipped.target.width = next(1, 16);
        clipped.target.height = next(1, 16);
        KWSoftDrawLine(clipped.target, a, b, false, false, 1);
        std::vector<std::pair<Sint32, Sint32>> expected;
        for (const auto& [x, y] : whole.Drawn())
            if (x >= clipped.target.x0 && x < clipped.target.x0 + clipped.target.width &&
                y >= clipped.target.y0 && y < clipped.target.y0 + clipped.target.height)
                expected.push_back({x, y});
        ASSERT_EQ(clipped.Drawn(), expected)
            << a.x << "," << a.y << " to " << b.x << "," << b.y << " viewport " << clipped.target.x0
            << "," << clipped.target.y0 << " " << clipped.target.width << "x"
            << clipped.target.height;
    }
}

TEST(SoftLine, DepthIsInterpolatedAtPixelCentres)
{
    struct Case
    {
        const char* name;
        double ax, ay;
        Sint32 x0;
        Sint32 firstColumn;
    } cases[] = {
        {"first pixel drawn", 0.25, 0.5, 0, 0},
        {"start pixel left out", 0.9375, 0.0625, 0, 1},
        {"clipped at the left", 0.25, 0.5, 3, 3},
    };
    for (const Case& c : cases)
    {
        SwLineFrame frame;
        frame.target.x0 = c.x0;
        frame.target.width = SwLineFrame::kSize - c.x0;
        const KWSoftLineVertex a = SwVertex(c.ax, c.ay, 100);
        const KWSoftLineVertex b = SwVertex(c.ax + 16, c.ay, 100 + 1600);
        KWSoftDrawLine(frame.target, a, b, true, true, 7);
        ASSERT_EQ(frame.Drawn().front().first, c.firstColumn) << c.name;
        // 100 per pixel from a, measured at the pixel's centre.
        const double expected = 100 + 100 * (c.firstColumn + 0.5 - (a.x * 2 + 1) / 32.0);
        EXPECT_EQ(frame.Depth(c.firstColumn, 0), static_cast<Uint16>(std::floor(expected)))
            << c.name;
    }
}

TEST(SoftLine, DepthTestPassesEqualDepth)
{
    struct Case
    {
        Uint16 stored;
        bool test, write;
        bool drawn;
        Uint16 after;
    } cases[] = {
        {500, true, true, true, 500},  // equal: drawn
        {499, true, true, false, 499}, // nearer stored depth hides the line
        {499, false, true, true, 500}, // no test: drawn and written
        {600, true, false, true, 600}, // drawn, depth left alone
    };
    for (const Case& c : cases)
    {
        SwLineFrame frame;
        for (Sint32 x = 0; x < 4; ++x)
            frame.Depth(x, 0) = c.stored;
        KWSoftDrawLine(frame.target, SwVertex(0.25, 0.5, 500), SwVertex(3.25, 0.5, 500), c.test,
                       c.write, 0xFFFFFFFF);
        // The line ends inside the diamond of pixel 3, so three pixels are checked.
        for (Sint32 x = 0; x < 3; ++x)
        {
            EXPECT_EQ(frame.Pixel(x, 0), c.drawn ? 0xFFFFFFFFu : 0u) << c.stored;
            EXPECT_EQ(frame.Depth(x, 0), c.after) << c.stored;
        }
    }
}

} // namespace
