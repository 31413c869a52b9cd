/*
 * Compares the view level that VYRGetOccupantViewLevel finds for an occupant with the one stored
 * level, and streams that level as a version and one byte.
 */
#include "city/cVYRViewLevelOccupantFilter.h"

#include "city/VYROccupantRules.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"

cIKWUnknown* cVYRViewLevelOccupantFilter::Create()
{
    return static_cast<cIVYROccupantFilter*>(new cVYRViewLevelOccupantFilter());
}

bool cVYRViewLevelOccupantFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    return VYRGetOccupantViewLevel(occupant) == mLevel;
}

bool cVYRViewLevelOccupantFilter::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    stream.WriteUint8(mLevel);
    return !stream.IsFailed();
}

bool cVYRViewLevelOccupantFilter::Read(cIKWReadStream& stream)
{
    // A failed version check ends the read before mLevel is touched.
    return ReadVersion(stream, kVersion) && stream.ReadUint8(&mLevel);
}
