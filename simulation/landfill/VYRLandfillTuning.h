#pragma once

#include "util/KWRect.h"
#include "util/PXTypes.h"

class cITRNTerrain;

// The landfill tuning, read once for the whole program; a missing value keeps its default.
struct sVYRLandfillTuning
{
    Float32 decayFraction = 0.1f;
    Uint32 decayMaximum = 3000;
    Uint32 intakePerCell = 5000;
    Uint32 intakeTotal = 40000;
    Sint64 emptyCellCost = 0;
    Float32 flatSpread = 1.0f;
    Float32 levellingCostPerUnit = 1.0f;
    bool pilesFollowTerrain = true;
};

sVYRLandfillTuning& VYRLandfillTuning();
// Reads the tuning exemplar the first time only.
void VYRLoadLandfillTuning();

constexpr Float32 kVYRLandfillCellSize = 16.0f;

// The terrain altitude at the centre of the cell.
Float32 VYRLandfillCellAltitude(const cITRNTerrain* terrain, Sint32 x, Sint32 z);

struct sVYRLandfillAltitudes
{
    Float32 minimum = 0.0f;
    Float32 maximum = 0.0f;
    Float32 average = 0.0f;
    Float32 spread = 0.0f;
};

// Over the cells of the inclusive rectangle, ground at or below the sea raised to a unit above
// it.
sVYRLandfillAltitudes VYRLandfillAltitudeStats(const cITRNTerrain* terrain, const KWRect& rect);

// Nearest integer, halves to even, as single precision rounds it.
Sint64 VYRLandfillRound(Float32 value);
