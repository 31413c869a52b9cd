#pragma once

#include "util/PXTypes.h"

class cIVYROccupant;

// The view levels of occupants.
constexpr Uint32 kVYRViewLevelSurface = 1;
constexpr Uint32 kVYRViewLevelSubway = 2;
constexpr Uint32 kVYRViewLevelPlumbing = 3;

// Whether the occupant answers the interface id; the interface is released at once.
bool VYRAnswersInterface(cIVYROccupant* occupant, Uint32 iid);
// Whether the occupant is in one of the groups of the underground layers.
bool VYRIsInUndergroundGroup(cIVYROccupant* occupant);
// The level on which the occupant is shown: surface, subway or plumbing.
Uint32 VYRGetOccupantViewLevel(cIVYROccupant* occupant);
