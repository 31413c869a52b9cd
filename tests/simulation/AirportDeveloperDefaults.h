#pragma once

#include "simulation/cIVYRAirportDeveloper.h"
#include "tests/simulation/PortDeveloperDefaults.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cAirportDeveloperDefaults : public cPortDefaultsOf<cIVYRAirportDeveloper>
{
public:
    Uint32 GetPortCount(Uint32) override { return 0; }
};
