/*
 * Exercises two block allocators against layouts worked out by hand. cPXFixedSizePool cuts blocks
 * from pages that move between two circular lists: the ring reached from the current page, and the
 * ring of full pages. A page joins the full ring only when a request finds it full, comes back
 * once enough of its blocks are returned, and is given up when it empties beside another page.
 * cPXFixedPool grows by chunks and hands returned blocks out again newest first. The fixture frees
 * whatever its tests still list, so a test that frees a block itself must also unlist it.
 */
#include "util/PXMemory.h"
#include "util/cPXFixedPool.h"
#include "util/cPXFixedSizePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Page = cPXFixedSizePool::Page;

// A null ring counts as 0. The links are circular, so the walk counts first and stops on returning
// to its start; a lone page links to itself and gives 1. Each step also checks that the next page
// points back, so a call verifies the links as well as the length.
Uint32 RingSize(const Page* ring)
{
    if (!ring)
        return 0;
    Uint32 size = 0;
    const Page* page = ring;
    do
    {
        ++size;
        EXPECT_EQ(page->mNext->mPrevious, page);
        page = page->mNext;
    } while (page != ring);
    return size;
}

// The walk is bounded by the count from RingSize, so a null ring takes no steps and is never
// dereferenced.
bool RingHolds(const Page* ring, const Page* wanted)
{
    const Page* page = ring;
    for (Uint32 i = RingSize(ring); i > 0; --i, page = page->mNext)
    {
        if (page == wanted)
            return true;
    }
    return false;
}

// 96-byte blocks in 8 KiB pages: 85 to a page after the header.
class FixedSizePoolTest : public testing::Test
{
protected:
    static constexpr Uint32 kBlockBytes = 96;
    // A page is 1 << 13 = 8192 bytes. Less its 32-byte header that leaves 8160, which 85 blocks of
    // 96 bytes fill with nothing over.
    static constexpr Uint32 kLog2Page = 13;

    cPXFixedSizePool mPool{kBlockBytes, kLog2Page, cPXFixedSizePool::kAsManyAsFit,
                           cPXFixedSizePool::kThreeQuarters, PXBlockSource::kPooled};
    // The blocks still out, oldest first. One that stays listed after a test has freed it would be
    // freed a second time by the destructor.
    std::vector<void*> mBlocks;

    // A failed ASSERT returns from this helper only; the calling test goes on.
    void Take(Uint32 count)
    {
        for (Uint32 i = 0; i < count; ++i)
        {
            mBlocks.push_back(VYRPoolAllocate(mPool));
            ASSERT_NE(mBlocks.back(), nullptr);
        }
    }

    // Members outlive the destructor's body, so mPool still exists while the blocks go back to it.
    ~FixedSizePoolTest() override
    {
        for (void* block : mBlocks)
            mPool.Free(block);
    }
};

} // namespace

TEST_F(FixedSizePoolTest, FillsTheFirstPageInAddressOrderBeforeMakingAnother)
{
    Page* first = mPool.GetCurrentPage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mPool.GetBlocksPerPage(), 85u);
    // Three quarters of 85 is 63.75, rounded down.
    EXPECT_EQ(mPool.GetReturnCount(), 63u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 8192, 0u);

    Take(85);
    for (Uint32 i = 0; i < 85; ++i)
    {
        EXPECT_EQ(mPool.GetPage(mBlocks[i]), first);
        // The last block, index 84, starts at 32 + 84 * 96 = 8096 and ends exactly at the page's
        // end, 8192.
        EXPECT_EQ(mBlocks[i], reinterpret_cast<char*>(first) + 32 + i * kBlockBytes);
        std::memset(mBlocks[i], 0xEE, kBlockBytes);
    }
    // Taking the last block leaves the page current and its count without the full flag; only the
    // next request retires it.
    EXPECT_EQ(first->mCount, 85u);
    EXPECT_EQ(mPool.GetCurrentPage(), first);
    EXPECT_EQ(mPool.GetFullRing(), nullptr);

    Take(1);
    Page* second = mPool.GetCurrentPage();
    EXPECT_NE(second, first);
    EXPECT_EQ(mPool.GetPage(mBlocks.back()), second);
    EXPECT_EQ(second->mCount, 1u);
    // The flag is added to the count, so the number of blocks in use is still there beneath it.
    EXPECT_EQ(first->mCount, cPXFixedSizePool::kFullFlag + 85);
    EXPECT_EQ(mPool.GetFullRing(), first);
    EXPECT_EQ(RingSize(second), 1u);
}

// Returned blocks behave as a stack. In the first case blocks 0 to 4 are taken and 1 and 3
// returned, so the next four requests get 3, 1 and then the untouched 5 and 6.
TEST(FixedSizePool, GivenBackBlocksComeFirstThenTheNeverUsedOnesInAddressOrder)
{
    // Blocks by index on the first page: the ones taken, the ones given back in that order,
    // and the indexes that the next requests get.
    struct sCase
    {
        Uint32 taken;
        std::vector<Uint32> givenBack;
        std::vector<Uint32> expected;
    };
    const sCase cases[] = {
        {5, {1, 3}, {3, 1, 5, 6}}, {5, {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0, 5}},
        {1, {0}, {0, 1, 2}},       {85, {84, 0}, {0, 84}},
        {84, {83}, {83, 84}},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.taken);
        cPXFixedSizePool pool(96, 13, cPXFixedSizePool::kAsManyAsFit,
                              cPXFixedSizePool::kThreeQuarters, PXBlockSource::kPooled);
        ASSERT_EQ(pool.GetBlocksPerPage(), 85u);
        // Taken while the first page is still current, as the start of its block 0.
        auto* base = reinterpret_cast<char*>(pool.GetCurrentPage()) + 32;
        std::vector<void*> held;
        for (Uint32 i = 0; i < test.taken; ++i)
        {
            held.push_back(pool.Allocate());
            // A user writes over the whole block, the link's bytes included.
            std::memset(held.back(), 0xEE, 96);
        }
        for (Uint32 index : test.givenBack)
            pool.Free(base + index * 96);
        for (Uint32 index : test.expected)
        {
            void* block = pool.Allocate();
            EXPECT_EQ(block, base + index * 96) << index;
            // This wipes any link the block held, so the pool must have read the link before
            // handing the block out.
            std::memset(block, 0xEE, 96);
        }
        // The first case gives 5 - 2 + 4 = 7; the last gives 84 - 1 + 2 = 85, a full page.
        const Uint32 inUse = test.taken - static_cast<Uint32>(test.givenBack.size()) +
                             static_cast<Uint32>(test.expected.size());
        // Read before the next request, which makes another page current if this one is full.
        EXPECT_EQ(pool.GetCurrentPage()->mCount, inUse);
        void* next = pool.Allocate();
        EXPECT_EQ(pool.GetPage(next) == pool.GetPage(base), inUse < 85)
            << "a full page sends the next request to another page";
        pool.Free(next);
        for (Uint32 i = 0; i < 85; ++i)
        {
            const bool given =
                std::find(test.givenBack.begin(), test.givenBack.end(), i) != test.givenBack.end();
            const bool again =
                std::find(test.expected.begin(), test.expected.end(), i) != test.expected.end();
            // Picks the blocks still in use: those taken and never returned, and those handed out
            // by the expected requests. In the first case these are 0 to 6, each freed once.
            if ((i < test.taken && (!given || again)) || (i >= test.taken && again))
                pool.Free(base + i * 96);
        }
    }
}

// One returned block is not enough to bring a full page back; its count must fall to the
// threshold. The three-quarter threshold rounds down, so 68 and 69 blocks both give 51, while an
// explicit 54 is used as it stands.
TEST(FixedSizePool, FullPageRejoinsTheRingWhenItsCountFallsToTheReturnCount)
{
    struct cCase
    {
        Uint32 blocksPerPage;
        Uint32 returnCount;
        Uint32 expectedReturn;
    };
    const cCase cases[] = {
        {cPXFixedSizePool::kAsManyAsFit, cPXFixedSizePool::kThreeQuarters, 63}, // 85 blocks
        {68, cPXFixedSizePool::kThreeQuarters, 51},
        {69, cPXFixedSizePool::kThreeQuarters, 51},
        {72, 54, 54},
        {4, cPXFixedSizePool::kThreeQuarters, 3},
        {1, cPXFixedSizePool::kThreeQuarters, 0},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.blocksPerPage);
        cPXFixedSizePool pool(96, 13, test.blocksPerPage, test.returnCount, PXBlockSource::kPooled);
        ASSERT_EQ(pool.GetReturnCount(), test.expectedReturn);
        const Uint32 perPage = pool.GetBlocksPerPage();
        Page* first = pool.GetCurrentPage();

        std::vector<void*> blocks;
        // Makes one request more than a page holds, so the first page goes to the full ring and
        // the last block lies on a second page.
        for (Uint32 i = 0; i <= perPage; ++i)
            blocks.push_back(pool.Allocate());
        void* onSecond = blocks.back();
        blocks.pop_back();
        Page* second = pool.GetCurrentPage();
        ASSERT_EQ(pool.GetFullRing(), first);

        // Leaves one block more than the threshold in use. With 85 blocks and a threshold of 63,
        // the 21 blocks from 84 down to 64 go back and 64 stay out.
        for (Uint32 inUse = perPage; inUse > test.expectedReturn + 1; --inUse)
            pool.Free(blocks[inUse - 1]);
        EXPECT_EQ(first->mCount, cPXFixedSizePool::kFullFlag + test.expectedReturn + 1);
        EXPECT_EQ(pool.GetFullRing(), first);

        pool.Free(blocks[test.expectedReturn]);
        // With one block to a page the threshold is 0, so this single Free both relinks the page
        // and empties it. The first page must not be read after that.
        if (test.expectedReturn > 0)
        {
            EXPECT_EQ(first->mCount, test.expectedReturn);
            EXPECT_EQ(pool.GetFullRing(), nullptr);
            EXPECT_EQ(pool.GetCurrentPage(), second);
            // The returning page is linked behind the current one, which stays current.
            EXPECT_EQ(second->mNext, first);
            EXPECT_EQ(RingSize(second), 2u);
        }
        else
        {
            // Back in the ring and at once empty: given back, as it is not the only page.
            EXPECT_EQ(pool.GetFullRing(), nullptr);
            EXPECT_EQ(RingSize(second), 1u);
        }
        for (Uint32 i = 0; i < test.expectedReturn; ++i)
            pool.Free(blocks[i]);
        pool.Free(onSecond);
    }
}

TEST_F(FixedSizePoolTest, EmptiedPageIsGivenBackUnlessItIsTheOnlyOne)
{
    // 85 blocks fill the first page, and the 86th opens the second.
    Take(86);
    Page* first = mPool.GetPage(mBlocks.front());
    Page* second = mPool.GetCurrentPage();
    void* last = mBlocks.back();
    mBlocks.pop_back();

    // On the way down the first page rejoins the ring at 63 blocks, then leaves it at 0 because
    // the second page is there too.
    for (void* block : mBlocks)
        mPool.Free(block);
    // These blocks are already back, so the fixture must not see them again.
    mBlocks.clear();
    EXPECT_EQ(mPool.GetFullRing(), nullptr);
    EXPECT_EQ(mPool.GetCurrentPage(), second);
    EXPECT_EQ(RingSize(second), 1u);
    EXPECT_FALSE(RingHolds(second, first));

    mPool.Free(last);
    EXPECT_EQ(mPool.GetCurrentPage(), second);
    // The only page left is kept while empty, and the request below is served from it.
    EXPECT_EQ(second->mCount, 0u);
    Take(1);
    EXPECT_EQ(mPool.GetPage(mBlocks.back()), second);
}

TEST_F(FixedSizePoolTest, NextPagePrefersAPageWithRoomOverANewOne)
{
    // Both pages are now full, but only the first is in the full ring, as no request has yet found
    // the second one full.
    Take(85 + 85);
    Page* first = mPool.GetPage(mBlocks[0]);
    Page* second = mPool.GetPage(mBlocks[85]);
    ASSERT_EQ(mPool.GetCurrentPage(), second);

    // The oldest blocks lie on the first page, and 85 - 22 = 63 is just the count at which it
    // rejoins the ring.
    for (Uint32 i = 0; i < 22; ++i)
    {
        mPool.Free(mBlocks.front());
        mBlocks.erase(mBlocks.begin());
    }
    ASSERT_EQ(first->mCount, 63u);
    EXPECT_TRUE(RingHolds(second, first));

    Take(1);
    // The request finds the second page full, retires it and moves on to the first instead of
    // making a third.
    EXPECT_EQ(mPool.GetPage(mBlocks.back()), first);
    EXPECT_EQ(mPool.GetCurrentPage(), first);
    EXPECT_EQ(mPool.GetFullRing(), second);
    EXPECT_EQ(RingSize(first), 1u);
}

TEST_F(FixedSizePoolTest, PageNotFullRelinksOnlyAFullPage)
{
    Take(86);
    Page* first = mPool.GetFullRing();
    Page* second = mPool.GetCurrentPage();

    // The second page carries no full flag, so the call changes nothing.
    mPool.PageNotFull(second);
    EXPECT_EQ(RingSize(second), 1u);
    EXPECT_EQ(mPool.GetFullRing(), first);

    mPool.PageNotFull(first);
    // Only the flag goes. The page is back in the ring although all its 85 blocks are in use.
    EXPECT_EQ(first->mCount, 85u);
    EXPECT_EQ(mPool.GetFullRing(), nullptr);
    EXPECT_EQ(RingSize(second), 2u);

    // The emptied current page leaves, and the next page of the ring becomes current.
    mPool.Free(mBlocks.back());
    mBlocks.pop_back();
    EXPECT_EQ(mPool.GetCurrentPage(), first);
    EXPECT_EQ(RingSize(first), 1u);
}

TEST_F(FixedSizePoolTest, FreeAllPagesGivesBackOneRing)
{
    // 256 blocks make three full pages and a fourth, current one with a single block.
    Take(85 * 3 + 1);
    ASSERT_EQ(RingSize(mPool.GetFullRing()), 3u);
    mPool.FreeAllPages(mPool.GetFullRing());
    EXPECT_EQ(mPool.GetFullRing(), nullptr);
    ASSERT_NE(mPool.GetCurrentPage(), nullptr);

    mPool.FreeAllPages(mPool.GetCurrentPage());
    EXPECT_EQ(mPool.GetCurrentPage(), nullptr);
    // The pages under these blocks are gone, so the fixture must not free into them.
    mBlocks.clear();

    // With no page left at all, a request makes a new one.
    Take(1);
    EXPECT_EQ(mPool.GetPage(mBlocks.back()), mPool.GetCurrentPage());
}

// A 5000-byte block cannot fit in a 4096-byte page, so no page is made and requests get null.
TEST(FixedSizePool, PageWithoutRoomForABlockGivesNothing)
{
    cPXFixedSizePool pool(5000, 12, cPXFixedSizePool::kAsManyAsFit,
                          cPXFixedSizePool::kThreeQuarters, PXBlockSource::kPooled);
    EXPECT_EQ(pool.GetBlocksPerPage(), 0u);
    EXPECT_EQ(pool.GetCurrentPage(), nullptr);
    EXPECT_EQ(pool.Allocate(), nullptr);
    pool.Free(nullptr);
}

// The page's count shows where a block came from: it stays at 1 when 200 bytes are asked for. Each
// block goes back with the size it was requested with, since the size is what tells the two kinds
// apart.
TEST(FixedSizePool, OnlyRequestsOfExactlyTheBlockSizeArePooled)
{
    cPXFixedSizePool pool(60, 12, cPXFixedSizePool::kAsManyAsFit, cPXFixedSizePool::kThreeQuarters,
                          PXBlockSource::kPooled);
    Page* page = pool.GetCurrentPage();
    void* pooled = pool.AllocateSized(60);
    EXPECT_EQ(pool.GetPage(pooled), page);
    EXPECT_EQ(page->mCount, 1u);

    void* larger = pool.AllocateSized(200);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(page->mCount, 1u);
    std::memset(larger, 0x77, 200);

    pool.FreeSized(larger, 200);
    pool.FreeSized(pooled, 60);
    EXPECT_EQ(page->mCount, 0u);
}

TEST(FixedSizePool, HeapSourceHandsOutSeparateBlocksAndReleasesThemAll)
{
    cPXFixedSizePool pool(96, 13, cPXFixedSizePool::kAsManyAsFit, cPXFixedSizePool::kThreeQuarters,
                          PXBlockSource::kHeap);
    EXPECT_EQ(pool.GetCurrentPage(), nullptr);
    void* kept = pool.Allocate();
    void* other = pool.Allocate();
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(kept, other);
    std::memset(kept, 1, 96);
    pool.Free(other);
    // The destructor gives back the block still out; the leak checker of the sanitised build
    // would report it otherwise.
}

TEST(FixedSizePoolDeathTest, OverrunIsCaughtUnderAddressSanitizer)
{
    if (!kPXAddressSanitizedBuild)
        GTEST_SKIP() << "only AddressSanitizer checks the bounds of heap blocks";
    cPXFixedSizePool pool(24, 12);
    // The statement runs in a child process, so its abort does not end the test program. Index 24
    // is the first byte past a 24-byte block, and volatile keeps the compiler from dropping a
    // store that nobody reads.
    EXPECT_DEATH(
        {
            auto* block = static_cast<volatile unsigned char*>(pool.Allocate());
            block[24] = 1;
        },
        "heap-buffer-overflow");
}

// The cases lie on both sides of the steps at 512 and 2048 bytes. A 511-byte block gives chunks of
// 511 * 128 = 65408 bytes, a 512-byte one only 512 * 32 = 16384.
TEST(FixedPool, GrowsByChunksSizedByTheBlockSize)
{
    struct cCase
    {
        Uint32 blockBytes;
        Uint32 blocksPerChunk;
    };
    const cCase cases[] = {{16, 128},  {28, 128},  {511, 128}, {512, 32},
                           {2047, 32}, {2048, 16}, {4096, 16}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.blockBytes);
        EXPECT_EQ(cPXFixedPool::GetBlocksPerChunk(test.blockBytes), test.blocksPerChunk);

        cPXFixedPool pool(test.blockBytes, PXBlockSource::kPooled);
        EXPECT_EQ(pool.GetChunkBytes(), std::size_t{test.blockBytes} * test.blocksPerChunk);
        EXPECT_EQ(pool.GetChunkCount(), 0u);
        std::vector<char*> blocks;
        for (Uint32 i = 0; i < test.blocksPerChunk; ++i)
        {
            blocks.push_back(static_cast<char*>(pool.Allocate()));
            std::memset(blocks.back(), 0x3C, test.blockBytes);
        }
        EXPECT_EQ(pool.GetChunkCount(), 1u);
        // Blocks of a chunk touch each other: a 28-byte block is not padded to a rounder size.
        for (Uint32 i = 1; i < test.blocksPerChunk; ++i)
            EXPECT_EQ(blocks[i], blocks[i - 1] + test.blockBytes);

        void* extra = pool.Allocate();
        EXPECT_EQ(pool.GetChunkCount(), 2u);
        pool.Free(extra);
        for (char* block : blocks)
            pool.Free(block);
    }
}

TEST(FixedPool, GivenBackBlocksAreTakenAgainNewestFirst)
{
    cPXFixedPool pool(28, PXBlockSource::kPooled);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();
    pool.Free(a);
    pool.Free(b);

    void* link;
    // A returned block's first bytes hold the address of the one returned before it. Block b
    // starts 28 bytes after a, so it need not be aligned for a pointer, hence the copy.
    std::memcpy(&link, b, sizeof link);
    EXPECT_EQ(link, a);
    EXPECT_EQ(pool.Allocate(), b);
    EXPECT_EQ(pool.Allocate(), a);
    EXPECT_EQ(pool.GetChunkCount(), 1u);
    pool.Free(a);
    pool.Free(b);
    pool.Free(c);
    pool.Free(nullptr);
}

TEST(FixedPool, HeapSourceHandsOutSeparateBlocksAndReleasesThemAll)
{
    cPXFixedPool pool(32, PXBlockSource::kHeap);
    void* kept = pool.Allocate();
    void* other = pool.Allocate();
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, other);
    EXPECT_EQ(pool.GetChunkCount(), 0u);
    pool.Free(other);
}

// Taking and giving back in any order hands out what a plain stack of the given-back blocks
// gives, and a new chunk's blocks in address order once the stack is empty.
TEST(FixedPool, TakesWhatAStackOfGivenBackBlocksGives)
{
    struct sCase
    {
        const char* name;
        std::string steps; // a: allocate, f: free the newest held, o: free the oldest held
    } cases[] = {
        {"taken only", "aaaa"},
        {"given back and taken again", "aafaa"},
        {"oldest given back first", "aaaoofaaa"},
        {"emptied and taken again", "aaafffaaa"},
        {"past a chunk", std::string(130, 'a') + "ooof" + std::string(6, 'a')},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cPXFixedPool pool(24, PXBlockSource::kPooled);
        // The stack models the pool's returned blocks. In the last case 130 blocks need two
        // chunks; blocks 0, 1, 2 and 129 then go back, so the six requests get 129, 2, 1, 0 and
        // two fresh blocks of the second chunk.
        std::vector<char*> held, stack;
        char* next = nullptr;
        Uint32 chunks = 0;
        for (const char step : c.steps)
        {
            if (step == 'a')
            {
                char* block = static_cast<char*>(pool.Allocate());
                ASSERT_NE(block, nullptr);
                if (!stack.empty())
                {
                    EXPECT_EQ(block, stack.back());
                    stack.pop_back();
                }
                else
                {
                    // A new chunk starts wherever the heap puts it; within it blocks follow.
                    if (pool.GetChunkCount() != chunks)
                        chunks = pool.GetChunkCount();
                    else
                        EXPECT_EQ(block, next);
                    // Moved only by fresh blocks, as taking a returned one does not advance the
                    // place in the chunk.
                    next = block + 24;
                }
                held.push_back(block);
                continue;
            }
            ASSERT_FALSE(held.empty());
            const auto at = step == 'f' ? held.end() - 1 : held.begin();
            pool.Free(*at);
            stack.push_back(*at);
            // Comes last because erasing invalidates the iterator.
            held.erase(at);
        }
        pool.Free(nullptr);
        for (char* block : held)
            pool.Free(block);
    }
    // The heap source gives back what it handed out and ignores null.
    cPXFixedPool heap(24, PXBlockSource::kHeap);
    void* block = heap.Allocate();
    ASSERT_NE(block, nullptr);
    heap.Free(nullptr);
    heap.Free(block);
    EXPECT_NE(heap.Allocate(), nullptr);
}
