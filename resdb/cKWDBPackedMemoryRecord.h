#pragma once

#include "resdb/cKWDBPackedRecord.h"

#include <memory>
#include <vector>

// A record read whole into memory: a small plain record, or a compressed one after expansion.
// Readers of one key share the bytes.
class cKWDBPackedMemoryRecord final : public cKWDBPackedRecord
{
public:
    using tBytes = std::shared_ptr<std::vector<Uint8>>;

    cKWDBPackedMemoryRecord(const cKWPersistResourceKey& key, cKWDBSegmentPackedFile* segment,
                            tBytes bytes);

    static void* operator new(std::size_t bytes)
    {
        return _AllocateBlock(kKWDBPackedRecordMemory, bytes);
    }
    static void operator delete(void* block) { _FreeBlock(kKWDBPackedRecordMemory, block); }

    const tBytes& GetBytes() const { return mBytes; }
    // The next size bytes where they lie, without passing over them; null when the record holds
    // fewer or is closed.
    const Uint8* PeekBytes(Uint32 size) const
    {
        if (!_IsLive() || static_cast<Uint64>(mPosition) + size > mSize)
            return nullptr;
        return mBytes->data() + mPosition;
    }

    void Detach() override;
    bool ReadUint8(Uint8* value) override { return _ReadValue(value); }
    bool ReadSint8(Sint8* value) override { return _ReadValue(value); }
    bool ReadUint16(Uint16* value) override
    {
        return kIntegersInMemoryOrder ? _ReadValue(value) : cKWDBPackedRecord::ReadUint16(value);
    }
    bool ReadSint16(Sint16* value) override
    {
        return kIntegersInMemoryOrder ? _ReadValue(value) : cKWDBPackedRecord::ReadSint16(value);
    }
    bool ReadUint32(Uint32* value) override
    {
        return kIntegersInMemoryOrder ? _ReadValue(value) : cKWDBPackedRecord::ReadUint32(value);
    }
    bool ReadSint32(Sint32* value) override
    {
        return kIntegersInMemoryOrder ? _ReadValue(value) : cKWDBPackedRecord::ReadSint32(value);
    }
    bool ReadUint64(Uint64* value) override
    {
        return kIntegersInMemoryOrder ? _ReadValue(value) : cKWDBPackedRecord::ReadUint64(value);
    }
    bool ReadSint64(Sint64* value) override
    {
        return kIntegersInMemoryOrder ? _ReadValue(value) : cKWDBPackedRecord::ReadSint64(value);
    }
    bool ReadFloat32(Float32* value) override { return _ReadValue(value); }
    bool ReadFloat64(Float64* value) override { return _ReadValue(value); }
    bool ReadBytes(void* buffer, Uint32 size) override;
    // Changes these bytes only: nothing is stored, and other readers keep what they read.
    bool WriteBytes(const void* data, Uint32 size) override;
    Uint32 GetSize() override;
    bool SetSize(Uint32 size) override;
    Uint32 GetPosition() override;
    bool Seek(Uint32 position) override;
    bool SeekRelative(Sint32 offset) override;

private:
    ~cKWDBPackedMemoryRecord() override = default;

    // Points at the next size bytes and passes over them; false when the record is closed or
    // holds fewer.
    bool _Take(Uint32 size, const Uint8*& at)
    {
        if (!_IsLive() || static_cast<Uint64>(mPosition) + size > mSize)
            return false;
        at = mBytes->data() + mPosition;
        mPosition += size;
        return true;
    }
    template <typename T>
    bool _ReadValue(T* value)
    {
        const Uint8* at = nullptr;
        if (!_Take(sizeof(T), at))
            return false;
        std::memcpy(value, at, sizeof(T));
        return true;
    }

    tBytes mBytes;
    Uint32 mPosition = 0;
    Uint32 mSize;
};
