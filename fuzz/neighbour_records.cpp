// Reads arbitrary bytes as the neighbours simulator's, a neighbour connection's and a neighbour
// deal's record.
#include "fuzz/RecordFuzzing.h"
#include "simulation/neighbours/cVYRNeighborConnection.h"
#include "simulation/neighbours/cVYRNeighborDeal.h"
#include "simulation/neighbours/cVYRNeighborsSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRNeighborConnection>(data, size);
    VYRFuzzRecordRoundTrip<cVYRNeighborDeal>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRNeighborsSimulator>(data, size);
}
