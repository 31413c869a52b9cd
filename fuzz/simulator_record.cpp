// Reads arbitrary bytes as the simulation driver's, the traffic simulator's and the traffic
// network map's record.
#include "fuzz/RecordFuzzing.h"
#include "simulation/driver/cVYRSimulator.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRTrafficSimulator>(data, size);
    VYRFuzzRecordRoundTrip<cVYRTrafficNetworkMap>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRSimulator>(data, size);
}
