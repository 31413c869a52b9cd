#pragma once

#include "util/PXMemory.h"

// A free-list pool of equal-sized blocks, grown by whole chunks and shrunk only when the pool is
// destroyed. A given-back block goes to the front of the free list, its first word linking to
// the previous head, so the next request gets it again. The pool takes no lock. With the heap
// source it hands out one heap block per request; either way the destructor gives back every
// block.
class cPXHeapBlockSet;

class cPXFixedPool
{
public:
    explicit cPXFixedPool(Uint32 blockBytes, PXBlockSource source = PXDefaultBlockSource());
    ~cPXFixedPool();
    cPXFixedPool(const cPXFixedPool&) = delete;
    cPXFixedPool& operator=(const cPXFixedPool&) = delete;

    // Null when the pool cannot grow. Free accepts null. Inline up to growing and the heap
    // source, as node pools take and give a block for every node.
    void* Allocate()
    {
        // With the heap source the free list stays empty.
        void* block = mFreeList;
        if (!block)
            return _AllocateByGrowing();
        mFreeList = PXFreeListNext(block);
        return block;
    }
    void Free(void* block)
    {
        if (!block || mHeapBlocks)
        {
            _FreeToHeap(block);
            return;
        }
        PXFreeListSetNext(block, mFreeList);
        mFreeList = block;
    }

    // Blocks below 512 bytes grow by 128 a chunk, below 2048 by 32, larger ones by 16.
    static Uint32 GetBlocksPerChunk(Uint32 blockBytes);
    Uint32 GetBlockBytes() const { return mBlockBytes; }
    std::size_t GetChunkBytes() const { return mChunkBytes; }
    Uint32 GetChunkCount() const { return mChunkCount; }
    PXBlockSource GetSource() const { return mSource; }

private:
    bool _Grow();
    // A heap block, or the first block of a new chunk.
    void* _AllocateByGrowing();
    // Gives a heap-source block back; null does nothing.
    void _FreeToHeap(void* block);

    const PXBlockSource mSource;
    const Uint32 mBlockBytes;
    const std::size_t mChunkBytes;
    void* mChunks = nullptr;
    void* mFreeList = nullptr;
    Uint32 mChunkCount = 0;
    cPXHeapBlockSet* mHeapBlocks = nullptr;
};
