/*
 * Records wealth requesters as plain pointers in a public vector, so a test can read them back and
 * must keep them alive itself.
 */
#pragma once

// A prop developer that keeps the requesters it is given, in order.

#include "simulation/cIVYRPropDeveloper.h"
#include "tests/city/ZoneFixture.h"
#include "tests/simulation/PropDeveloperDefaults.h"

#include <algorithm>
#include <vector>

class cTestPropDeveloper : public cStandIn<cPropDeveloperDefaults>
{
public:
    void AddWealthRequester(cIVYRWealthRequester* requester) override
    {
        sources.push_back(requester);
    }
    void RemoveWealthRequester(cIVYRWealthRequester* requester) override
    {
        // Only the first match goes, and an unknown requester changes nothing.
        const auto it = std::find(sources.begin(), sources.end(), requester);
        if (it != sources.end())
            sources.erase(it);
    }
    std::vector<cIVYRWealthRequester*> sources;
};
