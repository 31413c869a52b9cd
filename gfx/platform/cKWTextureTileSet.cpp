/*
 * Splits a bitmap into texture tiles and records which source rectangle goes where in each. Build
 * first lays out whole squares of the largest side, then matches the uncovered source regions, one
 * by one, with the free space of the newest tile until no region is left. What is cut off a region
 * or a free rectangle goes back through _AddTileRect, which joins neighbours to keep the pieces
 * large. Each Build starts from Clear, so the earlier layout is lost even when the new size is
 * empty.
 */
#include "gfx/platform/cKWTextureTileSet.h"

#include <algorithm>
#include <list>

namespace
{

struct sTileRect
{
    Sint64 left, top, right, bottom;
    Sint64 Width() const { return right - left; }
    Sint64 Height() const { return bottom - top; }
};

using cTileRectList = std::list<sTileRect>;

// Merges the rectangle into the first one it extends along a shared edge, else puts it in front.
void _AddTileRect(cTileRectList& list, const sTileRect& added)
{
    // Right and bottom are exclusive, so equal edges touch: 0 to 64 and 64 to 96 with the same top
    // and bottom become 0 to 96. The grown rectangle is not tested against the rest of the list.
    for (sTileRect& existing : list)
    {
        if (added.top == existing.top && added.bottom == existing.bottom)
        {
            if (added.left == existing.right)
            {
                existing.right = added.right;
                return;
            }
            if (added.right == existing.left)
            {
                existing.left = added.left;
                return;
            }
        }
        else if (added.left == existing.left && added.right == existing.right)
        {
            if (added.top == existing.bottom)
            {
                existing.bottom = added.bottom;
                return;
            }
            if (added.bottom == existing.top)
            {
                existing.top = added.top;
                return;
            }
        }
    }
    list.push_front(added);
}

Sint64 _RoundUp(Sint64 value, Sint64 alignment)
{
    // 70 at an alignment of 16 gives 85 / 16 * 16 = 80. Alignments 0 and 1 leave the value alone,
    // which also avoids a division by zero.
    return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

} // namespace

void cKWTextureTileSet::Clear()
{
    mTiles.clear();
    // One, not zero, because the whole tiles in Build take one record each without raising the
    // maximum.
    mMaxRecords = 1;
}

void cKWTextureTileSet::Build(Uint32 width, Uint32 height, Uint32 minimumSide,
                              Uint32 maximumSide, Uint32 alignment)
{
    mMinimumSide = minimumSide;
    mMaximumSide = maximumSide;
    mAlignment = alignment;
    Clear();
    const Sint64 W = width;
    const Sint64 H = height;
    const Sint64 M = maximumSide;
    const Sint64 alignedW = _RoundUp(W, alignment);
    const Sint64 alignedH = _RoundUp(H, alignment);
    if (alignedW <= 0 || alignedH <= 0 || M <= 0)
        return;
    Sint64 remaining = alignedW * alignedH;

    const Sint64 nx = alignedW / M;
    const Sint64 ny = alignedH / M;
    for (Sint64 j = 0; j < ny; ++j)
        for (Sint64 i = 0; i < nx; ++i)
        {
            sTile tile;
            tile.width = maximumSide;
            tile.height = maximumSide;
            // Alignment can push a tile past the bitmap, and the copy must stop at its real edge:
            // width 250 aligned to 256 fills one tile but copies 250.
            const Sint64 w = M * (i + 1) > W ? W - M * i : M;
            const Sint64 h = M * (j + 1) > H ? H - M * j : M;
            tile.records.push_back({static_cast<Sint32>(M * i), static_cast<Sint32>(M * j), 0, 0,
                                    static_cast<Sint32>(w), static_cast<Sint32>(h)});
            mTiles.push_back(std::move(tile));
        }
    remaining -= M * M * nx * ny;

    cTileRectList current;
    cTileRectList next;
    cTileRectList free;
    // For 300 by 300 with a largest side of 256, the right strip is 44 by 256 and the bottom strip
    // 300 by 44; the corner belongs to the bottom one.
    if (M * nx < W && M * ny > 0)
        current.push_back({M * nx, 0, alignedW, M * ny});
    if (M * ny < H)
        current.push_back({0, M * ny, alignedW, alignedH});

    while (!current.empty() || !next.empty())
    {
        // Pieces left over at the right wait in the second list until the first is used up.
        if (current.empty())
            current.swap(next);
        if (free.empty())
        {
            Sint64 w = minimumSide;
            Sint64 h = minimumSide;
            Sint64 area = w * h;
            // Width and height double in turn until the tile holds what remains or reaches the
            // largest area. In the 300 by 300 case 24464 pixels remain: from 16 by 16 it grows to
            // 128 by 128, still too small, then stops at 256 by 128.
            while (area < remaining)
            {
                if (area >= M * M)
                    break;
                area *= 2;
                w *= 2;
                if (area >= remaining)
                    break;
                area *= 2;
                h *= 2;
            }
            sTile tile;
            tile.width = static_cast<Uint32>(w);
            tile.height = static_cast<Uint32>(h);
            mTiles.push_back(std::move(tile));
            free.push_back({0, 0, w, h});
        }
        const sTileRect region = current.front();
        // The free rectangle that takes most of the region; the earlier one on a tie.
        auto chosen = free.begin();
        Sint64 product = -1;
        for (auto it = free.begin(); it != free.end(); ++it)
        {
            const Sint64 candidate = std::min(region.Width(), it->Width()) *
                                     std::min(region.Height(), it->Height());
            if (candidate > product)
            {
                product = candidate;
                chosen = it;
            }
        }
        // Copied, because the erase below destroys the list node while its edges are still needed.
        const sTileRect space = *chosen;
        const Sint64 cw = std::min(region.Width(), space.Width());
        const Sint64 ch = std::min(region.Height(), space.Height());
        const Sint64 copyW = region.left + cw > W ? W - region.left : cw;
        const Sint64 copyH = region.top + ch > H ? H - region.top : ch;
        // The free list describes the last tile alone, since a new tile is added only once that
        // list is empty.
        sTile& tile = mTiles.back();
        tile.records.push_back({static_cast<Sint32>(region.left), static_cast<Sint32>(region.top),
                                static_cast<Sint32>(space.left), static_cast<Sint32>(space.top),
                                static_cast<Sint32>(copyW), static_cast<Sint32>(copyH)});
        mMaxRecords = std::max(mMaxRecords, static_cast<Uint32>(tile.records.size()));
        remaining -= product;

        free.erase(chosen);
        // The part below keeps the full width and the part at the right only the used height, so
        // the two never overlap. The region is cut the same way further down.
        if (space.Height() > ch)
            _AddTileRect(free, {space.left, space.top + ch, space.right, space.bottom});
        if (space.Width() > cw)
            _AddTileRect(free, {space.left + cw, space.top, space.right, space.top + ch});
        current.pop_front();
        if (region.Height() > ch)
            _AddTileRect(current, {region.left, region.top + ch, region.right, region.bottom});
        if (region.Width() > cw)
            _AddTileRect(next, {region.left + cw, region.top, region.right, region.top + ch});
    }
}
