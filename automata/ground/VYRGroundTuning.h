#pragma once

#include "util/PXTypes.h"

class cIKWPropertyHolder;

// The tuning values of the ground automata and their managers, from the automata tuning
// exemplar; each keeps its default while its property is missing.
struct sVYRGroundTuning
{
    // Cells of 16 metres.
    Uint8 destinationRange = 3;
    Float32 lightWaitSeconds = 1.0f;
    Uint8 lookahead = 0;
    Float32 congestionPenalty = 0.0f;
    Uint32 lifespanRange[2] = {10, 30};
    Float32 crimeSpawnFactor = 0.0f;
    // Per hour, the maximum never drawn; the vehicle's default speed while missing.
    Uint32 cruiseSpeedRange[2] = {100, 100};
    // Metres off the lane centre.
    Float32 lateralOffsetRange[2] = {-1.0f, 1.0f};
    // Of a vehicle at a completed building that asks for none of its own.
    Float32 defaultSpawnProbability = 0.0f;
    // Bit n enables spawn layer n.
    Uint32 enabledLayers = 0xffffffff;
    // Road driving: the speed factor by network type 0 to 12, the turn factor, and the slowdown
    // K reached uphill at the maximum slope angle (kept in radians).
    Float32 networkSpeedFactors[13] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    Float32 turnFactor = 1.0f;
    Float32 maxSlopeAngle = 0.5235988f;
    Float32 maxSlopeSlowdown = 0.0f;

    void Read(const cIKWPropertyHolder* set);
};

// The process-wide values; tests set them directly.
sVYRGroundTuning& VYRGetGroundTuning();
