/*
 * Files counted entries in every square cell their rectangle overlaps, so that a query by area
 * looks only at the cells it touches. World coordinates become cell indices through one rounding
 * helper, and an entry keeps its rectangle uncut, while each operation cuts it to the grid afresh.
 * Insert takes a reference per cell and Remove finds those cells again from the same rectangle, so
 * the rectangle must not change while the entry is filed, except through Move.
 */
#include "city/cVYRCellBucketGrid.h"

#include <algorithm>
#include <cstring>

namespace
{

// From 2^23 to 2^24 single precision floats are exactly 1 apart, so adding this bias rounds the
// value to a whole number held in the low bits. For 2.6 the sum is 12582915, whose bits are
// 0x4b400003, and subtracting the bits of the bias leaves 3.
constexpr Float32 kRoundingBias = 12582912.0f;
constexpr Uint32 kRoundingBits = 0x4b400000;
// Values beyond this lose the rounding's precision; they are cut to it.
constexpr Float32 kRoundingLimit = 4194303.0f;

} // namespace

Sint32 VYRRoundToInt(Float32 value)
{
    // The volatile store forces the sum into single precision; kept in a wider register it would
    // not be rounded.
    volatile Float32 sum = std::clamp(value, -kRoundingLimit, kRoundingLimit) + kRoundingBias;
    const Float32 rounded = sum;
    Uint32 bits = 0;
    std::memcpy(&bits, &rounded, sizeof(bits));
    return static_cast<Sint32>(bits - kRoundingBits);
}

void cVYRCellBucketEntry::Release()
{
    if (--refCount == 0)
        delete this;
}

cVYRCellBucketGrid::cVYRCellBucketGrid(Float32 worldSize, Float32 cellSize)
{
    Resize(worldSize, cellSize);
}

cVYRCellBucketGrid::~cVYRCellBucketGrid()
{
    RemoveAll();
}

bool cVYRCellBucketGrid::Resize(Float32 worldSize, Float32 cellSize)
{
    mWorldSize = worldSize;
    mCellSize = cellSize;
    mScale = 1.0f / cellSize;
    // The 0.1 absorbs division error, so a quotient of 63.99 still gives 64 cells. A partial cell
    // is dropped: 100 / 16 is 6.25 and gives 6.
    mCellsPerSide = std::max(0, static_cast<Sint32>(worldSize * mScale + 0.1f));
    const size_t n = static_cast<size_t>(mCellsPerSide);
    // The lists of cells that fall away still hold references.
    for (size_t x = 0; x < mRows.size(); ++x)
        for (size_t z = 0; z < mRows[x].size(); ++z)
            if (x >= n || z >= n)
                for (cVYRCellBucketEntry* entry : mRows[x][z].entries)
                    entry->Release();
    mRows.resize(n);
    for (std::vector<sCell>& row : mRows)
        row.resize(n);
    return true;
}

Sint32 cVYRCellBucketGrid::_CellIndex(Float32 value) const
{
    // Taking off a half turns rounding into rounding down: with cells of 16, 40 gives 2.5 - 0.5 =
    // 2. An exact border is a tie and goes to the even cell, so 16 gives 0 and 32 gives 2.
    return VYRRoundToInt(value * mScale - 0.5f);
}

void cVYRCellBucketGrid::WorldRectToCells(const Float32 (&rect)[4], Sint32& x1, Sint32& z1,
                                          Sint32& x2, Sint32& z2) const
{
    // A rectangle off the grid comes out reversed, such as 10 to 7 with 8 cells per side, and
    // loops over it do nothing.
    x1 = std::max(0, _CellIndex(rect[0]));
    z1 = std::max(0, _CellIndex(rect[1]));
    x2 = std::min(mCellsPerSide - 1, _CellIndex(rect[2]));
    z2 = std::min(mCellsPerSide - 1, _CellIndex(rect[3]));
}

void cVYRCellBucketGrid::SetEntryRect(const Float32 (&rect)[4], cVYRCellBucketEntry& entry) const
{
    entry.x1 = _CellIndex(rect[0]);
    entry.z1 = _CellIndex(rect[1]);
    entry.x2 = _CellIndex(rect[2]);
    entry.z2 = _CellIndex(rect[3]);
}

bool cVYRCellBucketGrid::_Clamped(const cVYRCellBucketEntry& entry, Sint32 (&rect)[4]) const
{
    rect[0] = std::max(0, entry.x1);
    rect[1] = std::max(0, entry.z1);
    rect[2] = std::min(mCellsPerSide - 1, entry.x2);
    rect[3] = std::min(mCellsPerSide - 1, entry.z2);
    return rect[0] <= rect[2] && rect[1] <= rect[3];
}

bool cVYRCellBucketGrid::Insert(cVYRCellBucketEntry& entry, Uint16 flags)
{
    Sint32 rect[4];
    if (!_Clamped(entry, rect))
        return false;
    for (Sint32 x = rect[0]; x <= rect[2]; ++x)
        for (Sint32 z = rect[1]; z <= rect[3]; ++z)
        {
            sCell& cell = mRows[x][z];
            cell.entries.push_back(&entry);
            entry.AddRef();
            cell.flags |= flags;
        }
    ++mEntryCount;
    return true;
}

bool cVYRCellBucketGrid::Remove(cVYRCellBucketEntry& entry)
{
    Sint32 rect[4];
    if (!_Clamped(entry, rect))
        return false;
    // The entry stays alive until the last of its cells has let go.
    entry.AddRef();
    for (Sint32 x = rect[0]; x <= rect[2]; ++x)
        for (Sint32 z = rect[1]; z <= rect[3]; ++z)
        {
            std::vector<cVYRCellBucketEntry*>& entries = mRows[x][z].entries;
            const auto found = std::find(entries.begin(), entries.end(), &entry);
            if (found == entries.end())
                continue;
            *found = entries.back();
            entries.pop_back();
            entry.Release();
        }
    --mEntryCount;
    entry.Release();
    return true;
}

bool cVYRCellBucketGrid::Move(cVYRCellBucketEntry& entry, const Float32 (&rect)[4], Uint16 flags)
{
    // Serves only to hold the new indices; it is never filed or counted, so it is never released.
    cVYRCellBucketEntry moved;
    SetEntryRect(rect, moved);
    if (moved.x1 == entry.x1 && moved.z1 == entry.z1 && moved.x2 == entry.x2 &&
        moved.z2 == entry.z2)
        return true;
    // Keeps the entry alive between Remove, which drops the grid's references, and Insert, which
    // takes new ones.
    entry.AddRef();
    bool result = Remove(entry);
    if (result)
    {
        entry.x1 = moved.x1;
        entry.z1 = moved.z1;
        entry.x2 = moved.x2;
        entry.z2 = moved.z2;
        result = Insert(entry, flags);
    }
    entry.Release();
    return result;
}

void cVYRCellBucketGrid::OrCellFlags(const cVYRCellBucketEntry& entry, Uint16 flags)
{
    Sint32 rect[4];
    if (!_Clamped(entry, rect))
        return;
    for (Sint32 x = rect[0]; x <= rect[2]; ++x)
        for (Sint32 z = rect[1]; z <= rect[3]; ++z)
            mRows[x][z].flags |= flags;
}

void cVYRCellBucketGrid::GetCells(const Float32 (&rect)[4], sCell** cells, Uint32& count)
{
    Sint32 x1 = 0;
    Sint32 z1 = 0;
    Sint32 x2 = 0;
    Sint32 z2 = 0;
    WorldRectToCells(rect, x1, z1, x2, z2);
    Uint32 written = 0;
    for (Sint32 x = x1; x <= x2 && written < count; ++x)
        for (Sint32 z = z1; z <= z2 && written < count; ++z)
            cells[written++] = &mRows[x][z];
    count = written;
}

void cVYRCellBucketGrid::GetAllEntries(cVYRCellBucketEntry** entries, Uint32& count)
{
    Uint32 written = 0;
    for (std::vector<sCell>& row : mRows)
        for (sCell& cell : row)
            for (cVYRCellBucketEntry* entry : cell.entries)
            {
                // An entry in four cells is written at the first and skipped by its mark at the
                // other three. The marks are cleared afterwards, ready for the next call.
                if (written == count || (entry->flags & cVYRCellBucketEntry::kSeenFlag))
                    continue;
                entry->flags |= cVYRCellBucketEntry::kSeenFlag;
                entries[written++] = entry;
            }
    for (Uint32 i = 0; i < written; ++i)
        entries[i]->flags &= static_cast<Uint16>(~cVYRCellBucketEntry::kSeenFlag);
    count = written;
}

void cVYRCellBucketGrid::RemoveAll()
{
    for (std::vector<sCell>& row : mRows)
        for (sCell& cell : row)
        {
            std::vector<cVYRCellBucketEntry*> entries;
            // The list is taken out before anything is released, so an entry's destructor that
            // looks at the grid finds this cell already empty.
            entries.swap(cell.entries);
            for (cVYRCellBucketEntry* entry : entries)
                entry->Release();
        }
}
