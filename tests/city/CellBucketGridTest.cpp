/*
 * Checks a square grid whose cells hold counted references to the entries overlapping them. A
 * world rectangle is turned into a range of cells, an entry stores that range, and inserting,
 * moving, removing or resizing adjusts one reference per cell covered. The tests read the
 * reference counts and a death counter to see who keeps an entry alive.
 */
#include "city/cVYRCellBucketGrid.h"

#include <gtest/gtest.h>

namespace
{

// Counts its own destruction.
class cCountedEntry : public cVYRCellBucketEntry
{
public:
    explicit cCountedEntry(int& deaths) : mDeaths(deaths) {}
    ~cCountedEntry() override { ++mDeaths; }

private:
    // The counter must outlive the entry, so the tests declare it before the grid, which is
    // destroyed first.
    int& mDeaths;
};

} // namespace

TEST(CellBucketGrid, RoundsToEvenAndClampsOnlyTheOuterBounds)
{
    EXPECT_EQ(VYRRoundToInt(2.5f), 2);
    EXPECT_EQ(VYRRoundToInt(3.5f), 4);
    EXPECT_EQ(VYRRoundToInt(-2.5f), -2);
    EXPECT_EQ(VYRRoundToInt(-0.4f), 0);

    cVYRCellBucketGrid grid(8192, 32);
    EXPECT_EQ(grid.GetCellsPerSide(), 256);
    Sint32 x1, z1, x2, z2;
    grid.WorldRectToCells({-10, -10, 9000, 9000}, x1, z1, x2, z2);
    EXPECT_EQ(std::vector<Sint32>({x1, z1, x2, z2}), std::vector<Sint32>({0, 0, 255, 255}));
    // An exact multiple of the cell size lands in k when k is even, in k - 1 when it is odd.
    grid.WorldRectToCells({64, 96, 70, 90}, x1, z1, x2, z2);
    EXPECT_EQ(std::vector<Sint32>({x1, z1, x2, z2}), std::vector<Sint32>({2, 2, 2, 2}));
}

TEST(CellBucketGrid, InsertRemoveAndMoveCountReferencesPerCell)
{
    int deaths = 0;
    cVYRCellBucketGrid grid(8192, 32);
    cCountedEntry* entry = new cCountedEntry(deaths);
    // The test's own reference keeps the entry alive when the grid lets go of it, so it can be
    // inspected and inserted again.
    entry->AddRef();
    grid.SetEntryRect({0, 0, 40, 70}, *entry);
    EXPECT_EQ(std::vector<Sint32>({entry->x1, entry->z1, entry->x2, entry->z2}),
              std::vector<Sint32>({0, 0, 1, 2}));
    EXPECT_TRUE(grid.Insert(*entry, 0x10));
    // Cells 0 to 1 by 0 to 2 make six references, plus the one held here.
    EXPECT_EQ(entry->refCount, 7);
    EXPECT_EQ(grid.GetEntryCount(), 1u);
    EXPECT_EQ(grid.GetCell(1, 2).flags, 0x10);
    EXPECT_TRUE(grid.Move(*entry, {10, 10, 50, 90}, 0));
    EXPECT_EQ(entry->refCount, 7) << "the same cells: nothing touched";
    EXPECT_TRUE(grid.Move(*entry, {100, 100, 110, 110}, 0));
    EXPECT_EQ(entry->refCount, 2);
    EXPECT_TRUE(grid.GetCell(0, 0).entries.empty());
    EXPECT_TRUE(grid.Remove(*entry));
    EXPECT_EQ(entry->refCount, 1);
    EXPECT_EQ(grid.GetEntryCount(), 0u);

    // The range ends below cell 0, so Insert fails and adds neither an entry nor a reference.
    grid.SetEntryRect({-500, -500, -400, -400}, *entry);
    EXPECT_FALSE(grid.Insert(*entry, 0)) << "wholly outside";
    EXPECT_EQ(grid.GetEntryCount(), 0u);
    entry->Release();
    EXPECT_EQ(deaths, 1);
}

TEST(CellBucketGrid, ListsCellsAndEntriesOnce)
{
    int deaths = 0;
    cVYRCellBucketGrid grid(8192, 32);
    cCountedEntry* wide = new cCountedEntry(deaths);
    cCountedEntry* small = new cCountedEntry(deaths);
    grid.SetEntryRect({0, 0, 100, 100}, *wide);
    grid.SetEntryRect({200, 200, 210, 210}, *small);
    grid.Insert(*wide, 0);
    grid.Insert(*small, 0);
    cVYRCellBucketEntry* entries[4] = {};
    // The count goes in as the room in the array and comes back as the number filled.
    Uint32 count = 4;
    grid.GetAllEntries(entries, count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(entries[0], wide);
    EXPECT_EQ(entries[1], small);
    // The wide entry spans 16 cells but is listed once; its mark must be cleared afterwards, or a
    // later listing could miss it.
    EXPECT_EQ(wide->flags & cVYRCellBucketEntry::kSeenFlag, 0);

    cVYRCellBucketGrid::sCell* cells[4] = {};
    // The rectangle covers four cells but there is room for three. The third is (1, 0), so z runs
    // fastest.
    count = 3;
    grid.GetCells({0, 0, 40, 40}, cells, count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(cells[2], &grid.GetCell(1, 0));
    grid.RemoveAll();
    EXPECT_EQ(deaths, 2);
}

TEST(CellBucketGrid, ShrinkingReleasesTheEntriesOfTheCutCells)
{
    int deaths = 0;
    cVYRCellBucketGrid grid(8192, 32);
    cCountedEntry* far = new cCountedEntry(deaths);
    cCountedEntry* near = new cCountedEntry(deaths);
    grid.SetEntryRect({8000, 8000, 8100, 8100}, *far);
    grid.SetEntryRect({0, 0, 10, 10}, *near);
    grid.Insert(*far, 0);
    grid.Insert(*near, 0);
    grid.Resize(4096, 32);
    EXPECT_EQ(grid.GetCellsPerSide(), 128);
    EXPECT_EQ(deaths, 1) << "the far entry lived only in cut cells";
    EXPECT_EQ(near->refCount, 1);
}
