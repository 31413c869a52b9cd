/*
 * Serves a record by reading its range of the database file on demand, keeping only a start, a
 * size and a position in memory. Positions count from the start of the record, and mStart is added
 * for each read. The record is read-only, and once it is no longer live its reads and seeks fail.
 */
#include "resdb/cKWDBPackedFileRecord.h"

#include "resdb/cKWDBSegmentPackedFile.h"

cKWDBPackedFileRecord::cKWDBPackedFileRecord(const cKWPersistResourceKey& key,
                                             cKWDBSegmentPackedFile* segment, Uint32 start,
                                             Uint32 size)
    : cKWDBPackedRecord(kKWDBPackedRecordFile, key, segment), mStart(start), mSize(size)
{
    mOpenMode = kKWDBRecordModeRead;
}

bool cKWDBPackedFileRecord::ReadBytes(void* buffer, Uint32 size)
{
    // The 64-bit sum cannot wrap. With size 100 and position 90, a read of 10 bytes passes and one
    // of 11 is refused whole.
    if (!_IsLive() || static_cast<Uint64>(mPosition) + size > mSize)
        return false;
    if (!mpPackedSegment->ReadAt(buffer, mStart + mPosition, size))
        return false;
    // The position moves only after a successful read, so a failed one can be repeated from the
    // same place.
    mPosition += size;
    return true;
}

bool cKWDBPackedFileRecord::WriteBytes(const void*, Uint32)
{
    return false;
}

Uint32 cKWDBPackedFileRecord::GetSize()
{
    return _IsLive() ? mSize : 0;
}

bool cKWDBPackedFileRecord::SetSize(Uint32)
{
    return false;
}

Uint32 cKWDBPackedFileRecord::GetPosition()
{
    return _IsLive() ? mPosition : 0;
}

bool cKWDBPackedFileRecord::Seek(Uint32 position)
{
    // The position must name a byte of the record: with size 100, 99 is accepted and 100 refused.
    if (!_IsLive() || position >= mSize)
        return false;
    mPosition = position;
    return true;
}

bool cKWDBPackedFileRecord::SeekRelative(Sint32 offset)
{
    // The sum wraps as an unsigned number, so a step before the start lands far past the end.
    return Seek(mPosition + static_cast<Uint32>(offset));
}
