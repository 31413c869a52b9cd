/*
 * Keeps the bytes of a record being written in one of two stores: a memory buffer with mSize and
 * mPosition beside it, or a temporary file that tracks its own size and position. A set mpTempFile
 * means the file holds the bytes. Load or Take supplies existing content, writes that find no room
 * in the buffer grow it or spill it to the file, and StoreTo copies the result into the segment's
 * file.
 */
#include "resdb/cKWDBPackedReadWriteRecord.h"

#include "resdb/KWSpareRooms.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "util/PXFileSystem.h"
#include "util/cPXFile.h"

#include <algorithm>
#include <new>

namespace
{

constexpr Uint32 kRecordCopyBlockSize = 16384;
constexpr Uint32 kFirstRoom = 128;

} // namespace

cKWDBPackedReadWriteRecord::cKWDBPackedReadWriteRecord(const cKWPersistResourceKey& key,
                                                       cKWDBSegmentPackedFile* segment)
    : cKWDBPackedRecord(kKWDBPackedRecordReadWrite, key, segment)
{
    // A nonzero mode is what makes the record live. The first room is zeros while mSize stays 0,
    // so 32 Uint32 values fit before the buffer has to grow.
    mOpenMode = kKWDBRecordModeReadWrite;
    mBuffer.resize(kFirstRoom);
}

cKWDBPackedReadWriteRecord::~cKWDBPackedReadWriteRecord()
{
    _DropTempFile();
    KWKeepSpareRoom(mBuffer);
}

bool cKWDBPackedReadWriteRecord::Load(Uint32 offset, Uint32 size)
{
    if (size == 0)
        return true;
    // Exactly 2000000 bytes still load into memory. When the temporary file cannot be made or
    // filled, the load falls through to the buffer.
    if (size > kSpillSize && _MakeTempFile())
    {
        std::vector<Uint8> block(kRecordCopyBlockSize);
        bool ok = true;
        for (Uint32 done = 0; ok && done < size;)
        {
            const Uint32 count = std::min(kRecordCopyBlockSize, size - done);
            ok = mpPackedSegment->ReadAt(block.data(), offset + done, count) &&
                 mpTempFile->WriteExact(block.data(), count);
            done += count;
        }
        if (ok && mpTempFile->SeekToStart() == 0)
            return true;
        _DropTempFile();
    }
    try
    {
        mBuffer.resize(size);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    mSize = size;
    return mpPackedSegment->ReadAt(mBuffer.data(), offset, size);
}

void cKWDBPackedReadWriteRecord::Take(std::vector<Uint8>&& bytes)
{
    KWKeepSpareRoom(mBuffer);
    mBuffer = std::move(bytes);
    mSize = static_cast<Uint32>(mBuffer.size());
}

const std::vector<Uint8>* cKWDBPackedReadWriteRecord::GetMemoryBytes()
{
    if (mpTempFile)
        return nullptr;
    // Trims the zero room so that the vector's size is the record's size; a later write past the
    // end has to grow the buffer again.
    mBuffer.resize(mSize);
    return &mBuffer;
}

bool cKWDBPackedReadWriteRecord::CopyBytes(std::vector<Uint8>& out)
{
    if (!mpTempFile)
    {
        out.assign(mBuffer.begin(), mBuffer.begin() + mSize);
        return true;
    }
    const Uint32 position = mpTempFile->GetPosition();
    const Uint32 size = mpTempFile->GetSize();
    try
    {
        out.resize(size);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    const bool ok = mpTempFile->SeekToStart() == 0 && mpTempFile->ReadExact(out.data(), size);
    // The seek stands first so that the position is restored even when the read failed.
    return mpTempFile->SeekTo(position) == position && ok;
}

bool cKWDBPackedReadWriteRecord::StoreTo(Uint32 offset, Uint32 size)
{
    if (!mpTempFile)
        return mpPackedSegment->WriteAt(mBuffer.data(), offset, std::min(size, mSize));
    const Uint32 position = mpTempFile->GetPosition();
    bool ok = mpTempFile->SeekToStart() == 0;
    std::vector<Uint8> block(kRecordCopyBlockSize);
    for (Uint32 done = 0; ok && done < size;)
    {
        Uint32 count = std::min(kRecordCopyBlockSize, size - done);
        // 2000000 bytes take 122 full blocks and one of 1152. A read that yields no bytes counts
        // as a failure, since done would otherwise stand still.
        ok = mpTempFile->Read(block.data(), count) && count > 0 &&
             mpPackedSegment->WriteAt(block.data(), offset + done, count);
        done += count;
    }
    return mpTempFile->SeekTo(position) == position && ok;
}

void cKWDBPackedReadWriteRecord::Detach()
{
    cKWDBPackedRecord::Detach();
    _DropTempFile();
    KWKeepSpareRoom(mBuffer);
    mBuffer = {};
    mSize = 0;
    mPosition = 0;
}

bool cKWDBPackedReadWriteRecord::ReadBytes(void* buffer, Uint32 size)
{
    // Summed in 64 bits: position 0xFFFFFFF0 plus 32 would wrap to 16 in 32 bits and could pass
    // the check.
    if (!_IsLive() || static_cast<Uint64>(GetPosition()) + size > GetSize())
        return false;
    if (mpTempFile)
        return mpTempFile->ReadExact(buffer, size);
    _CopyBytes(buffer, mBuffer.data() + mPosition, size);
    mPosition += size;
    return true;
}

bool cKWDBPackedReadWriteRecord::WriteBytes(const void* data, Uint32 size)
{
    Uint8* at = _Room(size);
    if (!at)
        return _WriteOutsideRoom(data, size);
    _CopyBytes(at, data, size);
    return true;
}

// Takes the writes that _Room turns down: the record is closed, in its temporary file, out of
// room, or about to reach kSpillSize for the first time.
bool cKWDBPackedReadWriteRecord::_WriteOutsideRoom(const void* data, Uint32 size)
{
    if (!_IsLive())
        return false;
    const Uint64 end = static_cast<Uint64>(GetPosition()) + size;
    if (end > 0xFFFFFFFF)
        return false;
    // Spilling is tried once per record: with mbTempFileMade set, a record whose file failed keeps
    // growing in memory.
    if (!mpTempFile && !mbTempFileMade && end >= kSpillSize && _Spill(data, size))
        return true;
    if (mpTempFile)
        return mpTempFile->WriteExact(data, size);
    try
    {
        // Doubling keeps the clearing and copying of a growing record in proportion to its size.
        if (end > mBuffer.size())
        {
            // With a full buffer of 128, a 4-byte write gives max(132, 256) = 256, while a write
            // ending at 1000 gives 1000 at once.
            const std::size_t size =
                std::max<Uint64>(end, std::min<Uint64>(2 * mBuffer.size(), 0xFFFFFFFF));
            if (size <= mBuffer.capacity() || !KWTakeSpareRoom(mBuffer, mSize, size))
                mBuffer.resize(size);
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    _CopyBytes(mBuffer.data() + mPosition, data, size);
    mPosition = static_cast<Uint32>(end);
    mSize = std::max(mSize, mPosition);
    return true;
}

Uint32 cKWDBPackedReadWriteRecord::GetSize()
{
    if (!_IsLive())
        return 0;
    return mpTempFile ? mpTempFile->GetSize() : mSize;
}

bool cKWDBPackedReadWriteRecord::SetSize(Uint32 size)
{
    if (!_IsLive())
        return false;
    if (mpTempFile)
        return mpTempFile->SetLength(size);
    try
    {
        // Cut bytes leave the buffer, so that the room past the size holds zeros only.
        if (size < mSize || size > mBuffer.size())
            mBuffer.resize(size);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Growing within the room only moves mSize over zeros: 40 bytes in a buffer of 128, set to 60,
    // gain 20 zero bytes. The position stays put, even past a new end.
    mSize = size;
    return true;
}

Uint32 cKWDBPackedReadWriteRecord::GetPosition()
{
    if (!_IsLive())
        return 0;
    return mpTempFile ? mpTempFile->GetPosition() : mPosition;
}

bool cKWDBPackedReadWriteRecord::Seek(Uint32 position)
{
    if (!_IsLive())
        return false;
    if (mpTempFile)
        return mpTempFile->SeekTo(position) == position;
    // This may lie past the end: reads of any bytes there fail, and a write leaves zeros in the
    // gap.
    mPosition = position;
    return true;
}

bool cKWDBPackedReadWriteRecord::SeekRelative(Sint32 offset)
{
    // Position 10 with offset -12 gives -2, which is refused here instead of wrapping to a huge
    // position.
    const Sint64 target = static_cast<Sint64>(GetPosition()) + offset;
    return target >= 0 && target <= 0xFFFFFFFF && Seek(static_cast<Uint32>(target));
}

bool cKWDBPackedReadWriteRecord::_MakeTempFile()
{
    // Set before anything can fail, so that later writes do not repeat a failed attempt.
    mbTempFileMade = true;
    cPXString name;
    name.Sprintf("Record_%08x_", mKey.type);
    if (!PXMakeTempFileNameInPlace(name))
        return false;
    mpTempFile = std::make_unique<cPXFile>(name);
    if (mpTempFile->Open(kPXFileAccessRead | kPXFileAccessWrite, kPXFileOpenExisting,
                         kPXFileShareRead))
        return true;
    _DropTempFile();
    return false;
}

void cKWDBPackedReadWriteRecord::_DropTempFile()
{
    if (mpTempFile)
    {
        mpTempFile->Delete();
        mpTempFile.reset();
    }
}

bool cKWDBPackedReadWriteRecord::_Spill(const void* data, Uint32 size)
{
    if (!_MakeTempFile())
        return false;
    // The new bytes go where the position says, over or after what the buffer held.
    if (mpTempFile->WriteExact(mBuffer.data(), mSize) &&
        mpTempFile->SeekTo(mPosition) == mPosition && mpTempFile->WriteExact(data, size))
    {
        // The buffer is given up only now that the file holds everything; after a failure above it
        // is intact, and the caller writes to memory instead.
        KWKeepSpareRoom(mBuffer);
        mBuffer = {};
        mSize = 0;
        mPosition = 0;
        return true;
    }
    _DropTempFile();
    return false;
}
