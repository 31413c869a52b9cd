#pragma once

#include "util/PXTypes.h"

#include <limits>

class cIVYROccupantFilter;
class cVYRViewTransform;

// What a render object's HitTest receives: a world ray under a pixel. An object may lower
// maxDistance to let nearer hits win.
struct cVYRRayHitQuery
{
    Float32 origin[3] = {0.0f, 0.0f, 0.0f};
    Float32 direction[3] = {0.0f, 0.0f, 0.0f};
    Sint32 pixelX = 0;
    Sint32 pixelY = 0;
    const cVYRViewTransform* view = nullptr;
    cIVYROccupantFilter* filter = nullptr;
    Float32 maxDistance = std::numeric_limits<Float32>::max();
};
