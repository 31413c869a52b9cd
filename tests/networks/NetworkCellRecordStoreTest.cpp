#include "networks/placement/VYRNetworkCellRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Every key of the rectangle is found exactly when the map holds it, as the map's own record.
void ExpectFoundAsInTheMap(const cVYRNetworkCellRecordStore& store, Uint32 x1, Uint32 z1,
                           const std::string& when)
{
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
    for (Uint32 z = 0; z < 90; ++z)
        store.FindOrInsert(VYRPackCellKey(300, z)).z = z;
    for (Uint32 z = 0; z < 90; z += 7)
        for (Uint32 x = 0; x < 600; x += 13)
            store.FindOrInsert(VYRPackCellKey(x, z));
    ExpectFoundAsInTheMap(store, 610, 95, "filed");
    EXPECT_EQ(store.Find(VYRPackCellKey(599, 40))->x, 599u);
    EXPECT_EQ(&store.FindOrInsert(VYRPackCellKey(300, 41)), store.Find(VYRPackCellKey(300, 41)));

    const size_t saved = store.Size();
    store.Save();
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
    store.FindOrInsert(VYRPackCellKey(3, 4)).x = 3;
    ExpectFoundAsInTheMap(store, 8, 8, "filed again");
}
