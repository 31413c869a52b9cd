#pragma once

#include "util/cPXFixedPool.h"

#include <cstddef>
#include <memory>
#include <new>

// The nodes of one node-based container: single objects of the first size asked for come from a
// free-list pool, and everything else (bucket arrays, objects of other sizes) from the heap. A
// container that fills and empties by the thousand then costs no heap call per node. It takes
// no lock, so whoever serialises the container serialises the pool; it must outlive the
// container.
class cKWNodePool
{
public:
    cKWNodePool() = default;
    cKWNodePool(const cKWNodePool&) = delete;
    cKWNodePool& operator=(const cKWNodePool&) = delete;

    // Throws std::bad_alloc, as a container expects of its allocator. Inline, as a container
    // takes one for every node.
    void* Allocate(std::size_t bytes)
    {
        if (bytes != mNodeBytes || !mpPool)
            return _AllocateFirstOrOther(bytes);
        void* block = mpPool->Allocate();
        if (!block)
            throw std::bad_alloc();
        ++mLiveCount;
        return block;
    }
    void Free(void* block, std::size_t bytes)
    {
        if (bytes != mNodeBytes)
        {
            ::operator delete(block);
            return;
        }
        mpPool->Free(block);
        --mLiveCount;
    }
    // Gives the pool's memory back when none of its blocks is in use.
    void Trim();

private:
    // Makes the pool on the first request of its size; other sizes come from the heap.
    void* _AllocateFirstOrOther(std::size_t bytes);

    std::unique_ptr<cPXFixedPool> mpPool;
    std::size_t mNodeBytes = 0;
    std::size_t mLiveCount = 0;
};

// The allocator that draws a container's nodes from a cKWNodePool.
template <typename T>
class tKWNodeAllocator
{
public:
    using value_type = T;

    explicit tKWNodeAllocator(cKWNodePool& pool) noexcept : mpPool(&pool) {}
    template <typename U>
    tKWNodeAllocator(const tKWNodeAllocator<U>& other) noexcept : mpPool(other.GetPool())
    {
    }

    T* allocate(std::size_t count)
    {
        if (count == 1 && alignof(T) <= alignof(std::max_align_t))
            return static_cast<T*>(mpPool->Allocate(sizeof(T)));
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* block, std::size_t count) noexcept
    {
        if (count == 1 && alignof(T) <= alignof(std::max_align_t))
            mpPool->Free(block, sizeof(T));
        else
            std::allocator<T>().deallocate(block, count);
    }

    cKWNodePool* GetPool() const noexcept { return mpPool; }

    template <typename U>
    bool operator==(const tKWNodeAllocator<U>& other) const noexcept
    {
        return mpPool == other.GetPool();
    }

private:
    cKWNodePool* mpPool;
};
