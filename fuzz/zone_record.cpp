// Reads arbitrary bytes as a zone manager's record.
#include "city/cVYRZoneManager.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRZoneManager>(data, size);
}
