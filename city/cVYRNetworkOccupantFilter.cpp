/*
 * Matches occupants by asking each for its network interface and testing that against the mask,
 * and stores the mask behind a version number.
 */
#include "city/cVYRNetworkOccupantFilter.h"

#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "util/cKWRefPtr.h"

cIKWUnknown* cVYRNetworkOccupantFilter::Create()
{
    return static_cast<cIVYROccupantFilter*>(new cVYRNetworkOccupantFilter());
}

bool cVYRNetworkOccupantFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    // A null occupant or one without the interface is refused before piece is used.
    return occupant && occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) &&
           piece->HasAnyFlag(mMask);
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
