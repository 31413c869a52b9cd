#pragma once

#include <cstddef>
#include <cstring>
#include <unordered_set>

// The heap path of the pools in sanitised builds: one heap block per request, so AddressSanitizer
// sees every overrun, with every block remembered so that destroying the pool still gives all of
// them back.
class cPXHeapBlockSet
{
public:
    cPXHeapBlockSet() = default;
    ~cPXHeapBlockSet();
    cPXHeapBlockSet(const cPXHeapBlockSet&) = delete;
    cPXHeapBlockSet& operator=(const cPXHeapBlockSet&) = delete;

    // Null when memory runs out.
    void* Allocate(std::size_t bytes);
    void Free(void* block);

private:
    std::unordered_set<void*> mBlocks;
};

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
