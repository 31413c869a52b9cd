#pragma once

#include "util/cPXFixedSizePool.h"

#include <cstddef>
#include <new>

// The operator new and delete of a class with a pool of its own.
inline void* VYRPooledNew(cPXFixedSizePool& pool, std::size_t bytes)
{
    if (void* block = pool.AllocateSized(bytes))
        return block;
    throw std::bad_alloc();
}
inline void VYRPooledDelete(cPXFixedSizePool& pool, void* block, std::size_t bytes) noexcept
{
    pool.FreeSized(block, bytes);
}

// Gives a class a process-wide pool of its own, one object a block, in pages of 2^tLog2PageBytes
// bytes holding at most tBlocksPerPage blocks (fewer when the objects do not fit); a full page
// takes requests again once three quarters of its blocks are in use. A request of another size
// (a class built on it) goes to the program allocator.
template <typename tClass, Uint32 tLog2PageBytes, Uint32 tBlocksPerPage>
class cVYRPooled
{
public:
    static void* operator new(std::size_t bytes) { return VYRPooledNew(GetPool(), bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept
    {
        VYRPooledDelete(GetPool(), block, bytes);
    }
    static cPXFixedSizePool& GetPool()
    {
        static cPXFixedSizePool pool(sizeof(tClass), tLog2PageBytes, tBlocksPerPage,
                                     cPXFixedSizePool::kThreeQuarters);
        return pool;
    }
};

// Pages of 16 KB.
constexpr Uint32 kVYRPoolPage16K = 14;
