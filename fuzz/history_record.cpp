// Reads arbitrary bytes as the history warehouse's record.
#include "fuzz/RecordFuzzing.h"
#include "simulation/history/cVYRHistoryWarehouse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRHistoryWarehouse>(data, size);
}
