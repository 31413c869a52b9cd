/*
 * Keeps a save file's format version as one four-byte little-endian record in its segment. Writing
 * stamps the current version, and the number that reading returns can be passed to the range
 * check.
 */
#include "app/VYRSaveVersion.h"

#include "app/VYRRecordFields.h"
#include "resdb/cIKWDBSegment.h"

namespace
{

const cKWPersistResourceKey kSaveVersionKey{0xea3ff4f5, 0xea3ff506, 0xea3ff4f5};
constexpr Uint32 kUnreadableVersion = 0;

} // namespace

Uint32 ReadSaveVersion(cIKWDBSegment* segment)
{
    if (!segment)
        return kUnreadableVersion;
    Uint8 bytes[4] = {};
    Uint32 size = sizeof bytes;
    // The record must be exactly four bytes and read in full, so a longer, shorter or partly read
    // one is not taken for a version.
    if (segment->GetRecordSize(kSaveVersionKey) == static_cast<Sint32>(sizeof bytes) &&
        segment->ReadRecord(kSaveVersionKey, bytes, size) == static_cast<Sint32>(sizeof bytes))
        return VYRGetUint32LE(bytes);
    return segment->DoesRecordExist(kSaveVersionKey) ? kUnreadableVersion : kVYRSaveVersion;
}

bool WriteSaveVersion(cIKWDBSegment* segment)
{
    Uint8 bytes[4] = {};
    VYRSetUint32LE(bytes, kVYRSaveVersion);
    return segment && segment->WriteRecord(kSaveVersionKey, bytes, sizeof bytes);
}

bool VYRIsSaveVersionAccepted(Uint32 version)
{
    // 62 to 65 pass; 61, 66 and the 0 of an unreadable record do not.
    return version >= kVYROldestSaveVersion && version <= kVYRSaveVersion;
}
