#pragma once

#include "simulation/cIVYRNeighborsSimulator.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cNeighborsSimulatorDefaults : public cIVYRNeighborsSimulator
{
public:
    void MapToEdgeCell(Sint32 x, Sint32 z, Sint32& edgeX, Sint32& edgeZ) override
    {
        edgeX = x;
        edgeZ = z;
    }
};
