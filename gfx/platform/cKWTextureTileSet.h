#pragma once

#include "gfx/platform/cIKWTextureTileList.h"

#include <deque>
#include <vector>

// Packs a bitmap into texture tiles whose sides are powers of two: whole tiles of the largest side
// first, then the strips that are left, placed piece by piece into the free rectangles of tiles
// sized to what remains.
class cKWTextureTileSet
{
public:
    struct sTile
    {
        std::vector<KWTileCopyRecord> records;
        Uint32 width = 0;
        Uint32 height = 0;
    };

    void Build(Uint32 width, Uint32 height, Uint32 minimumSide, Uint32 maximumSide,
               Uint32 alignment);
    void Clear();
    Uint32 GetTileCount() const { return static_cast<Uint32>(mTiles.size()); }
    const sTile& GetTile(Uint32 index) const { return mTiles[index]; }
    Uint32 GetMaxRecordsPerTile() const { return mMaxRecords; }

private:
    std::deque<sTile> mTiles;
    Uint32 mMinimumSide = 16;
    Uint32 mMaximumSide = 256;
    Uint32 mAlignment = 1;
    Uint32 mMaxRecords = 1;
};
