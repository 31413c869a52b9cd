#pragma once

// The smallest emergency kind, for reading the emergency vehicle's own record.
#include "automata/vehicles/cVYREmergencyVehicle.h"

class cVYRFuzzEmergencyKind final : public cVYREmergencyVehicle
{
public:
    Uint32 GetDispatchKind() const override { return 0; }
    Float32 GetWorkRadius() const override { return 16.0f; }
    void SetDispatchIDForSeed(Uint16 id) { mDispatchId = id; }
    void SetRepathAttemptsForSeed(Uint8 attempts) { mRepathAttempts = attempts; }
};
