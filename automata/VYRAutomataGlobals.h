#pragma once

#include "util/PXTypes.h"

class cPXMersenneTwister;
class cPXString;

// Seeded once at start-up from the clock, so that every run draws a different sequence; the
// automata's random choices come from it. Tests reseed it.
cPXMersenneTwister& VYRGetAutomataRandom();
// The seed the generator was made with for a given clock value.
Uint32 VYRAutomataRandomSeed(Uint32 seconds);

// The controller the situation code asks for on the mission automaton.
const cPXString& VYRGetPursuitGeneratorName();
// The attractor each of the ground automata manager's watch areas is registered as.
const cPXString& VYRGetTrafficAccidentName();
