#pragma once

#include "city/cVYRLinearCurve.h"
#include "util/PXTypes.h"

#include <map>

class cIKWPropertyHolder;

// How traffic is spawned and despawned on the pieces of one network type: the curve gives the
// target average of automata on a piece from the trips per rate. A new record holds a piece
// whose trips all run one way at about one car: below the target a piece spawns on half of its
// scans, and only at half as much again above it does it let a car go, on a tenth of them.
struct sVYRSpawnStatistics
{
    sVYRSpawnStatistics() { curve.SetPoints({{0.0f, 0.0f}, {1.0f, 2.0f}}); }

    Float32 spawnProbability = 0.5f;
    Float32 spawnRatioLimit = 1.0f;
    Float32 despawnProbability = 0.1f;
    Float32 despawnRatioMargin = 0.5f;
    cVYRPiecewiseLinearCurve curve;
};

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
    // By network type; a type seen for the first time gets a new record.
    std::map<Sint32, sVYRSpawnStatistics> spawnStatistics;
    // The five per-kind curves and their floats, in the order of VYRKindTuningIndex.
    cVYRPiecewiseLinearCurve kindCurves[5];
    Float32 kindFloats[5] = {};

    void Read(const cIKWPropertyHolder* set);
    sVYRSpawnStatistics& GetSpawnStatistics(Sint32 key) { return spawnStatistics[key]; }
};

// Which of the five per-kind tuning records serves a traffic kind.
Uint32 VYRKindTuningIndex(Uint32 kind);

// The process-wide values; tests set them directly.
sVYRGroundTuning& VYRGetGroundTuning();
