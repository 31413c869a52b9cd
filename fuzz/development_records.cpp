// Reads arbitrary bytes as a growth developer's and the lot developer's record.
#include "fuzz/RecordFuzzing.h"
#include "simulation/development/cVYRGrowthDeveloper.h"
#include "simulation/lots/cVYRLotDeveloper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRLotDeveloper>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRGrowthDeveloper>(data, size);
}
