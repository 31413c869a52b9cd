#pragma once

#include "resdb/cKWDBPackedRecord.h"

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
    const std::vector<Uint8>* GetMemoryBytes() const;
    // All the bytes, read from the temporary file when they are there.
    bool CopyBytes(std::vector<Uint8>& out);
    // Writes the bytes into the segment's file at the offset.
    bool StoreTo(Uint32 offset, Uint32 size);

    void Detach() override;
    bool ReadBytes(void* buffer, Uint32 size) override;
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

    std::vector<Uint8> mBuffer;
    Uint32 mPosition = 0;
    std::unique_ptr<cPXFile> mpTempFile;
    bool mbTempFileMade = false;
};
