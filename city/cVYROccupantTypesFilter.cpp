/*
 * Tests occupant types against a list by linear search and stores that list as a count followed by
 * the types. The reading function stands apart from the class because the hashed types filter
 * reads the same layout through it.
 */
#include "city/cVYROccupantTypesFilter.h"

#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"

#include <algorithm>

cIKWUnknown* cVYROccupantTypesFilter::Create()
{
    return static_cast<cIVYROccupantFilter*>(new cVYROccupantTypesFilter());
}

bool cVYROccupantTypesFilter::IsOccupantTypeIncluded(Uint32 type)
{
    return mTypes.empty() || std::find(mTypes.begin(), mTypes.end(), type) != mTypes.end();
}

bool cVYROccupantTypesFilter::Write(cIKWWriteStream& stream)
{
    WriteBaseAndOwnVersion(stream);
    VYRWriteUint32Vector(stream, mTypes);
    return !stream.IsFailed();
}

bool cVYROccupantTypesFilter::Read(cIKWReadStream& stream)
{
    return ReadBaseAndOwnVersion(stream) && VYRReadOccupantTypes(stream, mTypes);
}

bool VYRReadOccupantTypes(cIKWReadStream& stream, std::vector<Uint32>& types)
{
    types.clear();
    Uint32 count = 0;
    if (!stream.ReadUint32(&count))
        return false;
    Uint64 left = 0;
    // The count is checked before any value is read. The product is taken in 64 bits so that it
    // cannot wrap: with 12 bytes left a count of 3 passes, and 4 needs 16 bytes and is refused.
    if (count >= kVYRMaxVectorCount ||
        (VYRGetBytesLeft(stream, left) && Uint64(count) * sizeof(Uint32) > left))
    {
        KWLogError("Error: VYRReadOccupantTypes : stored type count too large (%08x)\n", count);
        return false;
    }
    // A stream that cannot tell its size gets room only as its values arrive.
    types.reserve(std::min<Uint32>(count, 1024));
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 type = 0;
        if (!stream.ReadUint32(&type))
        {
            types.clear();
            return false;
        }
        types.push_back(type);
    }
    return !stream.IsFailed();
}
