// Reads arbitrary bytes as a regional city's record.
#include "fuzz/RecordFuzzing.h"
#include "region/cVYRRegionalCity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The record's neighbour connections and deals are made by their class ids.
    static cVYRDirectorCOM com;
    KWSetCOM(&com);
    return VYRFuzzRecordRoundTrip<cVYRRegionalCity>(data, size);
}
