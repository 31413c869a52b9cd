#pragma once

#include "util/PXTypes.h"

#include <cstddef>
#include <vector>

// A grey-level raster, row by row: brush shapes and heightmaps.
struct sTRNGreyImage
{
    Uint32 width = 0;
    Uint32 height = 0;
    std::vector<Uint8> pixels;

    // Only an image whose pixels cover its stated size is sampled.
    bool IsUsable() const
    {
        return width > 0 && height > 0 &&
               pixels.size() >= static_cast<size_t>(width) * static_cast<size_t>(height);
    }
    Uint8 At(Uint32 x, Uint32 z) const { return pixels[static_cast<size_t>(z) * width + x]; }
};
