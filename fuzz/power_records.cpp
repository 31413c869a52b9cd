// Reads arbitrary bytes as the power simulator's record.
#include "fuzz/RecordFuzzing.h"
#include "simulation/power/cVYRPowerSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRPowerSimulator>(data, size);
}
