#include "automata/VYRAutomataGlobals.h"

#include "util/cPXMersenneTwister.h"
#include "util/cPXString.h"
#include "util/cPXTime.h"

namespace
{

// Mixed into the clock so that runs started in the same second still differ from other
// generators seeded by the clock alone.
constexpr Uint32 kAutomataSeedMix = 0x5a17c3e9;

// Built before main, in this order, and gone at exit.
cPXMersenneTwister gAutomataRandom(VYRAutomataRandomSeed(PXGetCurrentTime()));
// No controller asks for a shared default behaviour; one without its own has none.
const cPXString gPursuitGeneratorName("mission_pursuit_generator");
const cPXString gTrafficAccidentName("traffic_accident_2");
// Nothing says what shared object player-driven vehicles would keep, so none is made.

} // namespace

Uint32 VYRAutomataRandomSeed(Uint32 seconds)
{
    return seconds ^ kAutomataSeedMix;
}

cPXMersenneTwister& VYRGetAutomataRandom()
{
    return gAutomataRandom;
}

const cPXString& VYRGetPursuitGeneratorName()
{
    return gPursuitGeneratorName;
}

const cPXString& VYRGetTrafficAccidentName()
{
    return gTrafficAccidentName;
}
