#include "city/cVYRNetworkOccupantFilter.h"

#include "city/VYROccupantRules.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"

cIKWUnknown* cVYRNetworkOccupantFilter::Create()
{
    return static_cast<cIVYROccupantFilter*>(new cVYRNetworkOccupantFilter());
}

bool cVYRNetworkOccupantFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    if (!VYRAnswersInterface(occupant, kVYRNetworkOccupantIID))
        return false;
    // Waits for networks/: accept when the occupant's network-type flags share a bit with mMask.
    return false;
}

bool cVYRNetworkOccupantFilter::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    stream.WriteUint32(mMask);
    return !stream.IsFailed();
}

bool cVYRNetworkOccupantFilter::Read(cIKWReadStream& stream)
{
    return ReadVersion(stream, kVersion) && stream.ReadUint32(&mMask);
}
