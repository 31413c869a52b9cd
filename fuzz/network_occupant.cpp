// Reads arbitrary bytes as a network piece's record.
#include "fuzz/RecordFuzzing.h"
#include "networks/occupants/cVYRNetworkOccupant.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRNetworkOccupant>(data, size);
}
