#pragma once

#include "resdb/cKWDBTypedRecord.h"

#include <cstddef>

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

    bool _IsLive() const { return mOpenMode != 0; }

    static void* _AllocateBlock(Uint32 kind, std::size_t bytes);
    static void _FreeBlock(Uint32 kind, void* block);

    // Borrowed: the record part holds the segment's reference.
    cKWDBSegmentPackedFile* mpPackedSegment;

private:
    const Uint32 mKind;
};
