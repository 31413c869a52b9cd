#include "util/cPXEvent.h"

#include <chrono>

void cPXEvent::Set()
{
    // Notified under the lock: a woken waiter may destroy the event as soon as it returns.
    std::lock_guard<std::mutex> lock(mMutex);
    mbSet = true;
    if (mbManualReset)
        mSignal.notify_all();
    else
        mSignal.notify_one();
}

void cPXEvent::Reset()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mbSet = false;
}

bool cPXEvent::Wait(Uint32 milliseconds)
{
    std::unique_lock<std::mutex> lock(mMutex);
    const auto isSet = [this] { return mbSet; };
    if (milliseconds == kPXWaitForever)
        mSignal.wait(lock, isSet);
    else if (!mSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), isSet))
        return false;
    if (!mbManualReset)
        mbSet = false;
    return true;
}
