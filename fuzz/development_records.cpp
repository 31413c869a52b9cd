// Reads arbitrary bytes as a growth developer's, the lot developer's, the tract developer's and
// the prop developer's record.
#include "fuzz/RecordFuzzing.h"
#include "simulation/development/cVYRGrowthDeveloper.h"
#include "simulation/lots/cVYRLotDeveloper.h"
#include "simulation/props/cVYRPropDeveloper.h"
#include "simulation/tracts/cVYRTractDeveloper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRLotDeveloper>(data, size);
    VYRFuzzRecordRoundTrip<cVYRTractDeveloper>(data, size);
    VYRFuzzRecordRoundTrip<cVYRPropDeveloper>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRGrowthDeveloper>(data, size);
}
