#pragma once

#include "simulation/cIVYRTrafficSimulator.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cTrafficSimulatorDefaults : public cIVYRTrafficSimulator
{
public:
    Uint32 GetConnectionTraffic(const cIKWPropertyHolder* holder, Uint32 index) const override
    {
        return GetLotCapacity(holder, index);
    }
};
