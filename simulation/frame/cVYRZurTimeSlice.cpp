/*
 * Turns a time budget into a cycle-counter deadline and tunes how often work loops test it. Start
 * folds the shared converter into the deadline, so a new factor reaches only slices started
 * afterwards. AdaptStepSize judges the count the finished loop left in mCount, and its change
 * takes effect in the next slice, because mStep is copied at construction.
 */
#include "simulation/frame/cVYRZurTimeSlice.h"

#include "util/PXClock.h"

namespace
{
Float32 gZurTimeSliceCyclesPerMillisecond = 1.0f;

// Heavier slices than this tested the deadline too often, lighter ones too rarely.
constexpr Uint32 kZurTimeSliceMostChecks = 21;
constexpr Uint32 kZurTimeSliceFewestChecks = 4;
constexpr Sint32 kZurTimeSliceHalveAt = 16;
constexpr Sint32 kZurTimeSliceDoubleAt = -4;
} // namespace

Float32 VYRGetZurCyclesPerMillisecond()
{
    return gZurTimeSliceCyclesPerMillisecond;
}

void VYRSetZurCyclesPerMillisecond(Float32 factor)
{
    gZurTimeSliceCyclesPerMillisecond = factor;
}

cVYRZurTimeSlice::cVYRZurTimeSlice(Sint32 milliseconds, cVYRZurTimeSliceTuning* tuning)
    : mStep(tuning->step), mpTuning(tuning)
{
    Start(milliseconds);
}

void cVYRZurTimeSlice::Start(Sint32 milliseconds)
{
    const Float64 cycles = static_cast<Float64>(milliseconds) *
                           static_cast<Float64>(gZurTimeSliceCyclesPerMillisecond);
    mDeadline = PXReadTimeStampCounter() + static_cast<Uint64>(static_cast<Sint64>(cycles));
}

bool cVYRZurTimeSlice::IsExpired() const
{
    // The unsigned difference read as signed keeps the test right when the counter wraps past
    // zero.
    return static_cast<Sint64>(mDeadline - PXReadTimeStampCounter()) < 0;
}

void cVYRZurTimeSlice::AdaptStepSize()
{
    const Uint32 checks = mCount / cVYRZurTimeSliceTuning::kMaxStep;
    if (checks == 0)
        return;
    cVYRZurTimeSliceTuning& tuning = *mpTuning;
    // A step of 1024 tests every item; once heavy slices bring the trend to 16 it halves to 512,
    // testing every second item. Counts of 5 to 20 leave the trend alone.
    if (checks >= kZurTimeSliceMostChecks)
    {
        if (++tuning.trend >= kZurTimeSliceHalveAt)
        {
            tuning.trend = 0;
            if (tuning.step > 1)
                tuning.step /= 2;
        }
    }
    else if (checks <= kZurTimeSliceFewestChecks)
    {
        if (--tuning.trend <= kZurTimeSliceDoubleAt)
        {
            tuning.trend = 0;
            if (tuning.step < cVYRZurTimeSliceTuning::kMaxStep)
                tuning.step *= 2;
        }
    }
}
