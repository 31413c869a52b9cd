#include "resdb/cKWDBPackedRecord.h"

#include "resdb/cKWDBSegmentPackedFile.h"
#include "util/cPXFixedPool.h"

#include <mutex>
#include <new>

namespace
{

// Records are made and destroyed on any thread, and the pools take no lock of their own.
struct sRecordPool
{
    std::mutex lock;
    cPXFixedPool* pool = nullptr;
};

sRecordPool& _PoolOf(Uint32 kind)
{
    static sRecordPool pools[3];
    return pools[kind - 1];
}

} // namespace

cKWDBPackedRecord::cKWDBPackedRecord(Uint32 kind, const cKWPersistResourceKey& key,
                                     cKWDBSegmentPackedFile* segment)
    : cKWDBTypedRecord(key, segment->GetDBSegment(), true), mpPackedSegment(segment), mKind(kind)
{
}

void cKWDBPackedRecord::Detach()
{
    mOpenMode = 0;
}

void* cKWDBPackedRecord::_AllocateBlock(Uint32 kind, std::size_t bytes)
{
    sRecordPool& entry = _PoolOf(kind);
    std::lock_guard<std::mutex> guard(entry.lock);
    // Each kind is a final class, so its pool serves one size. The pools live as long as the
    // program, since a record may be released by whoever holds it last.
    if (!entry.pool)
        entry.pool = new cPXFixedPool(static_cast<Uint32>(bytes));
    void* block = entry.pool->Allocate();
    if (!block)
        throw std::bad_alloc();
    return block;
}

void cKWDBPackedRecord::_FreeBlock(Uint32 kind, void* block)
{
    sRecordPool& entry = _PoolOf(kind);
    std::lock_guard<std::mutex> guard(entry.lock);
    entry.pool->Free(block);
}
