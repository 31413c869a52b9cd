#include "simulation/development/VYRDevelopmentGlobals.h"

#include "simulation/development/cVYRBuildingCatalogue.h"
#include "simulation/development/cVYRGrowthDeveloper.h"
#include "simulation/lots/cVYRLotDeveloper.h"
#include "simulation/tracts/cVYRTractDeveloper.h"

namespace
{
// Built before main, for a run that never opens a city as for any other.
[[maybe_unused]] const bool gDevelopmentGlobalsStarted = (VYRStartDevelopmentGlobals(), true);
} // namespace

void VYRStartDevelopmentGlobals()
{
    cVYRBuildingCatalogue::Get();
    cVYRBuildingCatalogue::GetRandom();
    cVYRGrowthDeveloper::GetRandom();
    cVYRLotDeveloper::GetRandom();
    cVYRTractDeveloper::GetRandom();
}
