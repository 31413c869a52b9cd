#pragma once

#include "util/PXTypes.h"

// A stopwatch with a unit, a start stamp while it runs and an accumulated count. The time is kept
// in nanoseconds of the program clock and given out in whole units (truncated).
class cPXTimer
{
public:
    enum eUnit : Uint32
    {
        kCycles = 0,
        kCounterTicks = 1,
        kNanoseconds = 2,
        kMicroseconds = 3,
        kMilliseconds = 4,
        kSeconds = 5,
        kMinutes = 6,
    };

    // A unit outside 0-6 is kept as given and counts as milliseconds.
    explicit cPXTimer(Uint32 unit = kMilliseconds) : mUnit(unit) {}

    // Count 0, running from now.
    void Start();
    // Running from now, the count kept.
    void Resume();
    // Adds the running interval, at least one unit, to the count; nothing when stopped.
    void Stop();
    // Stopped, count 0.
    void Reset();
    bool IsRunning() const { return mbRunning; }

    // The count plus the running interval.
    Uint32 GetElapsedTime() const { return static_cast<Uint32>(GetElapsed()); }
    Uint64 GetElapsed() const;
    void GetElapsed(Uint64& out) const { out = GetElapsed(); }
    Float32 GetElapsedTimeFloat() const;

    // Sets the count in the timer's unit; the running state is kept.
    void SetCount(Uint64 count);
    // Sets the count in the timer's unit and runs on from now.
    void SetElapsedTime(Float32 count);

    // Stores the unit and stops the timer with count 0.
    void SetUnit(Uint32 unit);
    Uint32 GetUnit() const { return mUnit; }

    // Returns once a stopwatch of this unit has counted that many units, giving up the processor
    // meanwhile; this timer itself is not touched.
    void Wait(Uint32 units) const;

    // The persisted form is the unit, the count (running interval included) and the running flag.
    void GetPersistedFields(Uint8& unit, Uint64& count, bool& running) const;
    // Restores that form: unit, count, and resumed from now when it was running.
    void RestorePersistedFields(Uint8 unit, Uint64 count, bool running);

private:
    Uint64 _UnitNanoseconds() const;

    Uint32 mUnit;
    bool mbRunning = false;
    Uint64 mStartStamp = 0;
    Uint64 mCountNanoseconds = 0;
};
