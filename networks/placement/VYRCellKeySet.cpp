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

void cVYRIndexBits::AddRun(size_t first, size_t last)
{
    if (mBits.size() <= last / 64)
        mBits.resize(last / 64 + 1, 0);
    for (size_t word = first / 64; word <= last / 64; ++word)
    {
        const size_t low = word == first / 64 ? first % 64 : 0;
        const size_t high = word == last / 64 ? last % 64 : 63;
        if (mBits[word] == 0)
            mWords.push_back(word);
        mBits[word] |= (~Uint64(0) >> (63 - high)) & (~Uint64(0) << low);
    }
}

void cVYRIndexBits::Clear()
{
    for (size_t word : mWords)
        mBits[word] = 0;
    mWords.clear();
}

void cVYRKeyNodePool::_Grow()
{
    sBlock* chunk = new sBlock[kKeyNodeChunkBlocks];
    mChunks.push_back(chunk);
    for (size_t i = kKeyNodeChunkBlocks; i-- > 0;)
        Free(chunk + i);
}
