#pragma once

#include "util/PXTypes.h"

#include <vector>

// What a cell bucket grid files: a counted item that knows its own inclusive cell rectangle.
// Its owner makes it; the grid holds one reference per cell it is filed in.
class cVYRCellBucketEntry
{
public:
    static constexpr Uint16 kSeenFlag = 0x4000;

    virtual ~cVYRCellBucketEntry() = default;

    void AddRef() { ++refCount; }
    // Destroys the entry when the count reaches 0.
    void Release();

    Uint16 refCount = 0;
    // Bit kSeenFlag belongs to the grid's enumeration.
    Uint16 flags = 0;
    Sint32 x1 = 0;
    Sint32 z1 = 0;
    Sint32 x2 = 0;
    Sint32 z2 = 0;
};

// A square index over a world area of n x n cells, each holding the entries that overlap it.
class cVYRCellBucketGrid
{
public:
    struct sCell
    {
        std::vector<cVYRCellBucketEntry*> entries;
        Uint16 flags = 0;
    };

    cVYRCellBucketGrid(Float32 worldSize, Float32 cellSize);
    ~cVYRCellBucketGrid();
    cVYRCellBucketGrid(const cVYRCellBucketGrid&) = delete;
    cVYRCellBucketGrid& operator=(const cVYRCellBucketGrid&) = delete;

    // Cells cut off by a smaller grid release the entries they held.
    bool Resize(Float32 worldSize, Float32 cellSize);
    // The low corner is raised to 0 and the high one lowered to n - 1, not the other way.
    void WorldRectToCells(const Float32 (&rect)[4], Sint32& x1, Sint32& z1, Sint32& x2,
                          Sint32& z2) const;
    // Without clamping.
    void SetEntryRect(const Float32 (&rect)[4], cVYRCellBucketEntry& entry) const;
    // False when the entry's rectangle misses the grid.
    bool Insert(cVYRCellBucketEntry& entry, Uint16 flags);
    bool Remove(cVYRCellBucketEntry& entry);
    bool Move(cVYRCellBucketEntry& entry, const Float32 (&rect)[4], Uint16 flags);
    void OrCellFlags(const cVYRCellBucketEntry& entry, Uint16 flags);
    // Row by row, up to count on entry; count is set to the number written.
    void GetCells(const Float32 (&rect)[4], sCell** cells, Uint32& count);
    // Every entry once, in the order first met, up to count on entry.
    void GetAllEntries(cVYRCellBucketEntry** entries, Uint32& count);
    // Empties every cell; the entry count stays.
    void RemoveAll();

    Uint32 GetEntryCount() const { return mEntryCount; }
    Sint32 GetCellsPerSide() const { return mCellsPerSide; }
    const sCell& GetCell(Sint32 x, Sint32 z) const { return mRows[x][z]; }

private:
    Sint32 _CellIndex(Float32 value) const;
    // The entry's rectangle cut to the grid; false when nothing is left.
    bool _Clamped(const cVYRCellBucketEntry& entry, Sint32 (&rect)[4]) const;

    Uint32 mEntryCount = 0;
    Float32 mWorldSize = 0.0f;
    Float32 mCellSize = 0.0f;
    Float32 mScale = 0.0f;
    Sint32 mCellsPerSide = 0;
    std::vector<std::vector<sCell>> mRows;
};

// The nearest integer, ties to even, by adding 1.5 * 2^23 in single precision; the value must
// stay below 2^22 in magnitude.
Sint32 VYRRoundToInt(Float32 value);
