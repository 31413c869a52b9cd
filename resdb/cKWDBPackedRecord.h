#pragma once

#include "resdb/cKWDBTypedRecord.h"

#include <bit>
#include <cstddef>
#include <cstring>

class cKWDBSegmentPackedFile;

// The kinds of record a packed-file segment hands out.
constexpr Uint32 kKWDBPackedRecordFile = 1;
constexpr Uint32 kKWDBPackedRecordMemory = 2;
constexpr Uint32 kKWDBPackedRecordReadWrite = 3;

// The base of the records of a packed-file segment: little-endian typed access over a store of
// the record kind's own. Record objects come from one pool per kind.
class cKWDBPackedRecord : public cKWDBTypedRecord
{
public:
    cKWDBPackedRecord(Uint32 kind, const cKWPersistResourceKey& key,
                      cKWDBSegmentPackedFile* segment);

    Uint32 GetKind() const { return mKind; }
    // Called by the segment when the record is closed or aborted: from then on every operation
    // fails. The segment reference is kept until the record goes, so that the segment never
    // releases itself in the middle of its own call.
    virtual void Detach();

protected:
    ~cKWDBPackedRecord() override = default;

    // Stored integers are little-endian: on such a host, as for floats on any, a value's own
    // bytes are its stored form, so the kinds that hold their bytes in memory copy single
    // values without the typed record's general path.
    static constexpr bool kIntegersInMemoryOrder = std::endian::native == std::endian::little;

    bool _IsLive() const { return mOpenMode != 0; }
    // Most reads and writes move one value: a copy of a known size is a single move.
    static void _CopyBytes(void* to, const void* from, Uint32 size)
    {
        switch (size)
        {
            case 1:
                std::memcpy(to, from, 1);
                break;
            case 2:
                std::memcpy(to, from, 2);
                break;
            case 4:
                std::memcpy(to, from, 4);
                break;
            case 8:
                std::memcpy(to, from, 8);
                break;
            default:
                if (size)
                    std::memcpy(to, from, size);
        }
    }

    static void* _AllocateBlock(Uint32 kind, std::size_t bytes);
    static void _FreeBlock(Uint32 kind, void* block);

    // Borrowed: the record part holds the segment's reference.
    cKWDBSegmentPackedFile* mpPackedSegment;

private:
    const Uint32 mKind;
};
