#pragma once

#include "platform/PXPlatformClock.h"
#include "util/PXTypes.h"

// The program's one source of time. Everything in the library that reads a clock (the current
// time, the tick count, the performance counter, stopwatches and the seeds taken from the clock)
// asks this source, so a test can install its own and make time and seeds deterministic.
class cIPXClockSource
{
public:
    // Nanoseconds of a clock that never goes back.
    virtual Uint64 GetMonotonicNanoseconds() = 0;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual Sint64 GetCalendarSeconds() = 0;
    // The local date and time now; false when the clock cannot give it.
    virtual bool GetLocalTime(sPXCalendarTime& out) = 0;

protected:
    ~cIPXClockSource() = default;
};

cIPXClockSource& PXGetClockSource();
// Installs a source and returns the previous one; null puts the system clock back. The caller
// keeps an installed source alive until it is replaced.
cIPXClockSource* PXSetClockSource(cIPXClockSource* source);

// Milliseconds of the monotonic clock, wrapping at 32 bits.
Uint32 PXTickCount();

// The performance counter and its fixed frequency (counts per second).
void PXQueryPerformanceCounter(Uint64& count);
Uint64 PXGetPerformanceFrequency();

// The processor cycle counter, which here is the monotonic clock in nanoseconds.
Uint64 PXReadTimeStampCounter();

// The factors that turn counter and cycle readings into time, computed once.
struct sVYRTimerCalibration
{
    Float32 millisecondsPerTimeStampTick = 0;
    Float32 counterPeriodSeconds = 0;
    // Units per counter tick for nanoseconds, microseconds, milliseconds, seconds and minutes.
    Float32 unitsPerCounterTick[5] = {};
};
const sVYRTimerCalibration& VYRTimerCalibration();
