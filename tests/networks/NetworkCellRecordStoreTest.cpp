/*
 * Checks a record store that keeps its records in a map and answers Find by key, comparing it with
 * that map, with a plain map given the same changes, or with a second store filled another way.
 * The tests take the store through growth, Save, Restore and Clear, since each of these can leave
 * a lookup pointing at the wrong record or at one that is gone. They compare addresses as well as
 * values, so a copy or an old record with the right contents still fails. Clear keeps nodes for
 * later use, so refilled stores are also checked for leftovers.
 */
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/placement/VYRNetworkCellRecord.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

// Every key of the rectangle is found exactly when the map holds it, as the map's own record.
void ExpectFoundAsInTheMap(const cVYRNetworkCellRecordStore& store, Uint32 x1, Uint32 z1,
                           const std::string& when)
{
    // Both limits are included. Callers choose a rectangle larger than the area they filed, so
    // keys that must be missing are probed along with those that must be found.
    const cVYRNetworkCellRecordStore::tMap& records = store.GetRecords();
    for (Uint32 z = 0; z <= z1; ++z)
        for (Uint32 x = 0; x <= x1; ++x)
        {
            const Uint32 key = VYRPackCellKey(x, z);
            const auto it = records.find(key);
            ASSERT_EQ(store.Find(key), it == records.end() ? nullptr : &it->second)
                << when << " " << x << "," << z;
        }
}

} // namespace

TEST(NetworkCellRecordStore, FindsWhatItFiledThroughGrowthRestoreAndClear)
{
    cVYRNetworkCellRecordStore store;
    ExpectFoundAsInTheMap(store, 8, 8, "empty");
    // A long row, a column crossing it and a scattered block: the index grows several times.
    for (Uint32 x = 0; x < 600; ++x)
        store.FindOrInsert(VYRPackCellKey(x, 40)).x = x;
    // The column meets the row at (300, 40), where FindOrInsert returns the record already held.
    // The row and column make 600 + 90 - 1 = 689 records, and the 13 by 47 block adds 611 more
    // without touching them, 1300 in all.
    for (Uint32 z = 0; z < 90; ++z)
        store.FindOrInsert(VYRPackCellKey(300, z)).z = z;
    for (Uint32 z = 0; z < 90; z += 7)
        for (Uint32 x = 0; x < 600; x += 13)
            store.FindOrInsert(VYRPackCellKey(x, z));
    ExpectFoundAsInTheMap(store, 610, 95, "filed");
    EXPECT_EQ(store.Find(VYRPackCellKey(599, 40))->x, 599u);
    // Filing a key that is already held must give back the same record, not a second one.
    EXPECT_EQ(&store.FindOrInsert(VYRPackCellKey(300, 41)), store.Find(VYRPackCellKey(300, 41)));

    const size_t saved = store.Size();
    store.Save();
    // Changes after the Save are of two kinds: new records in row 41, where (300, 41) was already
    // held, and a new value in an old record. Restore has to undo both, and Find must no longer
    // know the added keys.
    for (Uint32 x = 0; x < 600; ++x)
        store.FindOrInsert(VYRPackCellKey(x, 41)).x = x;
    store.Find(VYRPackCellKey(5, 40))->x = 77;
    store.Restore();
    EXPECT_EQ(store.Size(), saved);
    ExpectFoundAsInTheMap(store, 610, 95, "restored");
    EXPECT_EQ(store.Find(VYRPackCellKey(5, 40))->x, 5u);

    store.Clear();
    EXPECT_EQ(store.Size(), 0u);
    ExpectFoundAsInTheMap(store, 610, 95, "cleared");
    // A cleared store has to take records again, with the index and the map still in step.
    store.FindOrInsert(VYRPackCellKey(3, 4)).x = 3;
    ExpectFoundAsInTheMap(store, 8, 8, "filed again");
}

TEST(NetworkCellRecordStore, AnswersAsAPlainMapOverRandomChanges)
{
    // Runs of cells as drags file them and scattered keys, written, saved, restored and cleared
    // in a random order; a plain map of the values written is the judge.
    std::mt19937 random(11);
    const auto draw = [&](Uint32 n) { return static_cast<Uint32>(random() % n); };
    cVYRNetworkCellRecordStore store;
    // Both maps start empty, so a Restore drawn before the first Save is expected to empty the
    // store.
    std::unordered_map<Uint32, Uint32> written, saved;
    // Three keys in four fall in a 300 by 40 area, where they often meet cells already filed; the
    // rest are any 32-bit value, which reaches coordinates far outside a city.
    const auto randomKey = [&]
    { return draw(4) ? VYRPackCellKey(draw(300), draw(40)) : static_cast<Uint32>(random()); };
    for (int round = 0; round < 300; ++round)
    {
        // Every fourth round may file up to 500 keys and the others up to 30, which mixes sudden
        // growth with small changes.
        const Uint32 x = draw(280), z = draw(40), length = 1 + draw(round % 4 ? 30 : 500);
        for (Uint32 i = 0; i < length; ++i)
        {
            // The run is laid out in rows of 20, so i = 45 lands on (x + 5, z + 2). About one key
            // in eight is replaced by a random one.
            const Uint32 key = draw(8) ? VYRPackCellKey(x + i % 20, z + i / 20) : randomKey();
            const Uint32 value = static_cast<Uint32>(random());
            store.FindOrInsert(key).runIndex = static_cast<Sint32>(value);
            written[key] = value;
        }
        switch (draw(6))
        {
            case 0:
                store.Save();
                saved = written;
                break;
            case 1:
                store.Restore();
                written = saved;
                break;
            case 2:
                // Clearing needs a second draw, so it comes in about one round in 18 and the store
                // has time to fill up in between.
                if (draw(3) == 0)
                {
                    store.Clear();
                    written.clear();
                }
                break;
            default:
                break;
        }
        ASSERT_EQ(store.Size(), written.size()) << round;
        for (int probe = 0; probe < 200; ++probe)
        {
            // Even probes stay near the cells just filed but reach two columns past the 20 of a
            // row, so close misses are tried as well as hits.
            const Uint32 key = probe % 2 ? randomKey() : VYRPackCellKey(x + draw(22), z + draw(3));
            const auto known = written.find(key);
            const VYRNetworkCellRecord* found = store.Find(key);
            ASSERT_EQ(found == nullptr, known == written.end()) << round << " " << key;
            if (!found)
                continue;
            ASSERT_EQ(static_cast<Uint32>(found->runIndex), known->second) << round << " " << key;
            ASSERT_EQ(found, &store.GetRecords().at(key)) << round << " " << key;
        }
        // The probes above are a sample; this slower pass looks up everything written, and runs
        // once in 25 rounds to keep the test short.
        if (round % 25 == 0)
            for (const auto& [key, value] : written)
            {
                const VYRNetworkCellRecord* found = store.Find(key);
                ASSERT_TRUE(found) << round << " " << key;
                ASSERT_EQ(static_cast<Uint32>(found->runIndex), value) << round << " " << key;
            }
    }
}

TEST(NetworkCellRecordStore, RecordsFiledAfterAClearAreFreshAndWalkAsTheMapWould)
{
    // A cleared store files its next records in nodes it kept; each must come out as a new
    // record, in the order a plain map that went through the same clears walks its keys, and
    // the clear must let go of the pieces the records held.
    std::vector<Uint32> row, column, scattered;
    for (Uint32 x = 0; x < 200; ++x)
        row.push_back(VYRPackCellKey(x + 10, 20));
    for (Uint32 z = 0; z < 60; ++z)
        column.push_back(VYRPackCellKey(7, z));
    // 53 is odd, so i * 53 gives a different x modulo 256 for each i below 250 and no key repeats.
    // The lists need distinct keys, because a repeated one would return a record already written
    // to and fail the freshness checks.
    for (Uint32 i = 0; i < 250; ++i)
        scattered.push_back(VYRPackCellKey((i * 53) % 256, (i * 29) % 256));
    // The sizes go up and down between clears, 200 to 60 to 250 in the second history, so a refill
    // can need fewer nodes than were kept, or more. The last history ends with a round that files
    // nothing.
    const std::vector<std::vector<std::vector<Uint32>>> histories = {
        {row, row},
        {row, column, scattered},
        {scattered, column},
        {column, scattered, row, {}},
    };
    const VYRNetworkCellRecord fresh;
    for (size_t h = 0; h < histories.size(); ++h)
    {
        cVYRNetworkCellRecordStore store;
        // The plain map gets the same keys in the same order and the same clears, so its walk
        // order is the one the store has to show.
        cVYRNetworkCellRecordStore::tMap plain(100);
        for (size_t round = 0; round < histories[h].size(); ++round)
        {
            cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
            for (Uint32 key : histories[h][round])
            {
                VYRNetworkCellRecord& record = store.FindOrInsert(key);
                // These checks come before the writes below, which dirty the same four fields so
                // that a node reused in the next round without a reset would be noticed.
                ASSERT_EQ(record.occupant.get(), nullptr) << h << " " << round << " " << key;
                ASSERT_EQ(record.placedIndex, fresh.placedIndex) << h << " " << round;
                ASSERT_EQ(record.heightRange[2].max, fresh.heightRange[2].max) << h << " " << round;
                ASSERT_EQ(record.edges[3], 0u) << h << " " << round;
                record.x = key & 0xffff;
                record.placedIndex = static_cast<Sint32>(round);
                record.heightRange[2].max = 1.0f;
                record.edges[3] = 0x0202;
                record.occupant = piece.get();
                plain[key].x = key & 0xffff;
            }
            std::vector<Uint32> ours, theirs;
            for (const auto& [key, record] : store.GetRecords())
                ours.push_back(key);
            for (const auto& [key, record] : plain)
                theirs.push_back(key);
            ASSERT_EQ(ours, theirs) << h << " " << round;
            ExpectFoundAsInTheMap(store, 270, 260, "refilled");
            store.Clear();
            plain.clear();
            // Release returns the count that remains. With the records cleared only the local
            // pointer holds the piece, so the count goes from 1 to 2 and back to 1; a kept node
            // still holding it would make the result higher.
            piece->AddRef();
            EXPECT_EQ(piece->Release(), 1u) << h << " " << round;
        }
    }
}

TEST(NetworkCellRecordStore, FilingKeysAtOnceMatchesFilingThemOneByOne)
{
    // Keys filed at once must leave the store as filing them in turn does: the same walk, each
    // found as the map's own record, each a new record, whether the nodes come from a clear,
    // are new, or some of each, and whether the index must grow on the way.
    std::vector<Uint32> before, row, block;
    for (Uint32 x = 0; x < 90; ++x)
        before.push_back(VYRPackCellKey(x, 3));
    for (Uint32 x = 0; x < 300; ++x)
        row.push_back(VYRPackCellKey(x + 5, 20));
    for (Uint32 i = 0; i < 140; ++i)
        block.push_back(VYRPackCellKey(200 + i % 12, 30 + i / 12));
    // The keys filed at once must not be in the store yet: filed and atOnce either share no key or
    // are separated by a clear. With "more than a clear kept", 300 keys meet the 90 nodes kept, so
    // 210 have to be new.
    struct sCase
    {
        const char* name;
        std::vector<Uint32> filed;
        bool clear;
        std::vector<Uint32> atOnce;
    } cases[] = {
        {"into a new store", {}, false, row},
        {"after records held", before, false, row},
        {"into nodes a clear kept", row, true, block},
        {"more than a clear kept", before, true, row},
        {"fewer than a clear kept", row, true,
         std::vector<Uint32>(block.begin(), block.begin() + 9)},
        {"none", before, true, {}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cVYRNetworkCellRecordStore atOnce, oneByOne;
        for (cVYRNetworkCellRecordStore* store : {&atOnce, &oneByOne})
        {
            // Both stores get the same past, so a difference later comes from the way of filing.
            // The 7 marks the records, and a reused node that was not reset would still show it
            // where 0 is expected.
            for (Uint32 key : c.filed)
                store->FindOrInsert(key).runIndex = 7;
            if (c.clear)
                store->Clear();
        }
        std::vector<VYRNetworkCellRecord*> records(c.atOnce.size());
        // The call fills records[k] with the record of key k, so the array must be as long as the
        // key list. The last case passes a count of zero.
        atOnce.InsertAbsent(c.atOnce.data(), c.atOnce.size(), records.data());
        for (Uint32 key : c.atOnce)
            oneByOne.InsertAbsent(key);
        std::vector<Uint32> ours, theirs;
        for (const auto& [key, record] : atOnce.GetRecords())
            ours.push_back(key);
        for (const auto& [key, record] : oneByOne.GetRecords())
            theirs.push_back(key);
        EXPECT_EQ(ours, theirs);
        for (size_t k = 0; k < c.atOnce.size(); ++k)
        {
            ASSERT_EQ(records[k], atOnce.Find(c.atOnce[k])) << k;
            ASSERT_EQ(records[k]->runIndex, 0) << k;
        }
        ExpectFoundAsInTheMap(atOnce, 320, 45, "at once");
        // Nothing changes between the two calls, so the lookup must find the same keys again, at
        // the addresses the map has after the restore.
        atOnce.Save();
        atOnce.Restore();
        ExpectFoundAsInTheMap(atOnce, 320, 45, "restored");
    }
}
