#pragma once

#include "simulation/cIVYRSeaportDeveloper.h"
#include "tests/simulation/PortDeveloperDefaults.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cSeaportDeveloperDefaults : public cPortDefaultsOf<cIVYRSeaportDeveloper>
{
public:
    Uint32 GetPortCount() override { return 0; }
    bool HasEdgeWater() override { return false; }
    Uint8 GetSeaAccess(Sint32, Sint32) override { return 0; }
};
