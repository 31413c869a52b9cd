#pragma once

#include "util/PXTypes.h"

#include <cstddef>
#include <functional>
#include <new>
#include <unordered_set>
#include <vector>

// Blocks of one small size for the nodes of a tool's key sets. A drag fills and empties those
// sets by the hundred; a free list hands the same blocks back each time. Counted: every
// allocator holding the pool keeps it, so a set may outlive the tool that made it. Used by one
// thread at a time, as the tool is.
class cVYRKeyNodePool
{
public:
    static constexpr size_t kBlockSize = 16;

    cVYRKeyNodePool() = default;
    cVYRKeyNodePool(const cVYRKeyNodePool&) = delete;
    cVYRKeyNodePool& operator=(const cVYRKeyNodePool&) = delete;

    void AddRef() { ++mRefCount; }
    void Release()
    {
        if (--mRefCount == 0)
            delete this;
    }
    void* Allocate()
    {
        if (!mpFree)
            _Grow();
        sBlock* block = mpFree;
        mpFree = block->next;
        return block;
    }
    void Free(void* pointer)
    {
        sBlock* block = static_cast<sBlock*>(pointer);
        block->next = mpFree;
        mpFree = block;
    }

private:
    union sBlock
    {
        sBlock* next;
        alignas(std::max_align_t) unsigned char bytes[kBlockSize];
    };
    ~cVYRKeyNodePool();
    void _Grow();

    Uint32 mRefCount = 0;
    sBlock* mpFree = nullptr;
    std::vector<sBlock*> mChunks;
};

// Takes single nodes that fit a block from the pool and everything else (bucket arrays) from
// the heap; without a pool it is the plain heap allocator. A copy of a set starts on the heap.
template <typename T>
class cVYRKeyNodeAllocator
{
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    cVYRKeyNodeAllocator() = default;
    explicit cVYRKeyNodeAllocator(cVYRKeyNodePool* pool) : mpPool(pool) { _Hold(); }
    cVYRKeyNodeAllocator(const cVYRKeyNodeAllocator& other) : mpPool(other.mpPool) { _Hold(); }
    template <typename U>
    cVYRKeyNodeAllocator(const cVYRKeyNodeAllocator<U>& other) : mpPool(other.GetPool())
    {
        _Hold();
    }
    cVYRKeyNodeAllocator& operator=(const cVYRKeyNodeAllocator& other)
    {
        cVYRKeyNodePool* previous = mpPool;
        mpPool = other.mpPool;
        _Hold();
        if (previous)
            previous->Release();
        return *this;
    }
    ~cVYRKeyNodeAllocator()
    {
        if (mpPool)
            mpPool->Release();
    }

    T* allocate(size_t n)
    {
        if (_Pooled(n))
            return static_cast<T*>(mpPool->Allocate());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* pointer, size_t n)
    {
        if (_Pooled(n))
            mpPool->Free(pointer);
        else
            ::operator delete(pointer);
    }
    cVYRKeyNodeAllocator select_on_container_copy_construction() const
    {
        return cVYRKeyNodeAllocator();
    }
    cVYRKeyNodePool* GetPool() const { return mpPool; }
    template <typename U>
    bool operator==(const cVYRKeyNodeAllocator<U>& other) const
    {
        return mpPool == other.GetPool();
    }

private:
    bool _Pooled(size_t n) const
    {
        return mpPool && n == 1 && sizeof(T) <= cVYRKeyNodePool::kBlockSize &&
               alignof(T) <= alignof(std::max_align_t);
    }
    void _Hold()
    {
        if (mpPool)
            mpPool->AddRef();
    }

    cVYRKeyNodePool* mpPool = nullptr;
};

// The packed cell keys and vertex ids a tool collects, in the standard set's own order.
using tVYRCellKeySet = std::unordered_set<Uint32, std::hash<Uint32>, std::equal_to<Uint32>,
                                          cVYRKeyNodeAllocator<Uint32>>;
