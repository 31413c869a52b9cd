/*
 * Declares a record that holds no bytes itself and depends on its segment for each read, so it is
 * of use only while attached to that segment.
 */
#pragma once

#include "resdb/cKWDBPackedRecord.h"

// A plain record too large to load whole: each read goes straight to its range of the
// database file.
class cKWDBPackedFileRecord final : public cKWDBPackedRecord
{
public:
    cKWDBPackedFileRecord(const cKWPersistResourceKey& key, cKWDBSegmentPackedFile* segment,
                          Uint32 start, Uint32 size);

    static void* operator new(std::size_t bytes)
    {
        return _AllocateBlock(kKWDBPackedRecordFile, bytes);
    }
    // Allocation and release have to name the same record kind. The destructor is virtual, so a
    // delete through a base pointer reaches this operator too.
    static void operator delete(void* block) { _FreeBlock(kKWDBPackedRecordFile, block); }

    Uint32 GetStart() const { return mStart; }

    bool ReadBytes(void* buffer, Uint32 size) override;
    bool WriteBytes(const void* data, Uint32 size) override;
    Uint32 GetSize() override;
    bool SetSize(Uint32 size) override;
    Uint32 GetPosition() override;
    bool Seek(Uint32 position) override;
    bool SeekRelative(Sint32 offset) override;

private:
    ~cKWDBPackedFileRecord() override = default;

    // The range in the database file is fixed for the life of the record; only mPosition, counted
    // from mStart, changes.
    const Uint32 mStart;
    Uint32 mPosition = 0;
    const Uint32 mSize;
};
