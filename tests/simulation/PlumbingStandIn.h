#pragma once

// A plumbing simulator with the figures a test sets, watered at the cells of its set.

#include "simulation/cIVYRPlumbingSimulator.h"
#include "tests/city/ZoneFixture.h"

#include <set>
#include <utility>

class cPlumbingStandIn : public cStandIn<cIVYRPlumbingSimulator>
{
public:
    Sint32 GetWaterProduction() const override { return production; }
    Sint32 GetWaterDemand() const override { return demand; }
    bool HasWater(Sint32 x, Sint32 z) const override { return watered.count({x, z}) > 0; }
    Sint32 production = 0;
    Sint32 demand = 0;
    std::set<std::pair<Sint32, Sint32>> watered;
};
