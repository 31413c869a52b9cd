// Reads arbitrary bytes as a network lot manager's record.
#include "fuzz/RecordFuzzing.h"
#include "networks/lots/cVYRNetworkLotManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRNetworkLotManager>(data, size);
}
