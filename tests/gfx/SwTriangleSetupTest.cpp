/*
 * Checks how SetupTriangle turns three vertices into span calls. Most tests put a recording
 * function in place of the span routine and compare the line counts, edge positions and rows it
 * was handed; two compile a real routine and look at the pixels in the frame. The recorder keeps
 * its calls in file globals, as a plain function pointer carries no context, and the fixture
 * resets these before each test.
 */
#include "gfx/soft/KWSoftSpanRoutine.h"
#include "gfx/soft/cKWSoftSpanCache.h"
#include "gfx/software/cKWGDriverSoftware.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// One recorded call, with the values as they were on entry. The colour fields are lane 2, red, and
// rowOffset is in bytes from the start of the frame.
struct SwSetupCall
{
    Sint32 lines;
    Sint32 leftX;
    Sint32 rightX;
    Sint32 leftColour;
    Sint32 leftColourStep;
    std::ptrdiff_t rowOffset;
};

std::vector<SwSetupCall> gSwSetupCalls;
Uint8* gSwSetupColourBase = nullptr;
Sint32 gSwSetupPitch = 0;

// Records what it is handed and steps the edges and the row as a routine does.
Uint8* SwSetupRecordingSpan(KWSoftEdge* left, KWSoftEdge* right, Sint32 lines, Uint8* row,
                            Sint32, Sint32)
{
    // Recorded before the edges are stepped below, so a call shows where its half starts.
    gSwSetupCalls.push_back(
        {lines, left->x, right->x, left->colour[2], left->colourStep[2], row - gSwSetupColourBase});
    left->x += left->xStep * lines;
    right->x += right->xStep * lines;
    // Subtracting the pitch moves towards row 0: a triangle is walked from its largest y to its
    // smallest.
    return row - std::ptrdiff_t(gSwSetupPitch) * lines;
}

// Positions are rounded to 1/16 pixel: 8.4375 becomes 135, one step short of the centre at 8.5,
// which is 136.
SWScreenVertex SwSetupVertex(double x, double y, Uint32 colour = 0xFF000000u)
{
    return {Sint32(std::lround(x * 16)), Sint32(std::lround(y * 16)), 0, Sint32(colour), 0, 0};
}

class SwSetupFixture : public ::testing::Test
{
protected:
    SwSetupFixture() : cache(kKWSoftSpanSlotSize, kKWSoftSpanSlotCount)
    {
        driver.SetupMemoryFrame(32, 32);
        gSwSetupCalls.clear();
        // Read after SetupMemoryFrame, which provides the frame that offsets are measured from.
        gSwSetupColourBase = driver.GetColourBase();
        gSwSetupPitch = static_cast<Sint32>(driver.GetColourPitch());
        driver.spanRoutine = SwSetupRecordingSpan;
    }

    // The compiled routine of flat or Gouraud colour written as it is.
    Uint32 UseCompiledColourRoutine()
    {
        // Source factor 1 with destination factor 0 and both tests on 7 writes the colour without
        // reading the frame.
        const Uint32 key1 = 1u | 7u << 6 | 7u << 9 | kKWSoftKey1ColourWrite |
                            kKWSoftKey1PrimaryColour | kKWSoftKey1Gouraud;
        std::vector<Uint8> code(kKWSoftSpanScratchSize);
        Uint32 length = 0;
        // The flags tell SetupTriangle which gradients the routine needs, so tests have to pass
        // them on.
        const Uint32 flags = KWSoftCompileSpanRoutine(code.data(), key1, 0, &length);
        const Uint8* slot = cache.Insert(key1, 0, flags, code.data(), length);
        EXPECT_NE(slot, nullptr);
        driver.spanRoutine = reinterpret_cast<KWSoftSpanRoutine>(const_cast<Uint8*>(slot));
        return flags;
    }

    Uint32 Pixel(int x, int y) const
    {
        return reinterpret_cast<const Uint32*>(driver.GetColourBase() +
                                               std::size_t(driver.GetColourPitch()) * y)[x];
    }

    cKWGDriverSoftware driver{false};
    cKWSoftSpanCache cache;
};

TEST_F(SwSetupFixture, TurnedAwayTrianglesAreRejected)
{
    const SWScreenVertex a = SwSetupVertex(1, 1), b = SwSetupVertex(9, 1), c = SwSetupVertex(1, 9);
    // Swapping two vertices reverses the winding. The determinant is then reported as 0 rather
    // than negative, and no span is drawn.
    driver.SetupTriangle(a, c, b, 0);
    EXPECT_EQ(KWSWGetModuleState().determinant, 0);
    EXPECT_TRUE(gSwSetupCalls.empty());
    driver.SetupTriangle(a, b, c, 0);
    // Twice the area in 1/16 pixels: both legs are 8 pixels, or 128 units, long.
    EXPECT_EQ(KWSWGetModuleState().determinant, 128 * 128);
    EXPECT_FALSE(gSwSetupCalls.empty());
}

TEST_F(SwSetupFixture, HalvesAndRowsFollowThePixelCentres)
{
    // A row is covered when its centre lies below the smallest y and at or above the largest. A
    // vertex at 8.5 therefore keeps row 8 while 8.4375 loses it, and a top vertex at 1.5 loses row
    // 1. Where there are two halves, the one with the larger y comes first.
    const struct
    {
        const char* name;
        SWScreenVertex a, b, c;
        std::vector<Sint32> lines;
        // Row of the first call.
        Sint32 firstRow;
    } cases[] = {
        // Rows 1 to 8 have centres strictly below y = 1.2 and at or above y = 9.
        {"flat top", SwSetupVertex(1, 1.2), SwSetupVertex(9, 1.2), SwSetupVertex(1, 9), {8}, 8},
        {"flat bottom", SwSetupVertex(1, 1), SwSetupVertex(9, 9), SwSetupVertex(1, 9), {8}, 8},
        {"both halves", SwSetupVertex(4, 1), SwSetupVertex(9, 5), SwSetupVertex(1, 9), {4, 4}, 8},
        {"centre on the bottom", SwSetupVertex(4, 1), SwSetupVertex(9, 5), SwSetupVertex(1, 8.5),
         {4, 4}, 8},
        {"just above a centre", SwSetupVertex(4, 1), SwSetupVertex(9, 5),
         SwSetupVertex(1, 8.4375), {3, 4}, 7},
        {"centre on the top", SwSetupVertex(4, 1.5), SwSetupVertex(9, 5), SwSetupVertex(1, 9),
         {4, 3}, 8},
        {"between two centres", SwSetupVertex(1, 3.6), SwSetupVertex(20, 3.9),
         SwSetupVertex(2, 4.4), {}, 0},
    };
    for (const auto& c : cases)
    {
        gSwSetupCalls.clear();
        driver.SetupTriangle(c.a, c.b, c.c, 0);
        // Stops the test on a mismatch, since the loop below indexes the calls by the expected
        // count.
        ASSERT_EQ(gSwSetupCalls.size(), c.lines.size()) << c.name;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(gSwSetupCalls[i].lines, c.lines[i]) << c.name;
        if (!c.lines.empty())
            EXPECT_EQ(gSwSetupCalls[0].rowOffset, std::ptrdiff_t(c.firstRow) * gSwSetupPitch)
                << c.name;
    }
}

TEST_F(SwSetupFixture, EdgesStartHalfAPixelLeftOfTheVertex)
{
    // A vertex on a row centre: the edge's x is measured from pixel centres.
    driver.SetupTriangle(SwSetupVertex(2.5, 1.5), SwSetupVertex(10.5, 9.5),
                         SwSetupVertex(2.5, 9.5), 0);
    // Two vertices share y = 9.5, so there is one half. It starts on that row's centre, where the
    // edges are still at the vertices: 2.5 - 0.5 = 2 and 10.5 - 0.5 = 10.
    ASSERT_EQ(gSwSetupCalls.size(), 1u);
    EXPECT_EQ(gSwSetupCalls[0].leftX, 2 << 15);
    EXPECT_EQ(gSwSetupCalls[0].rightX, 10 << 15);
}

TEST_F(SwSetupFixture, FlagsZeroComputeNoGradient)
{
    KWSoftSpanSetup& setup = KWSoftGetSpanSetup();
    // A marker value: if it is still there after the draw, no colour gradient was written.
    setup.colourSteps[2] = 12345;
    driver.SetupTriangle(SwSetupVertex(1, 1, 0xFFFF0000u), SwSetupVertex(9, 1),
                         SwSetupVertex(1, 9), 0);
    EXPECT_EQ(setup.colourSteps[2], 12345);
    ASSERT_FALSE(gSwSetupCalls.empty());
    EXPECT_EQ(gSwSetupCalls[0].leftColour, 0);

    // With the colour flag the red channel runs from 255 at x = 1 to 0 at x = 9.
    driver.SetupTriangle(SwSetupVertex(1, 1, 0xFFFF0000u), SwSetupVertex(9, 1),
                         SwSetupVertex(1, 9, 0xFFFF0000u), kKWSoftSpanUsesColour);
    // Colour steps have 19 fraction bits, so a fall of 255 over 8 pixels is -31.875 * 524288 =
    // -16711680 per pixel.
    EXPECT_NEAR(setup.colourSteps[2], -255.0 / 8 * (1 << 19), 1 << 10);
}

TEST_F(SwSetupFixture, CompiledRoutineFillsTheCoveredCentres)
{
    const Uint32 flags = UseCompiledColourRoutine();
    // Red falls from left to right; no pixel centre lies on an edge.
    driver.SetupTriangle(SwSetupVertex(0, 0, 0xFFFF0000u), SwSetupVertex(8.25, 0, 0xFF000000u),
                         SwSetupVertex(0, 8.25, 0xFFFF0000u), flags);
    // The loop goes past the triangle on both axes, so pixels drawn outside it are caught as well.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
        {
            // The centre (x + 0.5, y + 0.5) is inside when its coordinates add up to less than
            // 8.25. The sum is a whole number and cannot hit the edge: (7, 0) gives 8 and is in,
            // (8, 0) gives 9 and is out.
            const bool inside = x + y + 1 < 8.25;
            const Uint32 p = Pixel(x, y);
            ASSERT_EQ(p != 0, inside) << x << "," << y;
            if (inside)
            {
                // Red depends on x alone, because both vertices at x = 0 are full red. At x = 0 it
                // is about 239.5.
                const double red = 255.0 * (1.0 - (x + 0.5) / 8.25);
                EXPECT_NEAR(double((p >> 16) & 0xFF), red, 1.5) << x << "," << y;
                EXPECT_EQ(p >> 24, 0xFFu);
            }
        }
}

TEST_F(SwSetupFixture, TinyTrianglesTakeTheBottomVertexColour)
{
    const Uint32 flags = UseCompiledColourRoutine();
    // Half a pixel of area over one pixel centre.
    driver.SetupTriangle(SwSetupVertex(5.1875, 5.1875, 0xFF0000FFu),
                         SwSetupVertex(6.1875, 5.1875, 0xFF00FF00u),
                         SwSetupVertex(5.1875, 6.1875, 0xFFFF0000u), flags);
    // The legs are one pixel, 16 units, long: 16 * 16. At this size the pixel takes the colour of
    // the vertex with the largest y instead of a mix of the three.
    EXPECT_EQ(KWSWGetModuleState().determinant, 256);
    EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
}

TEST_F(SwSetupFixture, NothingOutsideTheFrameReachesTheRoutine)
{
    // One vertex above the frame, or one at x = 40 in a frame 32 wide, is enough to drop the whole
    // triangle; the part inside is not drawn either.
    driver.SetupTriangle(SwSetupVertex(1, -3), SwSetupVertex(9, 1), SwSetupVertex(1, 9), 0);
    driver.SetupTriangle(SwSetupVertex(1, 1), SwSetupVertex(40, 1), SwSetupVertex(1, 9), 0);
    EXPECT_TRUE(gSwSetupCalls.empty());
}

} // namespace
