#pragma once

#include "simulation/cIVYRDemandSimulator.h"
#include "tests/simulation/DemandSimulatorDefaults.h"

// A demand simulator for stand-ins that give only what their tests read: taxes are neutral at 0.
class cDemandSimulatorStandIn : public cDemandSimulatorDefaults
{
public:
    Float32 GetNeutralTaxRate() override { return 0.0f; }
};
