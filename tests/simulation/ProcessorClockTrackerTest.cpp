/*
 * Feeds the clock tracker chosen counter and time stamp readings and checks the rate it derives
 * from them. Sample gets fixed numbers, so the blend can be worked out by hand, while Update is
 * checked against the real counter. The tests read the tracker's fields directly, and successive
 * calls within a test build on the readings stored before.
 */
#include "simulation/cVYRProcessorClockTracker.h"

#include "util/PXClock.h"

#include <gtest/gtest.h>

namespace
{

// A counter of 1024 ticks per second (a period a float holds exactly) and a time stamp of 1 ns,
// calibrated as 1e-6 ms per stamp.
constexpr Float32 kCalibratedRate = 1e-6f;
constexpr Float32 kCounterPeriod = 1.0f / 1024;

} // namespace

TEST(ProcessorClockTracker, StartsFromTheCalibration)
{
    const cVYRProcessorClockTracker tracker(kCalibratedRate, kCounterPeriod);
    EXPECT_FLOAT_EQ(tracker.mRate, kCalibratedRate);
    EXPECT_EQ(tracker.mInterval, 1024u);
    EXPECT_FLOAT_EQ(tracker.mCounterPeriod, 1000.0f / 1024);
    EXPECT_EQ(tracker.mLastCounter, 0u);
    EXPECT_EQ(tracker.mLastTimeStamp, 0u);

    const cVYRProcessorClockTracker system;
    EXPECT_FLOAT_EQ(system.mRate, VYRTimerCalibration().millisecondsPerTimeStampTick);
}

TEST(ProcessorClockTracker, SamplesAtMostOncePerSecondAndBlendsATenth)
{
    cVYRProcessorClockTracker tracker(kCalibratedRate, kCounterPeriod);
    // 5120 counter ticks (5000 ms) over 2.5e9 stamps: 2e-6 ms per stamp.
    tracker.Sample(5120, 2500000000u);
    // The old rate keeps nine tenths: 0.9e-6 + 0.2e-6 = 1.1e-6.
    EXPECT_FLOAT_EQ(tracker.mRate, 0.9f * 1e-6f + 0.1f * 2e-6f) << "the first update samples";
    EXPECT_EQ(tracker.mLastCounter, 5120u);
    const Float32 rate = tracker.mRate;

    // 6144 - 5120 is 1024 ticks, equal to mInterval, so the elapsed count must exceed the interval
    // to be sampled.
    tracker.Sample(6144, 9000000000u);
    EXPECT_EQ(tracker.mRate, rate) << "exactly one second later is not yet a sample";
    EXPECT_EQ(tracker.mLastCounter, 5120u);

    // 2048 ticks have passed, enough for a sample, but the stamp fell from 2.5e9 to 2.4e9.
    tracker.Sample(7168, 2400000000u);
    EXPECT_EQ(tracker.mRate, rate) << "a time stamp that went back changes no rate";
    EXPECT_EQ(tracker.mLastCounter, 7168u);
    EXPECT_EQ(tracker.mLastTimeStamp, 2400000000u) << "but both readings move";
}

TEST(ProcessorClockTracker, UpdateReadsTheProgramsCounters)
{
    cVYRProcessorClockTracker tracker;
    tracker.Update();
    Uint64 counter = 0;
    PXQueryPerformanceCounter(counter);
    EXPECT_GT(tracker.mLastCounter, 0u);
    EXPECT_LE(tracker.mLastCounter, counter);
}
