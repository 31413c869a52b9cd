/*
 * Opens one versioned record for reading and writing on a database segment, given directly or
 * found from a write stream, and closes it on Close or at destruction. Both constructors end in
 * Open, which works on the same segment and record pointers as Close.
 */
#include "resdb/cKWRecordStreamWriter.h"

#include "framework/cIKWWriteStream.h"
#include "resdb/KWRecordStreams.h"
#include "resdb/cIKWWriteRecord.h"

cKWRecordStreamWriter::cKWRecordStreamWriter(cIKWDBSegment* segment, Uint32 type, Uint32 group,
                                             Uint32 instance, Uint16 version)
{
    // The result of Open is dropped here, so whoever constructs a writer has to ask IsOpen before
    // using mpRecord.
    Open(segment, type, group, instance, version);
}

cKWRecordStreamWriter::cKWRecordStreamWriter(cIKWWriteStream* stream, Uint32 type, Uint32 group,
                                             Uint32 instance, Uint16 version)
    : cKWRecordStreamWriter(KWSegmentOfRecordStream(stream, kKWWriteRecordIID), type, group,
                            instance, version)
{
}

cKWRecordStreamWriter::~cKWRecordStreamWriter()
{
    KWCloseVersionedRecord(mpSegment, mpRecord);
}

void cKWRecordStreamWriter::Close()
{
    KWCloseVersionedRecord(mpSegment, mpRecord);
}

bool cKWRecordStreamWriter::Open(cIKWDBSegment* segment, Uint32 type, Uint32 group, Uint32 instance,
                                 Uint16 version)
{
    mVersion = version;
    return KWOpenVersionedRecord(mpSegment, segment, mpRecord, type, group, instance,
                                 kKWDBRecordModeReadWrite, mVersion);
}
