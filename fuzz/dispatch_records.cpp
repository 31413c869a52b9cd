// Reads arbitrary bytes as the dispatch manager's, the fire plane and police helicopter sources'
// and the fire protection and police simulators' records (the last two embed the protection
// base's).
#include "fuzz/RecordFuzzing.h"
#include "simulation/dispatch/cVYRDispatchManager.h"
#include "simulation/dispatch/cVYRFirePlaneDispatchSource.h"
#include "simulation/dispatch/cVYRPoliceHelicopterDispatchSource.h"
#include "simulation/services/cVYRFireProtectionSimulator.h"
#include "simulation/services/cVYRPoliceSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRDispatchManager>(data, size);
    VYRFuzzRecordRoundTrip<cVYRFirePlaneDispatchSource>(data, size);
    VYRFuzzRecordRoundTrip<cVYRFireProtectionSimulator>(data, size);
    VYRFuzzRecordRoundTrip<cVYRPoliceHelicopterDispatchSource>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRPoliceSimulator>(data, size);
}
