#pragma once

#include "util/PXTypes.h"

#include <vector>

class cIVYROccupant;
class cPXRandom;
class cVYROccupantTransform;

// Where one flame of a fire is to burn.
struct sVYRFlameSample
{
    Float32 position[3] = {0, 0, 0};
    bool wallFlame = false;
    // The outward direction of its surface: 0 = +x, 1 = -z, 2 = -x, 3 = +z.
    Uint32 facing = 0;
};

// A triangle of a drawn model: its corners (x, y, z) in the model's own coordinates, kept as
// pointers into the model's vertex data, and the placement of the drawable it belongs to.
struct sVYRFlameTriangle
{
    const Float32* a = nullptr;
    const Float32* b = nullptr;
    const Float32* c = nullptr;
    const cVYROccupantTransform* placement = nullptr;
};

// A triangle whose unit normal has a larger z component carries wall flames.
constexpr Float32 kVYRFlameWallNormalZ = 0.7853982f;
// The seed of the box placement's generator is the clock XOR this.
constexpr Uint32 kVYRFlameRandomSeedMask = 0xec09c147;

// Replaces the samples by count points on the triangles, each triangle drawn in proportion to its
// area, every point one unit out from its surface. A triangle without area is never drawn; false,
// with the samples untouched, when no triangle has an area.
bool VYRSampleTriangles(Uint32 count, const std::vector<sVYRFlameTriangle>& triangles,
                        cPXRandom& random, std::vector<sVYRFlameSample>& samples);

// The same over the triangles of the target's drawn models, with a generator of its own seeded
// from the clock; false when the target has nothing to sample.
bool VYRSampleSurface(Uint32 count, cIVYROccupant* target, std::vector<sVYRFlameSample>& samples);

// Replaces the samples by roofCount + wallCount + 1 points on the box: a plant's all at the centre
// of its base; otherwise roof flames first, one unit below the top (spread over it when there are
// several), then wall flames on random sides.
void VYRPlaceFlamesOnBox(Uint32 roofCount, Uint32 wallCount, const Float32 (&minimum)[3],
                         const Float32 (&maximum)[3], bool plant, cPXRandom& random,
                         std::vector<sVYRFlameSample>& samples);

// The box placement's generator, one for the whole program.
cPXRandom& VYRGetFlameBoxRandom();
