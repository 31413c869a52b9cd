#pragma once

#include "util/PXTypes.h"

#include <atomic>
#include <mutex>

// A re-entrant lock: the thread that holds it may take it again. Lock and Unlock answer the
// nesting count, which may also be read without locking.
class cPXCriticalSection
{
public:
    cPXCriticalSection() = default;
    cPXCriticalSection(const cPXCriticalSection&) = delete;
    cPXCriticalSection& operator=(const cPXCriticalSection&) = delete;

    Sint32 Lock();
    Sint32 Unlock();
    bool TryLock();
    Sint32 GetLockCount() const { return mLockCount.load(std::memory_order_relaxed); }

private:
    std::recursive_mutex mMutex;
    std::atomic<Sint32> mLockCount{0};
};

// Holds a critical section locked for a scope.
class cPXCriticalSectionLock
{
public:
    explicit cPXCriticalSectionLock(cPXCriticalSection& section) : mSection(section)
    {
        mSection.Lock();
    }
    ~cPXCriticalSectionLock() { mSection.Unlock(); }
    cPXCriticalSectionLock(const cPXCriticalSectionLock&) = delete;
    cPXCriticalSectionLock& operator=(const cPXCriticalSectionLock&) = delete;

private:
    cPXCriticalSection& mSection;
};
