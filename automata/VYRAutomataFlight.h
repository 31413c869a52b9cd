#pragma once

#include "automata/script/cVYRDriveParams.h"
#include "util/PXTypes.h"

class cVYROccupantGroup;

// The height a flying automaton must stay above at the point's x and z: the higher of terrain
// and water, or the lot's own altitude over a lot that asks for it; the sea level outside the
// terrain (and 0 without a city).
Float32 GetGroundHeight(const Float32 (&point)[3]);
// Keeps the point in the flight box: 1000 m beyond the city's edges, from height 0 to 1000 m
// above the highest terrain.
void ClampToCityBounds(Float32 (&point)[3]);
// The group's airplane, helicopter or watercraft block, else the nearest ancestor's; null when
// no group of the chain has one.
const cVYRMotionDriveParams* FindGroupDriveParams(const cVYROccupantGroup* group);
