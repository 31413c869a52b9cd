#include "tests/resdb/PackedSegmentFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

constexpr int kCompactions = 30;

class PackedCompactionThreads : public cPackedSegmentTest
{
};

} // namespace

// Opening a database for writing removes leftovers of interrupted compactions in its folder; a
// compaction of another database there at that moment must keep its copy.
TEST_F(PackedCompactionThreads, CompactionsSucceedWhileDatabasesBesideThemOpenForWriting)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetPolicy(kKWDBPolicyReuseFreeSpace);
    std::atomic<bool> done{false};
    std::thread opener(
        [&]
        {
            while (!done)
            {
                cPackedSegmentPtr other = Opened(true, "other.dat");
                other->Close();
            }
        });
    int compacted = 0;
    for (int round = 0; round < kCompactions; ++round)
    {
        for (Uint32 i = 0; i < 4; ++i)
            EXPECT_TRUE(Write(*segment, Key(i), Random(300, round * 4 + i)));
        EXPECT_TRUE(segment->Flush());
        EXPECT_TRUE(segment->DeleteRecord(Key(0)));
        compacted += segment->Compact() ? 1 : 0;
    }
    done = true;
    opener.join();
    EXPECT_EQ(compacted, kCompactions);
    for (Uint32 i = 1; i < 4; ++i)
        EXPECT_EQ(Read(*segment, Key(i)), Random(300, (kCompactions - 1) * 4 + i)) << i;
    EXPECT_TRUE(segment->Close());
    EXPECT_TRUE(FilesStartingWith("TempDBSegmentPackedFile_").empty());
}
