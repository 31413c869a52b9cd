#pragma once

#include <cstddef>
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
