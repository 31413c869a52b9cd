/*
 * Pins down when a sliced work loop stops and how often it reads the clock. A slice copies its
 * step from a tuning record, adds that step to its count for each item, and reads the clock when
 * the count has grown by 1024. At the end AdaptStepSize writes back to the record, so the next
 * slice built on it starts from the result. The fixture fakes the clock and sets the cycle factor,
 * so deadlines can be worked out by hand.
 */
#include "simulation/frame/cVYRZurTimeSlice.h"

#include "tests/util/FakeClock.h"

#include <gtest/gtest.h>

namespace
{
// Restores the program-wide factor after a test changes it.
class ZurTimeSliceTest : public ::testing::Test
{
protected:
    // One million cycles to the millisecond makes one cycle equal one nanosecond of the fake
    // clock.
    void SetUp() override { VYRSetZurCyclesPerMillisecond(1000000.0f); }
    void TearDown() override { VYRSetZurCyclesPerMillisecond(1.0f); }

    // Runs the standard loop over items work items; returns how many were processed.
    static Uint32 RunLoop(cVYRZurTimeSlice& slice, Uint32 items)
    {
        Uint32 done = 0;
        // The count goes up before the item limit is tested, so work that runs out makes one call
        // more than it has items: 900 items give 901 calls.
        while (!slice.CountItemAndCheckExpired() && done < items)
            ++done;
        slice.AdaptStepSize();
        return done;
    }

    // A slice that ended with the count given, adapted.
    static void EndWithCount(cVYRZurTimeSliceTuning& tuning, Uint32 count)
    {
        cVYRZurTimeSlice slice(10, &tuning);
        // Set directly so that the adaptation sees an exact count, without running the loop.
        slice.mCount = count;
        slice.AdaptStepSize();
    }

    cFakeClock mClock;
};

TEST_F(ZurTimeSliceTest, ConstructionCopiesTheTuningAndSetsTheDeadline)
{
    cVYRZurTimeSliceTuning tuning;
    EXPECT_EQ(tuning.step, 1024u);
    EXPECT_EQ(tuning.trend, 0);
    tuning.step = 8;
    mClock.SetNanoseconds(5000);
    VYRSetZurCyclesPerMillisecond(2.5f);
    cVYRZurTimeSlice slice(3, &tuning);
    EXPECT_EQ(slice.mDeadline, 5007u); // 3 x 2.5 truncated toward zero
    EXPECT_EQ(slice.mCount, 0u);
    EXPECT_EQ(slice.mStep, 8u);
    EXPECT_FALSE(slice.mbStopped);
    EXPECT_EQ(slice.mpTuning, &tuning);
}

TEST_F(ZurTimeSliceTest, IsExpiredOnlyWhenTheDeadlineIsStrictlyPast)
{
    cVYRZurTimeSliceTuning tuning;
    mClock.SetNanoseconds(1000);
    cVYRZurTimeSlice slice(1, &tuning);
    ASSERT_EQ(slice.mDeadline, 1001000u);
    const struct
    {
        Uint64 now;
        bool expired;
    } cases[] = {{1000999, false}, {1001000, false}, {1001001, true}, {5000000, true}};
    for (const auto& c : cases)
    {
        mClock.SetNanoseconds(c.now);
        EXPECT_EQ(slice.IsExpired(), c.expired) << c.now;
    }
}

TEST_F(ZurTimeSliceTest, AZeroSliceAtFullStepProcessesNoItem)
{
    cVYRZurTimeSliceTuning tuning;
    cVYRZurTimeSlice slice(0, &tuning);
    // The deadline equals the start time and expiry is strict, so the clock has to move on by one.
    mClock.AdvanceNanoseconds(1);
    EXPECT_EQ(RunLoop(slice, 100), 0u);
    EXPECT_TRUE(slice.mbStopped);
    // One call added the whole step of 1024 and so reached the clock check at once.
    EXPECT_EQ(slice.mCount, 1024u);
}

TEST_F(ZurTimeSliceTest, StepOneReadsTheClockEvery1024ItemsAndShortWorkLeavesTheTuning)
{
    cVYRZurTimeSliceTuning tuning{1, 0};
    cVYRZurTimeSlice slice(0, &tuning);
    mClock.AdvanceNanoseconds(1);
    const Uint64 readsBefore = mClock.GetMonotonicReads();
    EXPECT_EQ(RunLoop(slice, 900), 900u);
    EXPECT_FALSE(slice.mbStopped);
    EXPECT_EQ(mClock.GetMonotonicReads(), readsBefore);
    EXPECT_EQ(tuning.step, 1u);
    EXPECT_EQ(tuning.trend, 0);

    cVYRZurTimeSlice expiring(0, &tuning);
    mClock.AdvanceNanoseconds(1);
    // The 1024th call reads the clock and stops the loop before its item is done, which leaves
    // 1023.
    EXPECT_EQ(RunLoop(expiring, 5000), 1023u);
    EXPECT_TRUE(expiring.mbStopped);
}

TEST_F(ZurTimeSliceTest, AdaptationFollowsTheChecksOfEachSlice)
{
    // The count divided by 1024 gives the number of checks: 1 to 4 are light and lower the trend,
    // 5 to 20 leave it, 21 or more are heavy and raise it. So 5119 is still 4 checks and 21504 is
    // the first count with 21. A trend of -4 doubles the step and one of 16 halves it, within 1 to
    // 1024, and both set the trend back to 0.
    const struct
    {
        const char* name;
        Uint32 step;
        Sint32 trend;
        Uint32 count;
        Uint32 step_after;
        Sint32 trend_after;
    } cases[] = {
        {"no check", 4, 0, 1023, 4, 0},
        {"light", 4, 0, 1024, 4, -1},
        {"light at the top of the range", 4, -1, 5119, 4, -2},
        {"fourth light doubles", 4, -3, 2048, 8, 0},
        {"fourth light at full step", 1024, -3, 2048, 1024, 0},
        {"middle low end", 4, 3, 5120, 4, 3},
        {"middle high end", 4, -2, 21503, 4, -2},
        {"heavy", 4, 0, 21504, 4, 1},
        {"sixteenth heavy halves", 4, 15, 30000, 2, 0},
        {"sixteenth heavy at step one", 1, 15, 30000, 1, 0},
    };
    for (const auto& c : cases)
    {
        cVYRZurTimeSliceTuning tuning{c.step, c.trend};
        EndWithCount(tuning, c.count);
        EXPECT_EQ(tuning.step, c.step_after) << c.name;
        EXPECT_EQ(tuning.trend, c.trend_after) << c.name;
    }
}

TEST_F(ZurTimeSliceTest, RunsOfSlicesMoveTheStepOnlyAfterTheirNetTrend)
{
    cVYRZurTimeSliceTuning tuning{64, 0};
    for (int i = 0; i < 3; ++i)
        EndWithCount(tuning, 2048);
    EXPECT_EQ(tuning.step, 64u);
    EndWithCount(tuning, 2048);
    EXPECT_EQ(tuning.step, 128u);

    // Mixed heavy and light slices cancel.
    for (int i = 0; i < 40; ++i)
        EndWithCount(tuning, i % 2 == 0 ? 30000 : 2048);
    EXPECT_EQ(tuning.step, 128u);
    EXPECT_EQ(tuning.trend, 0);

    for (int i = 0; i < 15; ++i)
        EndWithCount(tuning, 30000);
    EXPECT_EQ(tuning.step, 128u);
    EndWithCount(tuning, 30000);
    EXPECT_EQ(tuning.step, 64u);
    EXPECT_EQ(tuning.trend, 0);
}
} // namespace
