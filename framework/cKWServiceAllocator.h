#pragma once

#include "framework/cKWMemoryService.h"

#include <cstddef>
#include <limits>
#include <new>

// A standard-container allocator over the memory allocator service, for containers whose nodes
// are built in one subsystem and freed in another.
template <typename T>
class cKWServiceAllocator
{
public:
    using value_type = T;

    cKWServiceAllocator() noexcept = default;
    template <typename U>
    cKWServiceAllocator(const cKWServiceAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        void* block = KWServiceAllocate(count * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { KWServiceFree(block); }

    template <typename U>
    bool operator==(const cKWServiceAllocator<U>&) const noexcept
    {
        return true;
    }
};
