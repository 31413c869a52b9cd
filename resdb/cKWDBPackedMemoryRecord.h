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

    void Detach() override;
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

    tBytes mBytes;
    Uint32 mPosition = 0;
    Uint32 mSize;
};
