/*
 * Finds the database segment behind a record stream, and opens and closes typed records that begin
 * with a 16-bit version. A successful open leaves the caller holding segment and record, which go
 * together to the closing function.
 */
#include "resdb/KWRecordStreams.h"

#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "util/cKWRefPtr.h"

cIKWDBSegment* KWSegmentOfRecordStream(cIKWUnknown* stream, Uint32 recordIID)
{
    void* raw = nullptr;
    if (!stream || !stream->QueryInterface(recordIID, &raw))
        return nullptr;
    cIKWDBSegmentSaveFile* saveFile = nullptr;
    // The pointer must be cast to the interface that was asked for. Any id but the read one is
    // taken as the write record's.
    if (recordIID == kKWReadRecordIID)
    {
        auto* record = static_cast<cIKWReadRecord*>(raw);
        saveFile = record->GetSegment();
        record->Release();
    }
    else
    {
        auto* record = static_cast<cIKWWriteRecord*>(raw);
        saveFile = record->GetSegment();
        record->Release();
    }
    return saveFile ? saveFile->GetDBSegment() : nullptr;
}

bool KWOpenVersionedRecord(cKWRefPtr<cIKWDBSegment>& segment, cIKWDBSegment* from,
                           cKWRefPtr<cIKWDBTypedRecord>& record, Uint32 type, Uint32 group,
                           Uint32 instance, Uint32 mode, Uint16& version)
{
    if (!from)
        return false;
    segment = from;
    cIKWDBRecord* opened = nullptr;
    if (!segment->OpenRecord(cKWPersistResourceKey(type, group, instance), &opened, mode) ||
        !opened)
        return false;
    const bool typed = KWQuery(opened, kKWDBTypedRecordIID, record.AsOutParam());
    // The mode decides the direction: with the write bit version is stored, otherwise it is filled
    // in.
    const bool done = typed && ((mode & kKWDBRecordModeWrite) ? record->WriteUint16(version)
                                                              : record->ReadUint16(&version));
    if (!done)
    {
        // The typed interface is let go before the segment closes the record.
        record.Reset();
        segment->CloseRecord(*opened);
        segment.Reset();
    }
    // Drops the reference from OpenRecord on both paths; after success record holds its own.
    opened->Release();
    return done;
}

void KWCloseVersionedRecord(cKWRefPtr<cIKWDBSegment>& segment, cKWRefPtr<cIKWDBTypedRecord>& record)
{
    // Closing needs both pointers, so it comes before the resets.
    if (segment && record)
        segment->CloseRecord(*record->GetRecord());
    record.Reset();
    segment.Reset();
}
