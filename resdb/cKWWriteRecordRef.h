#pragma once

#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cIKWWriteRecord.h"
#include "util/cKWRefPtr.h"

// A scoped write of one versioned record of a save file: opens the record of the key from its
// start, writes the version as its first Uint16 and closes the record, keeping what was written,
// when it goes.
class cKWWriteRecordRef
{
public:
    // Opens when the object answers the save-file interface.
    cKWWriteRecordRef(cIKWUnknown* segment, Uint32 type, Uint32 group, Uint32 instance,
                      Uint16 version);
    virtual ~cKWWriteRecordRef();
    cKWWriteRecordRef(const cKWWriteRecordRef&) = delete;
    cKWWriteRecordRef& operator=(const cKWWriteRecordRef&) = delete;

    bool Open(cIKWDBSegmentSaveFile* segment, Uint32 type, Uint32 group, Uint32 instance,
              Uint16 version);
    bool IsValid() const { return mpSegment && mpRecord; }

    cKWRefPtr<cIKWDBSegmentSaveFile> mpSegment;
    cKWRefPtr<cIKWWriteRecord> mpRecord;
    Uint16 mVersion = 0xFFFF;

private:
    void _Close();
};
