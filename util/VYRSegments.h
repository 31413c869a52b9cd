#pragma once

#include "util/PXTypes.h"

// Whether the segments a1-a2 and b1-b2 in the ground plane (x, z) cross, ends included. Nearly
// parallel segments (|cross product of the directions| below 0.01) never cross, so a crossing
// point is always well defined; it is written to out when out is not null.
bool VYRIntersectSegments2D(const Float32 (&a1)[2], const Float32 (&a2)[2], const Float32 (&b1)[2],
                            const Float32 (&b2)[2], Float32* out);
