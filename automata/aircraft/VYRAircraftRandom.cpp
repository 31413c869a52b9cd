/*
 * Keeps a borrowed pointer to the aircraft's random generator; whoever sets it must also clear it.
 */
#include "automata/aircraft/VYRAircraftRandom.h"

namespace
{

cPXMersenneTwister* gAircraftRandom = nullptr;

} // namespace

cPXMersenneTwister* VYRGetAircraftRandom()
{
    return gAircraftRandom;
}

void VYRSetAircraftRandom(cPXMersenneTwister* random)
{
    gAircraftRandom = random;
}
