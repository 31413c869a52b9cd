// Reads arbitrary bytes as a lot's record.
#include "city/cVYRLot.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRLot>(data, size);
}
