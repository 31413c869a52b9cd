// Reads arbitrary bytes as the records of an emergency vehicle, an ambulance, a patrol car, a
// fire truck, a getaway van, a carjacked vehicle, a bus and the mayor's limousine. The same bytes
// are then read as entries of the limousine's exemplar, which a plug-in may override: its
// configuration keeps a cost the field holds and an aura of numbers, or the defaults.
#include "automata/ground/cVYRMayorLimo.h"
#include "automata/vehicles/cVYRAmbulance.h"
#include "automata/vehicles/cVYRBus.h"
#include "automata/vehicles/cVYRCarjackedVehicle.h"
#include "automata/vehicles/cVYRFireTruck.h"
#include "automata/vehicles/cVYRGetawayVan.h"
#include "automata/vehicles/cVYRPatrolCar.h"
#include "fuzz/EmergencyFuzzKind.h"
#include "fuzz/RecordFuzzing.h"
#include "fuzz/TrafficFuzzing.h"

#include <cmath>
#include <cstdlib>

namespace
{

void _LimoConfiguration(const uint8_t* data, size_t size)
{
    // The configuration's property, and one beside it that it must not take.
    constexpr Uint32 kIds[] = {kVYRMayorLimoConfigProperty, kVYRMayorLimoConfigProperty + 1};
    cKWRefPtr<cVYRMayorLimo> limo(new cVYRMayorLimo());
    FuzzReadEntrySet(data, size, kIds, std::size(kIds), *limo->GetPropertyHolder());
    limo->ReadConfiguration();
    if (!std::isfinite(limo->GetAuraRadius()) || !std::isfinite(limo->GetAuraStrength()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRFuzzEmergencyKind>(data, size);
    VYRFuzzRecordRoundTrip<cVYRAmbulance>(data, size);
    VYRFuzzRecordRoundTrip<cVYRPatrolCar>(data, size);
    VYRFuzzRecordRoundTrip<cVYRFireTruck>(data, size);
    VYRFuzzRecordRoundTrip<cVYRGetawayVan>(data, size);
    VYRFuzzRecordRoundTrip<cVYRCarjackedVehicle>(data, size);
    VYRFuzzRecordRoundTrip<cVYRMayorLimo>(data, size);
    _LimoConfiguration(data, size);
    return VYRFuzzRecordRoundTrip<cVYRBus>(data, size);
}
