/*
 * Checks the processor queries and the clock-speed arithmetic. The choice of method, the
 * conversion from time to speed and the pick of the middle trial take plain numbers, so they are
 * tested with fixed tables on any machine. Queries that read the real processor run only on x86-64
 * and are compared with each other or with loose bounds.
 */
#include "util/PXCPU.h"

#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CPU, VendorFeaturesAndFamilyOfThisProcessor)
{
#if defined(__x86_64__)
    ASSERT_TRUE(PXIsCPUIDSupported());
    char vendor[16] = {};
    EXPECT_TRUE(PXGetCPUVendorString(vendor, sizeof vendor));
    EXPECT_EQ(std::strlen(vendor), 12u);
    cPXString text;
    EXPECT_TRUE(PXGetCPUVendorText(text));
    EXPECT_STREQ(text.ToChar(), vendor);
    const Uint32 features = PXGetCPUFeatures();
    EXPECT_TRUE(features & 1) << "a floating-point unit";
    EXPECT_TRUE(features & (1u << 23)) << "MMX";
    const Uint16 family = PXGetCPUFamilyCode();
    EXPECT_EQ((family & kPXNotIntelBit) != 0, std::strcmp(vendor, "GenuineIntel") != 0);
    EXPECT_EQ(family & ~kPXNotIntelBit, PXReadCPUIDFamily());
    // Four vendor characters fill the size of 4 and leave no room for a terminator, hence the
    // comparison by memcmp. The fifth byte shows whether the size is kept.
    char cut[5] = {'x', 'x', 'x', 'x', 'x'};
    PXGetCPUVendorString(cut, 4);
    EXPECT_EQ(std::memcmp(cut, vendor, 4), 0);
    EXPECT_EQ(cut[4], 'x') << "no more than the size is written";
#endif
}

TEST(CPU, TheMethodFollowsTheFamilyTheCounterAndAForcedCount)
{
    constexpr Uint32 kTimeStamp = 1u << 4;
    // A forced count selects the timed loop even when the time-stamp bit is set. It is multiplied
    // by 4000 and capped: 20 gives 80000, while 200 would give 800000 and is held at 600000.
    const struct
    {
        Uint16 family;
        Uint32 features;
        Sint32 forced;
        ePXSpeedMethod method;
        Uint32 cycles;
    } cases[] = {
        {6, kTimeStamp, 0, ePXSpeedMethod::kCycleCounter, 38 * 4000},
        {15, 0, 0, ePXSpeedMethod::kTimedLoop, 38 * 4000},
        {6, kTimeStamp, 200, ePXSpeedMethod::kTimedLoop, 600000},
        {6, kTimeStamp, 20, ePXSpeedMethod::kTimedLoop, 80000},
        {2, 0, 0, ePXSpeedMethod::kNone, 0},
        {2 | kPXNotIntelBit, 0, 0, ePXSpeedMethod::kTimedLoop, 0},
        {3, 0, 0, ePXSpeedMethod::kTimedLoop, 115 * 4000},
        {kPXNoFamily, 0, 0, ePXSpeedMethod::kTimedLoop, 38 * 4000},
    };
    for (const auto& c : cases)
    {
        // Starting at 1 proves that the rows expecting 0 cycles really have the output written.
        Uint32 cycles = 1;
        EXPECT_EQ(PXChooseSpeedMethod(c.family, c.features, c.forced, cycles), c.method)
            << c.family << " " << c.forced;
        EXPECT_EQ(cycles, c.cycles) << c.family << " " << c.forced;
    }
}

TEST(CPU, TimedLoopArithmetic)
{
    // Cycles per microsecond are megahertz. 100 / 6 is 16.67, which truncates to 16 and rounds to
    // 17, while 100 / 7 is 14.29 and gives 14 both ways.
    const struct
    {
        Uint32 cycles;
        Uint32 microseconds;
        Uint32 truncated;
        Uint32 mhz;
    } cases[] = {{4000 * 38, 50, 3040, 3040}, {100, 7, 14, 14}, {100, 6, 16, 17}, {0, 9, 0, 0}};
    for (const auto& c : cases)
    {
        const PXCPUSpeedRecord record = PXSpeedRecordFromTime(c.cycles, c.microseconds);
        EXPECT_EQ(record.cycles, c.cycles);
        EXPECT_EQ(record.time, c.microseconds);
        EXPECT_EQ(record.mhzTruncated, c.truncated) << c.cycles << "/" << c.microseconds;
        EXPECT_EQ(record.mhz, c.mhz) << c.cycles << "/" << c.microseconds;
    }
    const PXCPUSpeedRecord none = PXSpeedRecordFromTime(1000, 0);
    EXPECT_EQ(none.cycles + none.time + none.mhz, 0u) << "no time: the zero record";

    // The result is rounded to the nearest microsecond: 15 ticks at 10 MHz are 1.5 and give 2, 14
    // ticks are 1.4 and give 1.
    const struct
    {
        Uint32 ticks;
        Uint64 frequency;
        Uint32 microseconds;
    } times[] = {{500, 10000000, 50},       {15, 10000000, 2},           {14, 10000000, 1},
                 {100000, 1000000000, 100}, {4000000, 1000000000, 4000}, {5, 9, 0}};
    for (const auto& t : times)
        EXPECT_EQ(PXTimedLoopMicroseconds(t.ticks, t.frequency), t.microseconds)
            << t.ticks << " at " << t.frequency;
}

TEST(CPU, TheMiddleTrialWins)
{
    // The middle speed, 2995, stands last and has the largest cycle count, so choosing by position
    // or by cycles would fail.
    const PXCPUSpeedRecord trials[3] = {{1, 1, 2990, 2990}, {2, 2, 3001, 3001}, {3, 3, 2995, 2995}};
    const PXCPUSpeedRecord middle = PXMedianSpeedRecord(trials);
    EXPECT_EQ(middle.mhz, 2995u);
    EXPECT_EQ(middle.cycles, 3u);
}

TEST(CPU, TheClockIsMeasured)
{
#if defined(__x86_64__)
    EXPECT_GT(PXGetCPUSpeedMHz(), 0u);
    PXCPUSpeedRecord record;
    PXMeasureCPUSpeed(record, 38);
    EXPECT_EQ(record.cycles, 38u * 4000) << "a forced count runs the timed loop";
#endif
}
