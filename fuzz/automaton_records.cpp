// Reads arbitrary bytes as an automaton's body with its stack of state records, a boat's record
// and the watercraft manager's.
#include "automata/water/cVYRWatercraft.h"
#include "automata/water/cVYRWatercraftManager.h"
#include "fuzz/AutomatonFuzzing.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRWatercraft>(data, size);
    VYRFuzzRecordRoundTrip<cVYRWatercraftManager>(data, size);
    return VYRFuzzRecordRoundTrip<cFuzzAutomaton>(data, size);
}
