#pragma once

#include "util/PXTypes.h"

class cIKWPropertyHolder;
class cPXMersenneTwister;

// The tuning values of the trains, from the automata tuning exemplar; each keeps its default
// while its property is missing or too short.
struct sVYRTrainTuning
{
    // Per hour, the maximum never drawn.
    Uint32 cruiseSpeedRange[2] = {100, 100};
    // Minimum and maximum cars behind a train of car group 0x4203, and behind any other.
    Uint8 longCarCounts[2] = {0, 0};
    Uint8 carCounts[2] = {0, 0};
    // Radians, and the share of the speed lost at that slope uphill.
    Float32 maxSlopeAngle = 0.0f;
    Float32 maxSlopeSlowdown = 0.0f;

    void Read(const cIKWPropertyHolder* set);
};

// The process-wide values; tests set them directly.
sVYRTrainTuning& VYRGetTrainTuning();

// A count in [minimum, maximum) of the sorted pair, the minimum when both are equal.
Uint8 VYRDrawCarCount(const Uint8 (&range)[2], cPXMersenneTwister& random);
