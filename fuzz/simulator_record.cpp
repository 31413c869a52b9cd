// Reads arbitrary bytes as the simulation driver's record.
#include "fuzz/RecordFuzzing.h"
#include "simulation/driver/cVYRSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRSimulator>(data, size);
}
