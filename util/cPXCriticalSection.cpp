/*
 * Pairs a recursive mutex with a nesting count that changes only while the mutex is held, so each
 * successful Lock or TryLock needs one Unlock on the same thread.
 */
#include "util/cPXCriticalSection.h"

Sint32 cPXCriticalSection::Lock()
{
    mMutex.lock();
    // Only the holder writes the count, so it needs no locked instruction.
    const Sint32 count = mLockCount.load(std::memory_order_relaxed) + 1;
    mLockCount.store(count, std::memory_order_relaxed);
    return count;
}

Sint32 cPXCriticalSection::Unlock()
{
    const Sint32 count = mLockCount.load(std::memory_order_relaxed) - 1;
    // Stored before the release, because afterwards another thread may already be changing the
    // count.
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
