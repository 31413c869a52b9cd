#pragma once

#include "util/PXMemory.h"
#include "util/cPXCriticalSection.h"

// The size-class allocator: nine classes of 8, 16, ... 2048 bytes. A block starts with a 32-bit
// header, (class << 24) | request size, just before the pointer handed out, so the class sits in
// the byte before the block. Requests that do not fit the largest class with their header come
// from the general heap and carry kLargeBlockFlag instead. Every pooled allocation and release
// takes the instance's own lock, so an instance may be shared between threads. With the heap
// source an instance hands out plain heap blocks without a header.
class cPXSmallBlockAllocator
{
public:
    static constexpr Uint32 kClassCount = 9;
    static constexpr Uint32 kHeaderBytes = 4;
    static constexpr Uint32 kLargeBlockFlag = 0x80000000;

    explicit cPXSmallBlockAllocator(PXBlockSource source = PXDefaultBlockSource());
    ~cPXSmallBlockAllocator();
    cPXSmallBlockAllocator(const cPXSmallBlockAllocator&) = delete;
    cPXSmallBlockAllocator& operator=(const cPXSmallBlockAllocator&) = delete;

    // Null when memory runs out. Free accepts null.
    void* Allocate(std::size_t bytes);
    void Free(void* block);

    // For callers that need several operations to be one step.
    void Lock() { mLock.Lock(); }
    void Unlock() { mLock.Unlock(); }

    // The class that serves a request of this size; kClassCount when it goes to the general heap.
    static Uint32 GetSizeClass(std::size_t bytes);
    static std::size_t GetClassBytes(Uint32 sizeClass) { return std::size_t{8} << sizeClass; }
    PXBlockSource GetSource() const { return mSource; }

private:
    void* _AllocateSmall(Uint32 sizeClass, Uint32 bytes);
    void _FreeSmall(Uint32 sizeClass, void* header);
    bool _AddChunk(Uint32 sizeClass);

    const PXBlockSource mSource;
    cPXCriticalSection mLock;
    void* mFreeLists[kClassCount] = {};
    void* mChunks = nullptr;
};
