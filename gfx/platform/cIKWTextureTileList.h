#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kKWTextureTileListIID = 0xeb4d101f;

// Where a rectangle of a bitmap lives in one texture tile: the bitmap's pixels from (sourceX,
// sourceY) are at (destinationX, destinationY) of the tile's texture.
struct KWTileCopyRecord
{
    Sint32 sourceX = 0;
    Sint32 sourceY = 0;
    Sint32 destinationX = 0;
    Sint32 destinationY = 0;
    Sint32 width = 0;
    Sint32 height = 0;

    bool operator==(const KWTileCopyRecord&) const = default;
};

// The texture tiles that mirror a bitmap, for drawing them.
class cIKWTextureTileList : public cIKWUnknown
{
public:
    virtual Uint32 GetTileCount() const = 0;
    virtual Uint32 GetMaxRecordsPerTile() const = 0;
    // False past the last tile. The records stay valid until the tiles are built again.
    virtual bool GetTile(Uint32 index, Uint32* texture, Uint32 size[2],
                         const KWTileCopyRecord** records, Uint32* recordCount) const = 0;
};
