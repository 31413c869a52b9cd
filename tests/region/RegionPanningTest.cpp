/*
 * Checks the arithmetic of region panning without a window: drag speed, glide, drift and scroll
 * bounds. Times are passed in as milliseconds and distances leave as 1/256 pixel, so the expected
 * numbers can be worked out by hand.
 */
#include "region/screen/VYRRegionPanning.h"

#include <gtest/gtest.h>

// The expected speeds fit (distance capped at 32, less 10) / 3, but at least 1, split along the
// drag. For (-30, -40) the distance 50 is capped to 32, giving 22 / 3, shared as 0.6 and 0.8.
TEST(RegionPanning, DragSpeedAndCursorFollowTheDistance)
{
    const struct
    {
        Sint32 dx, dy;
        Float32 vx, vy;
        Uint32 cursor;
    } cases[] = {
        {5, 0, 0.0f, 0.0f, 0xc2a676ac},
        {12, 0, 1.0f, 0.0f, 0xc2a676a4},
        {40, 0, 22.0f / 3.0f, 0.0f, 0xc2a676a4},
        {-30, -40, -22.0f / 3.0f * 0.6f, -22.0f / 3.0f * 0.8f, 0x02a67691},
        {0, 10, 0.0f, 1.0f, 0x62a6769b},
        {9, -9, 0.70710678f, -0.70710678f, 0xc2a676ac}, // moves, though inside the dead zone's square
    };
    for (const auto& c : cases)
    {
        // Starting from -1 shows that the function writes both speeds even when they are 0.
        Float32 vx = -1.0f, vy = -1.0f;
        const Uint32 cursor = VYRGetPanDragVelocity(c.dx, c.dy, sVYRPanTuning(), vx, vy);
        EXPECT_EQ(cursor, c.cursor) << c.dx << "," << c.dy;
        EXPECT_NEAR(vx, c.vx, 1e-4f) << c.dx << "," << c.dy;
        EXPECT_NEAR(vy, c.vy, 1e-4f) << c.dx << "," << c.dy;
    }
}

TEST(RegionPanning, GlideLastsAFifthOfASecondThenEndsOnce)
{
    cVYRPanMotion motion;
    // 300 pixels a second for 100 ms is 30 pixels, or 30 * 256 units. The calls share one motion,
    // so their order matters.
    sVYRPanStep step = motion.Advance(300.0f, 0.0f, 100);
    EXPECT_TRUE(step.begin && step.step);
    EXPECT_EQ(step.stepX, 30 * 256);
    step = motion.Advance(0.0f, 0.0f, 100);
    EXPECT_FALSE(step.begin);
    EXPECT_EQ(step.stepX, 30 * 256) << "the glide goes on at the last speed";
    step = motion.Advance(0.0f, 0.0f, 100);
    EXPECT_EQ(step.stepX, 15 * 256);
    step = motion.Advance(0.0f, 0.0f, 100);
    EXPECT_TRUE(step.end);
    EXPECT_FALSE(step.step);
    step = motion.Advance(0.0f, 0.0f, 100);
    EXPECT_FALSE(step.end) << "the end message goes once";
    step = motion.Advance(0.0f, -100.0f, 30);
    EXPECT_TRUE(step.begin);
    EXPECT_EQ(step.stepY, -768);
}

TEST(RegionPanning, DriftDirectionSpritesAndFrameCap)
{
    cVYRDriftDirection direction;
    direction.Set(3.0f, -4.0f);
    EXPECT_FLOAT_EQ(direction.GetX(), 0.6f);
    EXPECT_FLOAT_EQ(direction.GetY(), -0.8f);
    direction.Set(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(direction.GetX(), 0.6f) << "no direction keeps the previous one";
    EXPECT_FLOAT_EQ(direction.GetY(), -0.8f);
    // One sprite for each 128 by 128 pixels: 8 * 6 = 48. A width of 127 holds none.
    EXPECT_EQ(VYRDriftSpriteCount(0, 0, 1024, 768), 48u);
    EXPECT_EQ(VYRDriftSpriteCount(0, 0, 127, 128), 0u);
    EXPECT_EQ(VYRDriftSpriteCount(0, 0, 0, 768), 0u);
    EXPECT_FLOAT_EQ(VYRDriftFrameSeconds(16), 0.016f);
    EXPECT_FLOAT_EQ(VYRDriftFrameSeconds(5000), 0.2f);
}

TEST(RegionPanning, ScrollBoundsKeepTheCentreOverThePicture)
{
    const struct
    {
        const char* name;
        Sint32 tiles[4];
        sVYRIntRect bounds;
    } cases[] = {
        // 128 x 64 pixels in an 800 x 600 window: no range, the centre fixed.
        {"narrower than the window", {0, 0, 0, 0}, {-373, -313, -373, -313}},
        // 2560 x 1280 pixels.
        {"wider than the window", {0, 0, 19, 19}, {-749, -45, 1011, 635}},
    };
    for (const auto& c : cases)
    {
        // The range is the picture less the window: 2560 - 800 = 1760, which is 1011 + 749, and
        // 1280 - 600 = 680, which is 635 + 45.
        sVYRIntRect bounds;
        VYRGetRegionScrollBounds(c.tiles, 800, 600, 0, 0, bounds);
        EXPECT_EQ(bounds.left, c.bounds.left) << c.name;
        EXPECT_EQ(bounds.top, c.bounds.top) << c.name;
        EXPECT_EQ(bounds.right, c.bounds.right) << c.name;
        EXPECT_EQ(bounds.bottom, c.bounds.bottom) << c.name;
    }
    Float32 x = 10.0f, y = 20.0f;
    // The step words are unsigned but read as signed, so -512 moves y by -2 pixels.
    VYRApplyScrollStep(256, static_cast<Uint32>(-512), x, y);
    EXPECT_FLOAT_EQ(x, 11.0f);
    EXPECT_FLOAT_EQ(y, 18.0f);
    VYRClampViewCentre({0, 19, 5, 30}, x, y);
    EXPECT_FLOAT_EQ(x, 5.0f);
    EXPECT_FLOAT_EQ(y, 19.0f);
}
