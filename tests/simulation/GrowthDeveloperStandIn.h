#pragma once

#include "simulation/cIVYRGrowthDeveloper.h"
#include "tests/simulation/GrowthDeveloperDefaults.h"

// A growth developer for stand-ins that give only what their tests read: no source grid and no
// lot size table in use.
class cGrowthDeveloperStandIn : public cGrowthDeveloperDefaults
{
public:
    cIVYRZurGridSint16* GetSourceGrid() const override { return nullptr; }
    const std::vector<sVYRLotSizeEntry>* GetLotSizeTable() const override { return nullptr; }
};
