#include "networks/VYRBitGrid.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A square bit grid with cell access, for the growth functions.
struct sTestBitGrid
{
    explicit sTestBitGrid(Uint32 side, bool set = false)
        : width(side), words(side * side / 32, set ? ~0u : 0u)
    {
    }
    void Set(Uint32 x, Uint32 z, bool on = true)
    {
        Uint32& word = words[z * (width / 32) + x / 32];
        const Uint32 bit = 1u << (x % 32);
        word = on ? word | bit : word & ~bit;
    }
    bool Get(Uint32 x, Uint32 z) const
    {
        return (words[z * (width / 32) + x / 32] >> (x % 32) & 1) != 0;
    }
    Uint32 Count() const
    {
        Uint32 count = 0;
        for (Uint32 word : words)
            count += static_cast<Uint32>(__builtin_popcount(word));
        return count;
    }
    Uint32 width;
    std::vector<Uint32> words;
};

} // namespace

TEST(BitGrid, NextPowerOfTwoRoundsUp)
{
    const Uint32 cases[][2] = {{0, 1},
                               {1, 1},
                               {2, 2},
                               {3, 4},
                               {64, 64},
                               {65, 128},
                               {0x80000000u, 0x80000000u},
                               {0x80000001u, 0x80000000u}};
    for (const auto& c : cases)
        EXPECT_EQ(NextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(BitGrid, BoxOutcodeSetsOneBitPerFacePassedStrictly)
{
    const Float32 box[6] = {0, 10, 20, 5, 15, 25};
    struct sCase
    {
        Float32 x, y, z;
        Uint32 code;
    };
    const sCase cases[] = {
        {1, 11, 21, 0},    {0, 10, 20, 0},     {5, 15, 25, 0},   {-1, 11, 21, 1},
        {1, 11, 19, 2},    {6, 11, 21, 4},     {1, 11, 26, 8},   {1, 9, 21, 0x10},
        {1, 16, 21, 0x20}, {-1, 16, 26, 0x29}, {6, 9, 19, 0x16},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(VYRBoxOutcode(box, c.x, c.y, c.z), c.code) << c.x << "," << c.y << "," << c.z;
}

TEST(BitGrid, RectanglesClipToTheGridAndKeepTheBitsAround)
{
    sTestBitGrid grid(64, true);
    const Sint32 rect[4] = {30, 1, 33, 2};
    ASSERT_TRUE(ClearRect(grid.words.data(), 64, rect));
    EXPECT_EQ(grid.Count(), 64u * 64u - 8u);
    EXPECT_FALSE(grid.Get(30, 1));
    EXPECT_FALSE(grid.Get(33, 2));
    EXPECT_TRUE(grid.Get(29, 1));
    EXPECT_TRUE(grid.Get(34, 2));
    EXPECT_TRUE(grid.Get(31, 3));
    EXPECT_FALSE(AnyBitInRect(grid.words.data(), 64, rect));

    struct sCase
    {
        Sint32 rect[4];
        bool any;
    };
    sTestBitGrid one(64);
    one.Set(63, 63);
    const sCase cases[] = {
        {{0, 0, 63, 63}, true},     {{-100, -100, 1000, 1000}, true}, {{63, 63, 63, 63}, true},
        {{0, 0, 62, 63}, false},    {{0, 0, 63, 62}, false},          {{63, 64, 63, 60}, false},
        {{64, 63, 100, 63}, false}, {{-5, -5, -1, -1}, false},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(AnyBitInRect(one.words.data(), 64, c.rect), c.any)
            << c.rect[0] << "," << c.rect[1] << "," << c.rect[2] << "," << c.rect[3];

    // Clearing far outside the grid changes nothing.
    const Sint32 outside[4] = {70, 70, 900, 900};
    ASSERT_TRUE(ClearRect(one.words.data(), 64, outside));
    EXPECT_TRUE(one.Get(63, 63));
    const Sint32 all[4] = {-1, -1, 64, 64};
    ASSERT_TRUE(ClearRect(one.words.data(), 64, all));
    EXPECT_EQ(one.Count(), 0u);
}

TEST(BitGrid, AWidthOfNoWholeWordsIsRefused)
{
    std::vector<Uint32> words(64, ~0u);
    const Sint32 rect[4] = {0, 0, 10, 10};
    for (Uint32 width : {0u, 40u, 33u})
    {
        EXPECT_FALSE(ClearRect(words.data(), width, rect)) << width;
        EXPECT_FALSE(AnyBitInRect(words.data(), width, rect)) << width;
    }
    EXPECT_EQ(words, std::vector<Uint32>(64, ~0u));
}

TEST(BitGrid, GrowthStaysInsideTheMaskAndItsRows)
{
    // A full mask: one horizontal step reaches the row's end but not the next row's start.
    sTestBitGrid grid(64);
    sTestBitGrid mask(64, true);
    grid.Set(31, 5);
    Sint32 first = 5;
    Sint32 last = 6;
    ASSERT_TRUE(GrowRows(grid.words.data(), mask.words.data(), 64, first, last));
    EXPECT_EQ(std::vector<Sint32>({first, last}), std::vector<Sint32>({5, 6}));
    EXPECT_TRUE(grid.Get(30, 5));
    EXPECT_TRUE(grid.Get(32, 5));

    sTestBitGrid end(64);
    end.Set(63, 5);
    first = 5;
    last = 6;
    GrowRows(end.words.data(), mask.words.data(), 64, first, last);
    EXPECT_TRUE(end.Get(62, 5));
    EXPECT_FALSE(end.Get(0, 6));
    EXPECT_EQ(end.Count(), 2u);

    // Vertical growth only within its range, and nothing at all for an empty range.
    sTestBitGrid column(64);
    column.Set(7, 10);
    first = 9;
    last = 12;
    ASSERT_TRUE(GrowColumns(column.words.data(), mask.words.data(), 64, first, last));
    EXPECT_TRUE(column.Get(7, 9));
    EXPECT_TRUE(column.Get(7, 11));
    EXPECT_FALSE(column.Get(7, 12));
    first = 10;
    last = 10;
    EXPECT_FALSE(GrowRows(column.words.data(), mask.words.data(), 64, first, last));
    EXPECT_EQ(std::vector<Sint32>({first, last}), std::vector<Sint32>({64, 0}));
}

TEST(BitGrid, GrowRegionFloodsTheConnectedMaskCells)
{
    // An all-zero mask: one step, nothing changed.
    sTestBitGrid grid(64);
    sTestBitGrid none(64);
    grid.Set(10, 10);
    Sint32 first = 10;
    Sint32 last = 11;
    EXPECT_EQ(GrowRegion(grid.words.data(), none.words.data(), 64, 100, first, last), 1u);
    EXPECT_EQ(grid.Count(), 1u);
    EXPECT_EQ(GrowRegion(grid.words.data(), none.words.data(), 64, 0, first, last), 0u);

    // A U-shaped corridor: the flood follows it round and leaves the walled-off cells.
    sTestBitGrid corridor(64);
    for (Uint32 z = 2; z <= 60; ++z)
    {
        corridor.Set(3, z);
        corridor.Set(50, z);
    }
    for (Uint32 x = 3; x <= 50; ++x)
        corridor.Set(x, 60);
    corridor.Set(20, 20); // not connected
    sTestBitGrid flood(64);
    flood.Set(3, 2);
    first = 2;
    last = 3;
    const Uint32 steps =
        GrowRegion(flood.words.data(), corridor.words.data(), 64, 1000, first, last);
    EXPECT_GT(steps, 1u);
    EXPECT_EQ(flood.Count(), corridor.Count() - 1);
    EXPECT_TRUE(flood.Get(50, 2));
    EXPECT_FALSE(flood.Get(20, 20));
    EXPECT_EQ(std::vector<Sint32>({first, last}), std::vector<Sint32>({2, 61}));

    // A step limit stops the flood early.
    sTestBitGrid limited(64);
    limited.Set(3, 2);
    first = 2;
    last = 3;
    EXPECT_EQ(GrowRegion(limited.words.data(), corridor.words.data(), 64, 3, first, last), 3u);
    EXPECT_LT(limited.Count(), flood.Count());
    EXPECT_FALSE(limited.Get(50, 2));
}
