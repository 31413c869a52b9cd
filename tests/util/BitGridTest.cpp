/*
 * Checks two kinds of bit grid. The first is addressed by row and column and starts each row on a
 * fresh 32-bit word; the second is addressed by signed x and z within a rectangle whose corners
 * both belong to it. Both answer false for a cell outside their bounds, and the tests lean on this
 * to probe the edges. Raw words are compared as well as cells where the layout itself matters.
 */
#include "util/cPXBitGrid.h"
#include "util/cPXRectBitGrid.h"

#include <gtest/gtest.h>

TEST(BitGrid, BitsAcrossWordBoundaries)
{
    cPXBitGrid grid(3, 70, false);
    EXPECT_EQ(grid.GetWordsPerRow(), 3u);
    for (const Uint32 column : {0u, 31u, 32u, 63u, 64u, 69u})
    {
        grid.Set(1, column);
        EXPECT_TRUE(grid.IsSet(1, column)) << column;
        EXPECT_FALSE(grid.IsSet(0, column));
        EXPECT_FALSE(grid.IsSet(2, column));
    }
    // Columns 0 and 31 are the lowest and highest bit of word 0, and 32 and 63 the same in word 1.
    // Columns 64 and 69 are bits 0 and 5 of word 2, so 1 + 0x20 = 0x21.
    EXPECT_EQ(grid.GetRow(1)[0], 0x80000001u);
    EXPECT_EQ(grid.GetRow(1)[1], 0x80000001u);
    EXPECT_EQ(grid.GetRow(1)[2], 0x21u);
    grid.Clear(1, 32);
    EXPECT_FALSE(grid.IsSet(1, 32));
    EXPECT_FALSE(grid.IsSet(1, 70));
    EXPECT_FALSE(grid.IsSet(3, 0));
    // Row 3 and column 70 are both one past the end. No expectation follows, so these two calls
    // only have to return.
    grid.Set(3, 0);
    grid.Set(0, 70);

    cPXBitGrid filled(2, 5, true);
    EXPECT_TRUE(filled.IsSet(1, 4));
    // A filled grid also has ones in the unused bits: 5 columns take one word, and all 32 of its
    // bits are set.
    EXPECT_EQ(filled.GetRow(0)[0], 0xFFFFFFFFu);
}

TEST(BitGrid, AFillGivesEveryWordOfEveryRowTheValueAndNoBitPastTheRows)
{
    // Rows of no column, of one word (full and partly used) and of several, filled both ways
    // over bits set and cleared one by one before.
    struct sCase
    {
        Uint32 rows, columns;
    };
    const sCase cases[] = {{1, 1}, {200, 1}, {7, 5}, {4, 32}, {3, 33}, {2, 96}, {5, 0}};
    for (const sCase& c : cases)
        for (const bool value : {true, false})
        {
            // Starting from the opposite value and setting every third cell, shifted by row, gives
            // the fill mixed words to overwrite.
            cPXBitGrid grid(c.rows, c.columns, !value);
            for (Uint32 r = 0; r < c.rows; ++r)
                for (Uint32 column = r % 3; column < c.columns; column += 3)
                    grid.Set(r, column, value);
            grid.Fill(value);
            for (Uint32 r = 0; r < c.rows; ++r)
            {
                for (Uint32 w = 0; w < grid.GetWordsPerRow(); ++w)
                    ASSERT_EQ(grid.GetRow(r)[w], value ? 0xFFFFFFFFu : 0u)
                        << c.rows << "x" << c.columns << " row " << r << " word " << w;
                for (Uint32 column = 0; column < c.columns; ++column)
                    ASSERT_EQ(grid.IsSet(r, column), value) << c.rows << "x" << c.columns;
            }
            EXPECT_FALSE(grid.IsSet(c.rows, 0));
        }
}

TEST(RectBitGrid, CellsOutsideTheRectangleNeverBelong)
{
    cPXRectBitGrid cells(KWRect{-2, 10, 3, 12}, true);
    EXPECT_EQ(cells.GetWidth(), 6u);
    EXPECT_EQ(cells.GetDepth(), 3u);
    EXPECT_TRUE(cells.IsSet(-2, 10));
    EXPECT_TRUE(cells.IsSet(3, 12));
    EXPECT_FALSE(cells.IsSet(-3, 10));
    EXPECT_FALSE(cells.IsSet(0, 9));
    EXPECT_FALSE(cells.IsSet(4, 12));
    cells.Set(0, 11, false);
    EXPECT_FALSE(cells.IsSet(0, 11));
    // Offsets count from the low corner (-2, 10), so (2, 1) is the cell (0, 11) cleared above.
    EXPECT_FALSE(cells.IsSetAtOffset(2, 1));
    cells.SetAtOffset(2, 1, true);
    EXPECT_TRUE(cells.IsSet(0, 11));

    const cPXRectBitGrid copy = cells;
    cells.Set(0, 11, false);
    EXPECT_TRUE(copy.IsSet(0, 11));

    const cPXRectBitGrid sized(4, 2, false);
    EXPECT_TRUE(KWRectEquals(sized.GetRect(), KWRect{0, 0, 3, 1}));
    EXPECT_FALSE(sized.IsSet(3, 1));
}

TEST(RectBitGrid, SetRectWidensAndKeepsTheBits)
{
    cPXRectBitGrid cells(KWRect{0, 0, 1, 1}, true);
    cells.Set(1, 1, false);
    // The bounds become the union of both rectangles. Cells that lie in neither, such as (2, 0)
    // and (0, -1), start clear.
    cells.SetRect(KWRect{3, -2, 4, -1}, true);
    EXPECT_TRUE(KWRectEquals(cells.GetRect(), KWRect{0, -2, 4, 1}));
    EXPECT_TRUE(cells.IsSet(0, 0));
    EXPECT_TRUE(cells.IsSet(1, 0));
    EXPECT_FALSE(cells.IsSet(1, 1));
    EXPECT_TRUE(cells.IsSet(3, -2));
    EXPECT_TRUE(cells.IsSet(4, -1));
    EXPECT_FALSE(cells.IsSet(2, 0));
    EXPECT_FALSE(cells.IsSet(0, -1));

    // A rectangle inside the bounds changes its own cells and never shrinks the grid.
    cells.SetRect(KWRect{0, 0, 0, 1}, false);
    EXPECT_TRUE(KWRectEquals(cells.GetRect(), KWRect{0, -2, 4, 1}));
    EXPECT_FALSE(cells.IsSet(0, 0));
    EXPECT_TRUE(cells.IsSet(1, 0));
}

TEST(RectBitGrid, GrowSetsTheFourNeighbours)
{
    cPXRectBitGrid cells(KWRect{5, 5, 7, 7}, false);
    cells.Set(6, 6, true);
    cells.Grow();
    EXPECT_TRUE(KWRectEquals(cells.GetRect(), KWRect{4, 4, 8, 8}));
    for (Sint32 x = 4; x <= 8; ++x)
        for (Sint32 z = 4; z <= 8; ++z)
        {
            const bool expected = (x == 6 && z >= 5 && z <= 7) || (z == 6 && x >= 5 && x <= 7);
            EXPECT_EQ(cells.IsSet(x, z), expected) << x << "," << z;
        }

    cPXRectBitGrid edge(KWRect{0, 0, 0, 0}, true);
    // The bounds must widen by one on each side, or the neighbours of an edge cell would have no
    // place. Diagonal cells stay clear.
    edge.Grow();
    EXPECT_TRUE(edge.IsSet(-1, 0));
    EXPECT_TRUE(edge.IsSet(0, 1));
    EXPECT_FALSE(edge.IsSet(-1, -1));
}
