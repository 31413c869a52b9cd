// Reads arbitrary bytes as the pollution simulator's record.
#include "fuzz/RecordFuzzing.h"
#include "simulation/pollution/cVYRPollutionSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRPollutionSimulator>(data, size);
}
