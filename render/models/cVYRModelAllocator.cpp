/*
 * Serves model buffers from one program-wide allocator, built on first use, and holds its lock
 * around the allocation or free so that threads can share it.
 */
#include "render/models/cVYRModelAllocator.h"

namespace
{

cVYRModelAllocator& _ModelAllocator()
{
    static cVYRModelAllocator allocator;
    return allocator;
}

} // namespace

void* cVYRModelAllocator::Allocate(Uint32 size)
{
    const cPXCriticalSectionLock lock(mLock);
    return mBlocks.Allocate(size);
}

void cVYRModelAllocator::Free(void* block)
{
    if (!block)
        return;
    const cPXCriticalSectionLock lock(mLock);
    mBlocks.Free(block);
}

void* VYRModelAlloc(Uint32 size)
{
    return _ModelAllocator().Allocate(size);
}

void VYRModelFree(void* block, Uint32)
{
    _ModelAllocator().Free(block);
}
