/*
 * Checks the cache that keeps compiled span routines: how it divides its pool into slots, hands
 * them out from the highest address down, finds a routine again by its two keys, and empties
 * itself when a new routine finds no slot left. The lookup tests insert a one-byte routine and
 * judge by addresses and flags alone. The last two compile real routines, to look at the memory
 * protection, run one from its slot and measure the longest against the slot size. A cache is
 * local to its test, so no pool carries over.
 */
#include "SwSpanTestSupport.h"

#include "gfx/soft/KWSoftSpanRoutine.h"
#include "gfx/soft/cKWSoftSpanCache.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const Uint8 kSwCode[] = {0xC3};

// The slot count follows from the whole pages the pool needs: 33 bytes take a pitch of 64, and the
// one slot asked for becomes 64, because 64 times 64 fills a page of 4096 bytes. The numbers hold
// for 4 KiB pages.
TEST(SoftSpanCache, SlotGeometryRoundsToWholePages)
{
    struct Case
    {
        Uint32 size, count, pitch, slots;
    } cases[] = {
        {1024, 128, 1024, 128},
        {1000, 3, 1024, 4}, // 3 KiB rounds up to one page of four slots
        {33, 1, 64, 64},
    };
    for (const Case& c : cases)
    {
        cKWSoftSpanCache cache(c.size, c.count);
        EXPECT_EQ(cache.GetSlotPitch(), c.pitch) << c.size;
        EXPECT_EQ(cache.GetSlotCount(), c.slots) << c.size;
    }
}

TEST(SoftSpanCache, InsertTakesSlotsFromTheTopDown)
{
    cKWSoftSpanCache cache(1024, 128);
    const Uint8* first = cache.Insert(1, 2, 5, kSwCode, 1);
    const Uint8* second = cache.Insert(3, 4, 6, kSwCode, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first - second, 1024);
    std::vector<const Uint8*> slots = {first, second};
    // Keys 10 to 135 add 126 routines to the two above, which fills the 128 slots exactly. Nothing
    // is dropped yet, so the first key is still found afterwards.
    for (Uint32 key = 10; key < 136; ++key)
        slots.push_back(cache.Insert(key, 0, 0, kSwCode, 1));
    EXPECT_EQ(*std::min_element(slots.begin(), slots.end()), first - 127 * 1024);
    Uint32 flags = 0;
    EXPECT_EQ(cache.Find(1, 2, &flags), first);
    EXPECT_EQ(flags, 5u);
}

TEST(SoftSpanCache, FullPoolDropsEveryRoutine)
{
    cKWSoftSpanCache cache(1024, 128);
    for (Uint32 key = 0; key < 128; ++key)
        ASSERT_NE(cache.Insert(key, key * 7, key, kSwCode, 1), nullptr);
    Uint32 flags = 0;
    ASSERT_NE(cache.Find(5, 35, &flags), nullptr); // remembered as the last hit
    // The 129th routine finds no free slot, so all earlier entries go before it is stored. A slot
    // pointer kept from an earlier Insert or Find is stale from here on.
    const Uint8* slot = cache.Insert(1000, 1, 9, kSwCode, 1);
    ASSERT_NE(slot, nullptr);
    // Key 5 is the telling one: a last hit that outlived the flush would still answer for it.
    for (Uint32 key = 0; key < 128; ++key)
        EXPECT_EQ(cache.Find(key, key * 7, &flags), nullptr) << key;
    EXPECT_EQ(cache.Find(1000, 1, &flags), slot);
    EXPECT_EQ(flags, 9u);
}

TEST(SoftSpanCache, MissLeavesFlagsAndMemoAlone)
{
    cKWSoftSpanCache cache(1024, 128);
    const Uint8* slot = cache.Insert(7, 8, 3, kSwCode, 1);
    Uint32 flags = 0xABCD;
    // The second key differs, so this misses. Find writes flags on a hit only, so a caller must
    // test the pointer.
    EXPECT_EQ(cache.Find(7, 9, &flags), nullptr);
    EXPECT_EQ(flags, 0xABCDu);
    EXPECT_EQ(cache.Find(7, 8, &flags), slot);
    EXPECT_EQ(cache.Find(8, 7, &flags), nullptr); // same bucket, other key
    EXPECT_EQ(cache.Find(7, 8, &flags), slot);
    EXPECT_EQ(flags, 3u);
}

TEST(SoftSpanCache, RefusesRoutinesLongerThanASlot)
{
    cKWSoftSpanCache cache(1024, 128);
    std::vector<Uint8> longer(1025, 0xC3);
    // One byte over the slot size gives null and leaves no entry behind, while exactly 1024 bytes
    // are accepted below.
    EXPECT_EQ(cache.Insert(1, 1, 0, longer.data(), 1025), nullptr);
    Uint32 flags = 0;
    EXPECT_EQ(cache.Find(1, 1, &flags), nullptr);
    // The refused routine took no slot: the next one still gets the top slot.
    const Uint8* top = cache.Insert(2, 2, 0, longer.data(), 1024);
    cKWSoftSpanCache fresh(1024, 128);
    const Uint8* freshTop = fresh.Insert(2, 2, 0, kSwCode, 1);
    const Uint8* freshNext = fresh.Insert(3, 3, 0, kSwCode, 1);
    EXPECT_EQ(freshTop - freshNext, 1024);
    EXPECT_EQ(cache.Insert(3, 3, 0, kSwCode, 1), top - 1024);
}

// The protection of the mapping that holds an address, from the process's memory map.
std::string SwProtectionAt(const void* address)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    while (std::getline(maps, line))
    {
        std::istringstream fields(line);
        std::string range, protection;
        fields >> range >> protection;
        const auto dash = range.find('-');
        const auto low = std::stoull(range.substr(0, dash), nullptr, 16);
        const auto high = std::stoull(range.substr(dash + 1), nullptr, 16);
        // The upper bound is the first address past the mapping, so it is excluded. The fourth
        // access letter tells private from shared and is cut off.
        if (value >= low && value < high)
            return protection.substr(0, 3);
    }
    return "";
}

TEST(SoftSpanCache, SlotsAreExecutableAndNeverWritableAtOnce)
{
    cKWSoftSpanCache cache(kKWSoftSpanSlotSize, kKWSoftSpanSlotCount);
    std::vector<Uint8> buffer(kKWSoftSpanScratchSize);
    Uint32 length = 0;
    // The fourth argument, 0, is the depth function that never passes. The routine returns at
    // once, which is why it can be called with null edges below.
    const Uint32 key1 = SoftSpanKey1(1, 0, 7, 0, 0);
    const Uint32 flags = KWSoftCompileSpanRoutine(buffer.data(), key1, 0, &length);
    const Uint8* slot = cache.Insert(key1, 0, flags, buffer.data(), length);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(SwProtectionAt(slot), "r-x");
    // A slot a hundred lower has had no Insert yet and must show the same protection.
    // kKWSoftSpanSlotCount has to stay above 100 for this address to lie in the pool.
    EXPECT_EQ(SwProtectionAt(slot - kKWSoftSpanSlotSize * 100), "r-x");
    Uint8 row[4] = {};
    auto routine = reinterpret_cast<KWSoftSpanRoutine>(const_cast<Uint8*>(slot));
    EXPECT_EQ(routine(nullptr, nullptr, 1, row, 0, 0), row);
}

// The longest routine over the keys, varying every field that shapes the code: the blend
// pairs, the per-pixel state with each texture function, and each combiner stage in full.
TEST(SoftSpanCache, SlotsHoldTheLongestRoutine)
{
    std::vector<Uint8> buffer(kKWSoftSpanScratchSize);
    Uint32 longest = 0;
    // Insert refuses a routine longer than a slot, so a key whose code outgrew it could never be
    // cached.
    auto measure = [&](Uint32 key1, Uint32 key2)
    {
        Uint32 length = 0;
        KWSoftCompileSpanRoutine(buffer.data(), key1, key2, &length);
        longest = std::max(longest, length);
    };
    const Uint32 all = kKWSoftKey1ColourWrite | kKWSoftKey1PrimaryColour | kKWSoftKey1Texturing |
                       kKWSoftKey1Gouraud | kKWSoftKey1DepthWrite | kKWSoftKey1ClampCoords;
    const Uint32 combine = 4u << kKWSoftKey1TexFunctionShift;
    const Uint32 interpolateBoth = 4u << kKWSoftKey1CombColourOpShift |
                                   4u << kKWSoftKey1CombAlphaOpShift |
                                   1u << kKWSoftKey1CombColourArg1Shift;
    const Uint32 interpolateArgs = 2u | 1u << kKWSoftKey2CombAlphaArg0Shift |
                                   3u << kKWSoftKey2CombColourScaleShift |
                                   2u << kKWSoftKey2CombAlphaScaleShift;
    for (Uint32 sse : {0u, kKWSoftKey2SSE})
    {
        const Uint32 key2 = sse | kKWSoftKey2Bilinear | interpolateArgs;
        for (Uint32 src = 0; src < 8; ++src)
            for (Uint32 dst = 0; dst < 8; ++dst)
                measure(SoftSpanKey1(src, dst, 4, 3, all | combine | interpolateBoth), key2);
        // Bit 0 picks the alpha function, bit 1 the depth function, bits 2 to 7 the six flags in
        // array order and bit 8 bilinear filtering. State 261, which is 256 + 4 + 1, means
        // bilinear, depth write and alpha function 4.
        for (Uint32 state = 0; state < (1u << 9); ++state)
            for (Uint32 function = 0; function < 8; ++function)
            {
                Uint32 key1 =
                    SoftSpanKey1(7, 3, state & 1 ? 4 : 7, state & 2 ? 3 : 7,
                                 function << kKWSoftKey1TexFunctionShift | interpolateBoth);
                const Uint32 flags[] = {kKWSoftKey1DepthWrite, kKWSoftKey1ColourWrite,
                                        kKWSoftKey1Texturing,  kKWSoftKey1PrimaryColour,
                                        kKWSoftKey1Gouraud,    kKWSoftKey1ClampCoords};
                for (int bit = 0; bit < 6; ++bit)
                    if (state & (4u << bit))
                        key1 |= flags[bit];
                measure(key1, (state & 256 ? kKWSoftKey2Bilinear : 0) | sse | interpolateArgs);
            }
        for (Uint32 op = 0; op < 8; ++op)
            for (Uint32 args = 0; args < 64; ++args)
                for (Uint32 scale = 0; scale < 4; ++scale)
                {
                    // Six bits of args hold three two-bit selectors. The lower two go to key1 and
                    // the third to the bottom of key2: args 36 splits into 4 and 2.
                    const Uint32 colour = op << kKWSoftKey1CombColourOpShift |
                                          (args & 15) << kKWSoftKey1CombColourArg0Shift |
                                          4u << kKWSoftKey1CombAlphaOpShift;
                    const Uint32 colourKey2 =
                        (args >> 4) | 0x34u << 2 | scale << kKWSoftKey2CombColourScaleShift;
                    measure(SoftSpanKey1(7, 3, 4, 3, all | combine | colour), key2 | colourKey2);
                    const Uint32 alpha = op << kKWSoftKey1CombAlphaOpShift |
                                         4u << kKWSoftKey1CombColourOpShift |
                                         1u << kKWSoftKey1CombColourArg1Shift;
                    const Uint32 alphaKey2 =
                        2u | args << 2 | scale << kKWSoftKey2CombAlphaScaleShift;
                    measure(SoftSpanKey1(7, 3, 4, 3, all | combine | alpha), key2 | alphaKey2);
                }
    }
    EXPECT_LE(longest, kKWSoftSpanSlotSize);
    // Puts the length in the test report, so the room left in a slot can be read from a passing
    // run.
    RecordProperty("longest_routine_bytes", static_cast<int>(longest));
}

} // namespace
