/*
 * Supplies the ambulance's work radius and puts its own version number ahead of the base class's
 * saved state.
 */
#include "automata/vehicles/cVYRAmbulance.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"

namespace
{

constexpr Uint16 kAmbulanceVersion = 1;
// Metres, kept whole.
constexpr Sint32 kAmbulanceWorkRadius = 80;

} // namespace

cIKWUnknown* cVYRAmbulance::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRAmbulance());
}

Float32 cVYRAmbulance::GetWorkRadius() const
{
    return static_cast<Float32>(kAmbulanceWorkRadius);
}

bool cVYRAmbulance::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kAmbulanceVersion);
    return cVYREmergencyVehicle::Write(stream);
}

bool cVYRAmbulance::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // A stream that ends early or holds any version but 1 fails here, before the base class reads
    // its part.
    if (!stream.ReadUint16(&version) || version != kAmbulanceVersion)
        return false;
    return cVYREmergencyVehicle::Read(stream);
}
