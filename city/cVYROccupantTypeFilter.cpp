/*
 * Saves and restores a filter for one occupant type: the base class's part and the version go
 * first, then the type, and reading follows the same order.
 */
#include "city/cVYROccupantTypeFilter.h"

#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"

cIKWUnknown* cVYROccupantTypeFilter::Create()
{
    return static_cast<cIVYROccupantFilter*>(new cVYROccupantTypeFilter());
}

bool cVYROccupantTypeFilter::Write(cIKWWriteStream& stream)
{
    WriteBaseAndOwnVersion(stream);
    if (!stream.IsFailed())
        stream.WriteUint32(mType);
    return !stream.IsFailed();
}

bool cVYROccupantTypeFilter::Read(cIKWReadStream& stream)
{
    return ReadBaseAndOwnVersion(stream) && stream.ReadUint32(&mType);
}
