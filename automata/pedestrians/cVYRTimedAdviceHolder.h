#pragma once

#include "advisors/cVYRAdviceHolder.h"
#include "util/cPXTimer.h"

// An advice holder that steps the advisor animation from its own real-time stopwatch instead of
// the timer service: a tick that finds 25 ms or more since the last step animates by the time
// that passed.
class cVYRTimedAdviceHolder : public cVYRAdviceHolder
{
public:
    static constexpr Float32 kStepMs = 25.0f;

    explicit cVYRTimedAdviceHolder(cIKWUnknown* owner);

    // Time counted before a switch-off counts again after the next switch-on.
    void SetActive(bool active) override;
    void Tick() override;
    // True at once when already initialised.
    bool Init(cIKWUnknown* target) override;

    const cPXTimer& GetStopwatch() const { return mStopwatch; }

private:
    cPXTimer mStopwatch{cPXTimer::kMilliseconds};
};
