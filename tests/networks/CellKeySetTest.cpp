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
