#pragma once

#include "util/PXMemory.h"

#include <new>

// A base that a class opts into so that new and delete of its objects go through the program
// allocator. The plain new throws std::bad_alloc when memory runs out; new (std::nothrow) gives
// null.
class cPXHeapAllocated
{
public:
    static void* operator new(std::size_t bytes)
    {
        if (void* block = PXAlloc(bytes))
            return block;
        throw std::bad_alloc();
    }
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
    {
        return PXAlloc(bytes);
    }
    static void* operator new(std::size_t, void* place) noexcept { return place; }

    static void operator delete(void* block) noexcept { PXFree(block); }
    static void operator delete(void* block, const std::nothrow_t&) noexcept { PXFree(block); }
    static void operator delete(void*, void*) noexcept {}
};
