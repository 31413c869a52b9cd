/*
 * Hands out fixed-size blocks and counts those in use, so that the pool is replaced only when none
 * is out.
 */
#include "gfx/platform/cKWInputMessagePool.h"

cKWInputMessagePool::cKWInputMessagePool(Uint32 blockBytes)
    : mBlockBytes(blockBytes), mpPool(std::make_unique<cPXFixedPool>(blockBytes))
{
}

void* cKWInputMessagePool::Take()
{
    void* block = mpPool->Allocate();
    if (block)
        ++mBlocksOut;
    return block;
}

void cKWInputMessagePool::Give(void* block)
{
    if (!block)
        return;
    mpPool->Free(block);
    --mBlocksOut;
}

bool cKWInputMessagePool::SetSource(PXBlockSource source)
{
    // A block still out would otherwise be given back to a pool it did not come from.
    if (mBlocksOut != 0)
        return false;
    mpPool = std::make_unique<cPXFixedPool>(mBlockBytes, source);
    return true;
}
