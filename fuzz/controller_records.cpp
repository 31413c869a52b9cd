// Reads arbitrary bytes as an attractor's and a generator's records; both embed the controllers'
// common record.
#include "automata/controllers/cVYRAutomataAttractor.h"
#include "automata/controllers/cVYRAutomataGenerator.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRAutomataAttractor>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRAutomataGenerator>(data, size);
}
