#pragma once

#include "simulation/cIVYRDemandSimulator.h"

// A demand simulator for stand-ins that give only what their tests read: taxes are neutral at 0.
class cDemandSimulatorStandIn : public cIVYRDemandSimulator
{
public:
    Float32 GetNeutralTaxRate() override { return 0.0f; }
};
