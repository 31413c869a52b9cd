// Reads arbitrary bytes as an attractor's and a generator's records, both embedding the
// controllers' common record, and as the automata managers' and the controller manager's.
#include "automata/controllers/cVYRAutomataAttractor.h"
#include "automata/controllers/cVYRAutomataControllerManager.h"
#include "automata/controllers/cVYRAutomataGenerator.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRAutomataAttractor>(data, size);
    VYRFuzzRecordRoundTrip<cVYRAutomataManager>(data, size);
    VYRFuzzRecordRoundTrip<cVYRAutomataControllerManager>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRAutomataGenerator>(data, size);
}
