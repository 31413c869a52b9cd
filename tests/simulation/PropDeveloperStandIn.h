#pragma once

// A prop developer that keeps the sources it is given, in order.

#include "simulation/cIVYRPropDeveloper.h"
#include "tests/city/ZoneFixture.h"

#include <algorithm>
#include <vector>

class cTestPropDeveloper : public cStandIn<cIVYRPropDeveloper>
{
public:
    bool AddPropSource(cIVYRPropPlacementSource* source) override
    {
        sources.push_back(source);
        return true;
    }
    bool RemovePropSource(cIVYRPropPlacementSource* source) override
    {
        const auto it = std::find(sources.begin(), sources.end(), source);
        if (it == sources.end())
            return false;
        sources.erase(it);
        return true;
    }
    std::vector<cIVYRPropPlacementSource*> sources;
};
