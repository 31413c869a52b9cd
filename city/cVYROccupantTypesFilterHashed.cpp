/*
 * Stores a hashed set of types in the layout of the plain types filter, a count and then the
 * types, in the set's unspecified order.
 */
#include "city/cVYROccupantTypesFilterHashed.h"

#include "city/cVYROccupantTypesFilter.h"
#include "framework/cIKWWriteStream.h"

#include <vector>

cIKWUnknown* cVYROccupantTypesFilterHashed::Create()
{
    return static_cast<cIVYROccupantFilter*>(new cVYROccupantTypesFilterHashed());
}

bool cVYROccupantTypesFilterHashed::Write(cIKWWriteStream& stream)
{
    WriteBaseAndOwnVersion(stream);
    stream.WriteUint32(static_cast<Uint32>(mTypes.size()));
    for (Uint32 type : mTypes)
        stream.WriteUint32(type);
    return !stream.IsFailed();
}

bool cVYROccupantTypesFilterHashed::Read(cIKWReadStream& stream)
{
    // Read into a local list first, so a failed read leaves the set as it was.
    std::vector<Uint32> types;
    if (!ReadBaseAndOwnVersion(stream) || !VYRReadOccupantTypes(stream, types))
        return false;
    mTypes.insert(types.begin(), types.end());
    return true;
}
