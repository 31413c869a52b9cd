// Reads arbitrary bytes as a growth developer's, the lot developer's, the tract developer's and
// the prop developer's, the zone developer's and the building development simulator's record.
#include "fuzz/RecordFuzzing.h"
#include "simulation/development/cVYRBuildingCatalogue.h"
#include "simulation/development/cVYRBuildingDevelopmentSimulator.h"
#include "simulation/development/cVYRGrowthDeveloper.h"
#include "simulation/development/cVYRZoneDeveloper.h"
#include "simulation/lots/cVYRLotDeveloper.h"
#include "simulation/props/cVYRPropDeveloper.h"
#include "simulation/tracts/cVYRTractDeveloper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRLotDeveloper>(data, size);
    VYRFuzzRecordRoundTrip<cVYRTractDeveloper>(data, size);
    VYRFuzzRecordRoundTrip<cVYRPropDeveloper>(data, size);
    VYRFuzzRecordRoundTrip<cVYRZoneDeveloper>(data, size);
    // The tried sites are the program's: each input starts without them.
    cVYRBuildingCatalogue::Get().GetTriedSites().clear();
    VYRFuzzRecordRoundTrip<cVYRBuildingDevelopmentSimulator>(data, size);
    cVYRBuildingCatalogue::Get().GetTriedSites().clear();
    return VYRFuzzRecordRoundTrip<cVYRGrowthDeveloper>(data, size);
}
