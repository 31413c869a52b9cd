#pragma once

// A model file of one box standing on the ground, in plain colours: the stand-in the game shows
// for a building whose own model is missing.

#include "util/PXTypes.h"

#include <vector>

struct sVYRBoxModel
{
    // Across x and z, and up; the box stands centred on the origin.
    Float32 width = 16.0f;
    Float32 depth = 16.0f;
    Float32 height = 16.0f;
    // 0xRRGGBB of the walls; the roof is drawn lighter.
    Uint32 colour = 0x808080;
};

std::vector<Uint8> VYRMakeBoxModel(const sVYRBoxModel& box);
