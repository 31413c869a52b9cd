#include "util/cPXCriticalSection.h"

// The count changes only in the holder's hands, so a plain load and store suffice; the atomic
// keeps the unlocked reads of GetLockCount whole.
Sint32 cPXCriticalSection::Lock()
{
    mMutex.lock();
    const Sint32 count = mLockCount.load(std::memory_order_relaxed) + 1;
    mLockCount.store(count, std::memory_order_relaxed);
    return count;
}

Sint32 cPXCriticalSection::Unlock()
{
    const Sint32 count = mLockCount.load(std::memory_order_relaxed) - 1;
    mLockCount.store(count, std::memory_order_relaxed);
    mMutex.unlock();
    return count;
}

bool cPXCriticalSection::TryLock()
{
    if (!mMutex.try_lock())
        return false;
    mLockCount.store(mLockCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
}
