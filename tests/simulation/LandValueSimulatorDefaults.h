#pragma once

#include "simulation/cIVYRLandValueSimulator.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cLandValueSimulatorDefaults : public cIVYRLandValueSimulator
{
public:
    Sint32 GetLandValueLevel(Sint32, Sint32) const override { return 0; }
    cIVYRZurGridUint8* GetTerrainValueGrid() const override { return nullptr; }
    cIVYRZurGridUint8* GetLandValueGrid() const override { return nullptr; }
    cIVYRZurGridFloat32* GetSlopeGrid() const override { return nullptr; }
    Uint8 GetAverageLandValue() const override { return 0; }
    Float32 GetTypicalLandHeight() const override { return 0.0f; }
};
