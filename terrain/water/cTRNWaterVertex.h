#pragma once

#include "util/PXTypes.h"

// The water at one terrain vertex, in the terrain's vertex order.
struct cTRNWaterVertex
{
    // Metres above the vertex altitude; 0 or below is dry.
    Float32 depth = -1.0f;
    Float32 source = 0.0f;
    Float32 amount[2] = {};
    Float32 flow[3] = {};
    Float32 sediment = 0.0f;
};
