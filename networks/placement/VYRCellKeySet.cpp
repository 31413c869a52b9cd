#include "networks/placement/VYRCellKeySet.h"

namespace
{
constexpr size_t kKeyNodeChunkBlocks = 256;
} // namespace

cVYRKeyNodePool::~cVYRKeyNodePool()
{
    for (sBlock* chunk : mChunks)
        delete[] chunk;
}

void cVYRKeyNodePool::_Grow()
{
    sBlock* chunk = new sBlock[kKeyNodeChunkBlocks];
    mChunks.push_back(chunk);
    for (size_t i = kKeyNodeChunkBlocks; i-- > 0;)
        Free(chunk + i);
}
