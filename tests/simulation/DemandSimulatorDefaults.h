#pragma once

#include "simulation/cIVYRDemandSimulator.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cDemandSimulatorDefaults : public cIVYRDemandSimulator
{
public:
    Float32 GetSizeFactor() override { return 1.0f; }
    Uint32 GetPopulationCount(Uint32) override { return 0; }
};
