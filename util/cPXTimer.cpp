/*
 * Measures time as accumulated nanoseconds plus, while running, the distance from a start stamp to
 * the clock's present value. The unit matters only where counts enter or leave, and for the
 * smallest interval Stop adds. Start, SetElapsedTime and restoring all end in Resume, which sets
 * the stamp.
 */
#include "util/cPXTimer.h"

#include "util/PXClock.h"
#include "util/cPXThread.h"

namespace
{

Uint64 _Now()
{
    return PXGetClockSource().GetMonotonicNanoseconds();
}

} // namespace

Uint64 cPXTimer::_UnitNanoseconds() const
{
    // The cycle counter and the performance counter both tick in nanoseconds here.
    static const Uint64 perUnit[7] = {1, 1, 1, 1000, 1000000, 1000000000, 60000000000};
    return mUnit < 7 ? perUnit[mUnit] : perUnit[kMilliseconds];
}

void cPXTimer::Start()
{
    mCountNanoseconds = 0;
    Resume();
}

void cPXTimer::Resume()
{
    // Any earlier stamp is overwritten, so on a running timer the interval since then is not
    // counted.
    mStartStamp = _Now();
    mbRunning = true;
}

void cPXTimer::Stop()
{
    if (!mbRunning)
        return;
    const Uint64 interval = _Now() - mStartStamp;
    const Uint64 unit = _UnitNanoseconds();
    // In milliseconds, stopping after 0.3 ms adds a full 1 ms, although GetElapsed still gave 0
    // just before.
    mCountNanoseconds += interval < unit ? unit : interval;
    mbRunning = false;
    mStartStamp = 0;
}

void cPXTimer::Reset()
{
    mbRunning = false;
    mStartStamp = 0;
    mCountNanoseconds = 0;
}

Uint64 cPXTimer::GetElapsed() const
{
    Uint64 total = mCountNanoseconds;
    if (mbRunning)
        total += _Now() - mStartStamp;
    return total / _UnitNanoseconds();
}

Float32 cPXTimer::GetElapsedTimeFloat() const
{
    Uint64 total = mCountNanoseconds;
    if (mbRunning)
        total += _Now() - mStartStamp;
    return static_cast<Float32>(static_cast<double>(total) /
                                static_cast<double>(_UnitNanoseconds()));
}

void cPXTimer::SetCount(Uint64 count)
{
    mCountNanoseconds = count * _UnitNanoseconds();
    // Without a new stamp the interval already run would be added on top of the count just set.
    if (mbRunning)
        mStartStamp = _Now();
}

void cPXTimer::SetElapsedTime(Float32 count)
{
    const double nanoseconds = static_cast<double>(count) * static_cast<double>(_UnitNanoseconds());
    // Negative values and NaN become 0, because converting them to an unsigned integer is
    // undefined.
    mCountNanoseconds = nanoseconds > 0 ? static_cast<Uint64>(nanoseconds) : 0;
    Resume();
}

void cPXTimer::SetUnit(Uint32 unit)
{
    mUnit = unit;
    Reset();
}

void cPXTimer::Wait(Uint32 units) const
{
    cPXTimer stopwatch(mUnit);
    stopwatch.Start();
    // Returns at once for 0 units. Each turn also holds the calling thread if it has been
    // suspended.
    while (stopwatch.GetElapsed() < units)
        PXSleepMicroseconds(0);
}

void cPXTimer::GetPersistedFields(Uint8& unit, Uint64& count, bool& running) const
{
    unit = static_cast<Uint8>(mUnit);
    count = GetElapsed();
    running = mbRunning;
}

void cPXTimer::RestorePersistedFields(Uint8 unit, Uint64 count, bool running)
{
    // The unit goes first: SetUnit clears the count, and SetCount multiplies by the unit. Resuming
    // last leaves out the time between saving and restoring.
    SetUnit(unit);
    SetCount(count);
    if (running)
        Resume();
}
