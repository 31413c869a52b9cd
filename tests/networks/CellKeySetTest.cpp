#include "networks/placement/VYRCellKeySet.h"
#include "networks/placement/VYRNetworkCellRecord.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{

template <typename tSet>
std::vector<Uint32> Order(const tSet& set)
{
    return {set.begin(), set.end()};
}

} // namespace

TEST(CellKeySet, WalksItsKeysInTheOrderOfTheStandardSet)
{
    // Runs of keys as a drag makes them, and single ids, inserted (some known to be absent) and
    // erased, with clears, reserves, copies, moves and swaps between, on this set and the
    // standard one side by side.
    std::mt19937 random(7);
    const auto draw = [&](Uint32 n) { return static_cast<Uint32>(random() % n); };
    tVYRCellKeySet ours = {VYRPackCellKey(4, 4), 9, VYRPackCellKey(4, 4)};
    std::unordered_set<Uint32> theirs = {VYRPackCellKey(4, 4), 9, VYRPackCellKey(4, 4)};
    const auto expectSame = [&](const char* after, int round)
    {
        ASSERT_EQ(Order(ours), Order(theirs)) << after << " " << round;
        ASSERT_EQ(ours.size(), theirs.size()) << after << " " << round;
        ASSERT_EQ(ours.bucket_count(), theirs.bucket_count()) << after << " " << round;
    };
    expectSame("a list", 0);
    for (int round = 0; round < 400; ++round)
    {
        const Uint32 row = draw(300), first = draw(200), length = 1 + draw(round % 5 ? 40 : 400);
        for (Uint32 i = 0; i < length; ++i)
        {
            // Ids over the whole 32-bit range too, where a bucket found by multiplying could
            // first part from the remainder.
            const Uint32 key = round % 3   ? VYRPackCellKey(first + i, row + i % 3)
                               : round % 2 ? draw(1 << 30)
                                           : static_cast<Uint32>(random());
            const auto [at, added] = ours.insert(key);
            ASSERT_EQ(added, theirs.insert(key).second);
            ASSERT_EQ(*at, key) << round;
        }
        expectSame("inserts", round);
        if (round % 4 == 1)
        {
            // Keys known to be absent, put in at once as a work set is filled, one by one too.
            std::vector<Uint32> absent;
            for (Uint32 i = 0; i < length; ++i)
            {
                const Uint32 key = VYRPackCellKey(first + draw(2 * length), row + 3 + draw(3));
                if (theirs.insert(key).second)
                    absent.push_back(key);
            }
            if (round % 8 == 1)
                ours.InsertAbsent(absent);
            else
                for (Uint32 key : absent)
                    ours.InsertAbsent(key);
            expectSame("absent inserts", round);
        }
        for (Uint32 i = 0; i < length / 2 + draw(4); ++i)
        {
            const Uint32 key = VYRPackCellKey(first + draw(length + 2), row + draw(4));
            ASSERT_EQ(ours.erase(key), theirs.erase(key));
            ASSERT_EQ(ours.count(key), theirs.count(key));
        }
        // Erasing while walking, as a solve that keeps only some cells does: both walks go on
        // from the same key.
        auto theirAt = theirs.begin();
        for (auto it = ours.begin(); it != ours.end();)
        {
            ASSERT_TRUE(theirAt != theirs.end()) << round;
            ASSERT_EQ(*it, *theirAt) << round;
            if (*it % 7 == static_cast<Uint32>(round % 7))
            {
                theirAt = theirs.erase(theirAt);
                it = ours.erase(it);
            }
            else
            {
                ++it;
                ++theirAt;
            }
        }
        ASSERT_TRUE(theirAt == theirs.end()) << round;
        for (Uint32 i = 0; i < 8; ++i)
        {
            const Uint32 key = VYRPackCellKey(first + draw(length), row + draw(3));
            ASSERT_EQ(ours.count(key), theirs.count(key));
            const auto found = ours.find(key);
            ASSERT_EQ(found == ours.end(), theirs.find(key) == theirs.end());
            if (found != ours.end())
                ASSERT_EQ(*found, key);
        }
        expectSame("erases", round);
        switch (draw(8))
        {
            case 0:
                ours.clear();
                theirs.clear();
                break;
            case 1:
            {
                const size_t count = draw(3) ? draw(600) : 0;
                ours.reserve(count);
                theirs.reserve(count);
                break;
            }
            case 2:
            {
                tVYRCellKeySet copy(ours);
                std::unordered_set<Uint32> theirCopy(theirs);
                ASSERT_EQ(Order(copy), Order(theirCopy));
                ours = std::move(copy);
                theirs = std::move(theirCopy);
                break;
            }
            case 3:
            {
                tVYRCellKeySet other = {1, 2, 3};
                std::unordered_set<Uint32> theirOther = {1, 2, 3};
                ours.swap(other);
                theirs.swap(theirOther);
                expectSame("a swap", round);
                ours.swap(other);
                theirs.swap(theirOther);
                ASSERT_EQ(Order(other), Order(theirOther));
                break;
            }
            case 4:
            {
                tVYRCellKeySet moved(std::move(ours));
                std::unordered_set<Uint32> theirMoved(std::move(theirs));
                expectSame("a move", round);
                ours.insert(moved.begin(), moved.end());
                theirs.insert(theirMoved.begin(), theirMoved.end());
                break;
            }
            default:
                break;
        }
        expectSame("a change", round);
    }
}

TEST(CellKeySet, KeysKnownAbsentGoInAtOnceAsTheStandardSetTakesThemOneByOne)
{
    // Filling at once links runs of keys between the policy's resizes without asking it, so
    // runs that cross one resize or several, start from a set left with grown buckets by a
    // clear, or meet freed nodes or a bucket already led by the first node must still come out
    // in the standard set's order, with its buckets.
    std::vector<Uint32> row, rows, wide, sameBucket;
    for (Uint32 x = 0; x < 200; ++x)
        row.push_back(VYRPackCellKey(50 + x, 17));
    for (Uint32 i = 0; i < 900; ++i)
        rows.push_back(VYRPackCellKey(i % 300, 40 + i / 300));
    for (Uint32 i = 0; i < 300; ++i)
        wide.push_back(i * 2654435761u);
    // The first bucket count of a set reserved for 100 keys is 103: these share buckets.
    for (Uint32 i = 0; i < 60; ++i)
        sameBucket.push_back(5 + 103 * (i % 20) + 7 * (i / 20));
    struct sCase
    {
        const char* name;
        size_t reserve;
        std::vector<Uint32> before; // inserted one by one first
        bool clearFirst;
        std::vector<Uint32> eraseFirst;
        std::vector<Uint32> absent;
    };
    const sCase cases[] = {
        {"a row into a new set", 0, {}, false, {}, row},
        {"a row into a set reserved for fewer", 100, {}, false, {}, row},
        {"a row into a set reserved for more", 500, {}, false, {}, row},
        {"rows over several resizes", 0, {1, 2, 3}, false, {}, rows},
        {"a row after a clear kept the buckets", 0, rows, true, {}, row},
        {"keys after others were erased", 100, row, false, {row[3], row[9], row[150]}, rows},
        {"keys sharing buckets", 100, {6, 109}, false, {}, sameBucket},
        {"ids over the whole range", 0, {}, false, {}, wide},
        {"nothing", 100, row, false, {}, {}},
    };
    for (const sCase& c : cases)
    {
        tVYRCellKeySet ours, oneByOne;
        std::unordered_set<Uint32> theirs;
        if (c.reserve)
        {
            ours.reserve(c.reserve);
            oneByOne.reserve(c.reserve);
            theirs.reserve(c.reserve);
        }
        for (Uint32 key : c.before)
        {
            ours.insert(key);
            oneByOne.insert(key);
            theirs.insert(key);
        }
        if (c.clearFirst)
        {
            ours.clear();
            oneByOne.clear();
            theirs.clear();
        }
        for (Uint32 key : c.eraseFirst)
        {
            ours.erase(key);
            oneByOne.erase(key);
            theirs.erase(key);
        }
        ours.InsertAbsent(c.absent);
        for (Uint32 key : c.absent)
        {
            oneByOne.InsertAbsent(key);
            theirs.insert(key);
        }
        ASSERT_EQ(Order(ours), Order(theirs)) << c.name;
        ASSERT_EQ(Order(oneByOne), Order(theirs)) << c.name;
        ASSERT_EQ(ours.bucket_count(), theirs.bucket_count()) << c.name;
        ASSERT_EQ(ours.size(), theirs.size()) << c.name;
        for (Uint32 key : c.absent)
            ASSERT_EQ(ours.count(key), 1u) << c.name << " " << key;
        // The set goes on as the standard one after the fill.
        for (Uint32 key : {Uint32(5), VYRPackCellKey(60, 17), Uint32(77777)})
        {
            ours.insert(key);
            theirs.insert(key);
        }
        ASSERT_EQ(Order(ours), Order(theirs)) << c.name << " then inserts";
    }
}

TEST(CellKeySet, TheWalkOfKeysToFileIsTheWalkOfTheSetTheyFill)
{
    // Where the keys filed at each bucket count lie closer together than it, the places told
    // are those of the keys in the walk of the set filled with them: rows that fill the set
    // from either end, cross its resizes or fill from the middle outwards. Where two keys could
    // share a bucket, or the set holds keys or freed nodes, nothing is told.
    const auto row = [](Uint32 first, Uint32 count, Sint32 step)
    {
        std::vector<Uint32> keys;
        for (Uint32 i = 0; i < count; ++i)
            keys.push_back(VYRPackCellKey(first + Uint32(Sint32(i) * step), 31));
        return keys;
    };
    std::vector<Uint32> outwards, blocks;
    for (Uint32 i = 0; i < 150; ++i)
        outwards.push_back(VYRPackCellKey(i % 2 ? 200 + (i + 1) / 2 : 200 - i / 2, 9));
    // As a row joins from its far end: three cells, then one at a time leftwards.
    for (Uint32 x : {297u, 298u, 299u})
        blocks.push_back(VYRPackCellKey(x, 4));
    for (Uint32 x = 297; x-- > 100;)
        blocks.push_back(VYRPackCellKey(x, 4));
    std::vector<Uint32> farApart = row(0, 120, 1);
    farApart[5] = VYRPackCellKey(0, 32);
    // Reserved for 100 keys the set has 103 buckets up to its first resize, as the 104th key
    // comes: a key far off may come after it.
    std::vector<Uint32> spreadLate = row(0, 103, 1);
    spreadLate.push_back(VYRPackCellKey(150, 31));
    struct sCase
    {
        const char* name;
        size_t reserve;
        std::vector<Uint32> keys;
        bool told;
        std::vector<Uint32> before = {};
        bool erase = false;
    };
    const sCase cases[] = {
        {"a short row rightwards", 100, row(50, 40, 1), true},
        {"a short row leftwards", 100, row(250, 40, -1), true},
        {"a row across a resize", 100, row(10, 200, 1), true},
        {"a row across several resizes", 10, row(10, 500, 1), true},
        {"a cell into a new set", 0, {VYRPackCellKey(3, 3)}, true},
        {"a row into a new set", 0, row(3, 60, 1), true},
        {"a row outwards from its middle", 100, outwards, true},
        {"a row joined from its far end", 100, blocks, true},
        {"a row wider than the buckets", 500, row(0, 130, 5), false},
        {"rows apart", 100, farApart, false},
        {"a key too far once resized", 100, spreadLate, true},
        {"a key too far before the resize", 100, row(0, 104, 2), false},
        {"a set holding a key", 100, row(50, 40, 1), false, {VYRPackCellKey(1, 1)}},
        {"a set with a freed node", 100, row(50, 40, 1), false, {VYRPackCellKey(1, 1)}, true},
        {"no keys", 100, {}, false},
    };
    for (const sCase& c : cases)
    {
        tVYRCellKeySet set;
        if (c.reserve)
            set.reserve(c.reserve);
        for (Uint32 key : c.before)
            set.insert(key);
        if (c.erase)
            for (Uint32 key : c.before)
                set.erase(key);
        std::vector<Uint32> order = {7};
        const bool told = set.WalkOrderOfInsert(c.keys.data(), c.keys.size(), order);
        EXPECT_EQ(told, c.told) << c.name;
        if (!told)
        {
            EXPECT_TRUE(order.empty()) << c.name;
            continue;
        }
        std::vector<Uint32> walked;
        for (Uint32 at : order)
            walked.push_back(c.keys.at(at));
        set.InsertAbsent(c.keys);
        EXPECT_EQ(walked, Order(set)) << c.name;
    }
}

TEST(CellKeySet, AMarkedSetTakesKeysKnownAbsentAtOnceAsItTakesThemOneByOne)
{
    // Keys inside the width get their bits, keys past it only go in the set: asking either
    // afterwards answers as the set inserted one by one does.
    std::vector<Uint32> keys;
    for (Uint32 z = 0; z < 6; ++z)
        for (Uint32 x = z; x < 70; x += 3)
            keys.push_back(VYRPackCellKey(x, 10 + z));
    for (Uint32 width : {Uint32(80), Uint32(40), Uint32(0)})
    {
        cVYRMarkedKeySet atOnce(true), oneByOne(true);
        atOnce.Clear(width);
        oneByOne.Clear(width);
        atOnce.InsertAbsent(keys);
        for (Uint32 key : keys)
            oneByOne.Insert(key);
        ASSERT_EQ(Order(atOnce.Keys()), Order(oneByOne.Keys())) << width;
        for (Uint32 z = 8; z < 18; ++z)
            for (Uint32 x = 0; x < 90; ++x)
            {
                const Uint32 key = VYRPackCellKey(x, z);
                ASSERT_EQ(atOnce.Contains(key), oneByOne.Contains(key)) << width << " " << key;
            }
        // A key met again after the fill is not put in twice.
        atOnce.Insert(keys[4]);
        oneByOne.Insert(keys[4]);
        ASSERT_EQ(Order(atOnce.Keys()), Order(oneByOne.Keys())) << width;
        // Cleared, the set forgets every bit the fill set.
        atOnce.Clear(width);
        for (Uint32 key : keys)
            ASSERT_FALSE(atOnce.Contains(key)) << width << " " << key;
    }
}

TEST(CellKeySet, IndexBitsHoldTheirRunsAndClearToNone)
{
    // Runs inside a word, up to a word's edge, across one and across several; a run is held
    // when each of its bits is, also past the last word stored.
    const std::pair<size_t, size_t> runs[] = {{3, 9}, {60, 63}, {64, 64}, {120, 130}, {190, 400}};
    cVYRIndexBits bits;
    std::vector<bool> expected(480, false);
    const auto held = [&](size_t first, size_t last)
    {
        for (size_t i = first; i <= last; ++i)
            if (i >= expected.size() || !expected[i])
                return false;
        return true;
    };
    for (const auto& [first, last] : runs)
    {
        bits.AddRun(first, last);
        for (size_t i = first; i <= last; ++i)
            expected[i] = true;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(bits.Has(i), expected[i]) << first << ".." << last << " at " << i;
        for (size_t from = 0; from < 470; from += 7)
            for (size_t to = from; to < from + 300 && to < 520; to += 13)
                ASSERT_EQ(bits.HasRun(from, to), held(from, to))
                    << first << ".." << last << " asked " << from << ".." << to;
    }
    bits.Add(1000);
    EXPECT_TRUE(bits.Has(1000));
    EXPECT_FALSE(bits.Has(1001));
    bits.Clear();
    for (size_t i = 0; i < 1100; ++i)
        ASSERT_FALSE(bits.Has(i)) << i;
    EXPECT_FALSE(bits.HasRun(3, 9));
    EXPECT_FALSE(bits.HasRun(1000, 1000));
}

TEST(CellKeySet, AddingABitIfClearAnswersAsALookThenAnAddDo)
{
    // Bits met once and again, within the words stored, past them and after a clear, into the
    // set and into another set whose bits are looked at before each is added.
    const size_t indices[] = {5, 5, 70, 6, 700, 69, 70, 700, 64, 4000, 63, 5, 4000};
    cVYRIndexBits bits, looked;
    for (int round = 0; round < 2; ++round)
    {
        for (size_t index : indices)
        {
            const bool clear = !looked.Has(index);
            if (clear)
                looked.Add(index);
            EXPECT_EQ(bits.AddIfClear(index), clear) << round << " " << index;
            for (size_t i = 0; i < 4100; ++i)
                ASSERT_EQ(bits.Has(i), looked.Has(i)) << round << " " << index << " at " << i;
        }
        bits.Clear();
        looked.Clear();
        for (size_t i = 0; i < 4100; ++i)
            ASSERT_FALSE(bits.Has(i)) << round << " " << i;
    }
}

TEST(CellKeySet, AMarkedSetAnswersForEveryKeyAsItsKeysDo)
{
    // Cell keys inside the width, past it and before any width was given; then plain ids.
    cVYRMarkedKeySet cells(true);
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

    cVYRMarkedKeySet ids(false);
    for (Uint32 id : {0u, 63u, 64u, 65700u, 100005u})
        ids.Insert(id);
    for (Uint32 id = 0; id < 100100; ++id)
        ASSERT_EQ(ids.Contains(id), ids.Keys().count(id) == 1) << id;
}

TEST(CellKeySet, AMarkedSetWalksItsKeysAsTheStandardSetGivenTheSameInserts)
{
    // Its bits decide that a key is new without asking the keys, so keys met again, keys past
    // the width and keys of a set cleared to another width must still come out once each, in
    // the standard set's order.
    struct sCase
    {
        const char* name;
        bool cells;
        std::vector<std::pair<Uint32, std::vector<Uint32>>> rounds; // width, keys
    };
    std::vector<Uint32> row, again, spread;
    for (Uint32 x = 0; x < 300; ++x)
        row.push_back((20u << 16) + x);
    for (Uint32 i = 0; i < 600; ++i)
        again.push_back((20u << 16) + (i * 7) % 300);
    for (Uint32 i = 0; i < 500; ++i)
        spread.push_back(((i % 13) << 16) + (i * 37) % 90);
    const sCase cases[] = {
        {"a row twice", true, {{301, row}, {301, row}}},
        {"a row met in a scattered order", true, {{301, again}}},
        {"past a narrow width", true, {{50, spread}, {50, row}}},
        {"cleared to a wider width", true, {{40, spread}, {0, {}}, {90, spread}}},
        {"vertex ids with repeats", false, {{0, again}, {0, spread}, {0, row}}},
    };
    for (const sCase& c : cases)
    {
        cVYRMarkedKeySet ours(c.cells);
        std::unordered_set<Uint32> theirs;
        for (const auto& [width, keys] : c.rounds)
        {
            if (width == 0 && keys.empty())
            {
                ours.Clear(0);
                theirs.clear();
                continue;
            }
            if (ours.Keys().empty())
                ours.Clear(width);
            for (Uint32 key : keys)
            {
                ours.Insert(key);
                theirs.insert(key);
            }
            ASSERT_EQ(Order(ours.Keys()), Order(theirs)) << c.name;
            for (Uint32 key : keys)
                ASSERT_TRUE(ours.Contains(key)) << c.name << " " << key;
        }
    }
}

TEST(CellKeySet, AMarkedListKeepsEachIdOnceInTheOrderItFirstCame)
{
    // Ids met again, ids spread over a wide range, and a list cleared and filled anew.
    cVYRMarkedKeyList ids;
    const std::vector<std::vector<Uint32>> rounds = {
        {5, 0, 63, 5, 64, 100005, 0, 65700}, {64, 7, 64}, {}};
    for (const std::vector<Uint32>& round : rounds)
    {
        ids.Clear();
        std::vector<Uint32> expected;
        for (const Uint32 id : round)
        {
            ids.Insert(id);
            if (std::find(expected.begin(), expected.end(), id) == expected.end())
                expected.push_back(id);
        }
        EXPECT_EQ(ids.Keys(), expected);
        for (Uint32 id = 0; id < 100100; ++id)
            ASSERT_EQ(ids.Contains(id),
                      std::find(expected.begin(), expected.end(), id) != expected.end())
                << id;
    }
}

TEST(CellKeySet, AMarkedListTakesARunAsItsIdsOneByOne)
{
    // Runs within a word, across words, over ids met before, of one id and of none.
    const struct
    {
        const char* name;
        std::vector<Uint32> before;
        Uint32 first;
        Uint32 last;
    } cases[] = {
        {"within a word", {}, 3, 9},
        {"across three words", {}, 60, 200},
        {"over ids met before", {70, 5, 64, 129}, 62, 130},
        {"all met before", {8, 9, 10}, 8, 10},
        {"one id", {1}, 0, 0},
        {"none", {4}, 9, 8},
        {"far out", {3}, 100000, 100070},
        {"a whole word between met ones", {63, 128}, 63, 128},
        {"to a word's last id past a gap at its first", {64}, 64, 127},
    };
    for (const auto& c : cases)
    {
        cVYRMarkedKeyList ours, oneByOne;
        for (const Uint32 id : c.before)
        {
            ours.Insert(id);
            oneByOne.Insert(id);
        }
        ours.InsertRun(c.first, c.last);
        for (Uint32 id = c.first; id <= c.last; ++id)
            oneByOne.Insert(id);
        EXPECT_EQ(ours.Keys(), oneByOne.Keys()) << c.name;
        for (Uint32 id = 0; id < 100100; ++id)
            ASSERT_EQ(ours.Contains(id), oneByOne.Contains(id)) << c.name << " " << id;
        // A cleared list forgets the run's words too.
        ours.Clear();
        for (Uint32 id = c.first; id <= c.last; ++id)
            ASSERT_FALSE(ours.Contains(id)) << c.name << " " << id;
    }
}

TEST(CellKeySet, AMarkedListHoldsTheMarkedIdsOnlyWhenItHoldsEachOfThem)
{
    // Marks within a word, across words, past the list's last word, and none: the list holds
    // them all exactly when it contains each marked id.
    const struct
    {
        const char* name;
        std::vector<Uint32> ids, marked;
        size_t first, last;
    } cases[] = {
        {"all held", {3, 4, 70, 71, 130}, {3, 70, 130}, 0, 2},
        {"one missing", {3, 4, 70, 130}, {3, 71, 130}, 0, 2},
        {"a mark past the list's words", {3, 4}, {3, 300}, 0, 4},
        {"only the words asked", {3}, {3, 200}, 0, 1},
        {"no marks", {}, {}, 0, 3},
        {"an empty list", {}, {64}, 1, 1},
    };
    for (const auto& c : cases)
    {
        cVYRMarkedKeyList list;
        for (const Uint32 id : c.ids)
            list.Insert(id);
        std::vector<Uint64> marks(c.last + 2, 0);
        bool expected = true;
        for (const Uint32 id : c.marked)
        {
            if (id / 64 < marks.size())
                marks[id / 64] |= Uint64(1) << (id % 64);
            if (id / 64 >= c.first && id / 64 <= c.last)
                expected = expected && list.Contains(id);
        }
        EXPECT_EQ(expected, list.ContainsAllOf(marks.data(), c.first, c.last)) << c.name;
    }
}
