/*
 * Adds the reckless driving mode, the model and the sound once the base template has resolved, and
 * saves the vehicle as its own version number followed by the base record.
 */
#include "automata/vehicles/cVYRCarjackedVehicle.h"
#include "automata/vehicles/VYRRecklessDriving.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"

namespace
{

constexpr Uint16 kCarjackedVersion = 1;

} // namespace

cIKWUnknown* cVYRCarjackedVehicle::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRCarjackedVehicle());
}

bool cVYRCarjackedVehicle::ResolveTemplate()
{
    // A base template that fails to resolve ends here, before mode, model or sound is attached.
    if (!cVYRVehicle::ResolveTemplate())
        return false;
    VYRBeginRecklessDriving(*this);
    VYRAttachCriminalModel(*this, kVYRCarjackedVehicleModel);
    PlaySound(kVYRCarjackedVehicleSound);
    return true;
}

bool cVYRCarjackedVehicle::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kCarjackedVersion);
    return cVYRVehicle::Write(stream);
}

bool cVYRCarjackedVehicle::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kCarjackedVersion)
        return false;
    return cVYRVehicle::Read(stream);
}
