#include "region/screen/VYRRegionPanning.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(VYRDriftSpriteCount(0, 0, 1024, 768), 48u);
    EXPECT_EQ(VYRDriftSpriteCount(0, 0, 127, 128), 0u);
    EXPECT_EQ(VYRDriftSpriteCount(0, 0, 0, 768), 0u);
    EXPECT_FLOAT_EQ(VYRDriftFrameSeconds(16), 0.016f);
    EXPECT_FLOAT_EQ(VYRDriftFrameSeconds(5000), 0.2f);
}
