/*
 * Tests the program's memory functions: the small block allocator, the general allocation pairs,
 * power-of-two blocks, atomic addition and the base class that routes new and delete. A shared
 * size table probes both sides of the class boundaries, and a header reader looks at the word in
 * front of a block. HammerFromThreads runs an allocate and release pair from four threads and
 * counts damaged blocks. Some checks are skipped depending on whether the build is sanitised.
 */
#include "util/PXMemory.h"
#include "util/cPXHeapAllocated.h"
#include "util/cPXSmallBlockAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

// The header is the 32-bit word directly before the block. Copying it out avoids reading through a
// pointer of another type. This is valid only for blocks from cPXSmallBlockAllocator and only
// until they are freed.
Uint32 HeaderOf(const void* block)
{
    Uint32 word;
    std::memcpy(&word, static_cast<const unsigned char*>(block) - 4, sizeof word);
    return word;
}

bool IsAligned(const void* block, std::size_t alignment)
{
    return reinterpret_cast<std::uintptr_t>(block) % alignment == 0;
}

// Every request size the allocators must serve, with the class that holds it and its header.
struct cSizeCase
{
    std::size_t bytes;
    Uint32 sizeClass;
};

// A class holds 8 << class bytes, 4 of them for the header. So 12 bytes need 16 and fit class 1,
// 13 need 17 and move to class 2, and 2044 need 2048 and just fit class 8. From 2045 on the result
// is 9, the mark of a large block.
constexpr cSizeCase kSizeCases[] = {
    {0, 0},    {1, 0},    {4, 0},    {5, 1},    {8, 1},       {12, 1},
    {13, 2},   {28, 2},   {29, 3},   {1020, 7}, {1021, 8},    {2044, 8},
    {2045, 9}, {2048, 9}, {2049, 9}, {4096, 9}, {1 << 20, 9},
};

// A small deterministic generator, so threaded runs repeat.
struct cLcg
{
    Uint32 state;
    Uint32 Next()
    {
        // The arithmetic wraps at 32 bits. The low bits of such a generator repeat soonest, so the
        // lowest eight are dropped.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// Allocates batches of mixed sizes from several threads, fills every block with the thread's
// own byte and checks it before giving the block back. Returns the number of damaged blocks.
template <typename Allocate, typename Free>
int HammerFromThreads(Allocate allocate, Free release)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 1500;
    constexpr int kBatch = 16;
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value because the loop goes on changing t. The rest may
        // be captured by reference, as the threads are joined before this function returns.
        threads.emplace_back(
            [&, t]
            {
                cLcg random{static_cast<Uint32>(t + 1)};
                // Threads write 0x40 to 0x43, so a block handed to two threads at once shows a
                // foreign byte.
                const auto fill = static_cast<unsigned char>(0x40 + t);
                for (int round = 0; round < kRounds; ++round)
                {
                    unsigned char* blocks[kBatch];
                    std::size_t sizes[kBatch];
                    for (int i = 0; i < kBatch; ++i)
                    {
                        // Every fourth block may take up to 3000 bytes, beyond the largest small
                        // class, so small and large blocks mix. Adding 1 rules out a size of 0.
                        sizes[i] = 1 + random.Next() % (i % 4 == 0 ? 3000 : 200);
                        blocks[i] = static_cast<unsigned char*>(allocate(sizes[i]));
                        if (!blocks[i])
                        {
                            ++damaged;
                            // A size of 0 makes the check below skip the missing block; its null
                            // pointer is still released, which the functions under test must
                            // accept.
                            sizes[i] = 0;
                            continue;
                        }
                        std::memset(blocks[i], fill, sizes[i]);
                    }
                    // Checked only once the whole batch is filled, so damage done by a later
                    // block's fill is seen. Releasing runs opposite to allocating.
                    for (int i = kBatch - 1; i >= 0; --i)
                    {
                        for (std::size_t b = 0; b < sizes[i]; ++b)
                        {
                            if (blocks[i][b] != fill)
                            {
                                ++damaged;
                                break;
                            }
                        }
                        release(blocks[i]);
                    }
                }
            });
    }
    for (auto& thread : threads)
        thread.join();
    return damaged.load();
}

} // namespace

TEST(SmallBlockAllocator, PicksTheSmallestClassThatHoldsRequestAndHeader)
{
    cPXSmallBlockAllocator allocator(PXBlockSource::kPooled);
    for (const auto& test : kSizeCases)
    {
        SCOPED_TRACE(test.bytes);
        EXPECT_EQ(cPXSmallBlockAllocator::GetSizeClass(test.bytes), test.sizeClass);

        void* block = allocator.Allocate(test.bytes);
        ASSERT_NE(block, nullptr);
        const Uint32 header = HeaderOf(block);
        // On a little-endian machine the byte just before the block is the top byte of the header,
        // which tells small blocks from large ones.
        const auto classByte = static_cast<const unsigned char*>(block)[-1];
        if (test.sizeClass < cPXSmallBlockAllocator::kClassCount)
        {
            // The class sits in the top 8 bits and the requested size, not the rounded one, below:
            // 13 bytes in class 2 give 0x0200000D.
            EXPECT_EQ(header, (test.sizeClass << 24) | test.bytes);
            EXPECT_EQ(classByte, test.sizeClass);
            EXPECT_TRUE(IsAligned(block, test.sizeClass == 0 ? 8 : 16));
        }
        else
        {
            EXPECT_EQ(header, cPXSmallBlockAllocator::kLargeBlockFlag | test.bytes);
            // The large block flag sets the top bit, so this byte can never be mistaken for a
            // class number.
            EXPECT_GE(classByte, 0x80);
            EXPECT_TRUE(IsAligned(block, 16));
        }
        std::memset(block, 0xAB, test.bytes);
        allocator.Free(block);
    }
    // The header's lead must not wrap the request round to a tiny block.
    EXPECT_EQ(allocator.Allocate(SIZE_MAX), nullptr);
}

TEST(SmallBlockAllocator, FilledNeighboursLeaveEachOthersHeadersIntact)
{
    cPXSmallBlockAllocator allocator(PXBlockSource::kPooled);
    // With the 4-byte header these sizes fill 8, 16, 64 and 2048 bytes exactly. No slack is left
    // to hide a write into the next header.
    for (const std::size_t bytes :
         {std::size_t{4}, std::size_t{12}, std::size_t{60}, std::size_t{2044}})
    {
        SCOPED_TRACE(bytes);
        std::vector<void*> blocks;
        for (int i = 0; i < 200; ++i)
        {
            blocks.push_back(allocator.Allocate(bytes));
            std::memset(blocks.back(), 0xFF, bytes);
        }
        const Uint32 sizeClass = cPXSmallBlockAllocator::GetSizeClass(bytes);
        // Runs after all 200 blocks are filled, so a header hit by either neighbour is noticed.
        for (void* block : blocks)
            EXPECT_EQ(HeaderOf(block), (sizeClass << 24) | bytes);
        for (void* block : blocks)
            allocator.Free(block);
    }
}

TEST(SmallBlockAllocator, ReusesAFreedBlockOfTheSameClassOnly)
{
    cPXSmallBlockAllocator allocator(PXBlockSource::kPooled);
    // 100 bytes and the header make 104 and fall in class 4, which holds 128. The request for 20
    // belongs to class 2 and must not take that block, while 120 needs 124 and gets it back.
    void* block = allocator.Allocate(100);
    allocator.Free(block);
    void* other = allocator.Allocate(20);
    EXPECT_NE(other, block);
    void* again = allocator.Allocate(120);
    EXPECT_EQ(again, block);
    // The reused block carries the new size, 120, not the 100 from its first use.
    EXPECT_EQ(HeaderOf(again), (4u << 24) | 120u);
    allocator.Free(other);
    allocator.Free(again);
}

TEST(SmallBlockAllocator, BothSourcesServeEverySizeAndAcceptNull)
{
    for (const auto source : {PXBlockSource::kPooled, PXBlockSource::kHeap})
    {
        cPXSmallBlockAllocator allocator(source);
        EXPECT_EQ(allocator.GetSource(), source);
        for (const auto& test : kSizeCases)
        {
            void* block = allocator.Allocate(test.bytes);
            ASSERT_NE(block, nullptr);
            std::memset(block, 0x5A, test.bytes);
            allocator.Free(block);
        }
        allocator.Free(nullptr);
    }
}

TEST(SmallBlockAllocator, PooledInstanceIsSafeAcrossThreads)
{
    cPXSmallBlockAllocator allocator(PXBlockSource::kPooled);
    EXPECT_EQ(HammerFromThreads([&](std::size_t bytes) { return allocator.Allocate(bytes); },
                                [&](void* block) { allocator.Free(block); }),
              0);
}

TEST(PXAlloc, ServesSizesAroundTheClassBoundaries)
{
    struct cPair
    {
        void* (*allocate)(std::size_t);
        void (*release)(void*);
    };
    // A block has to go back through the partner of the function that made it, so the functions
    // are tested as pairs.
    for (const cPair pair : {cPair{PXAlloc, PXFree}, cPair{PXAllocate, PXDeallocate}})
    {
        for (const auto& test : kSizeCases)
        {
            SCOPED_TRACE(test.bytes);
            void* block = pair.allocate(test.bytes);
            ASSERT_NE(block, nullptr);
            // Requests of up to 4 bytes are promised 8-byte alignment, larger ones 16.
            EXPECT_TRUE(IsAligned(block, test.bytes > 4 ? 16 : 8));
            std::memset(block, 0xC3, test.bytes);
            pair.release(block);
        }
        pair.release(nullptr);
    }
}

TEST(PXAlloc, IsSafeAcrossThreads)
{
    EXPECT_EQ(HammerFromThreads(PXAlloc, PXFree), 0);
    EXPECT_EQ(HammerFromThreads(PXAllocate, PXDeallocate), 0);
}

TEST(PXAllocDeathTest, OverrunIsCaughtUnderAddressSanitizer)
{
    if (!kPXAddressSanitizedBuild)
        GTEST_SKIP() << "only AddressSanitizer checks the bounds of heap blocks";
    // The statement runs in a child process, so the crash does not end the test program. Byte 24
    // is the first one past the block, and volatile keeps the compiler from dropping the store.
    EXPECT_DEATH(
        {
            auto* block = static_cast<volatile unsigned char*>(PXAlloc(24));
            block[24] = 1;
        },
        "heap-buffer-overflow");
}

TEST(PXAllocateBlock, GivesBlocksAlignedToTheirSize)
{
    // The argument is an exponent: 0 asks for 1 byte and 16 for 65,536, each aligned to its own
    // size. An exponent of 32 is refused with null, and freeing null does nothing.
    for (const Uint32 log2 : {0u, 3u, 11u, 12u, 13u, 15u, 16u})
    {
        SCOPED_TRACE(log2);
        const std::size_t bytes = std::size_t{1} << log2;
        void* block = PXAllocateBlock(log2);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(IsAligned(block, bytes));
        std::memset(block, 0x11, bytes);
        PXFreeBlock(block, log2);
    }
    EXPECT_EQ(PXAllocateBlock(32), nullptr);
    PXFreeBlock(nullptr, 12);
}

TEST(PXAllocateBlock, AGivenBackBlockServesTheNextRequestOfItsSizeOnly)
{
    if (kPXSanitizedBuild)
        GTEST_SKIP() << "the sanitised builds give every block back to the heap";
    // A freed block of 32,768 bytes must not serve the request for 16,384, but the next request
    // for its own size gets the same address back.
    void* block = PXAllocateBlock(15);
    ASSERT_NE(block, nullptr);
    PXFreeBlock(block, 15);
    void* other = PXAllocateBlock(14);
    EXPECT_NE(other, block);
    EXPECT_EQ(PXAllocateBlock(15), block);
    PXFreeBlock(other, 14);
    PXFreeBlock(block, 15);
}

TEST(PXAtomicAdd, ReturnsTheNewValueAndWrapsAround)
{
    Uint32 count = 5;
    EXPECT_EQ(PXAtomicAdd(&count, 3), 8u);
    // A negative step works on an unsigned counter too: 8 plus -8 gives 0, and one less wraps to
    // 0xFFFFFFFF.
    EXPECT_EQ(PXAtomicAdd(&count, -8), 0u);
    EXPECT_EQ(PXAtomicAdd(&count, -1), 0xFFFFFFFFu);
    EXPECT_EQ(count, 0xFFFFFFFFu);

    Sint32 value = INT_MAX;
    // Signed values must wrap as well, where an ordinary + would be undefined behaviour.
    EXPECT_EQ(PXAtomicAdd(&value, 1), INT_MIN);
    EXPECT_EQ(PXAtomicAdd(&value, -1), INT_MAX);
}

TEST(PXAtomicAdd, LosesNoStepUnderContention)
{
    Uint32 count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&count, t]
            {
                // Threads 1 and 3 add 3 while threads 0 and 2 take 1 away, so 120,000 less 40,000
                // leaves 80,000. The count may dip below zero and wrap on the way without changing
                // that total.
                for (int i = 0; i < 20000; ++i)
                    PXAtomicAdd(&count, t % 2 ? 3 : -1);
            });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(count, 2u * 20000u * 3u - 2u * 20000u);
}

namespace
{

class cHeapProbe : public cPXHeapAllocated
{
public:
    // Virtual because the test deletes a cLargerHeapProbe through a pointer to this class.
    virtual ~cHeapProbe() = default;
    int mValues[3] = {1, 2, 3};
};

class cLargerHeapProbe : public cHeapProbe
{
public:
    // Makes the derived object too big for a small block, so deleting it through its base must
    // handle a size far from that of the base.
    char mMore[3000] = {};
};

} // namespace

// The sanitiser reports a block released by another family than the one that made it, so in
// that build these prove that new and delete go through the program allocator.
TEST(HeapAllocated, NewAndDeleteGoThroughTheProgramAllocator)
{
    auto* probe = new cHeapProbe;
    EXPECT_EQ(probe->mValues[2], 3);
    // Destroying by hand and then calling PXFree shows that the memory from new belongs to
    // PXAlloc; the block below proves the reverse for delete.
    probe->~cHeapProbe();
    PXFree(probe);

    void* block = PXAlloc(sizeof(cHeapProbe));
    cHeapProbe* placed = new (block) cHeapProbe;
    delete placed;

    // An operator new declared in a class hides the global forms, so this line and the placement
    // new above also need the base class to offer both.
    cHeapProbe* larger = new (std::nothrow) cLargerHeapProbe;
    ASSERT_NE(larger, nullptr);
    delete larger;
}
