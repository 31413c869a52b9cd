#include "tests/simulation/PollutionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kEffectCurves[] = {0x0a10c772, 0x0a10c773, 0x0a10c774, 0x0a10c775};

// Effect levels that are the block averages over 32767.
class PollutionEffects : public cPollutionTest
{
protected:
    void SetUp() override
    {
        cPollutionTest::SetUp();
        // The line from (0, 0) to (1, 1) makes each curve return its input, so levels can be
        // worked out by hand.
        for (Uint32 curve : kEffectCurves)
            SetPropertyFloat32Array(PollutionTuning(), curve, {0.0f, 0.0f, 1.0f, 1.0f});
    }
    // Every cell of the block holds the value in the grid the set writes.
    static void FillBlock(Sint32 bx, Sint32 bz, Sint16 value,
                          const std::function<void(Sint32, Sint32, Sint16)>& set)
    {
        for (Sint32 x = 8 * bx; x < 8 * bx + 8; ++x)
            for (Sint32 z = 8 * bz; z < 8 * bz + 8; ++z)
                set(x, z, value);
    }
    void Air(Sint32 bx, Sint32 bz, Sint16 value)
    {
        FillBlock(bx, bz, value,
                  [this](Sint32 x, Sint32 z, Sint16 v) { pollution->SetAirPollution(x, z, v); });
    }
    void Water(Sint32 bx, Sint32 bz, Sint16 value)
    {
        FillBlock(bx, bz, value,
                  [this](Sint32 x, Sint32 z, Sint16 v) { pollution->SetWaterPollution(x, z, v); });
    }
    // Emission cells are two city cells wide, so each is written four times with the same value.
    void Radiation(Sint32 bx, Sint32 bz, Sint16 value)
    {
        FillBlock(bx, bz, value,
                  [this](Sint32 x, Sint32 z, Sint16 v)
                  { pollution->GetEmissionGrid(3)->SetCellValue(x / 2, z / 2, v); });
    }
    void GarbageIn(Sint32 bx, Sint32 bz, Sint16 value)
    {
        FillBlock(bx, bz, value,
                  [this](Sint32 x, Sint32 z, Sint16 v)
                  { pollution->SetGarbage(x, z, static_cast<Uint16>(v)); });
    }
    // Must follow the writes: the simulator works out its blocks and effects anew on this message.
    void Rebuild() { Tell(*pollution, kVYRMessagePostCityInit); }
    // Blocks are numbered row by row, eight to a row, which fits a city 64 cells wide; block (1,
    // 2) is 17. The kinds are 0 air, 1 water, 2 garbage and 3 radiation. Null where no effect
    // shows.
    cBuzzardsEffect* EffectOf(Uint32 kind, Sint32 bx, Sint32 bz)
    {
        return static_cast<cBuzzardsEffect*>(
            pollution->GetBlockEffect(kind, static_cast<Uint32>(bz * 8 + bx)));
    }
};

TEST_F(PollutionEffects, TheWorstBlocksAreWholeBlocksAtTheirCentreCells)
{
    // 20 / 8 gives two block columns and 12 / 8 one row. Columns 16 to 19 are rim, so the 30000 at
    // (17, 3) must not win.
    city->SetCitySize(20 * 16.0f, 12 * 16.0f);
    cVYRPollutionSimulator& p = Pollution();
    EXPECT_EQ(p.GetBlockCount(), 2u) << "2 x 1 blocks, the rim in none";
    p.SetAirPollution(17, 3, 30000);
    p.SetAirPollution(9, 3, 6400);
    // Water also fills a whole grid cell: 4 x 800 / 64 = 50 in the first block against 25 in the
    // second. If -32768 were summed as it stands, the first block would fall below zero and the
    // second would win.
    p.SetWaterPollution(2, 2, 800);
    p.SetWaterPollution(10, 2, 400);
    // A negative value from a damaged grid counts 0.
    p.SetWaterPollution(4, 4, -32768);
    p.SetGarbage(3, 3, 6400);
    Rebuild();
    Uint16 x = 0;
    Uint16 z = 0;
    Uint32 value = 0;
    p.GetHighestAir(x, z, value);
    EXPECT_EQ(std::make_tuple(x, z, value), std::make_tuple(Uint16{12}, Uint16{4}, 400u))
        << "the grid cell's four city cells of 6400 over 64; the rim passed by";
    p.GetHighestWater(x, z, value);
    EXPECT_EQ(std::make_tuple(x, z, value), std::make_tuple(Uint16{4}, Uint16{4}, 50u));
    p.GetHighestGarbage(x, z, value);
    EXPECT_EQ(std::make_tuple(x, z, value), std::make_tuple(Uint16{4}, Uint16{4}, 100u));
}

TEST_F(PollutionEffects, ACityNarrowerThanABlockHasNone)
{
    // 7 / 8 gives no block column, however deep the city is.
    city->SetCitySize(7 * 16.0f, 64 * 16.0f);
    cVYRPollutionSimulator& p = Pollution();
    EXPECT_EQ(p.GetBlockCount(), 0u);
    p.SetAirPollution(3, 3, 30000);
    Rebuild();
    Uint16 x = 0;
    Uint16 z = 0;
    Uint32 value = 0;
    p.GetHighestAir(x, z, value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(effects.variants.empty());
}

TEST_F(PollutionEffects, ABlockShowsAnEffectAboveItsCurvesLevel)
{
    cVYRPollutionSimulator& p = Pollution();
    // 1639 / 32767 lies just above 0.05, 1638 / 32767 just below.
    Water(0, 0, 1639);
    Air(1, 2, 1639);
    Radiation(2, 0, 1639);
    GarbageIn(3, 0, 1639);
    Air(5, 5, 1638);
    Rebuild();
    const std::vector<std::pair<Uint32, Uint32>> made = {
        {0xa78747a, 1}, {0xa78747a, 2}, {0xa78747a, 3}, {0xa78747a, 4}};
    std::vector<std::pair<Uint32, Uint32>> variants = effects.variants;
    // Sorting drops the order in which the effects were made.
    std::sort(variants.begin(), variants.end());
    EXPECT_EQ(variants, made);
    EXPECT_EQ(EffectOf(0, 5, 5), nullptr);

    cBuzzardsEffect* air = EffectOf(0, 1, 2);
    ASSERT_NE(air, nullptr);
    EXPECT_TRUE(air->running);
    ASSERT_EQ(air->parameters.count(2), 1u);
    EXPECT_FLOAT_EQ(air->parameters[2][0], 1639.0f / 32767.0f);
    EXPECT_EQ(air->transform.kind, cVYRModelTransform::kTranslationSet);
    // The centre of block (1, 2): a block is 8 x 16 = 128 units wide, plus half of that.
    EXPECT_FLOAT_EQ(air->transform.translation[0], 128.0f + 64.0f);
    EXPECT_FLOAT_EQ(air->transform.translation[1], 10.0f) << "on the terrain";
    EXPECT_FLOAT_EQ(air->transform.translation[2], 256.0f + 64.0f);
    cBuzzardsEffect* radiation = EffectOf(3, 2, 0);
    ASSERT_NE(radiation, nullptr);
    EXPECT_FLOAT_EQ(radiation->transform.translation[0], 256.0f + 64.0f);
    EXPECT_FLOAT_EQ(radiation->transform.translation[1], 13.0f);
    ASSERT_NE(EffectOf(2, 3, 0), nullptr);
    EXPECT_EQ(EffectOf(2, 3, 0)->parameters.count(2), 1u);
    cBuzzardsEffect* water = EffectOf(1, 0, 0);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->parameters.count(3), 1u) << "water takes its level as parameter 3";
    // The water effect need not stand at the block's centre of 64; its place is only bounded, and
    // its height is 0 instead of the terrain's 10.
    for (int axis : {0, 2})
        EXPECT_LE(std::fabs(water->transform.translation[axis]), 32.0f);
    EXPECT_FLOAT_EQ(water->transform.translation[1], 0.0f);

    // A rebuild keeps the running effects and gives them their new levels; a level at or below
    // 0.05 removes the effect.
    Air(1, 2, 1638);
    Water(0, 0, 3277);
    Rebuild();
    // Still four: each effect made is listed, so making the water effect again would add a fifth.
    EXPECT_EQ(effects.variants.size(), 4u);
    EXPECT_EQ(EffectOf(0, 1, 2), nullptr);
    EXPECT_FALSE(air->running);
    EXPECT_EQ(air->refs, 0u) << "released";
    EXPECT_EQ(EffectOf(1, 0, 0), water);
    EXPECT_FLOAT_EQ(water->parameters[3][0], 3277.0f / 32767.0f);

    // Away from the surface only water shows.
    const Uint32 underground = 2;
    Tell(p, kVYRMessagePreViewLevelChange, &underground);
    EXPECT_EQ(EffectOf(3, 2, 0), nullptr);
    EXPECT_EQ(EffectOf(2, 3, 0), nullptr);
    EXPECT_FALSE(radiation->running);
    EXPECT_EQ(EffectOf(1, 0, 0), water);
    // Air above the threshold is held back underground, then shows on the return to the surface
    // without another rebuild.
    Air(1, 2, 5000);
    Rebuild();
    EXPECT_EQ(EffectOf(0, 1, 2), nullptr);
    const Uint32 surface = 1;
    Tell(p, kVYRMessagePreViewLevelChange, &surface);
    EXPECT_NE(EffectOf(0, 1, 2), nullptr);

    EXPECT_TRUE(p.Shutdown());
    EXPECT_FALSE(water->running) << "stopped at shutdown";
    EXPECT_EQ(water->refs, 0u);
    // TearDown shuts down a simulator that is still held; dropping it here keeps shutdown from
    // running twice.
    pollution.Reset();
}

TEST_F(PollutionEffects, AddedRadiationSpreadsFromItsWorldPosition)
{
    cVYRPollutionSimulator& p = Pollution();
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 at[3] = {328.0f, 0.0f, 328.0f};
    const Float32 nowhere[3] = {nan, 0.0f, 328.0f};
    // A zero amount, a zero, negative or NaN radius and a NaN position are each refused: no cell
    // changes and nothing is posted.
    p.AddRadiation(at, 0.0f, 3.0f);
    p.AddRadiation(at, 100.0f, 0.0f);
    p.AddRadiation(at, 100.0f, -2.0f);
    p.AddRadiation(at, 100.0f, nan);
    p.AddRadiation(nowhere, 100.0f, 2.0f);
    EXPECT_TRUE(PostedTypes().empty());
    for (Sint32 x = 0; x < 32; ++x)
        for (Sint32 z = 0; z < 32; ++z)
            ASSERT_EQ(Emission(p, 3, x, z), 0);

    // 328 / 16 = 20.5 lies in city cell 20, so in grid cell 10. The amounts fit a straight fall
    // over two grid cells: 100 x (1 - 1 / 2) = 50 one cell away and 0 at two. City cell 21 shares
    // grid cell 10.
    p.AddRadiation(at, 100.0f, 2.0f);
    EXPECT_EQ(Emission(p, 3, 10, 10), 100);
    EXPECT_EQ(Emission(p, 3, 11, 10), 50);
    EXPECT_EQ(Emission(p, 3, 12, 10), 0);
    EXPECT_TRUE(p.IsRadioactive(21, 20));
    EXPECT_EQ(PostedTypes(), std::vector<Uint32>{kVYRMessagePollutionRadiationChange});
}

TEST_F(PollutionEffects, ThePropDeveloperReadsTheGarbageLevelOfARectangle)
{
    SetPropertyFloat32Array(PollutionTuning(), kTestPropLevelCurve, {0.0f, 0.0f, 1.0f, 100.0f});
    cVYRPollutionSimulator& p = Pollution();
    ASSERT_EQ(props.sources.size(), 1u);
    cIVYRWealthRequester& source = *props.sources[0];
    p.SetGarbage(0, 0, 32767);
    p.SetGarbage(63, 63, 32767);
    // 32767 / 4 = 8191 on average, both ends inclusive: 24.997 rounds to 25.
    EXPECT_EQ(source.GetRequestWeight(0, 0, 1, 1), 25);
    EXPECT_EQ(source.GetRequestWeight(0, 0, 0, 0), 100);
    // One full cell among sixteen: 32767 / 16 = 2047, or 6.2 percent. Cells outside the city still
    // count in the divisor.
    EXPECT_EQ(source.GetRequestWeight(62, 62, 65, 65), 6) << "cells beyond the city hold none";
    // A rectangle with its ends reversed weighs nothing.
    EXPECT_EQ(source.GetRequestWeight(1, 1, 0, 0), 0);
}

} // namespace
