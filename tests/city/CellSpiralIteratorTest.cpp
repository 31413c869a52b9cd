/*
 * Checks an iterator that visits grid cells in a square spiral around a start cell, in either
 * turning sense and within optional bounds. Start sets the origin, and Next then gives one cell
 * per call until it returns false. A helper collects the cells with the ring count after each, and
 * the tests compare them with fixed lists or with the properties a full walk must have.
 */
#include "city/cVYRCellSpiralIterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace
{

using tCell = std::pair<Sint32, Sint32>;

// Every cell the spiral gives, with the ring count after each.
std::vector<std::pair<tCell, Sint32>> _SpiralWalk(cVYRCellSpiralIterator& spiral, size_t limit)
{
    // The limit is tested before Next is called, so the iterator is not advanced past the last
    // collected cell, and a walk without bounds still ends.
    std::vector<std::pair<tCell, Sint32>> walk;
    Sint32 x = 0, z = 0;
    while (walk.size() < limit && spiral.Next(x, z))
        walk.push_back({{x, z}, spiral.GetRings()});
    return walk;
}

TEST(CellSpiralIterator, WalksOutwardInGrowingLegsInEitherSense)
{
    struct sCase
    {
        bool positiveFirst;
        std::vector<tCell> cells;
    };
    // The legs are 1, 1, 2, 2 and then 3 cells long. The negative sense mirrors x and leaves z as
    // it is. The tenth cell is the end of the first leg of three, which steps out into ring 2.
    const sCase cases[] = {
        {true,
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}}},
        {false,
         {{0, 0}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}}},
    };
    for (const sCase& c : cases)
    {
        cVYRCellSpiralIterator spiral;
        spiral.SetPositiveFirst(c.positiveFirst);
        spiral.Start(0, 0);
        EXPECT_EQ(spiral.GetLegLength(), 1);
        const auto walk = _SpiralWalk(spiral, c.cells.size());
        std::vector<tCell> cells;
        for (const auto& [cell, rings] : walk)
            cells.push_back(cell);
        EXPECT_EQ(cells, c.cells) << c.positiveFirst;
        EXPECT_EQ(walk.front().second, 0) << "the start cell is ring 0";
        EXPECT_EQ(walk[1].second, 1);
        EXPECT_EQ(walk.back().second, 2);
        EXPECT_EQ(spiral.GetLegLength(), 3);
    }
}

TEST(CellSpiralIterator, CoversItsBoundsOnceRingByRing)
{
    struct sCase
    {
        Sint32 xMin, zMin, xMax, zMax, startX, startZ;
    };
    // The starts include corners, edges and bounds one cell wide, where much of the spiral falls
    // outside and has to be skipped. In 10 to 30 by 5 to 8 from (12, 5), the rings from 4 on have
    // cells within the bounds on their right side alone, up to ring 18. The last case sits at a
    // corner of the plane, where stepping outward would leave its range.
    const sCase cases[] = {
        {0, 0, 15, 15, 7, 7},
        {0, 0, 15, 15, 0, 0},
        {0, 0, 15, 15, 15, 3},
        {10, 5, 30, 8, 12, 5},
        {-4, -9, 2, 20, 2, 20},
        {3, 3, 3, 40, 3, 17},
        {0, 0, 63, 0, 40, 0},
        {5, 5, 6, 6, 6, 5},
        {cVYRCellSpiralIterator::kPlaneMax - 3, cVYRCellSpiralIterator::kPlaneMin,
         cVYRCellSpiralIterator::kPlaneMax, cVYRCellSpiralIterator::kPlaneMin + 2,
         cVYRCellSpiralIterator::kPlaneMax, cVYRCellSpiralIterator::kPlaneMin},
    };
    for (bool positiveFirst : {true, false})
        for (const sCase& c : cases)
        {
            cVYRCellSpiralIterator spiral;
            spiral.SetPositiveFirst(positiveFirst);
            spiral.SetBounds(c.xMin, c.zMin, c.xMax, c.zMax);
            spiral.Start(c.startX, c.startZ);
            // The differences are widened to Sint64 before subtracting, so that they cannot
            // overflow for bounds far apart.
            const size_t area = static_cast<size_t>(static_cast<Sint64>(c.xMax) - c.xMin + 1) *
                                static_cast<size_t>(static_cast<Sint64>(c.zMax) - c.zMin + 1);
            // One more than the area is allowed, so a cell given twice or outside the bounds makes
            // the walk too long instead of being cut off unseen.
            const auto walk = _SpiralWalk(spiral, area + 1);
            const std::string label = std::to_string(c.xMin) + "," + std::to_string(c.zMin) +
                                      " from " + std::to_string(c.startX) + "," +
                                      std::to_string(c.startZ) +
                                      (positiveFirst ? " positive" : " negative");
            ASSERT_EQ(walk.size(), area) << label;
            EXPECT_EQ(walk.front().first, tCell(c.startX, c.startZ)) << label;
            std::set<tCell> seen;
            Sint64 distance = 0;
            for (const auto& [cell, rings] : walk)
            {
                EXPECT_TRUE(cell.first >= c.xMin && cell.first <= c.xMax && cell.second >= c.zMin &&
                            cell.second <= c.zMax)
                    << label << ": " << cell.first << "," << cell.second;
                EXPECT_TRUE(seen.insert(cell).second) << label << ": twice";
                // A cell's ring is the larger of its x and z distances from the start. It may not
                // fall during the walk, and it must equal the count the iterator reports even
                // where parts of rings were skipped.
                const Sint64 ring =
                    std::max(std::llabs(static_cast<Sint64>(cell.first) - c.startX),
                             std::llabs(static_cast<Sint64>(cell.second) - c.startZ));
                EXPECT_GE(ring, distance) << label << ": rings out of order";
                EXPECT_EQ(rings, ring) << label;
                distance = ring;
            }
            // The walk already ended on a false from Next, and a further call must not start it
            // again.
            Sint32 x = 0, z = 0;
            EXPECT_FALSE(spiral.Next(x, z)) << label;
        }
}

TEST(CellSpiralIterator, GivesNothingFromOutsideAndOneCellForOneCellBounds)
{
    cVYRCellSpiralIterator spiral;
    spiral.SetBounds(0, 0, 9, 9);
    // These starts lie one cell beyond each side of the bounds. The spiral would reach cells
    // inside them, yet nothing is given.
    const tCell outside[] = {{-1, 0}, {10, 5}, {3, -1}, {3, 10}};
    Sint32 x = 0, z = 0;
    for (const tCell& start : outside)
    {
        spiral.Start(start.first, start.second);
        EXPECT_FALSE(spiral.Next(x, z)) << start.first << "," << start.second;
    }

    // The same iterator takes new bounds and a new start after giving nothing, so no exhausted
    // state is carried over.
    spiral.SetBounds(4, 7, 4, 7);
    spiral.Start(4, 7);
    ASSERT_TRUE(spiral.Next(x, z));
    EXPECT_EQ(tCell(x, z), tCell(4, 7));
    EXPECT_FALSE(spiral.Next(x, z));
    EXPECT_FALSE(spiral.Next(x, z));

    cVYRCellSpiralIterator never;
    EXPECT_FALSE(never.Next(x, z)) << "not started";
}

} // namespace
