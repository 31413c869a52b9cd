/*
 * Runs a procedure or body object on a detached thread and controls it through a state block that
 * both sides hold by shared pointer. One mutex and one condition variable carry the end of the
 * thread, wakes and resumes. Suspending and waking are cooperative: the flags take effect when the
 * thread itself enters PXSleepMicroseconds or PXWaitUntilWoken, or suspends itself. The thread
 * finds its block through a thread-local pointer, which _Run sets before calling the body.
 */
#include "util/cPXThread.h"

#include "platform/PXPlatformThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

// What a thread and the objects that control it share; it lives as long as either side.
struct cPXThread::sState
{
    std::mutex mutex;
    // Shared by waiters with different conditions, so it is signalled with notify_all; notify_one
    // could reach a waiter whose condition has not changed.
    std::condition_variable changed;
    // A flag and not a count: two wakes before a sleep end only one sleep.
    bool wakePending = false;
    Uint32 suspendCount = 0;
    bool finished = false;
    Uint32 exitCode = 0;
    // 0 until the new thread has entered _Run; SetPriority relies on that.
    Uint64 threadId = 0;
    bool hasPriority = false;
    Uint32 priority = kPriorityNormal;
};

namespace
{

using tState = cPXThread::sState;

thread_local std::shared_ptr<tState> tCurrentState;

// Threads that no cPXThread started get their state on their first sleep.
tState& _CurrentState()
{
    if (!tCurrentState)
        tCurrentState = std::make_shared<tState>();
    return *tCurrentState;
}

// Holds the calling thread while it is suspended.
void _HonourSuspension(tState& state, std::unique_lock<std::mutex>& lock)
{
    state.changed.wait(lock, [&state] { return state.suspendCount == 0; });
}

void _Run(std::shared_ptr<tState> state, cPXThread::tProcedure procedure, void* argument,
          cIPXThreadBody* body)
{
    {
        // A level set before this lock is taken is applied here; one set later finds threadId
        // filled in and is applied by SetPriority.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->threadId = PXPlatformCurrentThreadId();
        if (state->hasPriority)
            PXPlatformSetThreadPriority(state->threadId, state->priority);
    }
    // Must come before the body runs, or its first sleep would create a separate state that Wake
    // and Suspend on the thread object cannot reach.
    tCurrentState = state;
    const Uint32 exitCode = body ? body->Run() : procedure(argument);
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->finished = true;
        state->exitCode = exitCode;
    }
    state->changed.notify_all();
}

} // namespace

cPXThread::cPXThread() = default;
cPXThread::~cPXThread() = default;

bool cPXThread::_Launch(tProcedure procedure, void* argument, cIPXThreadBody* body)
{
    // Also drops the state of a finished thread, so a failed launch leaves the object without one.
    if (IsRunning())
        return false;
    auto state = std::make_shared<tState>();
    state->hasPriority = mbPrioritySet;
    state->priority = mPriority;
    try
    {
        // The thread holds its own reference to the state, and detaching lets the std::thread
        // temporary be destroyed while the thread runs.
        std::thread(_Run, state, procedure, argument, body).detach();
    }
    catch (const std::system_error&)
    {
        return false;
    }
    mState = std::move(state);
    return true;
}

bool cPXThread::Start(tProcedure procedure, void* argument)
{
    return procedure && _Launch(procedure, argument, nullptr);
}

bool cPXThread::Start(cIPXThreadBody* body)
{
    return body && _Launch(nullptr, nullptr, body);
}

bool cPXThread::Create(tProcedure procedure, void* argument)
{
    return IsRunning() || Start(procedure, argument);
}

bool cPXThread::IsRunning()
{
    if (!mState)
        return false;
    {
        // The lock ends with this block, before the reset below, which may destroy the mutex.
        std::lock_guard<std::mutex> lock(mState->mutex);
        if (!mState->finished)
            return true;
    }
    mState.reset();
    return false;
}

bool cPXThread::Wait(Uint32 microseconds)
{
    if (!mState)
        return true;
    std::unique_lock<std::mutex> lock(mState->mutex);
    const auto ended = [this] { return mState->finished; };
    if (microseconds == kPXWaitForever)
    {
        mState->changed.wait(lock, ended);
        return true;
    }
    // The answer is the condition itself, so a time of 0 just polls whether the thread has ended.
    return mState->changed.wait_for(lock, std::chrono::microseconds(microseconds), ended);
}

void cPXThread::SetPriority(Uint32 level)
{
    mPriority = level;
    mbPrioritySet = true;
    if (!mState)
        return;
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->hasPriority = true;
    mState->priority = level;
    // Holding the lock keeps _Run from marking the thread finished during the call, so the id
    // still belongs to a live thread.
    if (mState->threadId != 0 && !mState->finished)
        PXPlatformSetThreadPriority(mState->threadId, level);
}

void cPXThread::SetCallingThreadPriority(Uint32 level)
{
    PXPlatformSetThreadPriority(PXPlatformCurrentThreadId(), level);
}

bool cPXThread::Wake()
{
    if (!mState)
        return false;
    {
        std::lock_guard<std::mutex> lock(mState->mutex);
        // Set under the lock, so a thread that has just tested the flag but not yet blocked cannot
        // miss the wake.
        mState->wakePending = true;
    }
    mState->changed.notify_all();
    return true;
}

void cPXThread::Suspend()
{
    if (!mState)
        return;
    std::unique_lock<std::mutex> lock(mState->mutex);
    ++mState->suspendCount;
    // A thread that suspends itself blocks here. Called from another thread, Suspend returns at
    // once, without waiting for the target to stop.
    if (mState.get() == tCurrentState.get())
        _HonourSuspension(*mState, lock);
}

void cPXThread::Resume()
{
    if (!mState)
        return;
    {
        std::lock_guard<std::mutex> lock(mState->mutex);
        // An unmatched Resume is ignored; taking 1 from 0 would wrap the count and hold the thread
        // at its next sleep.
        if (mState->suspendCount == 0)
            return;
        --mState->suspendCount;
    }
    mState->changed.notify_all();
}

bool PXSleepMicroseconds(Uint32 microseconds, bool alertable)
{
    tState& state = _CurrentState();
    std::unique_lock<std::mutex> lock(state.mutex);
    _HonourSuspension(state, lock);
    const auto woken = [&state] { return state.wakePending; };
    // Whole milliseconds only: 1500 sleeps for 1, while 999 gives 0 and merely yields.
    const Uint32 milliseconds = microseconds / 1000;
    bool wasWoken = false;
    // Tested before the length, so an alertable sleep of 0 also uses up a pending wake and answers
    // true.
    if (alertable && state.wakePending)
        wasWoken = true;
    else if (milliseconds == 0)
    {
        lock.unlock();
        std::this_thread::yield();
        return false;
    }
    else if (alertable)
        wasWoken = state.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), woken);
    else
    {
        // Unlocked first so that Wake, Suspend and Resume need not wait out the sleep. A wake that
        // arrives meanwhile stays pending for the next alertable one.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return false;
    }
    if (wasWoken)
        state.wakePending = false;
    return wasWoken;
}

void PXWaitUntilWoken()
{
    tState& state = _CurrentState();
    std::unique_lock<std::mutex> lock(state.mutex);
    _HonourSuspension(state, lock);
    state.changed.wait(lock, [&state] { return state.wakePending; });
    state.wakePending = false;
}
