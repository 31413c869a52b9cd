// Reads arbitrary bytes as the weather simulator's record, an ordinance's, the ordinance
// simulator's and the park manager's.
#include "fuzz/RecordFuzzing.h"
#include "simulation/ordinances/cVYROrdinanceSimple.h"
#include "simulation/ordinances/cVYROrdinanceSimulator.h"
#include "simulation/parks/cVYRParkManager.h"
#include "simulation/weather/cVYRWeatherSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRWeatherSimulator>(data, size);
    VYRFuzzRecordRoundTrip<cVYROrdinanceSimple>(data, size);
    VYRFuzzRecordRoundTrip<cVYROrdinanceSimulator>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRParkManager>(data, size);
}
