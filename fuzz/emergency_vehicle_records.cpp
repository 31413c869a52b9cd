// Reads arbitrary bytes as the records of an emergency vehicle, an ambulance, a patrol car, a
// fire truck, a getaway van, a carjacked vehicle and a bus.
#include "automata/vehicles/cVYRAmbulance.h"
#include "automata/vehicles/cVYRBus.h"
#include "automata/vehicles/cVYRCarjackedVehicle.h"
#include "automata/vehicles/cVYRFireTruck.h"
#include "automata/vehicles/cVYRGetawayVan.h"
#include "automata/vehicles/cVYRPatrolCar.h"
#include "fuzz/EmergencyFuzzKind.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRFuzzEmergencyKind>(data, size);
    VYRFuzzRecordRoundTrip<cVYRAmbulance>(data, size);
    VYRFuzzRecordRoundTrip<cVYRPatrolCar>(data, size);
    VYRFuzzRecordRoundTrip<cVYRFireTruck>(data, size);
    VYRFuzzRecordRoundTrip<cVYRGetawayVan>(data, size);
    VYRFuzzRecordRoundTrip<cVYRCarjackedVehicle>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRBus>(data, size);
}
