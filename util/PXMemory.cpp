#include "util/PXMemory.h"

#include "util/cPXCriticalSection.h"
#include "util/cPXHeapBlockSet.h"
#include "util/cPXSmallBlockAllocator.h"

#include <atomic>
#include <new>

namespace
{

// The program-wide allocators are made on first use, so statics of other files may allocate
// while they are constructed, and never destroyed, so statics may free while they are destroyed.
cPXSmallBlockAllocator& _ObjectAllocator()
{
    static cPXSmallBlockAllocator& allocator = *new cPXSmallBlockAllocator();
    return allocator;
}

cPXSmallBlockAllocator& _ContainerAllocator()
{
    static cPXSmallBlockAllocator& allocator = *new cPXSmallBlockAllocator();
    return allocator;
}

constexpr Uint32 kLargestBlockLog2 = 31;
// Given-back blocks up to this size wait for the next request of their size: pools give back a
// page as it empties, and handing it to the aligned heap each time churns it. Beyond the cap a
// size's blocks go back to the heap, so that a burst of frees does not hold its memory for ever.
constexpr Uint32 kLargestSpareBlockLog2 = 16;
constexpr std::size_t kSpareBytesPerSize = std::size_t{64} << 20;

// Each size's given-back blocks, linked through their first word. The sanitised builds keep
// none, so that a use after the release stays visible.
class cPXSpareBlocks
{
public:
    void* Take(Uint32 log2Bytes)
    {
        if (kPXSanitizedBuild || log2Bytes > kLargestSpareBlockLog2)
            return nullptr;
        cPXCriticalSectionLock hold(mLock);
        void* block = mHeads[log2Bytes];
        if (block)
        {
            mHeads[log2Bytes] = PXFreeListNext(block);
            --mCounts[log2Bytes];
        }
        return block;
    }
    bool Keep(void* block, Uint32 log2Bytes)
    {
        if (kPXSanitizedBuild || log2Bytes > kLargestSpareBlockLog2 || log2Bytes < kSmallestLog2)
            return false;
        cPXCriticalSectionLock hold(mLock);
        if (mCounts[log2Bytes] >= (kSpareBytesPerSize >> log2Bytes))
            return false;
        PXFreeListSetNext(block, mHeads[log2Bytes]);
        mHeads[log2Bytes] = block;
        ++mCounts[log2Bytes];
        return true;
    }

private:
    // A block holds at least its link.
    static constexpr Uint32 kSmallestLog2 = 3;
    cPXCriticalSection mLock;
    void* mHeads[kLargestSpareBlockLog2 + 1] = {};
    std::size_t mCounts[kLargestSpareBlockLog2 + 1] = {};
};

cPXSpareBlocks& _SpareBlocks()
{
    static cPXSpareBlocks& spares = *new cPXSpareBlocks();
    return spares;
}

} // namespace

void* PXAlloc(std::size_t bytes)
{
    return _ObjectAllocator().Allocate(bytes);
}

void PXFree(void* block)
{
    if (block)
        _ObjectAllocator().Free(block);
}

void* PXAllocate(std::size_t bytes)
{
    return _ContainerAllocator().Allocate(bytes);
}

void PXDeallocate(void* block)
{
    if (block)
        _ContainerAllocator().Free(block);
}

// The aligned heap is thread-safe by itself; the sized release lets a sanitiser check that a
// block goes back with the size it was made with.
void* PXAllocateBlock(Uint32 log2Bytes)
{
    if (log2Bytes > kLargestBlockLog2)
        return nullptr;
    if (void* block = _SpareBlocks().Take(log2Bytes))
        return block;
    const std::size_t bytes = std::size_t{1} << log2Bytes;
    return ::operator new (bytes, std::align_val_t{bytes}, std::nothrow);
}

void PXFreeBlock(void* block, Uint32 log2Bytes)
{
    if (!block || log2Bytes > kLargestBlockLog2 || _SpareBlocks().Keep(block, log2Bytes))
        return;
    const std::size_t bytes = std::size_t{1} << log2Bytes;
    ::operator delete (block, std::align_val_t{bytes});
}

Uint32 PXAtomicAdd(Uint32* value, Sint32 delta)
{
    const auto step = static_cast<Uint32>(delta);
    return std::atomic_ref<Uint32>(*value).fetch_add(step) + step;
}

Sint32 PXAtomicAdd(Sint32* value, Sint32 delta)
{
    const auto step = static_cast<Uint32>(delta);
    const auto old = static_cast<Uint32>(std::atomic_ref<Sint32>(*value).fetch_add(delta));
    return static_cast<Sint32>(old + step);
}
