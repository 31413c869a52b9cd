// Reads arbitrary bytes as the plumbing simulator's record.
#include "fuzz/RecordFuzzing.h"
#include "simulation/plumbing/cVYRPlumbingSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRPlumbingSimulator>(data, size);
}
