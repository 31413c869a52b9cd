// Reads arbitrary bytes as an aircraft's record.
#include "automata/aircraft/cVYRAircraft.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRAircraft>(data, size);
}
