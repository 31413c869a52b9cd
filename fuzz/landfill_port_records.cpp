// Reads arbitrary bytes as the landfill developer's record with its zones and as the airport and
// seaport developers' records.
#include "fuzz/RecordFuzzing.h"
#include "simulation/landfill/cVYRLandfillDeveloper.h"
#include "simulation/ports/cVYRAirportDeveloper.h"
#include "simulation/ports/cVYRSeaportDeveloper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRAirportDeveloper>(data, size);
    VYRFuzzRecordRoundTrip<cVYRSeaportDeveloper>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRLandfillDeveloper>(data, size);
}
