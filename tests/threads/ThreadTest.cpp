/*
 * Exercises the thread, event, sleep and critical section wrappers through small procedures run on
 * real threads. Most procedures get an sProbe, through which the two sides signal each other and
 * pass results. The tests cover starting, waiting, waking, suspending and priorities, then both
 * kinds of event, and end with two threads counting under one re-entrant lock.
 */
#include "util/cPXCriticalSection.h"
#include "util/cPXEvent.h"
#include "util/cPXThread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

// What a test thread reports back, guarded by events so no test needs a timed wait to pass.
struct sProbe
{
    // Made with manual reset, so once set they stay set and later waits pass at once.
    cPXEvent started{true};
    cPXEvent go{true};
    cPXEvent done{true};
    std::atomic<bool> woken{false};
    // Starts outside the nice range of -20 to 19, so the upper bound in the raising test catches a
    // value that was not written.
    std::atomic<int> nice{100};
};

Uint32 _WaitForGo(void* argument)
{
    auto* probe = static_cast<sProbe*>(argument);
    probe->started.Set();
    probe->go.Wait();
    probe->done.Set();
    return 7;
}

Uint32 _LongAlertableSleep(void* argument)
{
    auto* probe = static_cast<sProbe*>(argument);
    probe->started.Set();
    // Keeps the sleep's answer, which is true when a wake ended it. A full minute makes an
    // ordinary end unlikely to be taken for a wake.
    probe->woken = PXSleepMicroseconds(60000000);
    return 0;
}

Uint32 _WaitUntilWoken(void* argument)
{
    auto* probe = static_cast<sProbe*>(argument);
    PXWaitUntilWoken();
    probe->woken = true;
    return 0;
}

Uint32 _SleepAtGo(void* argument)
{
    auto* probe = static_cast<sProbe*>(argument);
    probe->go.Wait();
    // Even a sleep of zero is a point where a suspended thread is held.
    PXSleepMicroseconds(0);
    probe->done.Set();
    return 0;
}

Uint32 _ReadNice(void* argument)
{
    auto* probe = static_cast<sProbe*>(argument);
    // On Linux the nice value belongs to the single thread, so it is asked for by kernel thread
    // id.
    probe->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    return 0;
}

class cCountingBody final : public cIPXThreadBody
{
public:
    Uint32 Run() override
    {
        ++mRuns;
        return 42;
    }
    std::atomic<int> mRuns{0};
};

} // namespace

TEST(Thread, StartRunsTheProcedureAndForgetsItWhenFinished)
{
    sProbe probe;
    cPXThread thread;
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(thread.Start(_WaitForGo, &probe));
    probe.started.Wait();
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start(_WaitForGo, &probe));
    // While a thread runs, Start answers false but Create answers true. The timed wait after it
    // runs out because go is not set yet.
    EXPECT_TRUE(thread.Create(_WaitForGo, &probe));
    EXPECT_FALSE(thread.Wait(1000));
    probe.go.Set();
    EXPECT_TRUE(thread.Wait());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.Wait(0));

    // A finished thread frees the object for the next one.
    ASSERT_TRUE(thread.Start(_WaitForGo, &probe));
    // Ends without a new signal, because go is still set from the first run.
    EXPECT_TRUE(thread.Wait());
}

TEST(Thread, StartsOnABodyObject)
{
    cCountingBody body;
    cPXThread thread;
    // The cast picks the overload that takes a body; a null body is refused.
    EXPECT_FALSE(thread.Start(static_cast<cIPXThreadBody*>(nullptr)));
    ASSERT_TRUE(thread.Start(&body));
    ASSERT_TRUE(thread.Wait());
    EXPECT_EQ(body.mRuns, 1);
}

TEST(Thread, WakeEndsAnAlertableSleep)
{
    sProbe probe;
    cPXThread thread;
    EXPECT_FALSE(thread.Wake());
    ASSERT_TRUE(thread.Start(_LongAlertableSleep, &probe));
    // The signal comes just before the sleep, so the wake may arrive before it or during it and
    // must end it in both cases.
    probe.started.Wait();
    EXPECT_TRUE(thread.Wake());
    ASSERT_TRUE(thread.Wait(30000000));
    EXPECT_TRUE(probe.woken);
}

TEST(Thread, AWakeBeforeTheWaitIsNotLost)
{
    sProbe probe;
    cPXThread thread;
    ASSERT_TRUE(thread.Start(_WaitUntilWoken, &probe));
    // Whether the thread is already waiting or not, the wake ends its wait.
    thread.Wake();
    ASSERT_TRUE(thread.Wait(30000000));
    EXPECT_TRUE(probe.woken);
}

TEST(Thread, SuspendHoldsTheThreadAtItsNextSleep)
{
    sProbe probe;
    cPXThread thread;
    ASSERT_TRUE(thread.Start(_SleepAtGo, &probe));
    thread.Suspend();
    probe.go.Set();
    // This wait is expected to run out: go has let the thread through, but it is held in its sleep
    // before it can set done.
    EXPECT_FALSE(probe.done.Wait(50));
    EXPECT_TRUE(thread.IsRunning());
    thread.Resume();
    ASSERT_TRUE(thread.Wait());
    EXPECT_TRUE(probe.done.Wait(0));
    // Resuming a thread that is not suspended does nothing.
    thread.Resume();
}

TEST(Thread, DestroyingTheObjectLeavesTheThreadRunning)
{
    // Lives outside the inner scope because the thread still uses it after the cPXThread is gone.
    sProbe probe;
    {
        cPXThread thread;
        ASSERT_TRUE(thread.Start(_WaitForGo, &probe));
        probe.started.Wait();
    }
    probe.go.Set();
    // With no thread object left to wait on, done is the sign that the procedure went on.
    EXPECT_TRUE(probe.done.Wait());
}

TEST(Thread, PriorityIsKeptUntilTheThreadStarts)
{
    const int before = getpriority(PRIO_PROCESS, 0);
    sProbe probe;
    cPXThread thread;
    thread.SetPriority(cPXThread::kPriorityBelowNormal);
    ASSERT_TRUE(thread.Start(_ReadNice, &probe));
    ASSERT_TRUE(thread.Wait());
    // A process that starts at nice 0 must reach at least 5; one that starts at 10 must not drop
    // below 10.
    EXPECT_GE(probe.nice, before < 5 ? 5 : before);
}

TEST(Thread, RaisingThePriorityWithoutPrivilegesStillSucceeds)
{
    sProbe probe;
    cPXThread thread;
    thread.SetPriority(cPXThread::kPriorityTimeCritical);
    ASSERT_TRUE(thread.Start(_ReadNice, &probe));
    ASSERT_TRUE(thread.Wait());
    // How far the priority really rises depends on privileges, so the checks accept the whole nice
    // range.
    EXPECT_GE(probe.nice, -20);
    EXPECT_LE(probe.nice, 19);
}

TEST(Sleep, ZeroAndShortSleepsOnlyYield)
{
    // No wake is sent here, so these sleeps answer false.
    EXPECT_FALSE(PXSleepMicroseconds(0));
    EXPECT_FALSE(PXSleepMicroseconds(999));
    EXPECT_FALSE(PXSleepMicroseconds(2000, false));
}

TEST(Event, AutoResetLetsOneWaiterThrough)
{
    cPXEvent event;
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    // The successful wait uses up the signal, so the next one fails. The manual event below passes
    // two waits and needs Reset.
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));

    cPXEvent manual(true, true);
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(1));
}

TEST(Event, SignalsAcrossThreads)
{
    sProbe probe;
    cPXThread thread;
    ASSERT_TRUE(thread.Start(_WaitForGo, &probe));
    probe.started.Wait();
    probe.go.Set();
    EXPECT_TRUE(probe.done.Wait());
    EXPECT_TRUE(thread.Wait());
}

namespace
{

struct sShared
{
    cPXCriticalSection lock;
    int counter = 0;
};

Uint32 _CountUnderLock(void* argument)
{
    auto* shared = static_cast<sShared*>(argument);
    for (int i = 0; i < 10000; ++i)
    {
        cPXCriticalSectionLock outer(shared->lock);
        // A second hold by the same thread must not block, and ending it must leave the outer one
        // in force.
        cPXCriticalSectionLock inner(shared->lock);
        ++shared->counter;
    }
    return 0;
}

} // namespace

TEST(CriticalSection, ReentrantAndExclusive)
{
    sShared shared;
    // Lock and Unlock return the depth they leave: 1, 2, then 1, 0.
    EXPECT_EQ(shared.lock.Lock(), 1);
    EXPECT_EQ(shared.lock.Lock(), 2);
    EXPECT_EQ(shared.lock.GetLockCount(), 2);
    EXPECT_EQ(shared.lock.Unlock(), 1);
    EXPECT_EQ(shared.lock.Unlock(), 0);

    cPXThread a, b;
    ASSERT_TRUE(a.Start(_CountUnderLock, &shared));
    ASSERT_TRUE(b.Start(_CountUnderLock, &shared));
    ASSERT_TRUE(a.Wait());
    ASSERT_TRUE(b.Wait());
    cPXCriticalSectionLock barrier(shared.lock);
    // Two threads with 10000 rounds each; an increment lost to a race would leave less.
    EXPECT_EQ(shared.counter, 20000);
}
