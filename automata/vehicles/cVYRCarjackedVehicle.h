#pragma once

// The vehicle's header names the generator without declaring it.
class cPXMersenneTwister;

#include "automata/ground/cVYRVehicle.h"

constexpr Uint32 kVYRCarjackedVehicleCID = 0xcbb32b0a;
constexpr Uint32 kVYRCarjackedVehicleModel = 0x112a0000;
constexpr Uint32 kVYRCarjackedVehicleSound = 0xcbc17ddf;

// A stolen car of the crime situations: once it has its occupant group it drives recklessly,
// shows its animated model and plays its sound.
class cVYRCarjackedVehicle : public cVYRVehicle
{
public:
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override { return kVYRCarjackedVehicleCID; }
    bool ResolveTemplate() override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
};
