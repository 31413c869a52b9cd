#pragma once

#include "util/PXTypes.h"

// The render state of the current view.
struct VYRViewState
{
    // 0..4, 4 nearest.
    Uint32 zoom = 0;
    // 0..3 quarter turns.
    Uint32 rotation = 0;
    Float32 yaw = 0.0f;
    // The ground area in view, world units: left, near, right, far.
    Float32 visibleBounds[4] = {0, 0, 0, 0};
    Float32 focus[3] = {0, 0, 0};
    // World size to screen size.
    Float32 viewScale = 1.0f;
};
