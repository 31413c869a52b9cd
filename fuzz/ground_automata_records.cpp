// Reads arbitrary bytes as a ground automaton's record, a road vehicle's, a trailer vehicle's,
// a train car's, a train's, a mass transit train's, a tank's, the mayor's limousine's, a ground
// automata manager's, and those of the pedestrian, the riot police and the fire crew.
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/ground/cVYRMassTransitTrain.h"
#include "automata/ground/cVYRMayorLimo.h"
#include "automata/ground/cVYRTank.h"
#include "automata/ground/cVYRTrailerVehicle.h"
#include "automata/ground/cVYRTrain.h"
#include "automata/ground/cVYRTrainCar.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/pedestrians/cVYRPedestrian.h"
#include "automata/pedestrians/cVYRRiotPolice.h"
#include "automata/pedestrians/cVYRZurFireCrew.h"
#include "fuzz/GroundFuzzKind.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRFuzzGroundKind>(data, size);
    VYRFuzzRecordRoundTrip<cVYRVehicle>(data, size);
    VYRFuzzRecordRoundTrip<cVYRTrailerVehicle>(data, size);
    VYRFuzzRecordRoundTrip<cVYRTrainCar>(data, size);
    VYRFuzzRecordRoundTrip<cVYRTrain>(data, size);
    VYRFuzzRecordRoundTrip<cVYRMassTransitTrain>(data, size);
    VYRFuzzRecordRoundTrip<cVYRTank>(data, size);
    VYRFuzzRecordRoundTrip<cVYRMayorLimo>(data, size);
    VYRFuzzRecordRoundTrip<cVYRPedestrian>(data, size);
    VYRFuzzRecordRoundTrip<cVYRRiotPolice>(data, size);
    VYRFuzzRecordRoundTrip<cVYRZurFireCrew>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRGroundAutomataManager>(data, size);
}
