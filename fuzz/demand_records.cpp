// Reads arbitrary bytes as a demand's record and as the demand simulator's record.
#include "fuzz/RecordFuzzing.h"
#include "simulation/demand/cVYRDemand.h"
#include "simulation/demand/cVYRDemandSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRDemand>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRDemandSimulator>(data, size);
}
