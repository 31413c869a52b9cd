#include "util/cPXHeapBlockSet.h"

#include <cstdlib>
#include <new>

cPXHeapBlockSet::~cPXHeapBlockSet()
{
    for (void* block : mBlocks)
        std::free(block);
}

void* cPXHeapBlockSet::Allocate(std::size_t bytes)
{
    void* block = std::malloc(bytes);
    if (!block)
        return nullptr;
    try
    {
        mBlocks.insert(block);
    }
    catch (const std::bad_alloc&)
    {
        std::free(block);
        return nullptr;
    }
    return block;
}

void cPXHeapBlockSet::Free(void* block)
{
    mBlocks.erase(block);
    std::free(block);
}
