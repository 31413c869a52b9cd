/*
 * Checks the walks over a rectangle of cells, one over the whole area and one along its border.
 * The area record carries its own position, so successive calls continue from it until the walk
 * reports its end. Bounds include both ends, and rows are visited from the lowest z with x rising
 * in each. The helpers prepare a record and collect what a walk returns.
 */
#include "networks/VYRCellArea.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

using tCells = std::vector<std::pair<Sint32, Sint32>>;

// Takes either walk function and gathers its cells. The area is passed by reference, so it is left
// where the walk ended, and the limit of 100 cells keeps a walk that fails to end from hanging the
// test.
template <typename tStep>
tCells Walk(VYRCellArea& area, tStep next)
{
    tCells cells;
    Sint32 x = 0;
    Sint32 z = 0;
    while (next(area, x, z) && cells.size() < 100)
        cells.emplace_back(x, z);
    return cells;
}

VYRCellArea Area(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1, Sint32 step = 1)
{
    VYRCellArea area;
    area.step = step;
    VYRAreaSetBounds(area, x0, z0, x1, z1);
    // The bounds must be set first, as the walk starts from the minimum corner they give.
    VYRAreaSetCell(area, area.xMin, area.zMin);
    return area;
}

} // namespace

TEST(CellArea, StartsUnboundedAtTheOriginAndHeapRecordsKeepTheirHold)
{
    VYRCellArea area;
    EXPECT_EQ(area.state, VYRCellArea::kNotStarted);
    EXPECT_EQ(area.step, 1);
    EXPECT_EQ(area.xMin, INT32_MIN);
    EXPECT_EQ(area.zMax, INT32_MAX);

    VYRCellArea heap;
    // Every field set here is given a value unlike its default, so the call must restore state, x
    // and step while leaving hold alone.
    heap.hold = 3;
    heap.state = VYRCellArea::kFinished;
    heap.x = 9;
    heap.step = 4;
    VYRInitCellBounds(heap);
    EXPECT_EQ(heap.hold, 3);
    EXPECT_EQ(heap.state, VYRCellArea::kNotStarted);
    EXPECT_EQ(heap.x, 0);
    EXPECT_EQ(heap.step, 1);
    EXPECT_EQ(heap.zMin, INT32_MIN);
}

TEST(CellArea, BoundsRaiseAMaximumBelowItsMinimum)
{
    VYRCellArea area;
    // Both maximums lie below their minimums and are raised to them, leaving the single cell (5,
    // 5).
    const Sint32 rect[4] = {5, 5, 1, 1};
    VYRAreaSetBoundsFromRect(area, rect);
    EXPECT_EQ((std::vector<Sint32>{area.xMin, area.zMin, area.xMax, area.zMax}),
              (std::vector<Sint32>{5, 5, 5, 5}));
    EXPECT_EQ(area.state, VYRCellArea::kNotStarted);
}

TEST(CellArea, FullWalksVisitRowsInOrderAndStayFinished)
{
    struct sCase
    {
        VYRCellArea area;
        tCells expected;
    };
    // With a step of 2 the rows are 0 and 2, since row 4 would pass the maximum of 3, and the
    // columns are 0, 2 and 4.
    const sCase cases[] = {
        {Area(2, 3, 4, 4), {{2, 3}, {3, 3}, {4, 3}, {2, 4}, {3, 4}, {4, 4}}},
        {Area(0, 0, 4, 3, 2), {{0, 0}, {2, 0}, {4, 0}, {0, 2}, {2, 2}, {4, 2}}},
        {Area(7, 7, 7, 7), {{7, 7}}},
    };
    // Copied because walking changes the record and the table is const.
    for (sCase c : cases)
    {
        EXPECT_EQ(Walk(c.area, VYRAreaNextCell), c.expected);
        Sint32 x = 0;
        Sint32 z = 0;
        // Asking again after the end must not start the walk anew.
        EXPECT_FALSE(VYRAreaNextCell(c.area, x, z));
    }

    VYRCellArea outside = Area(2, 3, 4, 4);
    // Column 5 lies past the maximum of 4, so the walk ends at once, even though row 4 is still
    // ahead.
    VYRAreaSetCell(outside, 5, 3);
    EXPECT_TRUE(Walk(outside, VYRAreaNextCell).empty());

    // A walk that reaches the largest coordinate ends instead of overflowing.
    VYRCellArea edge = Area(INT32_MAX - 1, INT32_MAX, INT32_MAX, INT32_MAX);
    EXPECT_EQ(Walk(edge, VYRAreaNextCell),
              (tCells{{INT32_MAX - 1, INT32_MAX}, {INT32_MAX, INT32_MAX}}));
}

TEST(CellArea, BorderWalksVisitEveryBorderCellOnce)
{
    struct sCase
    {
        VYRCellArea area;
        tCells expected;
    };
    // In the 4 by 3 area the middle row gives just its two ends, 10 cells in all. Where the area
    // is one column wide, left and right border are the same cell, which must not come twice.
    const sCase cases[] = {
        {Area(0, 0, 3, 2),
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        {Area(2, 0, 2, 3), {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
        {Area(1, 1, 2, 1), {{1, 1}, {2, 1}}},
        {Area(0, 0, 2, 3),
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}, {0, 3}, {1, 3}, {2, 3}}},
    };
    for (sCase c : cases)
        EXPECT_EQ(Walk(c.area, VYRAreaNextBorderCell), c.expected);
}

TEST(CellArea, AHeldBorderWalkRepeatsItsCell)
{
    VYRCellArea area = Area(0, 0, 3, 2);
    Sint32 x = 0;
    Sint32 z = 0;
    ASSERT_TRUE(VYRAreaNextBorderCell(area, x, z));
    ASSERT_TRUE(VYRAreaNextBorderCell(area, x, z));
    // The walk stands at (1, 0) after two calls. While held it still answers true but returns that
    // cell again, and once released it goes on to (2, 0) without skipping any.
    area.hold = 1;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(VYRAreaNextBorderCell(area, x, z));
        EXPECT_EQ(std::make_pair(x, z), std::make_pair(1, 0));
    }
    area.hold = 0;
    ASSERT_TRUE(VYRAreaNextBorderCell(area, x, z));
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(2, 0));
}
