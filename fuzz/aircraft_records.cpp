// Reads arbitrary bytes as an aircraft's record, an airplane's, a helicopter's and an aircraft
// manager's.
#include "automata/aircraft/cVYRAircraft.h"
#include "automata/aircraft/cVYRAircraftManager.h"
#include "automata/aircraft/cVYRAirplane.h"
#include "automata/aircraft/cVYRHelicopter.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRAircraft>(data, size);
    VYRFuzzRecordRoundTrip<cVYRAirplane>(data, size);
    VYRFuzzRecordRoundTrip<cVYRHelicopter>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRAircraftManager>(data, size);
}
