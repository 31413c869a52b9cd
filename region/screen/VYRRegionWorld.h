#pragma once

// The sizes and the camera of the 3D world that runs behind the region screen while no city is
// open: a flat terrain as wide as the region (at most 32 tiles a side) and a camera that follows
// the region picture's view centre.

#include "util/PXTypes.h"

class cIKWUnknown;

// Cells of the flat terrain per region tile, and the most tiles it spans a side.
constexpr Sint32 kVYRRegionWorldCellsPerTile = 16;
constexpr Sint32 kVYRRegionWorldMaxTiles = 32;

struct sVYRRegionWorldSize
{
    Sint32 cellsX = 0;
    Sint32 cellsZ = 0;
    // The 3D render's grid size.
    Sint32 gridSize = 1;
    // The camera's view parameters, from the uncapped bounds.
    Sint32 viewDepth = 0;
    Sint32 viewWidth = 0;
};

// From the region's tile bounds: left, top, right, bottom in region tiles.
sVYRRegionWorldSize VYRGetRegionWorldSize(const Sint32 (&bounds)[4]);

// The camera target for the view's scale and first two basis rows, the window's size and the
// picture's view centre.
void VYRGetRegionCameraTarget(Float32 scale, const Float32 (&right)[3], const Float32 (&up)[3],
                              Sint32 windowWidth, Sint32 windowHeight, Float32 centreX,
                              Float32 centreY, Float32 (&target)[3]);

// The terrain everybody reads as the current one while the region world runs (the flat region
// terrain), without a reference; null otherwise.
cIKWUnknown*& VYRTerrainGlobal();
