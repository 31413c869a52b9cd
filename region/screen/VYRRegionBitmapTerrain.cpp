/*
 * Cuts a region's height picture into one 8-bit terrain patch per tile record.
 * VYRMakeTerrainPatches first works out the picture size from the farthest tiles and turns down a
 * picture of any other size, then has VYRMakeTerrainPatch copy each tile's square. Both surfaces
 * are locked during a copy, and each path out of it releases the locks it took.
 */
#include "region/screen/VYRRegionBitmapTerrain.h"

#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWPixelArea.h"
#include "util/cIKWString.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr Sint64 kBitmapPixelsPerTile = 64;
} // namespace

void VYRGetRegionBitmapSize(const std::vector<sVYRTileRecord>& records, Uint32& width,
                            Uint32& height)
{
    // Starting at zero gives a 1 x 1 picture for an empty list. With a farthest tile of 3 the side
    // is 4 * 64 + 1 = 257. The 64-bit sums are capped at the end rather than wrapping round.
    Sint64 mostX = 0;
    Sint64 mostZ = 0;
    for (const sVYRTileRecord& record : records)
    {
        mostX = std::max(mostX, Sint64{record.farX} + 1);
        mostZ = std::max(mostZ, Sint64{record.farZ} + 1);
    }
    width = static_cast<Uint32>(std::min<Sint64>(mostX * kBitmapPixelsPerTile + 1, 0xFFFFFFFF));
    height = static_cast<Uint32>(std::min<Sint64>(mostZ * kBitmapPixelsPerTile + 1, 0xFFFFFFFF));
}

void VYRFormatRegionBitmapSizeError(Uint32 width, Uint32 height, Uint32 expectedWidth,
                                    Uint32 expectedHeight, cIKWString& out)
{
    char text[128];
    std::snprintf(text, sizeof text, "Region bitmap size is incorrect -- %ux%u, should be %ux%u",
                  width, height, expectedWidth, expectedHeight);
    out.FromChar(text);
}

std::shared_ptr<cIKWPixelSurface> VYRMakeTerrainPatch(cIKWPixelSurface& source,
                                                      const sVYRTileRecord& record,
                                                      const VYRImageMaker& makeImage)
{
    // Size codes 0, 1 and 2 give 64, 128 and 256 pixels; larger codes are treated as 2.
    const Uint32 side = 256u >> (2 - std::min<Uint32>(record.sizeCode, 2));
    const Sint64 left = Sint64{record.x} * kBitmapPixelsPerTile;
    const Sint64 top = Sint64{record.z} * kBitmapPixelsPerTile;
    std::shared_ptr<cIKWPixelSurface> patch = makeImage ? makeImage() : nullptr;
    if (!patch || !patch->Create(side, side, cKWPixelFormat(kKWPixelFormat_A8)))
        return nullptr;
    cKWPixelArea from;
    cKWPixelArea to;
    if (!source.Lock(kKWPixelLockRead, from))
        return nullptr;
    // Checked in 64 bits before the casts below, so a negative tile position is turned away
    // instead of becoming a huge unsigned one.
    const bool inside = left >= 0 && top >= 0 && left + side <= from.width &&
                        top + side <= from.height;
    if (!inside || !patch->Lock(kKWPixelLockWrite, to))
    {
        // The source was locked first, so it has to be released here although no patch comes of
        // it.
        source.Unlock(kKWPixelLockRead);
        return nullptr;
    }
    for (Uint32 j = 0; j < side; ++j)
        for (Uint32 i = 0; i < side; ++i)
            to.SetPixel(i, j, from.GetPixel(static_cast<Uint32>(left) + i,
                                            static_cast<Uint32>(top) + j));
    patch->Unlock(kKWPixelLockWrite);
    source.Unlock(kKWPixelLockRead);
    return patch;
}

bool VYRMakeTerrainPatches(cIKWPixelSurface& source, const std::vector<sVYRTileRecord>& records,
                           const VYRImageMaker& makeImage,
                           std::vector<std::shared_ptr<cIKWPixelSurface>>& out)
{
    out.clear();
    Uint32 width = 0;
    Uint32 height = 0;
    Uint32 expectedWidth = 0;
    Uint32 expectedHeight = 0;
    VYRGetRegionBitmapSize(records, expectedWidth, expectedHeight);
    if (!VYRGetImageSize(&source, width, height) || width != expectedWidth ||
        height != expectedHeight)
        return false;
    // A failed patch is stored as null, which keeps the entries of out in step with the records.
    for (const sVYRTileRecord& record : records)
        out.push_back(VYRMakeTerrainPatch(source, record, makeImage));
    return true;
}
