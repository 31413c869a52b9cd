/*
 * Drives cPXTimer and the clock functions with a fake clock, so elapsed times are exact and no
 * test has to sleep. A timer keeps a count in its own unit and, while running, adds the time
 * passed on the clock; the tests move the clock between calls and read the count back. The fake
 * replaces the system clock for as long as it lives, so it is created before the timer is used.
 * The last tests look at the clock functions themselves and at the return of the system clock.
 */
#include "util/PXClock.h"
#include "util/cPXTimer.h"

#include "FakeClock.h"

#include <gtest/gtest.h>

TEST(Timer, ElapsedTimeInEveryUnit)
{
    cFakeClock clock;
    // This is 123456789012 ns, or 123456789 microseconds, 123456 ms, 123 s and 2 whole minutes.
    // Units 0 to 2 all count nanoseconds.
    const Uint64 elapsed = 2 * 60000000000ull + 3456789012ull;
    const Uint64 expected[7] = {
        elapsed, elapsed, elapsed, elapsed / 1000, elapsed / 1000000, elapsed / 1000000000, 2};
    for (Uint32 unit = 0; unit < 7; ++unit)
    {
        cPXTimer timer(unit);
        timer.Start();
        clock.AdvanceNanoseconds(elapsed);
        EXPECT_EQ(timer.GetElapsed(), expected[unit]) << unit;
        // The 32-bit reading keeps only the low bits: in nanoseconds the value wraps to
        // 3197704724.
        EXPECT_EQ(timer.GetElapsedTime(), static_cast<Uint32>(expected[unit])) << unit;
    }
}

TEST(Timer, StopResumeAndReset)
{
    cFakeClock clock;
    cPXTimer timer(cPXTimer::kMilliseconds);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetElapsedTime(), 0u);

    // Resuming a timer that was never started simply starts it from 0.
    timer.Resume();
    clock.AdvanceMilliseconds(250);
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    clock.AdvanceMilliseconds(1000);
    EXPECT_EQ(timer.GetElapsedTime(), 250u);
    // Stopping a stopped timer adds nothing, not even the minimum of one unit that a real stop
    // adds.
    timer.Stop();
    EXPECT_EQ(timer.GetElapsedTime(), 250u);

    timer.Resume();
    EXPECT_TRUE(timer.IsRunning());
    clock.AdvanceNanoseconds(100500000);
    // 250 + 100.5 ms reads as 350, since whole units are cut off and not rounded; the float
    // reading keeps the half.
    EXPECT_EQ(timer.GetElapsedTime(), 350u);
    EXPECT_FLOAT_EQ(timer.GetElapsedTimeFloat(), 350.5f);

    timer.Start();
    clock.AdvanceMilliseconds(7);
    EXPECT_EQ(timer.GetElapsedTime(), 7u);

    timer.Reset();
    EXPECT_FALSE(timer.IsRunning());
    clock.AdvanceMilliseconds(7);
    EXPECT_EQ(timer.GetElapsedTime(), 0u);
}

TEST(Timer, StopAddsAtLeastOneUnit)
{
    cFakeClock clock;
    cPXTimer timer(cPXTimer::kSeconds);
    timer.Start();
    // 10 ms is no whole second, yet the stop records 1.
    clock.AdvanceMilliseconds(10);
    timer.Stop();
    EXPECT_EQ(timer.GetElapsedTime(), 1u);
}

TEST(Timer, SettingTheUnitZeroesTheTimer)
{
    cFakeClock clock;
    cPXTimer timer(cPXTimer::kMicroseconds);
    timer.Start();
    clock.AdvanceMilliseconds(3);
    // Changing the unit stops the timer and drops the 3 ms instead of converting them.
    timer.SetUnit(cPXTimer::kMilliseconds);
    EXPECT_EQ(timer.GetUnit(), 4u);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetElapsedTime(), 0u);

    // A unit the library does not know is kept but counts milliseconds.
    cPXTimer odd(9);
    odd.Start();
    clock.AdvanceMilliseconds(12);
    EXPECT_EQ(odd.GetUnit(), 9u);
    EXPECT_EQ(odd.GetElapsedTime(), 12u);
}

TEST(Timer, SetCountAndSetElapsedTime)
{
    cFakeClock clock;
    cPXTimer timer(cPXTimer::kMilliseconds);
    timer.SetCount(40);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetElapsedTime(), 40u);

    // Unlike SetCount, this sets the timer running, and it keeps the fraction: 12.5 + 0.5 ms
    // reaches 13.
    timer.SetElapsedTime(12.5f);
    EXPECT_TRUE(timer.IsRunning());
    clock.AdvanceNanoseconds(500000);
    EXPECT_EQ(timer.GetElapsedTime(), 13u);
}

TEST(Timer, PersistedFieldsRoundTrip)
{
    cFakeClock clock;
    cPXTimer running(cPXTimer::kMilliseconds);
    running.Start();
    clock.AdvanceMilliseconds(1234);
    Uint8 unit = 0;
    Uint64 count = 0;
    bool isRunning = false;
    running.GetPersistedFields(unit, count, isRunning);
    EXPECT_EQ(unit, 4u);
    EXPECT_EQ(count, 1234u);
    EXPECT_TRUE(isRunning);

    cPXTimer restored(cPXTimer::kSeconds);
    // The restored unit replaces the seconds given at construction, and the timer runs on from the
    // saved count: 1234 + 6 = 1240 ms.
    restored.RestorePersistedFields(unit, count, isRunning);
    EXPECT_TRUE(restored.IsRunning());
    clock.AdvanceMilliseconds(6);
    EXPECT_EQ(restored.GetElapsedTime(), 1240u);

    cPXTimer stopped;
    stopped.RestorePersistedFields(5, 9, false);
    clock.AdvanceMilliseconds(5000);
    EXPECT_FALSE(stopped.IsRunning());
    EXPECT_EQ(stopped.GetElapsedTime(), 9u);
}

TEST(Timer, WaitReturnsOnceTheUnitsHavePassed)
{
    cFakeClock clock;
    // The step lets time pass as the clock is read, 1 ms each time; otherwise a wait that polls it
    // would not end. One read for the start and five more make the lower bound of 6.
    clock.SetStep(1000000);
    cPXTimer timer(cPXTimer::kMilliseconds);
    timer.Wait(5);
    EXPECT_GE(clock.GetMonotonicReads(), 6u);
    EXPECT_LE(clock.GetMonotonicReads(), 8u);
    EXPECT_FALSE(timer.IsRunning());
}

TEST(Clock, TickCountWrapsAt32Bits)
{
    cFakeClock clock;
    // One more than 32 bits can hold, plus 5 ms, comes back as 5.
    clock.SetNanoseconds((0x100000000ull + 5) * 1000000u);
    EXPECT_EQ(PXTickCount(), 5u);
}

TEST(Clock, CalibrationFactorsFollowTheCounterFrequency)
{
    Uint64 first = 0, second = 0;
    {
        cFakeClock clock;
        clock.SetNanoseconds(42);
        PXQueryPerformanceCounter(first);
        clock.AdvanceNanoseconds(1000);
        PXQueryPerformanceCounter(second);
    }
    EXPECT_EQ(first, 42u);
    EXPECT_EQ(second - first, 1000u);

    const sVYRTimerCalibration& calibration = VYRTimerCalibration();
    // Computed in double and narrowed only for the comparison. The factors have their own order,
    // nanoseconds at 0, milliseconds at 2 and minutes at 4, which differs from the timer's unit
    // numbers.
    const double period = 1.0 / static_cast<double>(PXGetPerformanceFrequency());
    EXPECT_FLOAT_EQ(calibration.counterPeriodSeconds, static_cast<float>(period));
    EXPECT_FLOAT_EQ(calibration.unitsPerCounterTick[0], static_cast<float>(period * 1e9));
    EXPECT_FLOAT_EQ(calibration.unitsPerCounterTick[2], static_cast<float>(period * 1e3));
    EXPECT_FLOAT_EQ(calibration.unitsPerCounterTick[4], static_cast<float>(period / 60));
    EXPECT_FLOAT_EQ(calibration.millisecondsPerTimeStampTick, static_cast<float>(period * 1e3));
}

TEST(Clock, SystemClockIsBackAfterAFakeOne)
{
    {
        cFakeClock clock;
        clock.SetNanoseconds(5);
        Uint64 count = 0;
        PXQueryPerformanceCounter(count);
        EXPECT_EQ(count, 5u);
    }
    Uint64 a = 0, b = 0;
    PXQueryPerformanceCounter(a);
    PXQueryPerformanceCounter(b);
    // Far above the 5 set on the fake clock, so a leftover fake would be noticed.
    EXPECT_GT(a, 1000000u);
    // Two reads in a row may give the same value, so equality is allowed.
    EXPECT_GE(b, a);
}
