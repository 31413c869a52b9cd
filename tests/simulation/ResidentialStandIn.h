#pragma once

#include "simulation/cIVYRResidentialSimulator.h"
#include "tests/city/StandIn.h"
#include "tests/simulation/ResidentialSimulatorDefaults.h"

// A residential simulator for stand-ins that give only what their tests read: every cell at the
// lowest level, and a new regional record's ratio.
class cResidentialStandIn : public cStandIn<cResidentialSimulatorDefaults>
{
public:
    Float32 GetLevelAt(Sint32, Sint32) override { return 0.0f; }
    const Float32* GetResidentialRatio() const override { return &ratio; }

    Float32 ratio = 0.5f;
};
