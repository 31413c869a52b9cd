#pragma once

#include "util/PXTypes.h"

// The adaptive check rate of one work loop, kept for the life of the program. The step is the
// weight added per work item, a power of two from 1 to 1024, so the deadline is read once every
// 1024 / step items; the trend is the hysteresis that moves it.
struct cVYRZurTimeSliceTuning
{
    static constexpr Uint32 kMaxStep = 1024;

    Uint32 step = kMaxStep;
    Sint32 trend = 0;
};

// The converter of milliseconds into cycle-counter units, shared by every slice. The driver sets
// it once per frame from its timer's estimate.
Float32 VYRGetZurCyclesPerMillisecond();
void VYRSetZurCyclesPerMillisecond(Float32 factor);

// One slice of idle work, on the stack of the routine that does it. A loop adds the step per item
// and tests the deadline only when the count is a multiple of 1024, before taking the next item.
class cVYRZurTimeSlice
{
public:
    cVYRZurTimeSlice(Sint32 milliseconds, cVYRZurTimeSliceTuning* tuning);

    void Start(Sint32 milliseconds);
    // True once the deadline is strictly past.
    bool IsExpired() const;
    // Moves the loop's tuning after the slice, by how often the deadline was tested.
    void AdaptStepSize();

    // Counts one item; true when the slice has run out before it (then stopped is set).
    bool CountItemAndCheckExpired()
    {
        mCount += mStep;
        if ((mCount & (cVYRZurTimeSliceTuning::kMaxStep - 1)) == 0 && IsExpired())
        {
            mbStopped = true;
            return true;
        }
        return false;
    }

    Uint64 mDeadline = 0;
    Uint32 mCount = 0;
    Uint32 mStep;
    bool mbStopped = false;
    cVYRZurTimeSliceTuning* mpTuning;
};

// One slice of the standard work loop: next() takes and processes the next item and answers
// false when there is none. The deadline is tested before an item is taken. True when the work
// completed, false when the slice ran out first (the caller keeps its position to resume).
template <typename tNext>
bool VYRRunZurTimeSlice(Sint32 milliseconds, cVYRZurTimeSliceTuning& tuning, tNext&& next)
{
    cVYRZurTimeSlice slice(milliseconds, &tuning);
    // The count lives in a register for the loop; the slice gets it back for the adaptation.
    Uint32 count = 0;
    const Uint32 step = slice.mStep;
    bool complete = false;
    for (;;)
    {
        count += step;
        if ((count & (cVYRZurTimeSliceTuning::kMaxStep - 1)) == 0 && slice.IsExpired())
        {
            slice.mbStopped = true;
            break;
        }
        if (!next())
        {
            complete = true;
            break;
        }
    }
    slice.mCount = count;
    slice.AdaptStepSize();
    return complete;
}

// The standard work loop for work that is cheaper taken in runs: next(n) takes and processes up
// to n items, never more than remain before the next deadline test, and answers how many it took
// (fewer than n when none is left). The deadline is tested where the standard loop tests it, so a
// slice takes the same items and adapts its step the same way.
template <typename tNextRun>
bool VYRRunZurTimeSliceInRuns(Sint32 milliseconds, cVYRZurTimeSliceTuning& tuning, tNextRun&& next)
{
    cVYRZurTimeSlice slice(milliseconds, &tuning);
    const Uint32 step = slice.mStep;
    const Uint32 itemsPerTest = cVYRZurTimeSliceTuning::kMaxStep / step;
    Uint32 count = 0;
    // The items before the first test; each later run opens with the item at its test.
    Uint32 run = itemsPerTest - 1;
    bool complete = false;
    for (;;)
    {
        const Uint32 taken = run ? next(run) : 0;
        count += taken * step;
        // The standard loop counts the item it found missing, or the one at the test.
        count += step;
        if (taken < run)
        {
            complete = true;
            break;
        }
        if (slice.IsExpired())
        {
            slice.mbStopped = true;
            break;
        }
        count -= step;
        run = itemsPerTest;
    }
    slice.mCount = count;
    slice.AdaptStepSize();
    return complete;
}
