#include "util/cPXCriticalSection.h"

Sint32 cPXCriticalSection::Lock()
{
    mMutex.lock();
    return mLockCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

Sint32 cPXCriticalSection::Unlock()
{
    const Sint32 count = mLockCount.fetch_sub(1, std::memory_order_relaxed) - 1;
    mMutex.unlock();
    return count;
}

bool cPXCriticalSection::TryLock()
{
    if (!mMutex.try_lock())
        return false;
    mLockCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}
