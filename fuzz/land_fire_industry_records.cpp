// Reads arbitrary bytes as the land value simulator's record, the flammability simulator's, the
// industrial simulator's and the flora simulator's.
#include "fuzz/RecordFuzzing.h"
#include "simulation/flammability/cVYRFlammabilitySimulator.h"
#include "simulation/flora/cVYRFloraSimulator.h"
#include "simulation/industrial/cVYRIndustrialSimulator.h"
#include "simulation/landvalue/cVYRLandValueSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRLandValueSimulator>(data, size);
    VYRFuzzRecordRoundTrip<cVYRFlammabilitySimulator>(data, size);
    VYRFuzzRecordRoundTrip<cVYRFloraSimulator>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRIndustrialSimulator>(data, size);
}
