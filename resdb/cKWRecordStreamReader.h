#pragma once

#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "util/cKWRefPtr.h"

class cIKWReadStream;

// A scoped read of one versioned record opened straight on a database segment, below the
// save-file records: object references cannot be read from it.
class cKWRecordStreamReader
{
public:
    static constexpr Uint16 kNoVersion = 0xFFFF;

    cKWRecordStreamReader(cIKWDBSegment* segment, Uint32 type, Uint32 group, Uint32 instance);
    // The segment of the save-file record that the stream is; none for another stream.
    cKWRecordStreamReader(cIKWReadStream* stream, Uint32 type, Uint32 group, Uint32 instance);
    virtual ~cKWRecordStreamReader();
    cKWRecordStreamReader(const cKWRecordStreamReader&) = delete;
    cKWRecordStreamReader& operator=(const cKWRecordStreamReader&) = delete;

    virtual void Close();
    virtual bool IsOpen() const { return mpRecord != nullptr; }
    bool Open(cIKWDBSegment* segment, Uint32 type, Uint32 group, Uint32 instance);

    cKWRefPtr<cIKWDBSegment> mpSegment;
    cKWRefPtr<cIKWDBTypedRecord> mpRecord;
    Uint16 mVersion = kNoVersion;
};
