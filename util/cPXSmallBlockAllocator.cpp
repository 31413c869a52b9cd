/*
 * Serves small requests from per-class free lists that are cut out of 64 KB chunks, and large ones
 * straight from malloc. Allocate writes a header word in front of the block, and Free reads it
 * back to choose between the list and the general heap, so a pooled block must return to the
 * instance that made it. A released small block goes back to its list; chunks are given up only by
 * the destructor.
 */
#include "util/cPXSmallBlockAllocator.h"

#include "util/cPXHeapBlockSet.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace
{

// Gives 8189 blocks of the smallest class or 31 of the largest.
constexpr std::size_t kChunkBytes = 64 * 1024;

// A chunk starts with the link to the next chunk, padded to keep malloc's alignment.
constexpr std::size_t kChunkHeadBytes = 16;

// Large blocks keep the header in the last word of a 16-byte lead, so the pointer handed out has
// the alignment of malloc.
constexpr std::size_t kLargeLeadBytes = 16;

} // namespace

cPXSmallBlockAllocator::cPXSmallBlockAllocator(PXBlockSource source) : mSource(source) {}

// Pooled blocks still in use die with their chunks; large and plain heap blocks are not tracked
// here and need their own Free.
cPXSmallBlockAllocator::~cPXSmallBlockAllocator()
{
    while (mChunks)
    {
        void* next = PXFreeListNext(mChunks);
        std::free(mChunks);
        mChunks = next;
    }
}

Uint32 cPXSmallBlockAllocator::GetSizeClass(std::size_t bytes)
{
    // Tested first so that adding the header size below cannot wrap for huge requests. The limit
    // is 2044 bytes.
    if (bytes > GetClassBytes(kClassCount - 1) - kHeaderBytes)
        return kClassCount;
    // Rounds request plus header up to a power of two: 12 bytes make 15, width 4, class 1 (16
    // bytes); 13 make 16, width 5, class 2. A request of 0 gives -1, raised to 0.
    const int width = std::bit_width(bytes + kHeaderBytes - 1);
    return static_cast<Uint32>(std::max(width - 3, 0));
}

void* cPXSmallBlockAllocator::Allocate(std::size_t bytes)
{
    if (mSource == PXBlockSource::kHeap)
        return std::malloc(bytes);

    const Uint32 sizeClass = GetSizeClass(bytes);
    if (sizeClass < kClassCount)
        return _AllocateSmall(sizeClass, static_cast<Uint32>(bytes));

    if (bytes > SIZE_MAX - kLargeLeadBytes)
        return nullptr;
    auto* lead = static_cast<unsigned char*>(std::malloc(bytes + kLargeLeadBytes));
    if (!lead)
        return nullptr;
    // The size is capped at 0x7FFFFFFF so that it cannot run into the flag bit.
    const Uint32 header =
        kLargeBlockFlag | static_cast<Uint32>(std::min<std::size_t>(bytes, ~kLargeBlockFlag));
    std::memcpy(lead + kLargeLeadBytes - kHeaderBytes, &header, sizeof header);
    return lead + kLargeLeadBytes;
}

void cPXSmallBlockAllocator::Free(void* block)
{
    if (!block)
        return;
    if (mSource == PXBlockSource::kHeap)
    {
        std::free(block);
        return;
    }

    auto* header = static_cast<unsigned char*>(block) - kHeaderBytes;
    Uint32 word;
    std::memcpy(&word, header, sizeof word);
    if (word & kLargeBlockFlag)
        std::free(static_cast<unsigned char*>(block) - kLargeLeadBytes);
    else
        _FreeSmall(word >> 24, header);
}

void* cPXSmallBlockAllocator::_AllocateSmall(Uint32 sizeClass, Uint32 bytes)
{
    cPXCriticalSectionLock hold(mLock);
    if (!mFreeLists[sizeClass] && !_AddChunk(sizeClass))
        return nullptr;
    auto* header = static_cast<unsigned char*>(mFreeLists[sizeClass]);
    // The link must be read before the header word overwrites it. The class is at most 8, so bit
    // 31 stays clear and Free sees a small block.
    mFreeLists[sizeClass] = PXFreeListNext(header);
    const Uint32 word = (sizeClass << 24) | bytes;
    std::memcpy(header, &word, sizeof word);
    return header + kHeaderBytes;
}

void cPXSmallBlockAllocator::_FreeSmall(Uint32 sizeClass, void* header)
{
    cPXCriticalSectionLock hold(mLock);
    PXFreeListSetNext(header, mFreeLists[sizeClass]);
    mFreeLists[sizeClass] = header;
}

// Call with mLock held, since it changes both the chunk list and the free list.
bool cPXSmallBlockAllocator::_AddChunk(Uint32 sizeClass)
{
    auto* chunk = static_cast<unsigned char*>(std::malloc(kChunkBytes));
    if (!chunk)
        return false;
    std::memcpy(chunk, &mChunks, sizeof mChunks);
    mChunks = chunk;

    // Offset the blocks so that what follows each header is aligned to the class size, up to the
    // 16 bytes that malloc guarantees.
    const std::size_t classBytes = GetClassBytes(sizeClass);
    // For class 0 the lead is 4, so the header sits at offset 20 and the data at 24; from class 1
    // on it is 12, with the data at 32.
    const std::size_t lead = std::min<std::size_t>(classBytes, 16) - kHeaderBytes;
    unsigned char* const first = chunk + kChunkHeadBytes + lead;
    const std::size_t count = (kChunkBytes - kChunkHeadBytes - lead) / classBytes;
    unsigned char* block = first;
    for (std::size_t i = 0; i + 1 < count; ++i, block += classBytes)
        PXFreeListSetNext(block, block + classBytes);
    PXFreeListSetNext(block, mFreeLists[sizeClass]);
    mFreeLists[sizeClass] = first;
    return true;
}
