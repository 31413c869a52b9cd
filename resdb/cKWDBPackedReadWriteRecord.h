#pragma once

#include "resdb/cKWDBPackedRecord.h"

#include <algorithm>
#include <memory>
#include <vector>

class cPXFile;

// A record open for writing: its bytes grow in memory and move to a temporary file once they
// reach kSpillSize; the segment stores them when the record is closed.
class cKWDBPackedReadWriteRecord final : public cKWDBPackedRecord
{
public:
    static constexpr Uint32 kSpillSize = 2000000;

    cKWDBPackedReadWriteRecord(const cKWPersistResourceKey& key, cKWDBSegmentPackedFile* segment);

    static void* operator new(std::size_t bytes)
    {
        return _AllocateBlock(kKWDBPackedRecordReadWrite, bytes);
    }
    static void operator delete(void* block) { _FreeBlock(kKWDBPackedRecordReadWrite, block); }

    // Starts with the plain bytes stored at the offset of the segment's file; false when they
    // cannot be read.
    bool Load(Uint32 offset, Uint32 size);
    // Starts with these plain bytes.
    void Take(std::vector<Uint8>&& bytes);
    // The bytes in memory, or null when they are in the temporary file.
    const std::vector<Uint8>* GetMemoryBytes();
    // All the bytes, read from the temporary file when they are there.
    bool CopyBytes(std::vector<Uint8>& out);
    // The next size bytes where they lie, without passing over them; null when they are in the
    // temporary file or past the end, or the record is closed.
    const Uint8* PeekBytes(Uint32 size) const
    {
        if (mpTempFile || !_IsLive() || static_cast<Uint64>(mPosition) + size > mSize)
            return nullptr;
        return mBuffer.data() + mPosition;
    }
    // The size bytes written at the position, to change in place; null when they are in the
    // temporary file or not all written yet, or the record is closed.
    Uint8* WrittenBytes(Uint32 position, Uint32 size)
    {
        if (mpTempFile || !_IsLive() || static_cast<Uint64>(position) + size > mSize)
            return nullptr;
        return mBuffer.data() + position;
    }
    // Writes the bytes into the segment's file at the offset.
    bool StoreTo(Uint32 offset, Uint32 size);

    void Detach() override;
    bool ReadBytes(void* buffer, Uint32 size) override;
    bool WriteUint8(Uint8 value) override { return _WriteValue(value); }
    bool WriteSint8(Sint8 value) override { return _WriteValue(value); }
    bool WriteUint16(Uint16 value) override
    {
        return kIntegersInMemoryOrder ? _WriteValue(value) : cKWDBPackedRecord::WriteUint16(value);
    }
    bool WriteSint16(Sint16 value) override
    {
        return kIntegersInMemoryOrder ? _WriteValue(value) : cKWDBPackedRecord::WriteSint16(value);
    }
    bool WriteUint32(Uint32 value) override
    {
        return kIntegersInMemoryOrder ? _WriteValue(value) : cKWDBPackedRecord::WriteUint32(value);
    }
    bool WriteSint32(Sint32 value) override
    {
        return kIntegersInMemoryOrder ? _WriteValue(value) : cKWDBPackedRecord::WriteSint32(value);
    }
    bool WriteUint64(Uint64 value) override
    {
        return kIntegersInMemoryOrder ? _WriteValue(value) : cKWDBPackedRecord::WriteUint64(value);
    }
    bool WriteSint64(Sint64 value) override
    {
        return kIntegersInMemoryOrder ? _WriteValue(value) : cKWDBPackedRecord::WriteSint64(value);
    }
    bool WriteFloat32(Float32 value) override { return _WriteValue(value); }
    bool WriteFloat64(Float64 value) override { return _WriteValue(value); }
    bool WriteBytes(const void* data, Uint32 size) override;
    Uint32 GetSize() override;
    bool SetSize(Uint32 size) override;
    Uint32 GetPosition() override;
    bool Seek(Uint32 position) override;
    bool SeekRelative(Sint32 offset) override;

private:
    ~cKWDBPackedReadWriteRecord() override;

    bool _MakeTempFile();
    void _DropTempFile();
    bool _Spill(const void* data, Uint32 size);
    // Where a write of size bytes goes, passed over, when it fits the room of an open record in
    // memory; else null, and the write takes _WriteOutsideRoom.
    Uint8* _Room(Uint32 size)
    {
        const Uint64 end = static_cast<Uint64>(mPosition) + size;
        if (mpTempFile || end > mBuffer.size() || (end >= kSpillSize && !mbTempFileMade) ||
            !_IsLive())
            return nullptr;
        Uint8* at = mBuffer.data() + mPosition;
        mPosition = static_cast<Uint32>(end);
        mSize = std::max(mSize, mPosition);
        return at;
    }
    bool _WriteOutsideRoom(const void* data, Uint32 size);
    template <typename T>
    bool _WriteValue(T value)
    {
        Uint8* at = _Room(sizeof(T));
        if (!at)
            return _WriteValueOutsideRoom(value);
        std::memcpy(at, &value, sizeof(T));
        return true;
    }
    // Apart, so that only this path puts the value in memory.
    template <typename T>
    [[gnu::noinline]] bool _WriteValueOutsideRoom(T value)
    {
        return _WriteOutsideRoom(&value, sizeof(T));
    }

    // The record's mSize bytes, then zeros up to the buffer's own size: room that writes fill
    // without growing the buffer or clearing it first.
    std::vector<Uint8> mBuffer;
    Uint32 mSize = 0;
    Uint32 mPosition = 0;
    std::unique_ptr<cPXFile> mpTempFile;
    bool mbTempFileMade = false;
};
