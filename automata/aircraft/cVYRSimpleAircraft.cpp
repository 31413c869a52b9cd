#include "automata/aircraft/cVYRSimpleAircraft.h"

#include "automata/aircraft/VYRAircraftRandom.h"
#include "city/VYRCityGlobals.h"
#include "util/cPXMersenneTwister.h"

#include <cmath>

bool cVYRSimpleAircraft::Init()
{
    if (IsInitialized())
        return true;
    // Its models may be missing: it is shown as it can be.
    cVYRAircraft::Init();
    Float32 at[3];
    GetPosition(at);
    PickRandomDirection(at, mHeading);
    return true;
}

bool cVYRSimpleAircraft::Update(Uint32, Float32)
{
    return true;
}

void cVYRSimpleAircraft::PickRandomDirection(const Float32 (&from)[3], Float32 (&out)[3])
{
    cPXMersenneTwister* random = VYRGetAircraftRandom();
    const cIVYRCity* city = VYRGetCity();
    if (!random || !city)
        return;
    const Float32 x = static_cast<Float32>(random->NextDouble() * city->GetCellCountX() * 16.0);
    const Float32 z = static_cast<Float32>(random->NextDouble() * city->GetCellCountZ() * 16.0);
    const Float32 dx = x - from[0];
    const Float32 dz = z - from[2];
    const Float32 length = std::sqrt(dx * dx + dz * dz);
    // A target on the spot itself has no direction: the heading stays as it was.
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    out[0] = dx / length;
    out[1] = 0.0f;
    out[2] = dz / length;
}
