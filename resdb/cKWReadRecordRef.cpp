/*
 * Opens a record, reads its version and keeps segment and record together until the record is
 * closed again.
 */
#include "resdb/cKWReadRecordRef.h"

cKWReadRecordRef::cKWReadRecordRef(cIKWUnknown* segment, Uint32 type, Uint32 group, Uint32 instance)
{
    cKWRefPtr<cIKWDBSegmentSaveFile> saveFile;
    if (KWQuery(segment, kKWDBSegmentSaveFileIID, saveFile.AsOutParam()))
        Open(saveFile, type, group, instance);
}

cKWReadRecordRef::~cKWReadRecordRef()
{
    _Close();
}

void cKWReadRecordRef::_Close()
{
    // The record is closed through its segment, so this comes before either reference is dropped.
    if (IsValid())
        mpSegment->CloseReadRecord(mpRecord);
    mpRecord.Reset();
    mpSegment.Reset();
}

bool cKWReadRecordRef::Open(cIKWDBSegmentSaveFile* segment, Uint32 type, Uint32 group,
                            Uint32 instance)
{
    // A null segment leaves a record that is already open as it is.
    if (!segment)
        return false;
    _Close();
    const cKWPersistResourceKey key(type, group, instance);
    cKWRefPtr<cIKWReadRecord> record;
    if (!segment->OpenReadRecord(&key, record.AsOutParam()))
        return false;
    record->ReadUint16(&mVersion);
    // A record too short for its version is closed at once; the members are set only after this
    // check, so IsValid implies a version was read.
    if (record->IsFailed())
    {
        segment->CloseReadRecord(record);
        return false;
    }
    mpRecord = record;
    mpSegment = segment;
    return true;
}
