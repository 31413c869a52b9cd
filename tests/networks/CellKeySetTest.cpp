#include "networks/placement/VYRCellKeySet.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{

std::vector<Uint32> Order(const tVYRCellKeySet& set)
{
    return {set.begin(), set.end()};
}

std::vector<Uint32> Order(const std::unordered_set<Uint32>& set)
{
    return {set.begin(), set.end()};
}

} // namespace

TEST(CellKeySet, PooledSetsKeepTheOrderOfThePlainSet)
{
    // Runs of keys as a drag makes them, inserted, erased, cleared and reserved in turn, on a
    // set of the pool and a plain set side by side; a pooled set also starts from a copy.
    std::mt19937 random(7);
    cVYRKeyNodeAllocator<Uint32> nodes(new cVYRKeyNodePool());
    tVYRCellKeySet pooled(nodes);
    std::unordered_set<Uint32> plain;
    pooled.reserve(100);
    plain.reserve(100);
    for (int round = 0; round < 40; ++round)
    {
        const Uint32 row = random() % 64, first = random() % 200, length = 1 + random() % 300;
        for (Uint32 i = 0; i < length; ++i)
        {
            const Uint32 key = (row + i % 5) << 16 | (first + i);
            EXPECT_EQ(pooled.insert(key).second, plain.insert(key).second);
        }
        for (Uint32 i = 0; i < length / 2; ++i)
        {
            const Uint32 key = (row + random() % 5) << 16 | (first + random() % length);
            EXPECT_EQ(pooled.erase(key), plain.erase(key));
        }
        ASSERT_EQ(Order(pooled), Order(plain)) << round;
        tVYRCellKeySet copy(pooled);
        EXPECT_EQ(copy.get_allocator().GetPool(), nullptr) << "a copy starts on the heap";
        EXPECT_EQ(Order(copy), Order(plain)) << round;
        if (round % 7 == 6)
        {
            pooled.clear();
            plain.clear();
        }
        if (round % 11 == 10)
        {
            pooled.reserve(length * 3);
            plain.reserve(length * 3);
        }
    }
}

TEST(CellKeySet, ASetKeepsItsPoolAfterTheOwnerLetsGo)
{
    tVYRCellKeySet kept;
    {
        cVYRKeyNodeAllocator<Uint32> nodes(new cVYRKeyNodePool());
        tVYRCellKeySet made(nodes);
        for (Uint32 key = 0; key < 1000; ++key)
            made.insert(key);
        // Swapped with a plain set, then moved out of the owner's reach.
        tVYRCellKeySet plain = {5, 6};
        made.swap(plain);
        EXPECT_EQ(made.get_allocator().GetPool(), nullptr);
        kept = std::move(plain);
    }
    ASSERT_NE(kept.get_allocator().GetPool(), nullptr);
    EXPECT_EQ(kept.size(), 1000u);
    for (Uint32 key = 1000; key < 1600; ++key)
        kept.insert(key);
    for (Uint32 key = 0; key < 1600; key += 2)
        kept.erase(key);
    EXPECT_EQ(kept.size(), 800u);
    EXPECT_EQ(kept.count(1599), 1u);
    EXPECT_EQ(kept.count(1598), 0u);
}

TEST(CellKeySet, IndexBitsHoldTheirRunsAndClearToNone)
{
    // Runs inside a word, up to a word's edge, across one and across several.
    const std::pair<size_t, size_t> runs[] = {{3, 9}, {60, 63}, {64, 64}, {120, 130}, {190, 400}};
    cVYRIndexBits bits;
    std::vector<bool> expected(480, false);
    for (const auto& [first, last] : runs)
    {
        bits.AddRun(first, last);
        for (size_t i = first; i <= last; ++i)
            expected[i] = true;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(bits.Has(i), expected[i]) << first << ".." << last << " at " << i;
    }
    bits.Add(1000);
    EXPECT_TRUE(bits.Has(1000));
    EXPECT_FALSE(bits.Has(1001));
    bits.Clear();
    for (size_t i = 0; i < 1100; ++i)
        ASSERT_FALSE(bits.Has(i)) << i;
}

TEST(CellKeySet, AMarkedSetAnswersForEveryKeyAsItsKeysDo)
{
    // Cell keys inside the width, past it and before any width was given; then plain ids.
    cVYRKeyNodeAllocator<Uint32> nodes(new cVYRKeyNodePool());
    cVYRMarkedKeySet cells(nodes, true);
    const auto expectAsKeys = [](const cVYRMarkedKeySet& set, const char* when)
    {
        for (Uint32 z = 0; z < 12; ++z)
            for (Uint32 x = 0; x < 50; ++x)
            {
                const Uint32 key = (z << 16) + x;
                ASSERT_EQ(set.Contains(key), set.Keys().count(key) == 1) << when << x << "," << z;
            }
    };
    cells.Insert((3u << 16) + 4);
    expectAsKeys(cells, "no width ");
    cells.Clear(40);
    EXPECT_TRUE(cells.Keys().empty());
    for (Uint32 x = 30; x < 46; ++x)
        cells.Insert((5u << 16) + x);
    cells.Insert((11u << 16) + 39);
    cells.Insert(0);
    expectAsKeys(cells, "width 40 ");
    cells.Clear(20);
    cells.Insert((1u << 16) + 3);
    expectAsKeys(cells, "width 20 ");

    cVYRMarkedKeySet ids(nodes, false);
    for (Uint32 id : {0u, 63u, 64u, 65700u, 100005u})
        ids.Insert(id);
    for (Uint32 id = 0; id < 100100; ++id)
        ASSERT_EQ(ids.Contains(id), ids.Keys().count(id) == 1) << id;
}
