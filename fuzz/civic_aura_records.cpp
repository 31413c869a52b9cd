// Reads arbitrary bytes as the civic building simulator's record and as the aura simulator's.
#include "fuzz/RecordFuzzing.h"
#include "simulation/services/cVYRAuraSimulator.h"
#include "simulation/services/cVYRCivicBuildingSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRCivicBuildingSimulator>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRAuraSimulator>(data, size);
}
