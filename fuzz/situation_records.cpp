// Reads arbitrary bytes as the city situation manager's record: its version, the success counts
// and the marker flag.
#include "automata/situations/cVYRCitySituationManager.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRCitySituationManager>(data, size);
}
