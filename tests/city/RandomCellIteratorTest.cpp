/*
 * Checks an iterator that walks the cells of an inclusive rectangle, either from a list of packed
 * cells or by stepping a position through the rectangle. A case sets the mode and the rectangle,
 * calls Reset, and may then overwrite position, step or cell count to imitate a walk read from a
 * record. Pass drains the iterator through Next, and its list is what reloaded records, block
 * visits and grid bounds are compared with. A drained iterator gives nothing more until it is
 * reset.
 */
#include "city/cVYRRandomCellIterator.h"
#include "tests/city/ZoneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace
{

// Every cell of a pass, in order.
std::vector<std::pair<Sint32, Sint32>> Pass(cVYRRandomCellIterator& iterator)
{
    std::vector<std::pair<Sint32, Sint32>> cells;
    Sint32 x = 0;
    Sint32 z = 0;
    while (iterator.Next(x, z))
        cells.emplace_back(x, z);
    return cells;
}

} // namespace

TEST(RandomCellIterator, VisitsEveryCellOnceInBothModes)
{
    const struct
    {
        // The corners are inclusive and may come in either order: {3, 5, 0, 1} stands for x 0 to 3
        // and z 1 to 5. The last rectangle reaches 255, the highest coordinate that fits the one
        // byte a packed cell has for it.
        Sint32 x0, z0, x1, z1;
    } rects[] = {{0, 0, 0, 0}, {3, 5, 0, 1}, {0, 0, 63, 63}, {10, 20, 14, 20}, {0, 0, 255, 255}};
    for (Uint8 mode : {cVYRRandomCellIterator::kModeList, cVYRRandomCellIterator::kModeStride})
        for (const auto& r : rects)
        {
            cVYRRandomCellIterator iterator;
            iterator.mode = mode;
            VYRSetNormalizedRect(iterator, r.x0, r.z0, r.x1, r.z1);
            EXPECT_EQ(iterator.rebuild, 1);
            std::srand(7);
            iterator.Reset(true);
            const auto cells = Pass(iterator);
            const std::set<std::pair<Sint32, Sint32>> unique(cells.begin(), cells.end());
            // Both corners count, hence the 1 added: {3, 5, 0, 1} gives 3 + 1 = 4 columns and 4 +
            // 1 = 5 rows, 20 cells.
            const Sint32 width = std::abs(r.x1 - r.x0) + 1;
            const Sint32 depth = std::abs(r.z1 - r.z0) + 1;
            EXPECT_EQ(cells.size(), static_cast<size_t>(width * depth));
            // The right count, no duplicates and the bounds below together prove full coverage: 20
            // different cells inside a rectangle of 20 leave none out.
            EXPECT_EQ(unique.size(), cells.size());
            for (const auto& [x, z] : cells)
            {
                EXPECT_GE(x, std::min(r.x0, r.x1));
                EXPECT_LE(x, std::max(r.x0, r.x1));
                EXPECT_GE(z, std::min(r.z0, r.z1));
                EXPECT_LE(z, std::max(r.z0, r.z1));
            }
            EXPECT_EQ(iterator.state, cVYRRandomCellIterator::kStateExhausted);
            Sint32 x = 0;
            EXPECT_FALSE(iterator.Next(x, x));
        }
}

TEST(RandomCellIterator, ListModeWithoutShuffleGoesInPackedOrder)
{
    cVYRRandomCellIterator iterator;
    iterator.mode = cVYRRandomCellIterator::kModeList;
    iterator.SetRect(1, 2, 2, 3);
    iterator.Reset(false);
    // A packed cell has x in the high byte and z in the low one, so (1, 2) is 0x102. Unshuffled, z
    // runs fastest.
    EXPECT_EQ(iterator.cells, (std::vector<Uint16>{0x102, 0x103, 0x202, 0x203}));
    EXPECT_EQ(Pass(iterator),
              (std::vector<std::pair<Sint32, Sint32>>{{1, 2}, {1, 3}, {2, 2}, {2, 3}}));
}

TEST(RandomCellIterator, EmptyAndUnpackableRectanglesGiveNoCells)
{
    cVYRRandomCellIterator fresh;
    fresh.Reset(true);
    EXPECT_TRUE(Pass(fresh).empty());
    cVYRRandomCellIterator wide;
    wide.mode = cVYRRandomCellIterator::kModeList;
    wide.SetRect(0, 0, 300, 3);
    wide.Reset(true);
    EXPECT_TRUE(Pass(wide).empty()) << "x 300 cannot be packed";
    // The rectangle is kept from above; the change of mode takes effect with the next Reset. A
    // stride walk packs nothing, so x up to 300 is no obstacle and 301 * 4 = 1204 cells come out.
    wide.mode = cVYRRandomCellIterator::kModeStride;
    wide.Reset(true);
    EXPECT_EQ(Pass(wide).size(), 301u * 4u);
}

TEST(RandomCellIterator, RecordKeepsThePassAndRefusesDamage)
{
    for (Uint8 mode : {cVYRRandomCellIterator::kModeList, cVYRRandomCellIterator::kModeStride})
    {
        cVYRRandomCellIterator iterator;
        iterator.mode = mode;
        iterator.SetRect(0, 0, 9, 9);
        iterator.Reset(true);
        Sint32 x = 0;
        Sint32 z = 0;
        // Stops 30 cells into a pass of 100, so the record has to carry the place in the walk and
        // not just the rectangle.
        for (int i = 0; i < 30; ++i)
            iterator.Next(x, z);
        cBytesWriteStream out;
        ASSERT_TRUE(VYRWriteRandomCellIterator(out, iterator));
        // Three single bytes, five 32-bit values, a 32-bit cell count, two bytes for a packed cell
        // and three more 32-bit values. That is 39 bytes with an empty list and 239 with 100
        // cells.
        EXPECT_EQ(out.bytes.size(), 3u + 5u * 4u + 4u + 2u * iterator.cells.size() + 3u * 4u);
        cBytesReadStream in(out.bytes);
        cVYRRandomCellIterator loaded;
        ASSERT_TRUE(VYRReadRandomCellIterator(in, loaded));
        EXPECT_EQ(Pass(loaded), Pass(iterator));
        // The cuts fall inside the three leading bytes, one byte into the cell count (which starts
        // at byte 23), and one byte short of the end.
        for (size_t cut : {size_t{2}, size_t{24}, out.bytes.size() - 1})
        {
            cBytesReadStream shortened(
                std::vector<Uint8>(out.bytes.begin(), out.bytes.begin() + cut));
            cVYRRandomCellIterator kept;
            // A marker: a read that fails partway must not have written into the iterator it was
            // given.
            kept.step = 77;
            EXPECT_FALSE(VYRReadRandomCellIterator(shortened, kept)) << cut;
            EXPECT_EQ(kept.step, 77);
        }
    }
    cBytesWriteStream damaged;
    damaged.WriteSint8(1);
    damaged.WriteSint8(0);
    damaged.WriteUint8(0);
    for (int i = 0; i < 5; ++i)
        damaged.WriteSint32(0);
    // A count of 4294967280 cells with no bytes behind it must be refused.
    damaged.WriteUint32(0xfffffff0u);
    cBytesReadStream in(damaged.bytes);
    cVYRRandomCellIterator kept;
    EXPECT_FALSE(VYRReadRandomCellIterator(in, kept));
}

TEST(RandomCellIterator, LoadedStrideWalkStaysInsideTheRectangle)
{
    cVYRRandomCellIterator iterator;
    iterator.SetRect(4, 4, 6, 6);
    iterator.Reset(true);
    // Set after Reset, which chooses its own values. Both lie far outside the positions 0 to 8 of
    // this 3 x 3 rectangle.
    iterator.position = -1000;
    iterator.step = -7;
    for (const auto& [x, z] : Pass(iterator))
    {
        EXPECT_TRUE(x >= 4 && x <= 6 && z >= 4 && z <= 6) << x << "," << z;
    }
}

TEST(RandomCellIterator, BlocksGiveTheCellsOfNextInOrder)
{
    const struct
    {
        // The rows starting at 79 and 31 begin on the last position of their 80 and 32 cells, and
        // a count of 40 runs 8 past a rectangle of 32.
        Uint8 mode;
        Sint32 x0, z0, x1, z1;
        // A loaded walk: position, step and count as a record may hold them (0 keeps Reset's).
        Sint32 position, step, cellCount;
    } cases[] = {
        {cVYRRandomCellIterator::kModeStride, 0, 0, 63, 63, 0, 0, 0},
        {cVYRRandomCellIterator::kModeStride, 3, 5, 9, 5, 0, 0, 0},
        {cVYRRandomCellIterator::kModeStride, 2, 7, 40, 11, 0, 0, 0},
        {cVYRRandomCellIterator::kModeStride, 4, 4, 6, 6, -1000, -7, 0},
        {cVYRRandomCellIterator::kModeStride, 0, 0, 9, 9, 5, 250, 0},
        {cVYRRandomCellIterator::kModeStride, 0, 0, 9, 9, 0, 0, 130},
        {cVYRRandomCellIterator::kModeList, 1, 2, 30, 12, 0, 0, 0},
        // Depths of a power of two, with offsets, loaded walks and the last position.
        {cVYRRandomCellIterator::kModeStride, 0, 0, 127, 127, 0, 0, 0},
        {cVYRRandomCellIterator::kModeStride, 5, 9, 37, 24, 0, 0, 0},
        {cVYRRandomCellIterator::kModeStride, 7, 3, 7, 4, 0, 0, 0},
        {cVYRRandomCellIterator::kModeStride, 2, 6, 11, 13, 79, 77, 0},
        {cVYRRandomCellIterator::kModeStride, 0, 0, 3, 7, 31, 31, 0},
        {cVYRRandomCellIterator::kModeStride, 0, 0, 3, 7, 0, 5, 40},
        // Grids at the origin of depths 2 to 512: those of 16 to 256 walk with their shift
        // known, the others by a register; one column, and a loaded walk.
        {cVYRRandomCellIterator::kModeStride, 0, 0, 6, 1, 0, 0, 0},
        {cVYRRandomCellIterator::kModeStride, 0, 0, 16, 15, 0, 0, 0},
        {cVYRRandomCellIterator::kModeStride, 0, 0, 31, 31, 0, 0, 0},
        {cVYRRandomCellIterator::kModeStride, 0, 0, 255, 255, 0, 0, 0},
        {cVYRRandomCellIterator::kModeStride, 0, 0, 0, 255, 0, 0, 0},
        {cVYRRandomCellIterator::kModeStride, 0, 0, 2, 511, 0, 0, 0},
        {cVYRRandomCellIterator::kModeStride, 0, 0, 8, 31, 287, 101, 0},
    };
    // Blocks of 1 match Next call for call, 7 seldom divides a walk evenly, and 1000 exceeds most
    // of these walks, so the first call already comes back short.
    for (const auto& c : cases)
        for (Sint32 block : {1, 7, 64, 1000})
        {
            cVYRRandomCellIterator one;
            one.mode = c.mode;
            one.SetRect(c.x0, c.z0, c.x1, c.z1);
            std::srand(3);
            one.Reset(true);
            // The two are set as a pair, so position 0 with step 5 is a loaded walk too; just a
            // row with zeros in both keeps what Reset chose.
            if (c.position != 0 || c.step != 0)
                one.position = c.position, one.step = c.step;
            if (c.cellCount != 0)
                one.cellCount = c.cellCount;
            // Copied before Pass drains the original, so both walks start from the same state.
            cVYRRandomCellIterator blocks = one;
            const auto expected = Pass(one);
            std::vector<std::pair<Sint32, Sint32>> got;
            // VisitCells answers how many cells it visited, and a short block ends the loop. When
            // the block divides the walk, as 64 does 4096, one further call answers 0 and ends it.
            for (Sint32 n = block; n == block;)
                n = blocks.VisitCells(
                    block, [&got](Sint64 x, Sint64 z)
                    { got.emplace_back(static_cast<Sint32>(x), static_cast<Sint32>(z)); });
            EXPECT_EQ(got, expected) << c.x1 << "," << c.z1 << " block " << block;
            EXPECT_EQ(blocks.state, cVYRRandomCellIterator::kStateExhausted);
            EXPECT_EQ(blocks.position, one.position);
            EXPECT_EQ(blocks.index, one.index);
        }
}

TEST(RandomCellIterator, WalkIsWithinAGridOnlyWhenEachOfItsCellsIs)
{
    const struct
    {
        Uint8 mode;
        Sint32 x0, z0, x1, z1;
        // Multiplies the count after Reset, as a record might hold it. Factor 4 turns 25 cells
        // into 100, which at five to a column is 20 columns on a grid 10 wide.
        Sint32 countFactor;
        // Numbers of cells, not last indices: x up to 9 needs a width of 10.
        Sint32 width, height;
        bool within;
    } cases[] = {
        {cVYRRandomCellIterator::kModeStride, 0, 0, 9, 9, 1, 10, 10, true},
        {cVYRRandomCellIterator::kModeStride, 2, 3, 5, 6, 1, 6, 7, true},
        {cVYRRandomCellIterator::kModeStride, 0, 0, 9, 9, 1, 9, 10, false},
        {cVYRRandomCellIterator::kModeStride, 0, 0, 9, 9, 1, 10, 9, false},
        {cVYRRandomCellIterator::kModeStride, -1, 0, 5, 5, 1, 10, 10, false},
        {cVYRRandomCellIterator::kModeStride, 0, -1, 5, 5, 1, 10, 10, false},
        // A loaded count beyond the rectangle's cells walks past its last column.
        {cVYRRandomCellIterator::kModeStride, 0, 0, 4, 4, 4, 10, 10, false},
        // A list may hold any cells.
        {cVYRRandomCellIterator::kModeList, 0, 0, 4, 4, 1, 10, 10, false},
    };
    for (const auto& c : cases)
    {
        cVYRRandomCellIterator walk;
        walk.mode = c.mode;
        walk.SetRect(c.x0, c.z0, c.x1, c.z1);
        std::srand(7);
        walk.Reset(true);
        walk.cellCount *= c.countFactor;
        EXPECT_EQ(walk.IsWalkWithin(c.width, c.height), c.within)
            << c.x0 << "," << c.z0 << " " << c.width << "x" << c.height;
        // A yes is checked cell by cell. A no isn't, because it may be cautious: the list row's
        // cells do fit its grid, yet the answer is no.
        if (c.within)
            for (const auto& [x, z] : Pass(walk))
            {
                EXPECT_TRUE(x >= 0 && x < c.width) << x;
                EXPECT_TRUE(z >= 0 && z < c.height) << z;
            }
    }
}
