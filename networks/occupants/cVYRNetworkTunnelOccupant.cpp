/*
 * Extends the ready-made model piece with a counted reference to one partner piece. Init,
 * Shutdown, Write and Read each call the base method and add their own step before or after it.
 * The link comes from SetOtherEnd or from Read, and Shutdown drops it.
 */
#include "networks/occupants/cVYRNetworkTunnelOccupant.h"

#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"

cIKWUnknown* cVYRNetworkTunnelOccupant::Create()
{
    return static_cast<cIVYRNetworkOccupant*>(new cVYRNetworkTunnelOccupant());
}

bool cVYRNetworkTunnelOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRNetworkTunnelOccupantIID)
        return cVYRNetworkOccupantWithPreBuiltModel::QueryInterface(iid, out);
    *out = static_cast<cIVYRNetworkTunnelOccupant*>(this);
    AddRef();
    return true;
}

bool cVYRNetworkTunnelOccupant::Init()
{
    if (IsInitialized())
        return true;
    if (!cVYRNetworkOccupantWithPreBuiltModel::Init())
        return false;
    // Comes after the base Init, so the flag ends up off whatever the base has set.
    ClearFlags(kVYRNetworkFlagTranslucent);
    return true;
}

bool cVYRNetworkTunnelOccupant::Shutdown()
{
    if (!IsInitialized())
        return true;
    // Two ends that link to each other hold each other's references, so neither count could reach
    // zero while both links stand.
    mpOtherEnd = nullptr;
    return cVYRNetworkOccupantWithPreBuiltModel::Shutdown();
}

void cVYRNetworkTunnelOccupant::SetOtherEnd(cIVYRNetworkOccupant* other)
{
    if (other != mpOtherEnd.get())
        mpOtherEnd = other;
}

bool cVYRNetworkTunnelOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    if (!cVYRNetworkOccupantWithPreBuiltModel::Write(stream))
        return false;
    // A partner that can't be serialized is saved as flag 0 with no reference after it, so Read
    // stays in step with the stream.
    const bool hasOtherEnd = mpOtherEnd && VYRIsSerializable(mpOtherEnd.get());
    stream.WriteUint8(hasOtherEnd ? 1 : 0);
    if (hasOtherEnd)
        VYRWriteObjectRef(stream, mpOtherEnd.get());
    return !stream.IsFailed();
}

bool cVYRNetworkTunnelOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
    {
        KWLogError("Error: cVYRNetworkTunnelOccupant::Read : Unknown record version (%08x)\n",
                   version);
        return false;
    }
    if (!cVYRNetworkOccupantWithPreBuiltModel::Read(stream))
        return false;
    Uint8 hasOtherEnd = 0;
    stream.ReadUint8(&hasOtherEnd);
    mpOtherEnd = nullptr;
    if (hasOtherEnd == 1)
    {
        // The partner must answer the tunnel id; a reference to anything else leaves the link null
        // without failing the read.
        cKWRefPtr<cIVYRNetworkTunnelOccupant> other;
        VYRReadObjectRef(stream, kVYRNetworkTunnelOccupantIID, other.AsPPVoid(), false);
        if (other)
            other->QueryInterface(kVYRNetworkOccupantIID, mpOtherEnd.AsPPVoid());
    }
    return !stream.IsFailed();
}
