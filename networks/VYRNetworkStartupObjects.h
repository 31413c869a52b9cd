#pragma once

#include "util/PXTypes.h"

class cPXMersenneTwister;

// The program-wide objects of the network code: built before the first city opens, in the order
// of one list, and released in the reverse order when the program ends. Code that brings a new
// one adds its row to the list in its place.
struct sVYRNetworkStartupObject
{
    const char* name;
    void (*build)();
    void (*release)();
};

// The list in the order of building.
const sVYRNetworkStartupObject* VYRNetworkStartupObjects(Uint32& count);

// Builds every object of the list once, in order; the program start does it, and code that runs
// before (or a test) may as well.
void VYRBuildNetworkStartupObjects();
// Releases what was built, in the reverse order; building again afterwards is allowed.
void VYRReleaseNetworkStartupObjects();
bool VYRAreNetworkStartupObjectsBuilt();

// The angle constants of the road construction code.
Float64 VYRNetworkPi();
Float64 VYRNetworkQuarterPi();
Float64 VYRNetworkDegreesToRadians();

// The generators of the road construction code and of the network lot manager, each seeded from
// the clock at start-up.
cPXMersenneTwister& VYRRoadConstructionRandom();
cPXMersenneTwister& VYRNetworkLotRandom();
