/*
 * Tests a timer client and the framework service that drives it. A fixture test makes a framework
 * with a running callback server, hooks an sCalls record to a client, starts it and waits for the
 * record to count calls. Those calls come from another thread, except for clients made for the
 * main thread, which are called from the framework's Tick. The record therefore guards its count
 * with a mutex. That no further call comes is checked by sleeping 30 ms, several of the short
 * periods used here, and comparing the count.
 */
#include "framework/cKWCallbackClient.h"
#include "framework/cKWCallbackServer.h"
#include "framework/cKWFrameWork.h"
#include "util/cKWRefCount.h"
#include "util/cPXEvent.h"
#include "util/cPXThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace
{

// Generous: a wait ends as soon as the condition holds.
constexpr Uint32 kPatienceMs = 10000;

// Counts calls and lets a test wait for a number of them.
struct sCalls
{
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;
    std::function<void()> action;

    static void Callback(void* context)
    {
        auto* calls = static_cast<sCalls*>(context);
        // The action runs before the lock is taken because it may call Count(), which locks the
        // same non-recursive mutex. It also runs before the count rises, so once WaitFor(n)
        // returns, n actions have finished and what they wrote can be read.
        if (calls->action)
            calls->action();
        std::lock_guard guard(calls->lock);
        ++calls->count;
        // Notifying under the lock means a waiter cannot leave WaitFor, and let its test destroy
        // this record, while notify_all is still using the condition variable.
        calls->changed.notify_all();
    }
    // The number is a total since the record was made, not since the last wait, and calls that
    // came before the wait count too. The test is >= because a periodic client may overshoot.
    bool WaitFor(int wanted)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(kPatienceMs),
                                [&] { return count >= wanted; });
    }
    int Count()
    {
        std::lock_guard guard(lock);
        return count;
    }
};

// An owner the client keeps alive; it reports its end.
class cOwner : public cKWRefCount
{
public:
    // The flag must outlive the owner. It is atomic because the last reference may be dropped on
    // the server's thread.
    explicit cOwner(std::atomic<bool>* ended) : mpEnded(ended) {}
    ~cOwner() override { *mpEnded = true; }

    cKWCallbackClient client;

private:
    std::atomic<bool>* mpEnded;
};

class CallbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The framework is made current before the tests create clients, which find their server
        // through it.
        KWSetFrameWork(&mFrameWork);
        mpServer = new cKWCallbackServer();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpServer));
        ASSERT_TRUE(mFrameWork.Init(nullptr));
    }
    void TearDown() override { mFrameWork.Shutdown(); }

    cKWFrameWork mFrameWork;
    cKWCallbackServer* mpServer = nullptr;
};

} // namespace

TEST_F(CallbackTest, RepeatsEveryPeriodUntilStopped)
{
    sCalls calls;
    cKWCallbackClient client;
    EXPECT_EQ(client.GetPeriod(), 1000u);
    EXPECT_TRUE(client.SetCallback(&sCalls::Callback, &calls));
    ASSERT_TRUE(client.Start(5, nullptr));
    EXPECT_TRUE(client.IsRunning());
    EXPECT_FALSE(client.Start(5, nullptr)) << "already running";
    EXPECT_FALSE(client.StartOnce(5, nullptr)) << "already running";
    ASSERT_TRUE(calls.WaitFor(3));
    EXPECT_TRUE(client.Stop());
    EXPECT_FALSE(client.IsRunning());
    // Read after Stop has returned, so it is final. The 30 ms below are six periods of 5 ms,
    // enough for a timer still running to show.
    const int stoppedAt = calls.Count();
    PXSleepMicroseconds(30000, false);
    EXPECT_EQ(calls.Count(), stoppedAt) << "no call after Stop has returned";
    EXPECT_TRUE(client.Stop());
}

TEST_F(CallbackTest, OneShotCallsOnceAndMayStartAgainFromTheCall)
{
    sCalls calls;
    cKWCallbackClient client;
    std::atomic<bool> runningDuringCall{true};
    calls.action = [&]
    {
        // Sampled before the restart below, which would make it true again. In the first call the
        // count is still 0, so the client starts again; in the second it is 1, so it does not, and
        // the total stays at 2.
        runningDuringCall = client.IsRunning();
        if (calls.Count() == 0)
            client.StartOnce(1, nullptr);
    };
    client.SetCallback(&sCalls::Callback, &calls);
    ASSERT_TRUE(client.StartOnce(1, nullptr));
    ASSERT_TRUE(calls.WaitFor(2));
    EXPECT_FALSE(runningDuringCall);
    PXSleepMicroseconds(30000, false);
    EXPECT_EQ(calls.Count(), 2);
    EXPECT_FALSE(client.IsRunning());
}

TEST_F(CallbackTest, HoldsItsObjectOnlyWhileRunning)
{
    sCalls calls;
    cKWRefCount keepAlive;
    // The test's own reference is the 1 in the checks below; a running client adds one more.
    keepAlive.AddRef();
    cKWCallbackClient client;
    EXPECT_FALSE(client.Start(0, &keepAlive)) << "no callback";
    EXPECT_EQ(keepAlive.GetRefCount(), 1u);

    client.SetCallback(&sCalls::Callback, &calls);
    ASSERT_TRUE(client.Start(1000, &keepAlive));
    EXPECT_EQ(keepAlive.GetRefCount(), 2u);
    client.Stop();
    EXPECT_EQ(keepAlive.GetRefCount(), 1u);

    ASSERT_TRUE(client.StartOnce(1, &keepAlive));
    ASSERT_TRUE(calls.WaitFor(1));
    // WaitFor may return while the callback is still finishing, before the client's reference is
    // dropped. Stop waits for that call, so the reference count can be read afterwards.
    client.Stop();
    EXPECT_EQ(keepAlive.GetRefCount(), 1u) << "dropped after the one call";
    keepAlive.RemoveRef();
}

TEST_F(CallbackTest, AnOwnerReleasedByItsOneShotCallEndsCleanly)
{
    std::atomic<bool> ended{false};
    sCalls calls;
    auto* owner = new cOwner(&ended);
    owner->client.SetCallback(&sCalls::Callback, &calls);
    // A new object has no references, so the one the client takes here is the sole one. Dropping
    // it after the call destroys the owner together with the client that made the call, so the
    // test must not touch owner once the call has come.
    ASSERT_TRUE(owner->client.StartOnce(1, owner));
    ASSERT_TRUE(calls.WaitFor(1));
    // The count rises inside the callback, before the reference is dropped, so the end of the
    // owner has to be polled for.
    for (Uint32 waited = 0; !ended && waited < kPatienceMs; ++waited)
        PXSleepMicroseconds(1000, false);
    EXPECT_TRUE(ended);
}

TEST_F(CallbackTest, StopWaitsForACallUnderWay)
{
    cPXEvent entered(true);
    cPXEvent release(true);
    sCalls calls;
    calls.action = [&]
    {
        entered.Set();
        release.Wait();
    };
    cKWCallbackClient client;
    client.SetCallback(&sCalls::Callback, &calls);
    ASSERT_TRUE(client.Start(1, nullptr));
    // Makes sure the call is inside the action before Stop is tried; otherwise Stop could return
    // at once with nothing to wait for.
    ASSERT_TRUE(entered.Wait(kPatienceMs));

    std::atomic<bool> stopped{false};
    std::thread stopper(
        [&]
        {
            client.Stop();
            stopped = true;
        });
    PXSleepMicroseconds(30000, false);
    EXPECT_FALSE(stopped) << "the call is still under way";
    release.Set();
    stopper.join();
    EXPECT_TRUE(stopped);
    // The action blocks before the count rises, so this is the one held call. The many 1 ms
    // periods that passed meanwhile have not led to another.
    EXPECT_EQ(calls.Count(), 1);
}

TEST_F(CallbackTest, PeriodChangesRestartARunningClientEvenFromItsCall)
{
    sCalls calls;
    cKWCallbackClient client;
    calls.action = [&] { client.SetInterval(1); };
    client.SetCallback(&sCalls::Callback, &calls);
    ASSERT_TRUE(client.Start(2, nullptr));
    EXPECT_TRUE(client.SetPeriod(0)) << "0 keeps the period";
    EXPECT_EQ(client.GetPeriod(), 2u);
    ASSERT_TRUE(calls.WaitFor(5));
    EXPECT_EQ(client.GetPeriod(), 1u);
    client.Stop();

    // A long period set on a running client takes effect at once.
    sCalls slow;
    cKWCallbackClient second;
    second.SetCallback(&sCalls::Callback, &slow);
    // Left alone, the first call would come after 60 s, far beyond the 10 s that WaitFor allows.
    // Its success shows that the new period replaced the wait already begun.
    ASSERT_TRUE(second.Start(60000, nullptr));
    EXPECT_TRUE(second.SetPeriod(1));
    ASSERT_TRUE(slow.WaitFor(1));
}

TEST_F(CallbackTest, ServerKeepsItsResolutionSetting)
{
    EXPECT_EQ(mpServer->GetTimerResolution(), cKWCallbackServer::kDefaultResolution);
    EXPECT_TRUE(mpServer->SetTimerResolution(4));
    EXPECT_EQ(cKWCallbackClient::GetCallbackServer()->GetTimerResolution(), 4u);
    EXPECT_TRUE(mpServer->SetTimerResolution(0));
    EXPECT_EQ(mpServer->GetTimerResolution(), 1u);

    // A client passes its setting to the server and reports the server's.
    cKWCallbackClient client;
    EXPECT_TRUE(client.SetTimerSetting(4));
    EXPECT_EQ(client.GetTimerSetting(), 4u);
    EXPECT_EQ(mpServer->GetTimerResolution(), 4u);
}

// Does without the fixture, since it needs a framework first without a server and then with one
// not yet started. The client and keepAlive are declared outside the block so that they outlive
// that framework.
TEST(CallbackServerMissing, ClientsDoNotStartWithoutARunningServer)
{
    sCalls calls;
    cKWCallbackClient client;
    client.SetCallback(&sCalls::Callback, &calls);
    cKWRefCount keepAlive;
    keepAlive.AddRef();
    {
        cKWFrameWork frameWork;
        KWSetFrameWork(&frameWork);
        EXPECT_FALSE(client.Start(1, &keepAlive)) << "no server";
        EXPECT_FALSE(client.SetTimerSetting(4));
        EXPECT_EQ(client.GetTimerSetting(), 0u);
        ASSERT_TRUE(frameWork.AddSystemService(new cKWCallbackServer()));
        EXPECT_FALSE(client.Start(1, &keepAlive)) << "a server that has not started refuses";
        EXPECT_EQ(keepAlive.GetRefCount(), 1u);
        ASSERT_TRUE(frameWork.Init(nullptr));
        EXPECT_TRUE(client.Start(1, &keepAlive));
        ASSERT_TRUE(calls.WaitFor(1));
        frameWork.Shutdown();
    }
    EXPECT_TRUE(client.Stop()) << "the client outlives its server";
    EXPECT_EQ(keepAlive.GetRefCount(), 1u);
    keepAlive.RemoveRef();
}

TEST_F(CallbackTest, MainThreadClientsAreCalledFromTheFrameOnly)
{
    sCalls calls;
    std::atomic<bool> onThisThread{true};
    const std::thread::id self = std::this_thread::get_id();
    // The && keeps a false once seen, so a single call on another thread is not hidden by later
    // ones on this thread.
    calls.action = [&] { onThisThread = onThisThread && std::this_thread::get_id() == self; };
    cKWCallbackClient client(cKWCallbackClient::eThread::kMain);
    client.SetCallback(&sCalls::Callback, &calls);
    ASSERT_TRUE(client.Start(1, nullptr));
    PXSleepMicroseconds(30000, false);
    EXPECT_EQ(calls.Count(), 0) << "no frame, no call";
    for (int frame = 0; frame < 10000 && calls.Count() < 3; ++frame)
    {
        mFrameWork.Tick();
        PXSleepMicroseconds(1000, false);
    }
    EXPECT_GE(calls.Count(), 3);
    EXPECT_TRUE(onThisThread);

    // A call that came due is dropped by Stop before the next frame.
    client.Stop();
    PXSleepMicroseconds(30000, false);
    const int stoppedAt = calls.Count();
    mFrameWork.Tick();
    EXPECT_EQ(calls.Count(), stoppedAt);
}

TEST_F(CallbackTest, AMainThreadOneShotCallsOnceAndStopsBeforeItsCall)
{
    sCalls calls;
    cKWCallbackClient client(cKWCallbackClient::eThread::kMain);
    std::atomic<bool> runningDuringCall{true};
    calls.action = [&] { runningDuringCall = client.IsRunning(); };
    client.SetCallback(&sCalls::Callback, &calls);
    ASSERT_TRUE(client.StartOnce(1, nullptr));
    for (int frame = 0; frame < 10000 && calls.Count() < 1; ++frame)
    {
        mFrameWork.Tick();
        PXSleepMicroseconds(1000, false);
    }
    // Time for another period and one more frame: a one-shot that repeated would be called here.
    PXSleepMicroseconds(30000, false);
    mFrameWork.Tick();
    EXPECT_EQ(calls.Count(), 1);
    EXPECT_FALSE(runningDuringCall);
    EXPECT_FALSE(client.IsRunning());
}
