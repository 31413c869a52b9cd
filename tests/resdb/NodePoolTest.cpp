#include "resdb/cKWNodePool.h"

#include "resdb/cKWPersistResourceKey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

namespace
{

using tKey = cKWPersistResourceKey;
using tPooledIndex =
    std::unordered_map<tKey, Uint32, cKWPersistResourceKeyHash, std::equal_to<tKey>,
                       tKWNodeAllocator<std::pair<const tKey, Uint32>>>;
using tPlainIndex = std::unordered_map<tKey, Uint32, cKWPersistResourceKeyHash>;

template <typename tMap>
std::vector<tKey> _KeysInOrder(const tMap& map)
{
    std::vector<tKey> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

} // namespace

// The packed file writes its index in the hash table's order, so pooled nodes must leave that
// order exactly as the standard allocator does through filling, erasing, growing and refilling.
TEST(NodePool, HashTableOrderIsTheStandardAllocatorsOrder)
{
    struct sCase
    {
        const char* name;
        Uint32 count;
        Uint32 stride;
        Uint32 reserved;
        Uint32 eraseEvery;
        bool refill;
    };
    const sCase cases[] = {
        {"a few keys", 5, 1, 0, 0, false},
        {"reserved for all, colliding instances", 2000, 97, 2000, 0, false},
        {"growing while filled", 3000, 13, 0, 0, false},
        {"every third erased", 1500, 7, 1500, 3, false},
        {"cleared and filled again", 800, 31, 800, 2, true},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        cKWNodePool pool;
        tPooledIndex pooled{tPooledIndex::allocator_type(pool)};
        tPlainIndex plain;
        for (int pass = 0; pass < (test.refill ? 2 : 1); ++pass)
        {
            pooled.clear();
            plain.clear();
            pool.Trim();
            pooled.reserve(test.reserved);
            plain.reserve(test.reserved);
            for (Uint32 i = 0; i < test.count; ++i)
            {
                const tKey key(i % 3, i % 5, (i * test.stride + static_cast<Uint32>(pass)) % 4099);
                pooled[key] = i;
                plain[key] = i;
                if (test.eraseEvery && i % test.eraseEvery == 0)
                {
                    const tKey gone(0, 0, (i * 11) % 4099);
                    EXPECT_EQ(pooled.erase(gone), plain.erase(gone));
                }
            }
            EXPECT_EQ(_KeysInOrder(pooled), _KeysInOrder(plain));
        }
    }
}

// Equal keys of the open-record map stay in the order they were added.
TEST(NodePool, MultimapKeepsEqualKeysInInsertionOrder)
{
    using tPooled =
        std::multimap<tKey, int, std::less<tKey>, tKWNodeAllocator<std::pair<const tKey, int>>>;
    cKWNodePool pool;
    tPooled pooled{tPooled::allocator_type(pool)};
    std::multimap<tKey, int> plain;
    for (int i = 0; i < 200; ++i)
    {
        const tKey key(1, 2, static_cast<Uint32>(i % 7));
        pooled.emplace(key, i);
        plain.emplace(key, i);
        if (i % 5 == 4)
        {
            pooled.erase(pooled.find(key));
            plain.erase(plain.find(key));
        }
    }
    using tEntries = std::vector<std::pair<const tKey, int>>;
    EXPECT_EQ(tEntries(pooled.begin(), pooled.end()), tEntries(plain.begin(), plain.end()));
}

// The pool serves the first size asked for; other sizes come from the heap and go back there,
// also after the pool gave its memory back and was made again.
TEST(NodePool, ServesOneSizeAndTrimsOnlyWhenNothingIsInUse)
{
    constexpr std::size_t kNode = 48;
    constexpr std::size_t kOther = 24;
    cKWNodePool pool;
    void* node = pool.Allocate(kNode);
    void* other = pool.Allocate(kOther);
    std::memset(node, 0xA5, kNode);
    std::memset(other, 0x5A, kOther);
    pool.Trim();
    EXPECT_EQ(static_cast<unsigned char*>(node)[kNode - 1], 0xA5) << "a block in use survives";
    pool.Free(node, kNode);
    pool.Trim();
    void* later = pool.Allocate(kOther);
    void* again = pool.Allocate(kNode);
    std::memset(later, 1, kOther);
    std::memset(again, 2, kNode);
    pool.Free(other, kOther);
    pool.Free(later, kOther);
    pool.Free(again, kNode);
    pool.Trim();
}
