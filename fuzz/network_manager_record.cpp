// Reads arbitrary bytes as a network manager's record.
#include "fuzz/RecordFuzzing.h"
#include "networks/cVYRNetworkManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRNetworkManager>(data, size);
}
