/*
 * Copies records between two packed segments in both directions at once, then checks that each
 * holds the other's record beside its own.
 */
#include "tests/resdb/PackedSegmentFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

constexpr int kSegmentCopyRounds = 20;

class SegmentCopyThreads : public cPackedSegmentTest
{
};

} // namespace

// Each copy takes both segments' locks; taken in opposite orders, two such copies deadlock.
TEST_F(SegmentCopyThreads, CopiesBetweenTwoSegmentsInBothDirectionsAtOnceFinish)
{
    cPackedSegmentPtr first = Opened(true, "first.dat");
    cPackedSegmentPtr second = Opened(true, "second.dat");
    ASSERT_TRUE(Write(*first, Key(1), "one"));
    ASSERT_TRUE(Write(*second, Key(2), "two"));
    auto copy = [](cKWDBSegmentPackedFile* from, cKWDBSegmentPackedFile* to)
    {
        for (int round = 0; round < kSegmentCopyRounds; ++round)
            from->CopyRecords(to, nullptr, false, true);
    };
    std::thread forth(copy, first.get(), second.get());
    std::thread back(copy, second.get(), first.get());
    // A deadlock would show as a join that doesn't return, since the test sets no time limit here.
    forth.join();
    back.join();
    for (cKWDBSegmentPackedFile* segment : {first.get(), second.get()})
    {
        // Either segment began with one of these records, so the other must have come by a copy.
        EXPECT_EQ(Read(*segment, Key(1)), "one");
        EXPECT_EQ(Read(*segment, Key(2)), "two");
    }
}
