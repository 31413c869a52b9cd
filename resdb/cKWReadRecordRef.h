#pragma once

#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cIKWReadRecord.h"
#include "util/cKWRefPtr.h"

// A scoped read of one versioned record of a save file: opens the record of the key, reads its
// leading Uint16 version and closes the record when it goes. Callers check IsValid and the
// version, then read from the record.
class cKWReadRecordRef
{
public:
    static constexpr Uint16 kNoVersion = 0xFFFF;

    // Opens when the object answers the save-file interface.
    cKWReadRecordRef(cIKWUnknown* segment, Uint32 type, Uint32 group, Uint32 instance);
    virtual ~cKWReadRecordRef();
    cKWReadRecordRef(const cKWReadRecordRef&) = delete;
    cKWReadRecordRef& operator=(const cKWReadRecordRef&) = delete;

    bool Open(cIKWDBSegmentSaveFile* segment, Uint32 type, Uint32 group, Uint32 instance);
    bool IsValid() const { return mpSegment && mpRecord; }

    cKWRefPtr<cIKWDBSegmentSaveFile> mpSegment;
    cKWRefPtr<cIKWReadRecord> mpRecord;
    Uint16 mVersion = kNoVersion;

private:
    void _Close();
};
