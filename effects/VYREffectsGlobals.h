#pragma once

#include "util/PXTypes.h"

class cIVYREffectsManager;
class cPXRandom;

// The program-wide values of the effects and disasters: one generator per randomised kind,
// each seeded at start-up from the current time and a constant of its own.
cPXRandom& VYREarthquakeRandom();
cPXRandom& VYRPipeBurstRandom();
cPXRandom& VYRRiotRandom();
cPXRandom& VYRBrushEffectRandom();
cPXRandom& VYRParticleDescriptionRandom();
cPXRandom& VYRDynamicParticleRandom();
cPXRandom& VYRParticleRandom();
cPXRandom& VYRSequenceRandom();
// Seeds every generator again from the time given, as at start-up.
void VYRReseedEffectsRandoms(Uint32 currentTime);

// The effects manager that plays the effects while no city is open (the region world's), without a
// reference; null otherwise.
cIVYREffectsManager*& VYREffectsManagerGlobal();

// 20 degrees in radians.
constexpr Float32 kVYREarthquakeAngle = 0.34906587f;
constexpr const char* kVYRRiotLeaderNameFormat = "riot_leader_%d";
constexpr Float32 kVYRHermiteBasis[4][4] = {
    {2, -3, 0, 1}, {-2, 3, 0, 0}, {1, -2, 1, 0}, {1, -1, 0, 0}};
constexpr Float32 kVYRHermiteBasisTransposed[4][4] = {
    {2, -2, 1, 1}, {-3, 3, -2, -1}, {0, 0, 1, 0}, {1, 0, 0, 0}};
constexpr Uint32 kVYRParticleDrawStates[3] = {0x18000d00, 0x0007c000, 0x00060000};
