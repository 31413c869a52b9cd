/*
 * Checks the blend lookup tables and the inline pixel helpers against values worked out by hand.
 * Which layout the tables get depends on the first build of a process, so the tests of that order
 * run in child processes and report through the exit code. The formula tests share one 565 build
 * in the parent process.
 */
#include "gfx/effects/KW2DBlendTables.h"
#include "resdb/cKWPixelFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// The tables are built once per process, so each sequence of first builds runs in a fresh
// process of its own.
class BlendTables : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// True does not mean that this call built anything: once a first build was tried, accepted or not,
// later calls return true and leave the tables alone.
bool _BuildWith(Uint32 code)
{
    const cKWPixelFormat format(code);
    return KW2DBuildBlendTables(&format);
}

// In 565, 0x0821 is 1 in each channel and doubles to 0x1042, and white stays white. In 555, white
// halves to 15 a channel, 0x3def; 0x4210 is 16 a channel and doubles to the limit of 31; 0x0c63
// goes from 3 to 6 a channel. A 4444 format gets the 555 tables. The weight table is filled even
// after a refused format.
TEST_F(BlendTables, TheFirstBuildDecidesTheLayout)
{
    // A refused first format leaves the layout tables empty, and the next call builds nothing.
    EXPECT_EXIT(
        {
            const bool first = _BuildWith(kKWPixelFormat_A8R8G8B8);
            const bool second = _BuildWith(kKWPixelFormat_X1R5G5B5);
            std::exit(!first && second && KW2DHalfTable[0x7fff] == 0 &&
                              KW2DBlendTable[31][0][31] == 30
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // 565 first: a later 555 build keeps the 565 tables.
    EXPECT_EXIT(
        {
            const bool first = _BuildWith(kKWPixelFormat_R5G6B5);
            const bool second = _BuildWith(kKWPixelFormat_X1R5G5B5);
            std::exit(first && second && KW2DHalfTable[0xffff] == 0x7bef &&
                              KW2DDoubleTable[0x0821] == 0x1042 &&
                              KW2DDoubleTable[0xffff] == 0xffff
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // 555: the upper half of the pixel tables stays 0.
    EXPECT_EXIT(
        {
            const bool built = _BuildWith(kKWPixelFormat_A4R4G4B4);
            std::exit(built && KW2DHalfTable[0x8000] == 0 && KW2DHalfTable[0x7fff] == 0x3def &&
                              KW2DDoubleTable[0x4210] == 0x7fff &&
                              KW2DDoubleTable[0x0c63] == 0x18c6
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

class BuiltBlendTables : public ::testing::Test
{
protected:
    // The death tests above build in their children, so they leave this process's first build free
    // for 565.
    static void SetUpTestSuite() { _BuildWith(kKWPixelFormat_R5G6B5); }
};

TEST_F(BuiltBlendTables, TablesFollowTheirFormulas)
{
    // Indexed by source, destination and weight, in parts of 32: 31 * 31 / 32 is cut to 30, the 1
    // / 32 left of a destination of 31 is cut to 0, and 20 over 10 at 16 is 15.
    EXPECT_EQ(KW2DBlendTable[31][0][31], 30);
    EXPECT_EQ(KW2DBlendTable[0][31][31], 0);
    EXPECT_EQ(KW2DBlendTable[20][10][16], 15);
    for (int s = 0; s < 32; ++s)
        EXPECT_EQ(KW2DStrengthTable[15][s], 15) << s;
    EXPECT_EQ(KW2DStrengthTable[31][31], 31);
    EXPECT_EQ(KW2DStrengthTable[0][31], 0);
    // Strength 16 brings level 0 about halfway to the neutral 15; strength 31 keeps a level as it
    // is.
    EXPECT_EQ(KW2DStrengthTable[0][16], 8);

    // Written out because the steps are uneven: by 1 up to level 8, then by 2, with a single step
    // of 4 from level 12 to 13.
    const Uint8 channel31[16] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 19, 21, 23, 27, 29, 31};
    for (int level = 0; level < 32; ++level)
        EXPECT_EQ(KW2DGainTable[31][level], level < 16 ? channel31[level] : 31) << level;
    // Above level 15 channels get brighter but stop at 31, so the result still fits its five bits.
    EXPECT_EQ(KW2DGainTable[16][24], 31);
    EXPECT_EQ(KW2DGainTable[10][30], 31);
    EXPECT_EQ(KW2DGainTable[10][17], 11);
}

TEST_F(BuiltBlendTables, PixelBlends)
{
    const struct
    {
        const char* name;
        // Gives helpers with different parameters one signature, so a single table can hold them;
        // the scale rows leave b unused.
        Uint32 (*blend)(Uint32, Uint32, Uint32);
        // The 565 helpers work on green with five bits: at weight 16 it goes from 31 to 15 and is
        // stored as 30, hence 0x7bcf. The 4444 helper sets the alpha nibble to f, while the 8888
        // one weights by 256 and blends alpha like a colour.
        Uint32 a, b, w, expected;
    } cases[] = {
        {"555 full", [](Uint32 a, Uint32 b, Uint32 w) -> Uint32 { return KW2DLerp555(a, b, w); },
         0x7fff, 0, 31, 0x7bde},
        {"555 weight 0", [](Uint32 a, Uint32 b, Uint32 w) -> Uint32 { return KW2DLerp555(a, b, w); },
         0x7fff, 0x1234, 0, 0x1234},
        {"555 alpha bit ignored",
         [](Uint32 a, Uint32 b, Uint32 w) -> Uint32 { return KW2DLerp555(a, b, w); }, 0x8000,
         0x8000, 31, 0},
        {"565 half", [](Uint32 a, Uint32 b, Uint32 w) -> Uint32 { return KW2DLerp565(a, b, w); },
         0xffff, 0, 16, 0x7bcf},
        {"4444 opaque", [](Uint32 a, Uint32 b, Uint32 w) -> Uint32 { return KW2DLerp4444(a, b, w); },
         0x0f0f, 0x00f0, 0, 0xf0f0},
        {"4444 full", [](Uint32 a, Uint32 b, Uint32 w) -> Uint32 { return KW2DLerp4444(a, b, w); },
         0x0fff, 0, 31, 0xfeee},
        {"8888 half", [](Uint32 a, Uint32 b, Uint32 w) -> Uint32 { return KW2DLerp8888(a, b, w); },
         0xff0000ff, 0, 128, 0x80000080},
        {"8888 down", [](Uint32 a, Uint32 b, Uint32 w) -> Uint32 { return KW2DLerp8888(a, b, w); },
         0, 0xffffffff, 128, 0x80808080},
        {"scale neutral",
         [](Uint32 p, Uint32, Uint32 level) -> Uint32 { return KW2DScale565(p, level); }, 0xffff,
         0, 15, 0xffdf},
        {"scale dark", [](Uint32 p, Uint32, Uint32 level) -> Uint32 { return KW2DScale565(p, level); },
         0xffff, 0, 0, 0x39c7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.blend(c.a, c.b, c.w), c.expected) << c.name;
}

} // namespace
