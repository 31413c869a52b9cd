#pragma once

#include "automata/vehicles/cVYREmergencyVehicle.h"

constexpr Uint32 kVYRAmbulanceCID = 0x6c1acde1;
constexpr Uint32 kVYRAmbulanceDispatchKind = 7;

// The emergency vehicle of the medical stations: it only names its kind and stays on scene
// until its dispatch ends.
class cVYRAmbulance : public cVYREmergencyVehicle
{
public:
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override { return kVYRAmbulanceCID; }
    Uint32 GetDispatchKind() const override { return kVYRAmbulanceDispatchKind; }
    Float32 GetWorkRadius() const override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
};
