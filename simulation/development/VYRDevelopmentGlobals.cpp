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
    // Waits for simulation/services/: the release of the crime simulator's record list.
    cVYRGrowthDeveloper::GetRandom();
    // Waits for simulation/landfill/: the automata names "garbage_out" and "garbage_attract".
    cVYRLotDeveloper::GetRandom();
    // Waits for simulation/props/: the prop developer's program-wide Mersenne twister.
    // Waits for simulation/tracts/: the tract developer's stack of spare records.
    cVYRTractDeveloper::GetRandom();
}
