/*
 * Pins down how resource keys compare, sort and hash, which ordered and hashed containers of keys
 * rely on.
 */
#include "resdb/cKWPersistResourceKey.h"

#include <gtest/gtest.h>

#include <unordered_set>

TEST(ResourceKey, EqualOnlyWhenAllThreeWordsAre)
{
    const cKWPersistResourceKey key(1, 2, 3);
    EXPECT_EQ(key, cKWPersistResourceKey(1, 2, 3));
    EXPECT_NE(key, cKWPersistResourceKey(0, 2, 3));
    EXPECT_NE(key, cKWPersistResourceKey(1, 0, 3));
    EXPECT_NE(key, cKWPersistResourceKey(1, 2, 0));

    cKWPersistResourceKey set;
    // A default key is all zeros, not uninitialized.
    EXPECT_EQ(set, cKWPersistResourceKey(0, 0, 0));
    set.Set(1, 2, 3);
    EXPECT_EQ(set, key);
}

TEST(ResourceKey, SortsByTypeThenGroupThenInstanceUnsigned)
{
    struct cCase
    {
        cKWPersistResourceKey a, b;
        bool less;
    };
    // The 0x80000000 rows catch a signed comparison, which would take that type as negative and
    // sort it before 1. The 0xFFFFFFFF rows show that a larger later word cannot outweigh an
    // earlier one.
    const cCase cases[] = {
        {{1, 0xFFFFFFFF, 0}, {2, 0, 0}, true},  {{2, 0, 0}, {1, 0xFFFFFFFF, 0}, false},
        {{0x80000000, 0, 0}, {1, 0, 0}, false}, {{1, 0, 0}, {0x80000000, 0, 0}, true},
        {{1, 1, 0xFFFFFFFF}, {1, 2, 0}, true},  {{1, 2, 3}, {1, 2, 4}, true},
        {{1, 2, 3}, {1, 2, 3}, false},
    };
    for (const cCase& c : cases)
        EXPECT_EQ(c.a < c.b, c.less) << c.a.type << " " << c.a.group << " " << c.a.instance;
}

TEST(ResourceKey, HashesOnTheInstanceSoKeysOfOneInstanceShareABucketButStayApart)
{
    const cKWPersistResourceKeyHash hash;
    EXPECT_EQ(hash({1, 2, 7}), hash({9, 9, 7}));
    std::unordered_set<cKWPersistResourceKey, cKWPersistResourceKeyHash> keys{{1, 2, 7}, {9, 9, 7}};
    // Equal hashes only share a bucket; equality still compares type and group, so both keys
    // remain.
    EXPECT_EQ(keys.size(), 2u);
}
