#pragma once

#include "platform/PXBuild.h"
#include "util/PXTypes.h"

#include <cstring>

// Where the pools and size-class allocators take the blocks they hand out. Pooled blocks share
// pages, so a sanitiser cannot see an overrun between neighbours; the sanitised builds therefore
// hand out one heap block per request, and tests ask for the pooled path by name.
enum class PXBlockSource
{
    kPooled,
    kHeap,
};

constexpr PXBlockSource PXDefaultBlockSource()
{
    return kPXSanitizedBuild ? PXBlockSource::kHeap : PXBlockSource::kPooled;
}

// The program-wide allocator of objects, buffers and list nodes. Null when memory runs out;
// PXFree accepts null.
void* PXAlloc(std::size_t bytes);
void PXFree(void* block);

// The second program-wide size-class allocator, kept apart for the storage of strings and
// containers.
void* PXAllocate(std::size_t bytes);
void PXDeallocate(void* block);

// A block of 2^log2Bytes bytes aligned to its own size (log2Bytes below 32), given back with the
// same log2Bytes. Null when it cannot be had.
void* PXAllocateBlock(Uint32 log2Bytes);
void PXFreeBlock(void* block, Uint32 log2Bytes);

// Adds delta as one atomic step and returns the new value (wrapping around).
Uint32 PXAtomicAdd(Uint32* value, Sint32 delta);
Sint32 PXAtomicAdd(Sint32* value, Sint32 delta);

// Free lists run through the first bytes of a block. Blocks need not be aligned for a pointer,
// so the link is copied rather than stored through one. Inline, as every pooled allocation
// takes one.
inline void* PXFreeListNext(const void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

inline void PXFreeListSetNext(void* block, void* next)
{
    std::memcpy(block, &next, sizeof next);
}
