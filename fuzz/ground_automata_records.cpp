// Reads arbitrary bytes as a ground automaton's record, a road vehicle's and a ground automata
// manager's.
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/ground/cVYRVehicle.h"
#include "fuzz/GroundFuzzKind.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRFuzzGroundKind>(data, size);
    VYRFuzzRecordRoundTrip<cVYRVehicle>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRGroundAutomataManager>(data, size);
}
