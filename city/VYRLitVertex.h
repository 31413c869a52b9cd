#pragma once

#include "util/PXTypes.h"

// A vertex of the ground models that light themselves: position, colour and texture place.
struct sVYRLitVertex
{
    Float32 x = 0, y = 0, z = 0;
    Uint8 blue = 0, green = 0, red = 0, alpha = 0;
    Float32 u = 0, v = 0;
};
