// Reads arbitrary bytes as a regional city's record.
#include "fuzz/RecordFuzzing.h"
#include "region/cVYRRegionalCity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRRegionalCity>(data, size);
}
