#include "effects/VYREffectsGlobals.h"

#include "util/cPXRandom.h"
#include "util/cPXTime.h"

namespace
{

// Distinct per generator, so generators seeded in the same second differ.
enum eEffectsRandom : Uint32
{
    kEarthquake,
    kPipeBurst,
    kRiot,
    kBrushEffect,
    kParticleDescription,
    kDynamicParticle,
    kParticle,
    kSequence,
    kEffectsRandomCount
};
constexpr Uint32 kEffectsRandomSalts[kEffectsRandomCount] = {
    0x3a6c1e25, 0x5b2d9f41, 0x71e3a08c, 0x0c94d7b3, 0x96f1452e, 0xe2487c19, 0x4d07b6f8, 0xa8c35d62};

struct sEffectsRandoms
{
    sEffectsRandoms() { Seed(PXGetCurrentTime()); }
    void Seed(Uint32 now)
    {
        for (Uint32 i = 0; i < kEffectsRandomCount; ++i)
            generators[i].Seed(now ^ kEffectsRandomSalts[i]);
    }
    cPXRandom generators[kEffectsRandomCount];
};

// Made on first use, which start-up code reaches before any effect plays.
sEffectsRandoms& EffectsRandoms()
{
    static sEffectsRandoms randoms;
    return randoms;
}

// Touches the generators while the program starts, as the game expects them seeded by then.
const bool kEffectsRandomsMade = (EffectsRandoms(), true);

} // namespace

cPXRandom& VYREarthquakeRandom()
{
    return EffectsRandoms().generators[kEarthquake];
}
cPXRandom& VYRPipeBurstRandom()
{
    return EffectsRandoms().generators[kPipeBurst];
}
cPXRandom& VYRRiotRandom()
{
    return EffectsRandoms().generators[kRiot];
}
cPXRandom& VYRBrushEffectRandom()
{
    return EffectsRandoms().generators[kBrushEffect];
}
cPXRandom& VYRParticleDescriptionRandom()
{
    return EffectsRandoms().generators[kParticleDescription];
}
cPXRandom& VYRDynamicParticleRandom()
{
    return EffectsRandoms().generators[kDynamicParticle];
}
cPXRandom& VYRParticleRandom()
{
    return EffectsRandoms().generators[kParticle];
}
cPXRandom& VYRSequenceRandom()
{
    return EffectsRandoms().generators[kSequence];
}

cIVYREffectsManager*& VYREffectsManagerGlobal()
{
    static cIVYREffectsManager* manager = nullptr;
    return manager;
}

void VYRReseedEffectsRandoms(Uint32 currentTime)
{
    (void)kEffectsRandomsMade;
    EffectsRandoms().Seed(currentTime);
}
