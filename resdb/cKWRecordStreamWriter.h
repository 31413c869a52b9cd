#pragma once

#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "util/cKWRefPtr.h"

class cIKWWriteStream;

// A scoped write of one versioned record opened straight on a database segment, below the
// save-file records: object references cannot be written into it.
class cKWRecordStreamWriter
{
public:
    cKWRecordStreamWriter(cIKWDBSegment* segment, Uint32 type, Uint32 group, Uint32 instance,
                          Uint16 version);
    // The segment of the save-file record that the stream is; none for another stream.
    cKWRecordStreamWriter(cIKWWriteStream* stream, Uint32 type, Uint32 group, Uint32 instance,
                          Uint16 version);
    virtual ~cKWRecordStreamWriter();
    cKWRecordStreamWriter(const cKWRecordStreamWriter&) = delete;
    cKWRecordStreamWriter& operator=(const cKWRecordStreamWriter&) = delete;

    virtual bool IsOpen() const { return mpRecord != nullptr; }
    virtual void Close();
    bool Open(cIKWDBSegment* segment, Uint32 type, Uint32 group, Uint32 instance, Uint16 version);

    cKWRefPtr<cIKWDBSegment> mpSegment;
    cKWRefPtr<cIKWDBTypedRecord> mpRecord;
    Uint16 mVersion = 0xFFFF;
};
