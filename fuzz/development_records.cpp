// Reads arbitrary bytes as a growth developer's record.
#include "fuzz/RecordFuzzing.h"
#include "simulation/development/cVYRGrowthDeveloper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRGrowthDeveloper>(data, size);
}
