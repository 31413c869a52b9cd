/*
 * Exercises the scaler's memory record: guarded blocks in a limited number of slots, scratch
 * buffers lent by index, and the state an error leaves behind. The bodies run inside
 * RunScalerGuarded, which turns a thrown ScalerError into a return code. On failure it also frees
 * the record and clears the caller's pointer; after success the test destroys the record itself.
 */
#include "tests/ui/ScalerTestSupport.h"

#include <cstring>
#include <functional>

namespace
{

// A block is preceded by a 16-byte header. The cases below damage byte 0, which belongs to its
// guard, and byte 8, which belongs to its slot number.
Uint8* _HeaderOf(void* block)
{
    return static_cast<Uint8*>(block) - 16;
}

struct sMemoryCase
{
    const char* name;
    std::function<void(ScalerMemory*)> body;
    int error;
};

} // namespace

// Each case runs in an entry point's error frame: a failure reports its code and frees the
// whole record, which the leak check at the end of the run confirms.
TEST(ScalerMemory, ReportsEachFailureAndFreesEverything)
{
    const sMemoryCase cases[] = {
        {"502nd block",
         [](ScalerMemory* memory)
         {
             // No return value is checked, because an allocation over the limit throws and ends
             // the body.
             for (int block = 0; block < 502; ++block)
                 ScalerAlloc(memory, 16);
         },
         kScalerErrorTooManyBlocks},
        {"damaged header guard",
         [](ScalerMemory* memory)
         {
             void* block = ScalerAlloc(memory, 8);
             _HeaderOf(block)[0] ^= 1;
             ScalerFree(memory, block);
         },
         kScalerErrorBlockGuard},
        {"damaged trailer",
         [](ScalerMemory* memory)
         {
             auto* block = static_cast<Uint8*>(ScalerAlloc(memory, 8));
             // The trailer starts right behind the requested size, without padding, so writing one
             // byte too many already damages it.
             block[8] = 0;
             ScalerFree(memory, block);
         },
         kScalerErrorBlockGuard},
        {"resize of a damaged block",
         [](ScalerMemory* memory)
         {
             auto* block = static_cast<Uint8*>(ScalerAlloc(memory, 8));
             // Hits the second trailer byte, so both are covered. Resizing checks the old block
             // before it moves anything.
             block[9] = 0;
             ScalerRealloc(memory, block, 100);
         },
         kScalerErrorBlockGuard},
        {"block not in its slot",
         [](ScalerMemory* memory)
         {
             void* block = ScalerAlloc(memory, 8);
             ScalerAlloc(memory, 8);
             // The guard stays intact; only the slot number changes, so the header names a slot
             // that does not hold this block.
             _HeaderOf(block)[8] ^= 1;
             ScalerFree(memory, block);
         },
         kScalerErrorBlockSlot},
        {"resize with the block count out of range",
         [](ScalerMemory* memory)
         {
             void* block = ScalerAlloc(memory, 8);
             // One block is alive, so a count of 0 is impossible and is refused before the resize.
             memory->blockCount = 0;
             ScalerRealloc(memory, block, 100);
         },
         kScalerErrorBlockCount},
        {"no empty slot",
         [](ScalerMemory* memory)
         {
             for (int block = 0; block < kScalerMemorySlots; ++block)
                 ScalerAlloc(memory, 4);
             // Resetting the count gets the next call past the limit on blocks, so that it reaches
             // the search for a slot and finds none empty.
             memory->blockCount = 0;
             ScalerAlloc(memory, 4);
         },
         kScalerErrorNoFreeSlot},
        {"allocation without a memory record", [](ScalerMemory*) { ScalerAlloc(nullptr, 4); },
         kScalerErrorNoMemory},
        {"500 blocks, resized and freed",
         [](ScalerMemory* memory)
         {
             std::vector<void*> blocks;
             for (int block = 0; block < 500; ++block)
                 blocks.push_back(ScalerAlloc(memory, 4));
             // Unlike the C function, resizing null allocates nothing. A block taken here would
             // leave the count at 1 in the last check.
             EXPECT_EQ(ScalerRealloc(memory, nullptr, 10), nullptr);
             // Taken by reference, because a resize may move the block and the old pointer must be
             // replaced.
             for (void*& block : blocks)
                 block = ScalerRealloc(memory, block, 64);
             for (void* block : blocks)
                 ScalerFree(memory, block);
             EXPECT_EQ(memory->blockCount, 0);
         },
         0},
    };
    for (const sMemoryCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        int error = -1;
        ScalerMemory* memory = ScalerMemoryCreate(&error);
        ASSERT_EQ(error, 0);
        EXPECT_EQ(RunScalerGuarded(memory, [&] { test.body(memory); }), test.error);
        // The record is passed by reference and becomes null exactly when the case fails, even if
        // the error was raised without a record. The destroy below then receives null.
        EXPECT_EQ(memory == nullptr, test.error != 0);
        ScalerMemoryDestroy(memory);
    }
}

TEST(ScalerMemory, ResizeKeepsContentsAndTrailer)
{
    ScalerMemory* memory = ScalerMemoryCreate(nullptr);
    const auto body = [&]
    {
        auto* block = static_cast<Uint8*>(ScalerAlloc(memory, 4));
        std::memcpy(block, "abcd", 4);
        block = static_cast<Uint8*>(ScalerRealloc(memory, block, 4000));
        EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
        block = static_cast<Uint8*>(ScalerRealloc(memory, block, 2));
        // Shrinking to 2 writes the trailer again at the new end, over the "cd" that was there.
        EXPECT_EQ(block[2], 0x5A);
        EXPECT_EQ(block[3], 0xF0);
        ScalerFree(memory, block);
    };
    EXPECT_EQ(RunScalerGuarded(memory, body), 0);
    ScalerMemoryDestroy(memory);
}

TEST(ScalerMemory, ScratchBuffersAreLentGrownAndGivenBack)
{
    ScalerMemory* memory = ScalerMemoryCreate(nullptr);
    ASSERT_NE(memory, nullptr);
    for (Sint32 available : memory->scratchAvailable)
        EXPECT_EQ(available, 1);
    const auto body = [&]
    {
        // The buffer of index 1 is lent to the first caller. While it is out, a second request for
        // the same index gets a separate block, which is freed when given back, whereas the first
        // stays allocated for the next loan.
        void* first = ScalerScratchAlloc(memory, 100, 1);
        void* second = ScalerScratchAlloc(memory, 100, 1);
        EXPECT_NE(first, second);
        EXPECT_EQ(memory->scratchAvailable[1], 0);
        EXPECT_EQ(memory->blockCount, 2);
        ScalerScratchGiveBack(memory, second, 1);
        EXPECT_EQ(memory->blockCount, 1);
        EXPECT_EQ(memory->scratchAvailable[1], 0);
        ScalerScratchGiveBack(memory, first, 1);
        EXPECT_EQ(memory->scratchAvailable[1], 1);
        // A buffer only grows, keeping what it held.
        static_cast<Uint8*>(first)[0] = 42;
        EXPECT_EQ(ScalerScratchAlloc(memory, 50, 1), first);
        EXPECT_EQ(static_cast<Uint8*>(first)[0], 42);
        ScalerScratchGiveBack(memory, first, 1);
        // 200 exceeds the 100 bytes held, so the buffer is enlarged; the count of 1 shows that the
        // old one did not stay behind.
        void* grown = ScalerScratchAlloc(memory, 200, 1);
        EXPECT_EQ(memory->scratchSize[1], 200u);
        EXPECT_EQ(memory->blockCount, 1);
        ScalerScratchGiveBack(memory, grown, 1);
        // Still lent when everything is released: the release does not wait for a return, and
        // pointers to scratch memory are invalid after it.
        ScalerScratchAlloc(memory, 30, 5);
        ScalerScratchReleaseAll(memory);
        EXPECT_EQ(memory->blockCount, 0);
        for (int index = 0; index < kScalerScratchCount; ++index)
        {
            EXPECT_EQ(memory->scratchBuffer[index], nullptr);
            EXPECT_EQ(memory->scratchAvailable[index], 1);
        }
        // What the normal end frees.
        ScalerScratchAlloc(memory, 30, 3);
    };
    EXPECT_EQ(RunScalerGuarded(memory, body), 0);
    ScalerMemoryDestroy(memory);
}

TEST(ScalerMemory, AnErrorMarksTheRecordDead)
{
    ScalerMemory* memory = ScalerMemoryCreate(nullptr);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->state, kScalerMemoryAlive);
    try
    {
        ScalerThrow(memory, kScalerErrorBadData);
    }
    catch (const ScalerError& raised)
    {
        EXPECT_EQ(raised.memory, memory);
        EXPECT_EQ(raised.code, kScalerErrorBadData);
    }
    // The state is set by the throw itself, before anyone catches the error. The record still
    // exists at this point and has to be abandoned by whoever caught it; null is accepted there.
    EXPECT_EQ(memory->state, kScalerMemoryDead);
    ScalerMemoryAbandon(memory);
    ScalerMemoryAbandon(nullptr);
}
