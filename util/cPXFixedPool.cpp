#include "util/cPXFixedPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

struct cPXFixedPool::cHeapBlocks
{
    std::unordered_set<void*> mBlocks;
};

namespace
{

// A chunk starts with the link to the next chunk, padded to keep malloc's alignment.
constexpr std::size_t kChunkLinkBytes = 16;

// Links run through the first word of a block; block sizes need not be a multiple of the pointer
// size, so the link is copied rather than stored through a pointer.
void* _NextOf(const void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void _SetNext(void* block, void* next)
{
    std::memcpy(block, &next, sizeof next);
}

Uint32 _Stride(Uint32 blockBytes)
{
    return std::max<Uint32>(blockBytes, sizeof(void*));
}

} // namespace

cPXFixedPool::cPXFixedPool(Uint32 blockBytes, PXBlockSource source)
    : mSource(source), mBlockBytes(_Stride(blockBytes)),
      mChunkBytes(std::size_t{GetBlocksPerChunk(blockBytes)} * _Stride(blockBytes))
{
    if (mSource == PXBlockSource::kHeap)
        mHeapBlocks = new cHeapBlocks;
}

cPXFixedPool::~cPXFixedPool()
{
    while (mChunks)
    {
        void* next = _NextOf(mChunks);
        std::free(mChunks);
        mChunks = next;
    }
    if (mHeapBlocks)
    {
        for (void* block : mHeapBlocks->mBlocks)
            std::free(block);
        delete mHeapBlocks;
    }
}

Uint32 cPXFixedPool::GetBlocksPerChunk(Uint32 blockBytes)
{
    if (blockBytes < 512)
        return 128;
    return blockBytes < 2048 ? 32 : 16;
}

void* cPXFixedPool::Allocate()
{
    if (mHeapBlocks)
    {
        void* block = std::malloc(mBlockBytes);
        try
        {
            if (block)
                mHeapBlocks->mBlocks.insert(block);
        }
        catch (const std::bad_alloc&)
        {
            std::free(block);
            return nullptr;
        }
        return block;
    }

    if (!mFreeList && !_Grow())
        return nullptr;
    void* block = mFreeList;
    mFreeList = _NextOf(block);
    return block;
}

void cPXFixedPool::Free(void* block)
{
    if (!block)
        return;
    if (mHeapBlocks)
    {
        mHeapBlocks->mBlocks.erase(block);
        std::free(block);
        return;
    }
    _SetNext(block, mFreeList);
    mFreeList = block;
}

bool cPXFixedPool::_Grow()
{
    auto* chunk = static_cast<unsigned char*>(std::malloc(kChunkLinkBytes + mChunkBytes));
    if (!chunk)
        return false;
    _SetNext(chunk, mChunks);
    mChunks = chunk;
    ++mChunkCount;

    // Thread the new blocks in ascending order in front of the (empty) free list.
    unsigned char* block = chunk + kChunkLinkBytes;
    const std::size_t count = mChunkBytes / mBlockBytes;
    for (std::size_t i = 1; i < count; ++i, block += mBlockBytes)
        _SetNext(block, block + mBlockBytes);
    _SetNext(block, mFreeList);
    mFreeList = chunk + kChunkLinkBytes;
    return true;
}
