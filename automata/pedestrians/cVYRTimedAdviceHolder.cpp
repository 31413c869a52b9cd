/*
 * Feeds measured stopwatch time to the advice animation; SetActive halts and resumes the watch,
 * and Tick restarts it after a step.
 */
#include "automata/pedestrians/cVYRTimedAdviceHolder.h"

cVYRTimedAdviceHolder::cVYRTimedAdviceHolder(cIKWUnknown* owner) : cVYRAdviceHolder(owner) {}

void cVYRTimedAdviceHolder::SetActive(bool active)
{
    if (mActive == active)
        return;
    mActive = active;
    if (active)
    {
        mStopwatch.Resume();
        Refresh(true);
    }
    else
    {
        mStopwatch.Stop();
        Refresh(false);
    }
}

void cVYRTimedAdviceHolder::Tick()
{
    const Float32 elapsed = mStopwatch.GetElapsedTimeFloat();
    if (elapsed < kStepMs)
    {
        cVYRAdviceHolder::Tick();
        return;
    }
    // Stopped during the step, so the time spent animating is not added to the next interval.
    mStopwatch.Stop();
    Animate(elapsed);
    cVYRAdviceHolder::Tick();
    mStopwatch.Start();
}

bool cVYRTimedAdviceHolder::Init(cIKWUnknown* target)
{
    if (mInitialised)
        return true;
    mTarget = target;
    return cVYRAdviceHolder::Init(target);
}
