/*
 * Serves a record from bytes already in memory, held in a buffer that may be shared with other
 * owners. Reads copy out of the buffer, and a write first makes a private copy if anyone else
 * holds it. Detaching lets go of the buffer and leaves an empty record.
 */
#include "resdb/cKWDBPackedMemoryRecord.h"

#include <cstring>

cKWDBPackedMemoryRecord::cKWDBPackedMemoryRecord(const cKWPersistResourceKey& key,
                                                 cKWDBSegmentPackedFile* segment, tBytes bytes)
    : cKWDBPackedRecord(kKWDBPackedRecordMemory, key, segment), mBytes(std::move(bytes)),
      mSize(static_cast<Uint32>(mBytes->size()))
{
    mOpenMode = kKWDBRecordModeRead;
}

void cKWDBPackedMemoryRecord::Detach()
{
    cKWDBPackedRecord::Detach();
    // Gives up only this record's share, so other owners keep the bytes. Size and position are
    // zeroed because their getters do not check whether the record is live.
    mBytes.reset();
    mSize = 0;
    mPosition = 0;
}

bool cKWDBPackedMemoryRecord::ReadBytes(void* buffer, Uint32 size)
{
    const Uint8* at = nullptr;
    if (!_Take(size, at))
        return false;
    _CopyBytes(buffer, at, size);
    return true;
}

bool cKWDBPackedMemoryRecord::WriteBytes(const void* data, Uint32 size)
{
    if (!_IsLive() || static_cast<Uint64>(mPosition) + size >= mSize)
        return false;
    // Other owners must not see the change, so shared bytes are copied first. A sole owner writes
    // in place.
    if (mBytes.use_count() > 1)
        mBytes = std::make_shared<std::vector<Uint8>>(*mBytes);
    std::memcpy(mBytes->data() + mPosition, data, size);
    mPosition += size;
    return true;
}

Uint32 cKWDBPackedMemoryRecord::GetSize()
{
    return mSize;
}

bool cKWDBPackedMemoryRecord::SetSize(Uint32)
{
    return false;
}

Uint32 cKWDBPackedMemoryRecord::GetPosition()
{
    return mPosition;
}

bool cKWDBPackedMemoryRecord::Seek(Uint32 position)
{
    if (!_IsLive() || position >= mSize)
        return false;
    mPosition = position;
    return true;
}

bool cKWDBPackedMemoryRecord::SeekRelative(Sint32 offset)
{
    const Sint64 target = static_cast<Sint64>(mPosition) + offset;
    // Checked before narrowing: position 4 with offset -5 gives -1, which as a Uint32 would turn
    // into 0xFFFFFFFF.
    return target >= 0 && target <= 0xFFFFFFFF && Seek(static_cast<Uint32>(target));
}
