// Reads arbitrary bytes as the residential simulator's record.
#include "fuzz/RecordFuzzing.h"
#include "simulation/residential/cVYRResidentialSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRResidentialSimulator>(data, size);
}
