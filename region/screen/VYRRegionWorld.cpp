/*
 * Sizes the region's world and view from its tile bounds, works out where the camera must look,
 * and holds one shared terrain pointer.
 */
#include "region/screen/VYRRegionWorld.h"

#include <algorithm>

namespace
{
// Rounds up, for values that are not negative: 65 / 64 gives 2.
Sint64 RegionWorldCeilDiv(Sint64 value, Sint64 divisor)
{
    return (value + divisor - 1) / divisor;
}
} // namespace

sVYRRegionWorldSize VYRGetRegionWorldSize(const Sint32 (&bounds)[4])
{
    // Both ends of the bounds are inclusive, so {0, 0, 3, 1} is 4 by 2 tiles, with a view 4096
    // wide and 2048 deep.
    sVYRRegionWorldSize size;
    // Empty bounds (no tiles) span nothing rather than a negative width.
    const Sint64 tilesX = std::max<Sint64>(Sint64{bounds[2]} - bounds[0] + 1, 0);
    const Sint64 tilesZ = std::max<Sint64>(Sint64{bounds[3]} - bounds[1] + 1, 0);
    size.cellsX = static_cast<Sint32>(std::min<Sint64>(tilesX, kVYRRegionWorldMaxTiles) *
                                      kVYRRegionWorldCellsPerTile);
    size.cellsZ = static_cast<Sint32>(std::min<Sint64>(tilesZ, kVYRRegionWorldMaxTiles) *
                                      kVYRRegionWorldCellsPerTile);
    // At least 1, even for a region without tiles.
    size.gridSize = static_cast<Sint32>(
        std::max({RegionWorldCeilDiv(size.cellsX, 64), RegionWorldCeilDiv(size.cellsZ, 64), Sint64{1}}));
    size.viewDepth = static_cast<Sint32>(std::min<Sint64>(tilesZ * 1024, 0x7FFFFFFF));
    size.viewWidth = static_cast<Sint32>(std::min<Sint64>(tilesX * 1024, 0x7FFFFFFF));
    return size;
}

void VYRGetRegionCameraTarget(Float32 scale, const Float32 (&right)[3], const Float32 (&up)[3],
                              Sint32 windowWidth, Sint32 windowHeight, Float32 centreX,
                              Float32 centreY, Float32 (&target)[3])
{
    // An 800 x 600 window centred on (0, 0) at scale 0.5 gives 200 along right and 150 against up.
    const Float32 a = (static_cast<Float32>(windowWidth) * 0.5f + centreX) * scale;
    const Float32 b = (static_cast<Float32>(windowHeight) * 0.5f + centreY) * scale;
    for (int k = 0; k < 3; ++k)
        target[k] = a * right[k] - b * up[k];
}

cIKWUnknown*& VYRTerrainGlobal()
{
    // Starts null; callers assign through the returned reference, and the raw pointer holds no
    // reference count.
    static cIKWUnknown* terrain = nullptr;
    return terrain;
}
