// Reads arbitrary bytes as an automaton's body with its stack of state records.
#include "fuzz/AutomatonFuzzing.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cFuzzAutomaton>(data, size);
}
