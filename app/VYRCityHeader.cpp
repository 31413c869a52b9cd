/*
 * Opens a save segment's header record and checks two version numbers, the record's own and the
 * one stored first inside it, before resolving the city reference.
 */
#include "app/VYRCityHeader.h"

#include "city/cIVYRCity.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cKWReadRecordRef.h"

bool VYRReadCityHeader(cIKWDBSegmentSaveFile* segment, cKWRefPtr<cIVYRCity>& city)
{
    cKWReadRecordRef header(segment, kVYRCityHeaderType, kVYRCityHeaderGroup,
                            kVYRCityHeaderInstance);
    if (!header.IsValid() || header.mVersion != kVYRCityHeaderRecordVersion)
        return false;
    Sint16 version = 0;
    if (!header.mpRecord->ReadSint16(&version) || version != kVYRCityHeaderVersion)
        return false;
    void* raw = nullptr;
    if (!VYRReadObjectRef(*header.mpRecord, kVYRCityIID, &raw, false) || !raw)
        return false;
    city.Attach(static_cast<cIVYRCity*>(raw));
    // The city is already attached here, so a caller can get false and still hold one.
    return !header.mpRecord->IsFailed();
}
