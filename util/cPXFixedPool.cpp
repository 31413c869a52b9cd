#include "util/cPXFixedPool.h"

#include "util/cPXHeapBlockSet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

// A chunk starts with the link to the next chunk, padded to keep malloc's alignment.
constexpr std::size_t kChunkLinkBytes = 16;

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
        mHeapBlocks = new cPXHeapBlockSet;
}

cPXFixedPool::~cPXFixedPool()
{
    while (mChunks)
    {
        void* next = PXFreeListNext(mChunks);
        std::free(mChunks);
        mChunks = next;
    }
    delete mHeapBlocks;
}

Uint32 cPXFixedPool::GetBlocksPerChunk(Uint32 blockBytes)
{
    if (blockBytes < 512)
        return 128;
    return blockBytes < 2048 ? 32 : 16;
}

void* cPXFixedPool::_AllocateByGrowing()
{
    if (mHeapBlocks)
        return mHeapBlocks->Allocate(mBlockBytes);
    if (!_Grow())
        return nullptr;
    void* block = mFreeList;
    mFreeList = PXFreeListNext(block);
    return block;
}

void cPXFixedPool::_FreeToHeap(void* block)
{
    if (block)
        mHeapBlocks->Free(block);
}

bool cPXFixedPool::_Grow()
{
    auto* chunk = static_cast<unsigned char*>(std::malloc(kChunkLinkBytes + mChunkBytes));
    if (!chunk)
        return false;
    PXFreeListSetNext(chunk, mChunks);
    mChunks = chunk;
    ++mChunkCount;

    // Thread the new blocks in ascending order in front of the (empty) free list.
    unsigned char* block = chunk + kChunkLinkBytes;
    const std::size_t count = mChunkBytes / mBlockBytes;
    for (std::size_t i = 1; i < count; ++i, block += mBlockBytes)
        PXFreeListSetNext(block, block + mBlockBytes);
    PXFreeListSetNext(block, mFreeList);
    mFreeList = chunk + kChunkLinkBytes;
    return true;
}
