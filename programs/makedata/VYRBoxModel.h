#pragma once

// Model files of boxes in plain colours: one box standing on the ground, the stand-in the game
// shows for a building whose own model is missing, and the boxes of a construction crane.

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

// A tower crane's top, which a construction site stands on its column: a mast from its foot at
// the origin, a jib out along -x and a counter-jib with its weight along +x, so that the
// model's extent along x is the jib's reach and the counter-jib's.
struct sVYRCraneModel
{
    Float32 jib = 20.0f;
    Float32 counterJib = 6.0f;
    Float32 mastHeight = 10.0f;
    // 0xRRGGBB of the steel; the cab and the weights keep their own.
    Uint32 colour = 0xe0b020;
};

std::vector<Uint8> VYRMakeCraneModel(const sVYRCraneModel& crane);
