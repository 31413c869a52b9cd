/*
 * Checks functions that work on a square grid of one-bit cells, packed row after row into 32-bit
 * words: clearing, setting, merging and searching rectangles, and growing regions inside a mask.
 * The helper struct hands its raw words to these functions but finds cells by its own arithmetic,
 * so a disagreement about the layout shows up. Rectangles are {x0, z0, x1, z1} with both ends
 * included, while row ranges stop before last and are rewritten by the growth calls. A plain
 * step-by-step growth gives the reference for GrowRegion on random masks.
 */
#include "networks/VYRBitGrid.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{

// A square bit grid with cell access, for the growth functions.
struct sTestBitGrid
{
    // The side must be a multiple of 32, because a row takes width / 32 whole words: side 64 gives
    // 64 * 64 / 32 = 128 words, two a row.
    explicit sTestBitGrid(Uint32 side, bool set = false)
        : width(side), words(side * side / 32, set ? ~0u : 0u)
    {
    }
    // The row picks the first word, the column the word and bit within the row, counted from the
    // lowest bit: at width 64, cell (33, 2) is bit 1 of word 2 * 2 + 1 = 5. Coordinates are not
    // checked, so callers must stay inside the grid.
    void Set(Uint32 x, Uint32 z, bool on = true)
    {
        Uint32& word = words[z * (width / 32) + x / 32];
        const Uint32 bit = 1u << (x % 32);
        word = on ? word | bit : word & ~bit;
    }
    bool Get(Uint32 x, Uint32 z) const
    {
        // The shift binds tighter than the &, so the cell's bit moves to the bottom before it is
        // masked.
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
    // Zero gives 1, the smallest power, and a value above 0x80000000 stays at that power because
    // 2^32 does not fit in 32 bits.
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
    // The box holds its three minimums and then its three maximums: x 0 to 5, y 10 to 15, z 20 to
    // 25.
    const Float32 box[6] = {0, 10, 20, 5, 15, 25};
    struct sCase
    {
        Float32 x, y, z;
        Uint32 code;
    };
    // Below the minimum, x sets 1, z sets 2 and y sets 0x10; above the maximum, x sets 4, z sets 8
    // and y sets 0x20. Points lying on a face give 0. The point (-1, 16, 26) passes three faces: 1
    // + 0x20 + 8 = 0x29.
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
    // Columns 30 to 33 cross the word boundary at 32, so both words of a row need a partial mask.
    // With both ends included this is 4 columns by 2 rows, the 8 cells missing from the count.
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
    // With a single bit in the far corner, a rectangle that stops one column or one row short must
    // find nothing, and so must one that lies outside the grid or whose last row comes before its
    // first.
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
    // The result says that the width was accepted, not that a bit changed: a rectangle wholly
    // outside still answers true.
    ASSERT_TRUE(ClearRect(one.words.data(), 64, outside));
    EXPECT_TRUE(one.Get(63, 63));
    const Sint32 all[4] = {-1, -1, 64, 64};
    ASSERT_TRUE(ClearRect(one.words.data(), 64, all));
    EXPECT_EQ(one.Count(), 0u);
}

TEST(BitGrid, SettingAndOringARectangleTouchOnlyItsClippedCells)
{
    sTestBitGrid grid(64);
    const Sint32 rect[4] = {30, 1, 33, 2};
    ASSERT_TRUE(SetBitsInRect(grid.words.data(), 64, rect));
    EXPECT_EQ(grid.Count(), 8u);
    EXPECT_TRUE(grid.Get(30, 1));
    EXPECT_TRUE(grid.Get(33, 2));
    EXPECT_FALSE(grid.Get(29, 1));
    EXPECT_FALSE(grid.Get(34, 2));
    // Clipped to the grid, this leaves columns 60 to 63 of rows 0 and 1. Those 8 cells share none
    // with the first rectangle, so the count goes from 8 to 16.
    const Sint32 corner[4] = {60, -5, 200, 1};
    ASSERT_TRUE(SetBitsInRect(grid.words.data(), 64, corner));
    EXPECT_EQ(grid.Count(), 16u);
    EXPECT_TRUE(grid.Get(63, 0));

    // Only the source's bits inside the rectangle arrive; the target's own bits stay.
    sTestBitGrid source(64, true);
    sTestBitGrid target(64);
    target.Set(0, 0);
    // Two neighbouring cells in different words: bit 31 of one and bit 0 of the next. With the
    // target's own cell that makes 3.
    const Sint32 band[4] = {31, 5, 32, 5};
    ASSERT_TRUE(OrBitsInRect(target.words.data(), source.words.data(), 64, band));
    EXPECT_EQ(target.Count(), 3u);
    EXPECT_TRUE(target.Get(31, 5));
    EXPECT_TRUE(target.Get(32, 5));
    // With this source bit gone just one cell arrives, which tells merging the source apart from
    // filling the rectangle.
    source.Set(31, 5, false);
    sTestBitGrid other(64);
    ASSERT_TRUE(OrBitsInRect(other.words.data(), source.words.data(), 64, band));
    EXPECT_EQ(other.Count(), 1u);
    EXPECT_TRUE(other.Get(32, 5));
}

TEST(BitGrid, AWidthOfNoWholeWordsIsRefused)
{
    // The full grid would make a search answer true and would lose bits to a clear, and the empty
    // one would gain bits from a set or a merge, so a function that went on despite the bad width
    // would be noticed.
    std::vector<Uint32> words(64, ~0u);
    std::vector<Uint32> empty(64, 0u);
    const Sint32 rect[4] = {0, 0, 10, 10};
    for (Uint32 width : {0u, 40u, 33u})
    {
        EXPECT_FALSE(ClearRect(words.data(), width, rect)) << width;
        EXPECT_FALSE(AnyBitInRect(words.data(), width, rect)) << width;
        EXPECT_FALSE(SetBitsInRect(empty.data(), width, rect)) << width;
        EXPECT_FALSE(OrBitsInRect(empty.data(), words.data(), width, rect)) << width;
    }
    EXPECT_EQ(words, std::vector<Uint32>(64, ~0u));
    EXPECT_EQ(empty, std::vector<Uint32>(64, 0u));
}

TEST(BitGrid, GrowthStaysInsideTheMaskAndItsRows)
{
    // A full mask: one horizontal step reaches the row's end but not the next row's start.
    sTestBitGrid grid(64);
    sTestBitGrid mask(64, true);
    grid.Set(31, 5);
    // The range 5 to 6 means row 5 alone. On return it holds the rows that changed, here the same
    // one.
    Sint32 first = 5;
    Sint32 last = 6;
    ASSERT_TRUE(GrowRows(grid.words.data(), mask.words.data(), 64, first, last));
    EXPECT_EQ(std::vector<Sint32>({first, last}), std::vector<Sint32>({5, 6}));
    EXPECT_TRUE(grid.Get(30, 5));
    EXPECT_TRUE(grid.Get(32, 5));

    sTestBitGrid end(64);
    // The cell after (63, 5) in memory is (0, 6), in the next row's first word, so a carry between
    // words must stop at the row's end. The seed and its left neighbour make the count of 2.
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
    // Rows 9, 10 and 11 may change. The seed in row 10 reaches the rows directly above and below
    // it.
    first = 9;
    last = 12;
    ASSERT_TRUE(GrowColumns(column.words.data(), mask.words.data(), 64, first, last));
    EXPECT_TRUE(column.Get(7, 9));
    EXPECT_TRUE(column.Get(7, 11));
    EXPECT_FALSE(column.Get(7, 12));
    first = 10;
    last = 10;
    EXPECT_FALSE(GrowRows(column.words.data(), mask.words.data(), 64, first, last));
    // A call that changes nothing leaves the range as {width, 0}. Merging that with min and max
    // leaves another range as it was, which the step-by-step growth below relies on.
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
    // The step that finds nothing to add is counted too, hence 1; a limit of 0 allows no step.
    EXPECT_EQ(GrowRegion(grid.words.data(), none.words.data(), 64, 100, first, last), 1u);
    EXPECT_EQ(grid.Count(), 1u);
    EXPECT_EQ(GrowRegion(grid.words.data(), none.words.data(), 64, 0, first, last), 0u);

    // A U-shaped corridor: the flood follows it round and leaves the walled-off cells.
    sTestBitGrid corridor(64);
    // Two columns of 59 cells joined by row 60 share their lower corners with it: 59 + 59 + 46 =
    // 164 cells. The separate cell makes 165, so the flood must end with one fewer than the mask.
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
    // The range has widened from the seed's row to rows 2 to 60, the whole height of the corridor.
    EXPECT_EQ(std::vector<Sint32>({first, last}), std::vector<Sint32>({2, 61}));

    // A seed in the last row whose row does not widen still grows upward.
    sTestBitGrid column(64);
    for (Uint32 z = 40; z < 64; ++z)
        column.Set(7, z);
    sTestBitGrid bottom(64);
    bottom.Set(7, 63);
    // The range already ends at the grid's edge, so it can widen upward but not downward. The
    // first horizontal growth changes nothing and must not end the flood; rows 40 to 63 give 24
    // cells.
    first = 63;
    last = 64;
    GrowRegion(bottom.words.data(), column.words.data(), 64, 1000, first, last);
    EXPECT_EQ(bottom.Count(), 24u);
    EXPECT_EQ(first, 40);

    // A step limit stops the flood early.
    sTestBitGrid limited(64);
    limited.Set(3, 2);
    first = 2;
    last = 3;
    EXPECT_EQ(GrowRegion(limited.words.data(), corridor.words.data(), 64, 3, first, last), 3u);
    EXPECT_LT(limited.Count(), flood.Count());
    EXPECT_FALSE(limited.Get(50, 2));
}

namespace
{

// Region growth one GrowRows and one GrowColumns a step, as GrowRegion's ranges run them: the
// result a region must converge to.
Uint32 _BitGridTestStepGrowth(sTestBitGrid& grid, const sTestBitGrid& mask, Sint32& first,
                              Sint32& last)
{
    // Serves as the largest allowed end of a range, one past the last row.
    const Sint32 edge = static_cast<Sint32>(grid.width);
    Sint32 rows[2] = {first, last};
    // Vertical growth also has to cover the row on either side of the active ones, kept inside the
    // grid.
    Sint32 columns[2] = {std::max(first - 1, 0), std::min(last + 1, edge)};
    Uint32 steps = 0;
    bool grew = true;
    while (grew)
    {
        // The rows are merged into the result before the growth, because GrowRows overwrites them
        // with the rows it changed.
        first = std::min(first, rows[0]);
        last = std::max(last, rows[1]);
        grew = GrowRows(grid.words.data(), mask.words.data(), grid.width, rows[0], rows[1]);
        // GrowColumns must run even when the rows grew, and |= does not short-circuit as || would.
        // It also narrows its own range to what it changed.
        grew |=
            GrowColumns(grid.words.data(), mask.words.data(), grid.width, columns[0], columns[1]);
        // The next step looks at the rows changed by either growth, and vertically at one row more
        // on both sides. An empty range of {width, 0} adds nothing here.
        rows[0] = std::min(rows[0], columns[0]);
        rows[1] = std::max(rows[1], columns[1]);
        columns[0] = std::max(rows[0] - 1, 0);
        columns[1] = std::min(rows[1] + 1, edge);
        ++steps;
    }
    first = std::min(first, rows[0]);
    last = std::max(last, rows[1]);
    return steps;
}

} // namespace

TEST(BitGrid, GrowRegionReachesWhatStepByStepGrowthReaches)
{
    // Random masks of several densities and widths, seeds in the range's rows (some outside the
    // mask), ranges touching either grid edge among them.
    std::mt19937 random(31);
    for (Uint32 round = 0; round < 300; ++round)
    {
        // The widths cycle through 32, 64 and 96, so rows of one, two and three words are covered.
        const Uint32 width = 32u * (1 + round % 3);
        const Sint32 side = static_cast<Sint32>(width);
        sTestBitGrid mask(width);
        // Between 30 and 94 percent of the cells are open on average.
        const Uint32 open = 30 + random() % 65;
        for (Uint32 z = 0; z < width; ++z)
            for (Uint32 x = 0; x < width; ++x)
                mask.Set(x, z, random() % 100 < open);
        Sint32 first = static_cast<Sint32>(random() % width);
        // The range holds one to four rows, cut at the grid's edge. It is never empty, as first is
        // below side, so the remainder by last - first below does not divide by zero.
        Sint32 last = std::min(side, first + 1 + static_cast<Sint32>(random() % 4));
        if (round % 5 == 0)
            last = side;
        if (round % 7 == 0)
            first = 0;
        sTestBitGrid grid(width);
        for (Uint32 seed = 1 + random() % 3; seed > 0; --seed)
            grid.Set(random() % width, static_cast<Uint32>(first + random() % (last - first)));
        // Copied after the seeds are set and before any growth, so both ways start from the same
        // cells.
        sTestBitGrid expected = grid;
        Sint32 expectedFirst = first;
        Sint32 expectedLast = last;
        _BitGridTestStepGrowth(expected, mask, expectedFirst, expectedLast);

        // The widest grid has 96 * 96 = 9216 cells, so a limit of 1 << 20 steps leaves ample room
        // to finish.
        const Uint32 steps =
            GrowRegion(grid.words.data(), mask.words.data(), width, 1 << 20, first, last);
        ASSERT_EQ(grid.words, expected.words) << "round " << round;
        EXPECT_EQ(std::vector<Sint32>({first, last}),
                  std::vector<Sint32>({expectedFirst, expectedLast}))
            << "round " << round;
        // The step counts are not compared, since GrowRegion can fill a whole run in one step
        // where the reference moves cell by cell.
        EXPECT_GE(steps, 1u);
    }
}

TEST(BitGrid, GrowRegionFillsWholeRowRunsAcrossWords)
{
    // One open row broken at x = 40 and x = 70: a seed at x = 50 fills 41 .. 69 in one step, and
    // a seed outside the mask at x = 40 grows into the runs on both sides of it.
    sTestBitGrid mask(96);
    for (Uint32 x = 0; x < 96; ++x)
        mask.Set(x, 0, x != 40 && x != 70);
    for (const Uint32 seed : {50u, 40u})
    {
        sTestBitGrid grid(96);
        grid.Set(seed, 0);
        Sint32 first = 0;
        Sint32 last = 1;
        // With a limit of one step, the run must be filled across the word boundary at 64 at once.
        GrowRegion(grid.words.data(), mask.words.data(), 96, 1, first, last);
        // For the seed at 40 the expected cells are 0 to 69 without a gap: the seed keeps its bit
        // although the mask is closed there.
        for (Uint32 x = 0; x < 96; ++x)
            EXPECT_EQ(grid.Get(x, 0), seed == 50 ? x > 40 && x < 70 : x < 70) << seed << "," << x;
    }
}
