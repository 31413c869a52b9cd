#pragma once

#include "util/cPXCriticalSection.h"
#include "util/cPXSmallBlockAllocator.h"

// The allocator of model buffers and their data: a size-class allocator behind a lock of its
// own. The program-wide one is reached through VYRModelAlloc and VYRModelFree.
class cVYRModelAllocator
{
public:
    explicit cVYRModelAllocator(PXBlockSource source = PXDefaultBlockSource()) : mBlocks(source) {}

    void* Allocate(Uint32 size);
    // Null does nothing; the block's own header tells its class.
    void Free(void* block);

private:
    cPXCriticalSection mLock;
    cPXSmallBlockAllocator mBlocks;
};

void* VYRModelAlloc(Uint32 size);
// The size is not consulted.
void VYRModelFree(void* block, Uint32 size);
