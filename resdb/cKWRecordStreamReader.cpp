/*
 * Binds one versioned record's lifetime to an object: both constructors lead to Open, and Close or
 * the destructor hands the same segment and record pointers to the shared closing helper.
 */
#include "resdb/cKWRecordStreamReader.h"

#include "framework/cIKWReadStream.h"
#include "resdb/KWRecordStreams.h"
#include "resdb/cIKWReadRecord.h"

cKWRecordStreamReader::cKWRecordStreamReader(cIKWDBSegment* segment, Uint32 type, Uint32 group,
                                             Uint32 instance)
{
    // The result is dropped here, so callers learn of a failed open through IsOpen, which tests
    // mpRecord.
    Open(segment, type, group, instance);
}

cKWRecordStreamReader::cKWRecordStreamReader(cIKWReadStream* stream, Uint32 type, Uint32 group,
                                             Uint32 instance)
    : cKWRecordStreamReader(KWSegmentOfRecordStream(stream, kKWReadRecordIID), type, group,
                            instance)
{
}

cKWRecordStreamReader::~cKWRecordStreamReader()
{
    // Runs even after an explicit Close, so the helper can receive members it has already handled.
    KWCloseVersionedRecord(mpSegment, mpRecord);
}

void cKWRecordStreamReader::Close()
{
    KWCloseVersionedRecord(mpSegment, mpRecord);
}

bool cKWRecordStreamReader::Open(cIKWDBSegment* segment, Uint32 type, Uint32 group, Uint32 instance)
{
    return KWOpenVersionedRecord(mpSegment, segment, mpRecord, type, group, instance,
                                 kKWDBRecordModeRead, mVersion);
}
