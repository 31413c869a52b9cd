#include "framework/cKWCallbackServer.h"

#include "framework/cKWFrameWork.h"
#include "platform/PXPlatformClock.h"

#include <algorithm>
#include <chrono>

namespace
{

constexpr Uint64 kNanosecondsPerMillisecond = 1000000;

} // namespace

cKWCallbackServer::cKWCallbackServer() : cKWSystemService(kKWCallbackSysServiceID, kPriority) {}

cKWCallbackServer::~cKWCallbackServer()
{
    _Stop();
}

bool cKWCallbackServer::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWCallbackServerIID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIKWCallbackServer*>(this);
    AddRef();
    return true;
}

Uint32 cKWCallbackServer::AddRef()
{
    return ++mCount;
}

Uint32 cKWCallbackServer::Release()
{
    const Uint32 previous = mCount.fetch_sub(1);
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}

bool cKWCallbackServer::Init()
{
    std::lock_guard lock(mLock);
    if (mbAccepting)
        return true;
    mbStopping = false;
    // The timer thread holds the server until it ends, so the server never dies under a call.
    AddRef();
    if (!mThread.Start(&cKWCallbackServer::_ThreadMain, this))
    {
        --mCount;
        return false;
    }
    mbAccepting = true;
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->AddToIdleList(this);
    return true;
}

bool cKWCallbackServer::Shutdown()
{
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->RemoveFromIdleList(this);
    _Stop();
    return true;
}

bool cKWCallbackServer::OnIdle(Uint32)
{
    RunMainThreadCalls();
    return true;
}

bool cKWCallbackServer::Register(cIKWCallbackTarget* target, Uint32 periodMs, bool repeat,
                                 bool onMainThread)
{
    if (!target)
        return false;
    const Uint64 period = std::max<Uint32>(periodMs, 1) * kNanosecondsPerMillisecond;
    const Uint64 due = PXPlatformMonotonicNanoseconds() + period;
    std::lock_guard lock(mLock);
    if (!mbAccepting)
        return false;
    const auto found = std::find_if(mEntries.begin(), mEntries.end(),
                                    [&](const sEntry& entry) { return entry.target == target; });
    if (found != mEntries.end())
        *found = {target, due, period, repeat, onMainThread};
    else
        mEntries.push_back({target, due, period, repeat, onMainThread});
    mChanged.notify_all();
    return true;
}

bool cKWCallbackServer::Unregister(cIKWCallbackTarget* target)
{
    std::unique_lock lock(mLock);
    std::erase_if(mEntries, [&](const sEntry& entry) { return entry.target == target; });
    std::erase(mMainThreadDue, target);
    const std::thread::id self = std::this_thread::get_id();
    mCallEnded.wait(lock,
                    [&]
                    {
                        return (self == mThreadId || mpCalling != target) &&
                               (self == mMainThreadId || mpMainThreadCalling != target);
                    });
    return true;
}

void cKWCallbackServer::RunMainThreadCalls()
{
    std::unique_lock lock(mLock);
    mMainThreadId = std::this_thread::get_id();
    // Only what was due at the start: a call that comes due meanwhile waits for the next frame.
    for (size_t left = mMainThreadDue.size(); left > 0 && !mMainThreadDue.empty(); --left)
    {
        cIKWCallbackTarget* target = mMainThreadDue.front();
        mMainThreadDue.erase(mMainThreadDue.begin());
        mpMainThreadCalling = target;
        lock.unlock();
        target->OnCallbackDue();
        lock.lock();
        mpMainThreadCalling = nullptr;
        mCallEnded.notify_all();
    }
}

bool cKWCallbackServer::SetTimerResolution(Uint32 milliseconds)
{
    std::lock_guard lock(mLock);
    mResolution = std::max<Uint32>(milliseconds, 1);
    mChanged.notify_all();
    return true;
}

Uint32 cKWCallbackServer::GetTimerResolution() const
{
    std::lock_guard lock(mLock);
    return mResolution;
}

Uint32 cKWCallbackServer::_ThreadMain(void* server)
{
    auto* self = static_cast<cKWCallbackServer*>(server);
    self->_Run();
    self->Release();
    return 0;
}

void cKWCallbackServer::_Run()
{
    std::unique_lock lock(mLock);
    mThreadId = std::this_thread::get_id();
    while (!mbStopping)
    {
        if (mEntries.empty())
        {
            mChanged.wait(lock);
            continue;
        }
        const auto next = std::min_element(mEntries.begin(), mEntries.end(),
                                           [](const sEntry& a, const sEntry& b)
                                           { return a.dueNanoseconds < b.dueNanoseconds; });
        const Uint64 now = PXPlatformMonotonicNanoseconds();
        const Uint64 slack = mResolution * kNanosecondsPerMillisecond;
        if (next->dueNanoseconds > now + slack)
        {
            mChanged.wait_for(lock, std::chrono::nanoseconds(next->dueNanoseconds - now));
            continue;
        }
        cIKWCallbackTarget* target = next->target;
        const bool onMainThread = next->onMainThread;
        if (next->repeat)
        {
            // A period missed while a call ran late is skipped, not made up for.
            next->dueNanoseconds += next->periodNanoseconds;
            if (next->dueNanoseconds <= now)
                next->dueNanoseconds = now + next->periodNanoseconds;
        }
        else
            mEntries.erase(next);
        if (onMainThread)
        {
            // A call not yet made by the frame is not queued twice.
            if (std::find(mMainThreadDue.begin(), mMainThreadDue.end(), target) ==
                mMainThreadDue.end())
                mMainThreadDue.push_back(target);
            continue;
        }
        mpCalling = target;
        lock.unlock();
        target->OnCallbackDue();
        lock.lock();
        mpCalling = nullptr;
        mCallEnded.notify_all();
    }
}

void cKWCallbackServer::_Stop()
{
    bool onTimerThread;
    {
        std::lock_guard lock(mLock);
        mbAccepting = false;
        mbStopping = true;
        mEntries.clear();
        mMainThreadDue.clear();
        mChanged.notify_all();
        onTimerThread = std::this_thread::get_id() == mThreadId;
    }
    // Stopped from a call on the timer thread, the thread ends once the call returns.
    if (!onTimerThread)
        mThread.Wait();
}
