/*
 * Opens a save-file record, writes its version first, and closes it on destruction or before the
 * next open. Open sets mpSegment and mpRecord together, after the version is written, so IsValid
 * then means a record ready for its data.
 */
#include "resdb/cKWWriteRecordRef.h"

cKWWriteRecordRef::cKWWriteRecordRef(cIKWUnknown* segment, Uint32 type, Uint32 group,
                                     Uint32 instance, Uint16 version)
{
    cKWRefPtr<cIKWDBSegmentSaveFile> saveFile;
    if (KWQuery(segment, kKWDBSegmentSaveFileIID, saveFile.AsOutParam()))
        Open(saveFile, type, group, instance, version);
}

cKWWriteRecordRef::~cKWWriteRecordRef()
{
    _Close();
}

void cKWWriteRecordRef::_Close()
{
    if (IsValid())
        mpSegment->CloseWriteRecord(mpRecord);
    mpRecord.Reset();
    mpSegment.Reset();
}

bool cKWWriteRecordRef::Open(cIKWDBSegmentSaveFile* segment, Uint32 type, Uint32 group,
                             Uint32 instance, Uint16 version)
{
    // A null segment leaves a record that is already open alone, so the result can still be true.
    if (!segment)
        return IsValid();
    _Close();
    const cKWPersistResourceKey key(type, group, instance);
    cKWRefPtr<cIKWWriteRecord> record;
    if (!segment->OpenWriteRecord(&key, record.AsOutParam(), true))
        return IsValid();
    mVersion = version;
    record->WriteUint16(version);
    if (record->IsFailed())
    {
        segment->CloseWriteRecord(record);
        return IsValid();
    }
    mpRecord = record;
    mpSegment = segment;
    return IsValid();
}
