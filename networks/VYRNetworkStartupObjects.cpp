/*
 * Builds the angle constants and the two random generators of the network code from one ordered
 * table, and releases them from the last row back. A single flag makes a repeated build or release
 * do nothing. A static object runs the build at program start and the release at exit, while the
 * getters of the angles and generators call the build first, so another file's static initialiser
 * can use them early.
 */
#include "networks/VYRNetworkStartupObjects.h"

#include "util/cPXMersenneTwister.h"
#include "util/cPXTime.h"

#include <cmath>
#include <iterator>
#include <memory>

namespace
{

constexpr Uint32 kNetworkStartupRoadSeedMask = 0x6c09c07b;
constexpr Uint32 kNetworkStartupLotSeedMask = 0x8c09c379;

struct sNetworkStartupAngles
{
    Float64 pi = 0;
    Float64 quarterPi = 0;
    Float64 degreesToRadians = 0;
};

sNetworkStartupAngles gNetworkStartupAngles;
std::unique_ptr<cPXMersenneTwister> gpNetworkStartupRoadRandom;
std::unique_ptr<cPXMersenneTwister> gpNetworkStartupLotRandom;
bool gbNetworkStartupBuilt = false;

void _NetworkStartupBuildAngles()
{
    gNetworkStartupAngles.pi = 2.0 * std::acos(0.0);
    gNetworkStartupAngles.quarterPi = gNetworkStartupAngles.pi * 0.25;
    // The factor is 1/180, so 90 degrees times the result gives about 1.5708, half of pi.
    gNetworkStartupAngles.degreesToRadians = gNetworkStartupAngles.pi * 0.005555555555555556;
}

void _NetworkStartupReleaseAngles()
{
    gNetworkStartupAngles = {};
}

void _NetworkStartupBuildRandoms()
{
    // The masks differ, so the two generators get different seeds even when both clock reads
    // return the same value.
    gpNetworkStartupRoadRandom =
        std::make_unique<cPXMersenneTwister>(PXGetCurrentTime() ^ kNetworkStartupRoadSeedMask);
    gpNetworkStartupLotRandom =
        std::make_unique<cPXMersenneTwister>(PXGetCurrentTime() ^ kNetworkStartupLotSeedMask);
}

void _NetworkStartupReleaseRandoms()
{
    gpNetworkStartupLotRandom.reset();
    gpNetworkStartupRoadRandom.reset();
}

// In the order of building. The occupant pools, lookup maps, rule table, per-type placement
// records and power pole tables join as their code comes.
const sVYRNetworkStartupObject kNetworkStartupObjects[] = {
    {"angle constants", &_NetworkStartupBuildAngles, &_NetworkStartupReleaseAngles},
    {"random generators", &_NetworkStartupBuildRandoms, &_NetworkStartupReleaseRandoms},
};

// Builds the list before the program's main routine and releases it as the program ends.
struct sNetworkStartupRun
{
    sNetworkStartupRun() { VYRBuildNetworkStartupObjects(); }
    ~sNetworkStartupRun() { VYRReleaseNetworkStartupObjects(); }
};

// Declared after the two generator pointers, so it is destroyed before them and its release still
// finds them alive.
const sNetworkStartupRun gNetworkStartupRun;

} // namespace

const sVYRNetworkStartupObject* VYRNetworkStartupObjects(Uint32& count)
{
    count = static_cast<Uint32>(std::size(kNetworkStartupObjects));
    return kNetworkStartupObjects;
}

void VYRBuildNetworkStartupObjects()
{
    if (gbNetworkStartupBuilt)
        return;
    // Set before the loop, so a build function that calls a getter returns at once instead of
    // starting the list again; it can rely only on the rows above its own.
    gbNetworkStartupBuilt = true;
    for (const sVYRNetworkStartupObject& object : kNetworkStartupObjects)
        object.build();
}

void VYRReleaseNetworkStartupObjects()
{
    if (!gbNetworkStartupBuilt)
        return;
    gbNetworkStartupBuilt = false;
    // The index drops right after the test, so two rows are released as 1, then 0, and the body
    // never sees a wrapped unsigned value.
    for (size_t i = std::size(kNetworkStartupObjects); i-- > 0;)
        kNetworkStartupObjects[i].release();
}

bool VYRAreNetworkStartupObjectsBuilt()
{
    return gbNetworkStartupBuilt;
}

Float64 VYRNetworkPi()
{
    VYRBuildNetworkStartupObjects();
    return gNetworkStartupAngles.pi;
}

Float64 VYRNetworkQuarterPi()
{
    VYRBuildNetworkStartupObjects();
    return gNetworkStartupAngles.quarterPi;
}

Float64 VYRNetworkDegreesToRadians()
{
    VYRBuildNetworkStartupObjects();
    return gNetworkStartupAngles.degreesToRadians;
}

// The reference holds until the release runs; a call after that builds a new generator with a
// fresh clock seed.
cPXMersenneTwister& VYRRoadConstructionRandom()
{
    VYRBuildNetworkStartupObjects();
    return *gpNetworkStartupRoadRandom;
}

cPXMersenneTwister& VYRNetworkLotRandom()
{
    VYRBuildNetworkStartupObjects();
    return *gpNetworkStartupLotRandom;
}
