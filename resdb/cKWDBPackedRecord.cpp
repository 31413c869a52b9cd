#include "resdb/cKWDBPackedRecord.h"

#include "resdb/cKWDBSegmentPackedFile.h"
#include "util/cPXFixedPool.h"

#include <mutex>
#include <new>

namespace
{

constexpr Uint32 kKindCount = 3;

// Records are made and destroyed on any thread, and the pools take no lock of their own.
struct sRecordPool
{
    std::mutex lock;
    cPXFixedPool* pool = nullptr;
};

sRecordPool& _PoolOf(Uint32 kind)
{
    static sRecordPool pools[kKindCount];
    return pools[kind - 1];
}

// A few blocks of each kind that a thread gave back, for its next records: opening, reading and
// closing one record after another then takes no lock. The store is plain data, so it is there
// for the thread's whole life; a second object, made on the store's first use, gives the blocks
// back when the thread ends, and from then on the thread's blocks go straight to their pools.
struct sThreadBlocks
{
    static constexpr Uint32 kKept = 4;

    void* blocks[kKindCount][kKept];
    Uint32 counts[kKindCount];
    bool used;
    bool retired;
};

thread_local sThreadBlocks tThreadBlocks;

struct sThreadBlocksReturn
{
    ~sThreadBlocksReturn()
    {
        if (!store)
            return;
        store->retired = true;
        for (Uint32 kind = 1; kind <= kKindCount; ++kind)
        {
            sRecordPool& entry = _PoolOf(kind);
            std::lock_guard<std::mutex> guard(entry.lock);
            for (Uint32& count = store->counts[kind - 1]; count > 0; --count)
                entry.pool->Free(store->blocks[kind - 1][count - 1]);
        }
    }

    sThreadBlocks* store = nullptr;
};

thread_local sThreadBlocksReturn tThreadBlocksReturn;

// Whether the thread may keep one more block of the kind.
bool _KeepsBlock(sThreadBlocks& kept, Uint32 kind)
{
    if (kept.retired || kept.counts[kind - 1] == sThreadBlocks::kKept)
        return false;
    if (!kept.used)
    {
        tThreadBlocksReturn.store = &kept;
        kept.used = true;
    }
    return true;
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
    sThreadBlocks& kept = tThreadBlocks;
    if (Uint32& count = kept.counts[kind - 1]; count > 0)
        return kept.blocks[kind - 1][--count];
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
    if (sThreadBlocks& kept = tThreadBlocks; _KeepsBlock(kept, kind))
    {
        kept.blocks[kind - 1][kept.counts[kind - 1]++] = block;
        return;
    }
    sRecordPool& entry = _PoolOf(kind);
    std::lock_guard<std::mutex> guard(entry.lock);
    entry.pool->Free(block);
}
