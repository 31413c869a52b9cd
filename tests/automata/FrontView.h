#pragma once

#include "render/view/cVYRViewTransform.h"

// An unturned view from the origin down -z, 200 wide and deep from 1 to 1000.
inline void SetFrontView(cVYRViewTransform& view)
{
    view.cosYaw = view.cosPitch = 1.0f;
    view.view.left = view.view.bottom = -100.0f;
    view.view.right = view.view.top = 100.0f;
    view.view.nearZ = 1.0f;
    view.view.farZ = 1000.0f;
}
