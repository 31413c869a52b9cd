/*
 * Keeps a running estimate of the milliseconds per time stamp tick, corrected against the
 * performance counter at most once per second of counter time.
 */
#include "simulation/cVYRProcessorClockTracker.h"

#include "util/PXClock.h"

cVYRProcessorClockTracker::cVYRProcessorClockTracker()
    : cVYRProcessorClockTracker(VYRTimerCalibration().millisecondsPerTimeStampTick,
                                VYRTimerCalibration().counterPeriodSeconds)
{
}

// The period's reciprocal is the counter ticks in one second; a period of zero or less gives 0
// instead of dividing.
cVYRProcessorClockTracker::cVYRProcessorClockTracker(Float32 millisecondsPerTimeStampTick,
                                                     Float32 counterPeriodSeconds)
    : mRate(millisecondsPerTimeStampTick),
      mInterval(counterPeriodSeconds > 0 ? static_cast<Uint64>(1.0 / counterPeriodSeconds) : 0),
      mCounterPeriod(1000.0f * counterPeriodSeconds)
{
}

void cVYRProcessorClockTracker::Update()
{
    Uint64 counter = 0;
    PXQueryPerformanceCounter(counter);
    Sample(counter, PXReadTimeStampCounter());
}

void cVYRProcessorClockTracker::Sample(Uint64 counter, Uint64 timeStamp)
{
    if (counter - mLastCounter <= mInterval)
        return;
    const Sint64 elapsedStamps = static_cast<Sint64>(timeStamp - mLastTimeStamp);
    // A stamp that stood still or went back leaves the rate alone. Otherwise a tenth of the
    // measurement blends in: 0.5 measured as 0.6 becomes 0.51.
    if (elapsedStamps > 0)
        mRate =
            0.9f * mRate + 0.1f * (mCounterPeriod * static_cast<Float32>(counter - mLastCounter) /
                                   static_cast<Float32>(elapsedStamps));
    // Both move together, even when the rate was kept, so the next differences span the same
    // stretch.
    mLastCounter = counter;
    mLastTimeStamp = timeStamp;
}
