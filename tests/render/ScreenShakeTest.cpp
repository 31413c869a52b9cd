/*
 * Checks how screen shakes are accepted, sampled into whole pixel offsets and dropped once their
 * time is over. Add, Start, Stop and Compute take the time as a plain number, so a test moves it
 * on at will and needs no clock. Compute writes both offsets and also removes shakes that have
 * ended, which is why the tests read IsEmpty or GetCount after it.
 */
#include "render/renderer/cVYRScreenShakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{

cVYRScreenShakeParams ShakeParams(Float32 duration, std::vector<Float32> amplitude,
                                  std::vector<Float32> frequency, Uint32 pattern = 0)
{
    cVYRScreenShakeParams params;
    params.duration = duration;
    params.amplitude = std::move(amplitude);
    params.frequency = std::move(frequency);
    params.pattern = pattern;
    return params;
}

TEST(ScreenShake, RefusesShakesItCannotSample)
{
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 inf = std::numeric_limits<Float32>::infinity();
    const struct
    {
        const char* name;
        cVYRScreenShakeParams params;
    } rows[] = {
        {"zero duration", ShakeParams(0.0f, {1}, {1})},
        {"negative duration", ShakeParams(-1.0f, {1}, {1})},
        {"NaN duration", ShakeParams(nan, {1}, {1})},
        {"endless duration", ShakeParams(inf, {1}, {1})},
        {"no amplitude", ShakeParams(1.0f, {}, {1})},
        {"no frequency", ShakeParams(1.0f, {1}, {})},
    };
    cVYRScreenShakes shakes;
    for (const auto& row : rows)
        EXPECT_EQ(shakes.Add(row.params, nullptr, 0.0f), 0u) << row.name;
    EXPECT_TRUE(shakes.IsEmpty());
    // The six refusals used up no identifier: the first accepted shake gets 1, and Start goes on
    // from the same count with 2.
    EXPECT_EQ(shakes.Add(ShakeParams(1.0f, {1}, {1}), nullptr, 0.0f), 1u);
    EXPECT_EQ(shakes.Start(1.0f, 1.0f, 0.0f), 2u);
}

TEST(ScreenShake, AStandardShakeStaysWithinItsStrengthAndEnds)
{
    cVYRScreenShakes shakes;
    const Uint32 id = shakes.Start(5.0f, 2.0f, 0.0f);
    ASSERT_NE(id, 0u);
    bool moved = false;
    for (Float32 now : {0.1f, 0.3f, 0.6f, 1.0f, 1.5f, 1.9f})
    {
        Sint32 x = 0;
        Sint32 y = 0;
        shakes.Compute(now, 0.0f, 0.0f, 2.6f, 4, x, y);
        // 50 is the strength 5 times 10, the peak of the pattern tables.
        EXPECT_LE(std::abs(x), 50) << now;
        EXPECT_LE(std::abs(y), 50) << now;
        // One sample may round to 0 on both axes, so movement at any of the six times is enough.
        moved = moved || x != 0 || y != 0;
    }
    EXPECT_TRUE(moved);
    Sint32 x = 1;
    Sint32 y = 1;
    shakes.Compute(2.1f, 0.0f, 0.0f, 2.6f, 4, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(shakes.IsEmpty());

    // Fade 0 stops at once; an unknown identifier does nothing.
    const Uint32 second = shakes.Start(5.0f, 2.0f, 3.0f);
    shakes.Stop(second + 7, 3.1f);
    EXPECT_EQ(shakes.GetCount(), 1u);
    shakes.Stop(second, 3.1f);
    EXPECT_TRUE(shakes.IsEmpty());
}

TEST(ScreenShake, ScalesByZoomAndDistance)
{
    // The same shake seen at zoom 4 and zoom 1.
    Sint32 offsets[2][2] = {};
    const Sint32 zooms[2] = {4, 1};
    for (int i = 0; i < 2; ++i)
    {
        cVYRScreenShakes shakes;
        shakes.Add(ShakeParams(10.0f, {1000.0f}, {7.0f}), nullptr, 0.0f);
        shakes.Compute(1.0f, 0, 0, 1.0f, zooms[i], offsets[i][0], offsets[i][1]);
    }
    // With a zero here the scaled comparisons below would hold for 0 against 0 and prove nothing.
    ASSERT_NE(offsets[0][1], 0);
    // 0.216 is 0.6 cubed, over the three zoom steps from 4 to 1; the tolerance of 1 allows for
    // rounding to whole pixels.
    EXPECT_NEAR(offsets[1][1], offsets[0][1] * 0.216, 1.0);
    EXPECT_NEAR(offsets[1][0], offsets[0][0] * 0.216, 1.0);

    // Farther than 640 pixels' worth of world from the focus: nothing.
    cVYRScreenShakes far;
    const Float32 position[2] = {700.0f, 0.0f};
    far.Add(ShakeParams(10.0f, {1000.0f}, {7.0f}), &position, 0.0f);
    Sint32 x = 1;
    Sint32 y = 1;
    far.Compute(1.0f, 0, 0, 1.0f, 4, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(far.GetCount(), 1u);
    // Moving the focus to 650 leaves a distance of 50, so the shake that was kept while out of
    // reach is felt again.
    far.Compute(2.0f, 650.0f, 0, 1.0f, 4, x, y);
    EXPECT_NE(x | y, 0);
}

TEST(ScreenShake, SaturatesHugeOffsets)
{
    cVYRScreenShakes shakes;
    shakes.Add(ShakeParams(10.0f, {1.0e30f}, {7.0f}, 1), nullptr, 0.0f);
    Sint32 x = 0;
    Sint32 y = 0;
    shakes.Compute(1.0f, 0, 0, 1.0f, 4, x, y);
    // Converting a float beyond the integer's range is undefined in C++, so the offset has to be
    // clamped first. Pattern 1 moves along y alone, hence x stays 0.
    EXPECT_TRUE(y == std::numeric_limits<Sint32>::max() || y == std::numeric_limits<Sint32>::min());
    EXPECT_EQ(x, 0);
}

TEST(ScreenShake, BuildsFixedPatternTables)
{
    const Float32(&sine)[64][2] = cVYRScreenShakes::GetPattern(1);
    // Entry 16 of 64 is a quarter turn, where the sine peaks at 10.
    EXPECT_NEAR(sine[16][1], 10.0f, 1e-4f);
    EXPECT_EQ(sine[16][0], 0.0f);
    const Float32(&random)[64][2] = cVYRScreenShakes::GetPattern(0);
    bool varied = false;
    for (const auto& entry : random)
    {
        EXPECT_GE(entry[0], -10.0f);
        EXPECT_LT(entry[1], 10.0f);
        varied = varied || entry[0] != random[0][0];
    }
    EXPECT_TRUE(varied);
}

} // namespace
