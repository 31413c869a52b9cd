/*
 * Accepts every occupant type and gives deriving filters their reference count, interface lookup
 * and stored form. The stored record is a bare version number; a deriving class writes this one
 * first, then its own.
 */
#include "city/cVYROccupantFilter.h"

#include "city/cIVYROccupant.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"

cIKWUnknown* cVYROccupantFilter::Create()
{
    return static_cast<cIVYROccupantFilter*>(new cVYROccupantFilter());
}

bool cVYROccupantFilter::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kVYROccupantFilterIID)
        *out = static_cast<cIVYROccupantFilter*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYROccupantFilter::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cVYROccupantFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    // Goes through the virtual type test, so a deriving class that overrides just that test
    // changes this answer too.
    return IsOccupantTypeIncluded(occupant->GetOccupantType());
}

bool cVYROccupantFilter::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    return !stream.IsFailed();
}

bool cVYROccupantFilter::Read(cIKWReadStream& stream)
{
    return ReadVersion(stream, kVersion) && !stream.IsFailed();
}

bool cVYROccupantFilter::ReadVersion(cIKWReadStream& stream, Uint16 expected)
{
    Uint16 version = 0;
    return stream.ReadUint16(&version) && version == expected;
}

void cVYROccupantFilter::WriteBaseAndOwnVersion(cIKWWriteStream& stream)
{
    // Named with its class to bypass the override: a deriving Write that calls this helper would
    // otherwise call itself.
    cVYROccupantFilter::Write(stream);
    stream.WriteUint16(kVersion);
}

bool cVYROccupantFilter::ReadBaseAndOwnVersion(cIKWReadStream& stream)
{
    return cVYROccupantFilter::Read(stream) && ReadVersion(stream, kVersion);
}
