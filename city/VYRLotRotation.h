#pragma once

#include "util/PXTypes.h"

// A rectangle in a lot's own cells {x1, z1, x2, z2} onto the lot turned by the rotation (0 to
// 3; 2 is the lot's own orientation); width and depth are the lot's own, unturned size. Other
// rotations leave out untouched.
void VYRRotateLotRect(Uint32 rotation, Uint32 width, Uint32 depth, const Sint32 (&in)[4],
                      Sint32 (&out)[4]);
