#pragma once

#include "util/PXTypes.h"

struct cVYRLotObject;

// Where a lot object stands in the world: its point and two opposite corners of its footprint.
struct sVYRLotObjectPlacement
{
    Float32 x = 0.0f;
    Float32 z = 0.0f;
    Float32 cornerA[2] = {0.0f, 0.0f};
    Float32 cornerB[2] = {0.0f, 0.0f};
};

// The placement of an object on a lot lying over the world extent {x0, z0, x1, z1} and turned
// to the facing (0..3; other facings leave the placement at the origin).
sVYRLotObjectPlacement VYRPlaceLotObject(const Float32 (&extent)[4], Uint32 facing,
                                         const cVYRLotObject& object);
