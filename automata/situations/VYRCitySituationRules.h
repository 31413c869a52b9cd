#pragma once

#include "util/PXTypes.h"

class cPXMersenneTwister;

// The rules of the city situations that stand on their own.

// The situation id of the cheat text: its second word in hexadecimal. 0 for a text of one word,
// for a word that is no hexadecimal number and for a number beyond 32 bits, which must not wrap
// into another situation's id.
Uint32 VYRSituationCheatId(const char* text);
// A script's mission state: any number, saturated to 32 bits, NaN giving 0.
Sint32 VYRSituationScriptState(Float64 value);
// How many cells a network coverage asks for: a random count in [min, max), or min when the
// range is empty, and never below 8 or above 50.
Uint32 VYRNetworkCoverageCount(Sint32 cellsMin, Sint32 cellsMax, cPXMersenneTwister& random);
// The target marker's scale at a distance.
Float32 VYRTargetMarkerScale(Float32 distance);
