#pragma once

#include "util/PXTypes.h"

// Turns processor time-stamp ticks into milliseconds for the simulation driver: it starts from
// the calibrated rate and follows the processor's real rate with a moving average, sampled at
// most once per second of performance-counter time.
class cVYRProcessorClockTracker
{
public:
    cVYRProcessorClockTracker();
    // The calibration given: milliseconds per time-stamp tick and seconds per counter tick.
    cVYRProcessorClockTracker(Float32 millisecondsPerTimeStampTick, Float32 counterPeriodSeconds);

    // Reads the performance counter, then the time-stamp counter, and samples them.
    void Update();
    // One sample: the counter reading q and the time-stamp reading t.
    void Sample(Uint64 counter, Uint64 timeStamp);

    // Milliseconds per time-stamp tick, smoothed.
    Float32 mRate;
    Uint64 mLastTimeStamp = 0;
    Uint64 mLastCounter = 0;
    // Counter ticks per second: the least distance between two samples.
    Uint64 mInterval;
    // Milliseconds per counter tick.
    Float32 mCounterPeriod;
};
