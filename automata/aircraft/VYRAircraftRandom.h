#pragma once

class cPXMersenneTwister;

// The aircraft manager's generator, published between its Init and Shutdown; null outside, and
// the aircraft kinds then leave their random choices alone.
cPXMersenneTwister* VYRGetAircraftRandom();
void VYRSetAircraftRandom(cPXMersenneTwister* random);
