#include "resdb/cKWNodePool.h"

void* cKWNodePool::_AllocateFirstOrOther(std::size_t bytes)
{
    // The node size is settled once, so a heap block is never taken for a pool block.
    if (mNodeBytes == 0)
        mNodeBytes = bytes;
    if (bytes != mNodeBytes)
        return ::operator new(bytes);
    mpPool = std::make_unique<cPXFixedPool>(static_cast<Uint32>(bytes));
    return Allocate(bytes);
}

void cKWNodePool::Trim()
{
    if (mLiveCount == 0)
        mpPool.reset();
}
