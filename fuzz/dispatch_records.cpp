// Reads arbitrary bytes as the dispatch manager's, the fire plane source's and the fire
// protection simulator's records (the last embeds the protection base's).
#include "fuzz/RecordFuzzing.h"
#include "simulation/dispatch/cVYRDispatchManager.h"
#include "simulation/dispatch/cVYRFirePlaneDispatchSource.h"
#include "simulation/services/cVYRFireProtectionSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRDispatchManager>(data, size);
    VYRFuzzRecordRoundTrip<cVYRFirePlaneDispatchSource>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRFireProtectionSimulator>(data, size);
}
