#pragma once

#include "util/PXTypes.h"

#include <condition_variable>
#include <mutex>

// A wait without a time limit.
constexpr Uint32 kPXWaitForever = 0xFFFFFFFFu;

// An event that threads wait on and that one of them signals. An auto-reset event lets one waiter
// through per signal; a manual-reset event stays signalled until reset.
class cPXEvent
{
public:
    explicit cPXEvent(bool manualReset = false, bool initiallySet = false)
        : mbManualReset(manualReset), mbSet(initiallySet)
    {
    }
    cPXEvent(const cPXEvent&) = delete;
    cPXEvent& operator=(const cPXEvent&) = delete;

    void Set();
    void Reset();
    // True when the event was signalled within the time; an auto-reset event is then cleared.
    bool Wait(Uint32 milliseconds = kPXWaitForever);

private:
    std::mutex mMutex;
    std::condition_variable mSignal;
    const bool mbManualReset;
    bool mbSet;
};
