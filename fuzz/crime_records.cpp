// Reads arbitrary bytes as the crime simulator's record and as the commercial simulator's.
#include "fuzz/RecordFuzzing.h"
#include "simulation/services/cVYRCommercialSimulator.h"
#include "simulation/services/cVYRCrimeSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRCommercialSimulator>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRCrimeSimulator>(data, size);
}
