#pragma once

// Rebuilding a region's cities from one height-map picture: the picture covers the region at 64
// pixels a region tile plus a closing row and column, and every tile takes its square of it as
// the terrain of a new city.

#include "region/screen/VYRRegionTileImages.h"

#include <memory>
#include <vector>

class cIKWPixelSurface;
class cIKWString;

// The picture size that the tile records need.
void VYRGetRegionBitmapSize(const std::vector<sVYRTileRecord>& records, Uint32& width,
                            Uint32& height);
// The message shown for a picture of the wrong size.
void VYRFormatRegionBitmapSizeError(Uint32 width, Uint32 height, Uint32 expectedWidth,
                                    Uint32 expectedHeight, cIKWString& out);
// The tile's 8-bit square of the picture; null when it cannot be made or lies outside.
std::shared_ptr<cIKWPixelSurface> VYRMakeTerrainPatch(cIKWPixelSurface& source,
                                                      const sVYRTileRecord& record,
                                                      const VYRImageMaker& makeImage);
// Every record's patch, made before any city is deleted so that a tile whose patch fails can keep
// its city; false when the picture is not of the needed size.
bool VYRMakeTerrainPatches(cIKWPixelSurface& source, const std::vector<sVYRTileRecord>& records,
                           const VYRImageMaker& makeImage,
                           std::vector<std::shared_ptr<cIKWPixelSurface>>& out);
