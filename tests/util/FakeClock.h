#pragma once

#include "util/PXClock.h"

#include <atomic>
#include <thread>

// A clock a test sets by hand; installed for the lifetime of the object. Each monotonic read can
// advance the clock by a step, for code that waits on it.
class cFakeClock final : public cIPXClockSource
{
public:
    cFakeClock() : mPrevious(PXSetClockSource(this)) {}
    ~cFakeClock() { PXSetClockSource(mPrevious); }
    cFakeClock(const cFakeClock&) = delete;
    cFakeClock& operator=(const cFakeClock&) = delete;

    Uint64 GetMonotonicNanoseconds() override
    {
        ++mMonotonicReads;
        // Reads of other threads than the stepping one see the time without moving it, so that
        // how often they happen to read cannot change what the stepping thread gets done.
        if (mbStepOneThread && std::this_thread::get_id() != mSteppingThread)
            return mNanoseconds.load();
        return mNanoseconds.fetch_add(mStep);
    }
    Sint64 GetCalendarSeconds() override { return mCalendarSeconds; }
    bool GetLocalTime(sPXCalendarTime& out) override
    {
        out = mLocal;
        return mbHasLocal;
    }

    void AdvanceNanoseconds(Uint64 ns) { mNanoseconds += ns; }
    void AdvanceMilliseconds(Uint64 ms) { mNanoseconds += ms * 1000000u; }
    void SetNanoseconds(Uint64 ns) { mNanoseconds = ns; }
    void SetStep(Uint64 ns) { mStep = ns; }
    // Only the calling thread's reads move the time by the step.
    void StepOnThisThreadOnly()
    {
        mSteppingThread = std::this_thread::get_id();
        mbStepOneThread = true;
    }
    void SetLocalTime(Sint32 year, Uint32 month, Uint32 day, Uint32 hour, Uint32 minute,
                      Uint32 second)
    {
        mLocal = sPXCalendarTime{year, month, day, hour, minute, second};
        mbHasLocal = true;
    }
    void SetCalendarSeconds(Sint64 seconds) { mCalendarSeconds = seconds; }
    Uint64 GetMonotonicReads() const { return mMonotonicReads; }

private:
    cIPXClockSource* mPrevious;
    std::atomic<Uint64> mNanoseconds{1000000000u};
    Uint64 mStep = 0;
    std::atomic<Uint64> mMonotonicReads{0};
    std::thread::id mSteppingThread;
    bool mbStepOneThread = false;
    Sint64 mCalendarSeconds = 0;
    sPXCalendarTime mLocal;
    bool mbHasLocal = false;
};
