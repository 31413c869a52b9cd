#pragma once

#include "util/PXMemory.h"

#include <cstddef>
#include <cstdint>

// A pool of equal-sized blocks in pages of a power-of-two size aligned on that size, so that the
// page of a block is found by masking its address. The pages with free blocks form a ring whose
// current page serves requests; a page that runs out leaves it for the ring of full pages, its
// count marked with kFullFlag, and comes back once its count falls to the return count. An
// emptied page goes back to the block allocator unless it is the only page of its ring. The pool
// takes no lock. With the heap source it hands out one heap block per request and has no pages;
// either way the destructor gives back every block.
class cPXHeapBlockSet;

class cPXFixedSizePool
{
public:
    // The header at the start of every page; the blocks follow it.
    struct Page
    {
        Page* mPrevious;
        Page* mNext;
        void* mFreeHead;
        Uint32 mCount; // blocks in use, plus kFullFlag while the page is in the full ring
        // Blocks from this index on were never handed out: their free-list links are implied
        // (each the next block in address order), so a new page is not written through.
        Uint32 mUntouched;
    };

    static constexpr Uint32 kFullFlag = 0x40000000;
    // The first block follows the header at an offset that keeps malloc's alignment.
    static constexpr std::size_t kFirstBlockOffset = (sizeof(Page) + 15) & ~std::size_t{15};

    // The log2 size of the smallest page, no smaller than 2^minimumLog2, that holds that many
    // blocks of the given size after the page header.
    static constexpr Uint32 SmallestPageLog2(std::size_t blockBytes, Uint32 blocks,
                                             Uint32 minimumLog2)
    {
        const std::size_t stride = blockBytes < sizeof(void*) ? sizeof(void*) : blockBytes;
        Uint32 log2 = minimumLog2;
        while ((std::size_t{1} << log2) < kFirstBlockOffset + blocks * stride)
            ++log2;
        return log2;
    }
    static constexpr Uint32 kAsManyAsFit = 0;
    static constexpr Uint32 kThreeQuarters = 0xFFFFFFFF;

    // The page holds blocksPerPage blocks, or as many as fit; a full page rejoins the ring when
    // its count falls to returnCount, by default three quarters of the blocks, rounded down.
    cPXFixedSizePool(Uint32 blockBytes, Uint32 log2PageBytes, Uint32 blocksPerPage = kAsManyAsFit,
                     Uint32 returnCount = kThreeQuarters,
                     PXBlockSource source = PXDefaultBlockSource());
    ~cPXFixedSizePool();
    cPXFixedSizePool(const cPXFixedSizePool&) = delete;
    cPXFixedSizePool& operator=(const cPXFixedSizePool&) = delete;

    // Null when no page can be made. Free accepts null. Inline up to a change of pages, as
    // pooled objects are made and dropped by the thousand.
    void* Allocate()
    {
        Page* page = mCurrent;
        void* block = page ? page->mFreeHead : nullptr;
        return block ? _Take(page, block) : _AllocateFromNextPage();
    }
    void Free(void* block)
    {
        if (!block)
            return;
        if (mHeapBlocks)
        {
            _FreeHeapBlock(block);
            return;
        }
        Page* page = GetPage(block);
        PXFreeListSetNext(block, page->mFreeHead);
        page->mFreeHead = block;
        const Uint32 count = --page->mCount;
        if (count == 0 || ((count & kFullFlag) && (count & ~kFullFlag) <= mReturnCount))
            _Settle(page);
    }

    // For a class with a pool of its own: a request of exactly the block size is pooled, any
    // other size (a larger derived class) goes to the program allocator.
    void* AllocateSized(std::size_t bytes)
    {
        return bytes == mBlockBytes ? Allocate() : PXAlloc(bytes);
    }
    void FreeSized(void* block, std::size_t bytes)
    {
        if (bytes == mBlockBytes)
            Free(block);
        else
            PXFree(block);
    }

    // Moves the exhausted current page to the full ring, makes the next page with free blocks
    // current (making one when there is none) and returns its free-list head.
    void* NextPage();
    // Takes a page out of the full ring, clears its flag and links it after the current page.
    void PageNotFull(Page* page);
    // Unlinks a page from its ring and gives it back to the block allocator.
    void FreePage(Page* page);
    // Gives back every page of the ring that the page belongs to.
    void FreeAllPages(Page* ring);

    Page* GetCurrentPage() const { return mCurrent; }
    Page* GetFullRing() const { return mFullRing; }
    Page* GetPage(const void* block) const
    {
        const auto mask = ~((std::uintptr_t{1} << mLog2PageBytes) - 1);
        return reinterpret_cast<Page*>(reinterpret_cast<std::uintptr_t>(block) & mask);
    }
    Uint32 GetBlockBytes() const { return mBlockBytes; }
    Uint32 GetBlocksPerPage() const { return mBlocksPerPage; }
    Uint32 GetReturnCount() const { return mReturnCount; }
    PXBlockSource GetSource() const { return mSource; }

private:
    static constexpr Uint32 kPrefetchBlocksAhead = 4;
    // At most this much of a block is asked for ahead: a large object's constructor rarely
    // writes all of it.
    static constexpr std::size_t kPrefetchBytes = 256;
    static constexpr std::size_t kCacheLineBytes = 64;

    static void _PrefetchBlock(const unsigned char* block, std::size_t bytes)
    {
        const std::size_t span = bytes < kPrefetchBytes ? bytes : kPrefetchBytes;
        for (std::size_t offset = 0; offset < span; offset += kCacheLineBytes)
            __builtin_prefetch(block + offset, 1);
    }
    static std::size_t _BlockStride(Uint32 blockBytes)
    {
        return blockBytes < sizeof(void*) ? sizeof(void*) : blockBytes;
    }
    // Hands out the page's free block and moves its free head on.
    void* _Take(Page* page, void* block)
    {
        const std::size_t stride = _BlockStride(mBlockBytes);
        auto* untouched =
            reinterpret_cast<unsigned char*>(page) + kFirstBlockOffset + page->mUntouched * stride;
        if (block == untouched)
        {
            // Never-used blocks go out in address order: asking for the memory of one a few
            // ahead spares a run of new objects the wait for each one's lines.
            if (page->mUntouched + kPrefetchBlocksAhead < mBlocksPerPage)
                _PrefetchBlock(untouched + kPrefetchBlocksAhead * stride, stride);
            page->mFreeHead = ++page->mUntouched < mBlocksPerPage ? untouched + stride : nullptr;
        }
        else
            page->mFreeHead = PXFreeListNext(block);
        ++page->mCount;
        return block;
    }
    // The heap's block, or a block of the next page with room.
    void* _AllocateFromNextPage();
    void _FreeHeapBlock(void* block);
    // A full page that fell to the return count rejoins the ring; an emptied page goes back
    // unless it is the only one of its ring.
    void _Settle(Page* page);
    Page* _MakePage();
    void _ReleasePage(Page* page);

    const PXBlockSource mSource;
    const Uint32 mBlockBytes;
    const Uint32 mLog2PageBytes;
    Uint32 mBlocksPerPage = 0;
    Uint32 mReturnCount = 0;
    Page* mCurrent = nullptr;
    Page* mFullRing = nullptr;
    cPXHeapBlockSet* mHeapBlocks = nullptr;
};

// Takes one block of a pool.
inline void* VYRPoolAllocate(cPXFixedSizePool& pool)
{
    return pool.Allocate();
}
