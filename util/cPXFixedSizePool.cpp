#include "util/cPXFixedSizePool.h"

#include "util/cPXHeapBlockSet.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

void _LinkAfter(cPXFixedSizePool::Page* anchor, cPXFixedSizePool::Page* page)
{
    page->mPrevious = anchor;
    page->mNext = anchor->mNext;
    anchor->mNext->mPrevious = page;
    anchor->mNext = page;
}

void _LinkInto(cPXFixedSizePool::Page*& ring, cPXFixedSizePool::Page* page)
{
    if (ring)
        _LinkAfter(ring, page);
    else
        ring = page->mPrevious = page->mNext = page;
}

void _Unlink(cPXFixedSizePool::Page*& ring, cPXFixedSizePool::Page* page)
{
    if (page->mNext == page)
    {
        ring = nullptr;
    }
    else
    {
        page->mPrevious->mNext = page->mNext;
        page->mNext->mPrevious = page->mPrevious;
        if (ring == page)
            ring = page->mNext;
    }
    page->mPrevious = page->mNext = page;
}

} // namespace

cPXFixedSizePool::cPXFixedSizePool(Uint32 blockBytes, Uint32 log2PageBytes, Uint32 blocksPerPage,
                                   Uint32 returnCount, PXBlockSource source)
    : mSource(source), mBlockBytes(blockBytes), mLog2PageBytes(log2PageBytes)
{
    const std::size_t pageBytes = log2PageBytes < 32 ? std::size_t{1} << log2PageBytes : 0;
    const std::size_t fit = pageBytes > kFirstBlockOffset
                                ? (pageBytes - kFirstBlockOffset) / _BlockStride(blockBytes)
                                : 0;
    mBlocksPerPage = static_cast<Uint32>(
        blocksPerPage == kAsManyAsFit ? fit : std::min<std::size_t>(blocksPerPage, fit));
    mReturnCount = returnCount == kThreeQuarters
                       ? static_cast<Uint32>(std::uint64_t{mBlocksPerPage} * 3 / 4)
                       : returnCount;

    if (mSource == PXBlockSource::kHeap)
        mHeapBlocks = new cPXHeapBlockSet;
    else if (mBlocksPerPage > 0)
        mCurrent = _MakePage();
}

cPXFixedSizePool::~cPXFixedSizePool()
{
    FreeAllPages(mCurrent);
    FreeAllPages(mFullRing);
    delete mHeapBlocks;
}

void* cPXFixedSizePool::_AllocateFromNextPage()
{
    if (mHeapBlocks)
        return mHeapBlocks->Allocate(mBlockBytes);
    if (mBlocksPerPage == 0)
        return nullptr;
    void* block = NextPage();
    return block ? _Take(mCurrent, block) : nullptr;
}

void cPXFixedSizePool::_FreeHeapBlock(void* block)
{
    mHeapBlocks->Free(block);
}

void cPXFixedSizePool::_Settle(Page* page)
{
    if ((page->mCount & kFullFlag) && (page->mCount & ~kFullFlag) <= mReturnCount)
        PageNotFull(page);
    if (page->mCount == 0 && page->mNext != page)
        FreePage(page);
}

void* cPXFixedSizePool::NextPage()
{
    Page* exhausted = mCurrent;
    if (!exhausted)
    {
        mCurrent = _MakePage();
        return mCurrent ? mCurrent->mFreeHead : nullptr;
    }
    if (exhausted->mFreeHead)
        return exhausted->mFreeHead;

    if (exhausted->mNext == exhausted)
    {
        Page* page = _MakePage();
        if (!page)
            return nullptr;
        _LinkAfter(exhausted, page);
    }
    Page* next = exhausted->mNext;
    _Unlink(mCurrent, exhausted);
    exhausted->mCount += kFullFlag;
    _LinkInto(mFullRing, exhausted);
    mCurrent = next;
    return next->mFreeHead;
}

void cPXFixedSizePool::PageNotFull(Page* page)
{
    if (!(page->mCount & kFullFlag))
        return;
    _Unlink(mFullRing, page);
    page->mCount &= ~kFullFlag;
    _LinkInto(mCurrent, page);
}

void cPXFixedSizePool::FreePage(Page* page)
{
    _Unlink(page->mCount & kFullFlag ? mFullRing : mCurrent, page);
    _ReleasePage(page);
}

void cPXFixedSizePool::FreeAllPages(Page* ring)
{
    if (!ring)
        return;
    ring->mPrevious->mNext = nullptr;
    for (Page* page = ring; page;)
    {
        Page* next = page->mNext;
        if (page == mCurrent)
            mCurrent = nullptr;
        if (page == mFullRing)
            mFullRing = nullptr;
        _ReleasePage(page);
        page = next;
    }
}

cPXFixedSizePool::Page* cPXFixedSizePool::_MakePage()
{
    void* memory = PXAllocateBlock(mLog2PageBytes);
    if (!memory)
        return nullptr;
    // A new page hands out its blocks in ascending address order.
    auto* page = new (memory)
        Page{nullptr, nullptr, static_cast<unsigned char*>(memory) + kFirstBlockOffset, 0, 0};
    page->mPrevious = page->mNext = page;
    return page;
}

void cPXFixedSizePool::_ReleasePage(Page* page)
{
    page->~Page();
    PXFreeBlock(page, mLog2PageBytes);
}
