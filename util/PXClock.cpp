/*
 * Answers the time readings here from one replaceable source: an atomic pointer names the
 * installed one, and null falls back to a system clock built on first use. Tick count, performance
 * counter and cycle counter derive from the same monotonic nanoseconds, so they follow an
 * installed source together. The calibration factors come from the fixed frequency and do not
 * change with the source.
 */
#include "util/PXClock.h"

#include <atomic>

namespace
{

constexpr Uint64 kCounterFrequency = 1000000000u;

class cSystemClock final : public cIPXClockSource
{
public:
    Uint64 GetMonotonicNanoseconds() override { return PXPlatformMonotonicNanoseconds(); }
    Sint64 GetCalendarSeconds() override { return PXPlatformCalendarSeconds(); }
    bool GetLocalTime(sPXCalendarTime& out) override
    {
        return PXPlatformLocalTime(PXPlatformCalendarSeconds(), out);
    }
};

cSystemClock& _SystemClock()
{
    static cSystemClock clock;
    return clock;
}

std::atomic<cIPXClockSource*> sInstalled{nullptr};

} // namespace

cIPXClockSource& PXGetClockSource()
{
    cIPXClockSource* source = sInstalled.load(std::memory_order_acquire);
    return source ? *source : _SystemClock();
}

cIPXClockSource* PXSetClockSource(cIPXClockSource* source)
{
    // The release half publishes the new source's contents to the acquiring load in
    // PXGetClockSource.
    return sInstalled.exchange(source, std::memory_order_acq_rel);
}

Uint32 PXTickCount()
{
    // The cut to 32 bits wraps after 2^32 ms, about 49.7 days.
    return static_cast<Uint32>(PXGetClockSource().GetMonotonicNanoseconds() / 1000000u);
}

void PXQueryPerformanceCounter(Uint64& count)
{
    count = PXGetClockSource().GetMonotonicNanoseconds();
}

Uint64 PXGetPerformanceFrequency()
{
    return kCounterFrequency;
}

Uint64 PXReadTimeStampCounter()
{
    return PXGetClockSource().GetMonotonicNanoseconds();
}

const sVYRTimerCalibration& VYRTimerCalibration()
{
    static const sVYRTimerCalibration calibration = []
    {
        sVYRTimerCalibration c;
        const double period = 1.0 / static_cast<double>(kCounterFrequency);
        // The cycle counter runs at the counter's rate.
        c.millisecondsPerTimeStampTick = static_cast<Float32>(period * 1e3);
        c.counterPeriodSeconds = static_cast<Float32>(period);
        // Microseconds, for one, get 1e-9 * 1e6 = 0.001 per tick.
        const double scales[5] = {1e9, 1e6, 1e3, 1.0, 1.0 / 60.0};
        for (int i = 0; i < 5; ++i)
            c.unitsPerCounterTick[i] = static_cast<Float32>(period * scales[i]);
        return c;
    }();
    return calibration;
}
