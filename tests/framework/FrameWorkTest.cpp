/*
 * Drives a framework through start-up, idle passes and shutdown, and checks the order in which
 * services, hooks and the application are called. The recording objects write into one shared log
 * that is compared as a whole, so a missing, extra or swapped call fails the test. Test actions
 * run from callbacks inside those calls, which is how services get added, removed or made to fail
 * while the framework is busy. The fixture publishes its framework and application through the
 * globals; tests that need a fresh framework per case build a local one and, where the run loop is
 * involved, publish that instead.
 */
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "platform/PXMessagePump.h"
#include "platform/PXModule.h"
#include "platform/PXPlatformWindow.h"
#include "tests/framework/FrameWorkTestSupport.h"
#include "util/cPXCommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

namespace
{

// A framework stored in the globals the way the program's main routine stores it, with an
// application that records the notifications it hears.
class FrameWork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFrameWork = std::make_unique<cKWFrameWork>();
        KWSetFrameWork(mFrameWork.get());
        KWSetApplication(&mApplication);
    }
    void TearDown() override
    {
        // The framework goes first, while the globals still name it and the application, so
        // whatever it does on its way out finds both. Clearing the globals afterwards keeps the
        // next test from seeing pointers to this one's objects.
        mFrameWork.reset();
        KWSetFrameWork(nullptr);
        KWSetApplication(nullptr);
    }

    // The service is new and handed over: the framework's reference is the only one.
    cRecordingService* Add(Uint32 id, Sint32 priority, const char* name)
    {
        auto* service = new cRecordingService(id, priority, name, &mLog);
        EXPECT_TRUE(mFrameWork->AddSystemService(service)) << name;
        // The caller borrows this pointer: it stays usable only as long as the framework, or
        // somebody else, keeps a reference to the service.
        return service;
    }

    // Members are destroyed in reverse order, so the log, declared first, outlives the hook and
    // the framework's services that hold its address.
    cEventLog mLog;
    cRecordingHook mApplication{"app", &mLog};
    std::unique_ptr<cKWFrameWork> mFrameWork;
};

} // namespace

// Two boundaries split the services into bands. A priority above -2000000 starts before
// PreAppInit, one from -2000000 down to -2999999 after it, and -3000000 or less at the very end.
// Within a band the higher priority starts first, and equal ones keep the order they were added,
// so zero1 comes before zero2.
TEST_F(FrameWork, StartsAndStopsServicesInBandsAroundTheHooks)
{
    cRecordingHook hook("hook", &mLog);
    ASSERT_TRUE(mFrameWork->AddHook(&hook));
    // The order of registration differs from the order of start, so the log can match only if the
    // framework sorts. The values -2000000 and -1999999, like -3000000 and -2999999, sit on the
    // two sides of a boundary.
    Add(0x101, -3000000, "below");
    Add(0x102, 0, "zero1");
    Add(0x103, -2000000, "appTop");
    Add(0x104, 5000000, "top");
    Add(0x105, -1999999, "firstFloor");
    Add(0x106, -2999999, "appFloor");
    Add(0x107, 0, "zero2");

    ASSERT_TRUE(mFrameWork->Init(nullptr));
    EXPECT_EQ(mFrameWork->GetState(), kKWStateStarted);
    const cEventLog started{"app:PreFrameWorkInit",
                            "hook:PreFrameWorkInit",
                            "init:top",
                            "init:zero1",
                            "init:zero2",
                            "init:firstFloor",
                            "app:PreAppInit",
                            "hook:PreAppInit",
                            "init:appTop",
                            "init:appFloor",
                            "init:below",
                            "app:PostFrameWorkInit",
                            "hook:PostFrameWorkInit"};
    EXPECT_EQ(mLog, started);
    // This reference keeps service 0x106 alive beyond the shutdown, so that its running flag can
    // still be read afterwards.
    cKWRefPtr<cIKWSystemService> service;
    ASSERT_TRUE(KWGetSystemService(0x106, kKWSystemServiceIID, service));
    EXPECT_TRUE(service->IsServiceRunning());

    mLog.clear();
    mFrameWork->Shutdown();
    // Services stop in the exact reverse of their start, ties included: zero2 now goes before
    // zero1. The notifications are not mirrored, as the application is still told before the hook.
    const cEventLog stopped{"app:PreFrameWorkShutdown",
                            "hook:PreFrameWorkShutdown",
                            "shutdown:below",
                            "shutdown:appFloor",
                            "shutdown:appTop",
                            "shutdown:firstFloor",
                            "shutdown:zero2",
                            "shutdown:zero1",
                            "shutdown:top",
                            "app:PostFrameWorkShutdown",
                            "hook:PostFrameWorkShutdown"};
    EXPECT_EQ(mLog, stopped);
    EXPECT_FALSE(service->IsServiceRunning());
    EXPECT_EQ(mFrameWork->GetState(), kKWStateDone);
    // Shutdown itself takes the framework, the application and the object factory out of the
    // globals; the fixture has not done so yet.
    EXPECT_EQ(KWFrameWork(), nullptr);
    EXPECT_EQ(KWGetApplication(), nullptr);
    EXPECT_EQ(KWGetCOM(), nullptr);
    EXPECT_EQ(hook.refCount, 0u);
    EXPECT_EQ(mApplication.refCount, 0u);
}

TEST_F(FrameWork, ApplicationRefusalEndsStartUpWithMinusOne)
{
    cRecordingHook hook("hook", &mLog);
    mFrameWork->AddHook(&hook);
    mApplication.preInitResult = false;
    Add(0x201, 0, "service");
    // The application is asked before the hooks and before any service starts. Its false therefore
    // leaves a log of one entry: the hook hears nothing, the service is not initialised, and no
    // shutdown notification follows.
    EXPECT_EQ(mFrameWork->Run(nullptr), -1);
    EXPECT_EQ(mLog, (cEventLog{"app:PreFrameWorkInit"}));
    EXPECT_EQ(mFrameWork->GetState(), kKWStateDone);
}

TEST_F(FrameWork, ServicesAddedDuringStartUpStartInPriorityOrder)
{
    cRecordingService* first = Add(0x301, 10, "first");
    Add(0x302, -2500000, "app");
    // Runs in the middle of the first band. Priority 20 outranks the service being started, which
    // cannot be undone, so lateTop simply comes next, ahead of lateFirst with 5. The service
    // lateLast has to wait for its own band, behind app.
    first->onInit = [this]
    {
        // One above the band being started, one in it, one of the last band.
        Add(0x303, 20, "lateTop");
        Add(0x304, 5, "lateFirst");
        Add(0x305, -3500000, "lateLast");
        return true;
    };
    ASSERT_TRUE(mFrameWork->Init(nullptr));
    EXPECT_EQ(mLog,
              (cEventLog{"app:PreFrameWorkInit", "init:first", "init:lateTop", "init:lateFirst",
                         "app:PreAppInit", "init:app", "init:lateLast", "app:PostFrameWorkInit"}));
}

TEST_F(FrameWork, ServicesAddedAfterStartUpStartAtOnce)
{
    ASSERT_TRUE(mFrameWork->Init(nullptr));
    mLog.clear();
    // The bands have been worked through by now, so AddSystemService has to call Init itself
    // before it returns.
    cRecordingService* late = Add(0x401, 0, "late");
    EXPECT_EQ(mLog, (cEventLog{"init:late"}));
    EXPECT_TRUE(late->IsServiceRunning());
}

TEST_F(FrameWork, RefusesBadOrLateRegistrations)
{
    Add(0x501, 0, "kept");
    // Shares the id 0x501 with the service already kept but has another priority, so the refusal
    // rests on the id alone. The test holds its own reference because the framework will not take
    // the object over.
    auto duplicate = cKWRefPtr<cRecordingService>(new cRecordingService(0x501, 1, "dup", &mLog));
    EXPECT_FALSE(mFrameWork->AddSystemService(nullptr));
    EXPECT_FALSE(mFrameWork->AddSystemService(duplicate));
    EXPECT_FALSE(mFrameWork->AddIdleService(nullptr));
    EXPECT_FALSE(mFrameWork->AddTickService(nullptr));
    // The id is registered, but for a different object, so it cannot be removed through this one.
    EXPECT_FALSE(mFrameWork->RemoveSystemService(duplicate));
    EXPECT_FALSE(mFrameWork->RemoveIdleService(duplicate));
    EXPECT_FALSE(mFrameWork->AddHook(nullptr));

    // From the first shutdown notification on, nothing joins any more.
    cRecordingHook hook("hook", &mLog);
    auto other = cKWRefPtr<cRecordingService>(new cRecordingService(0x502, 0, "other", &mLog));
    cRecordingHook another("another", &mLog);
    struct cRefusals
    {
        // These start as true, so a false at the end proves that the notification came and the
        // call was refused. If the callback were never reached, the checks below would fail.
        bool service = true, idle = true, tick = true, hook = true, shutdownHook = true;
    } refusals;
    hook.onNotification = [&](const std::string& what)
    {
        if (what != "PreFrameWorkShutdown")
            return;
        refusals.service = mFrameWork->AddSystemService(other);
        refusals.idle = mFrameWork->AddIdleService(other);
        refusals.tick = mFrameWork->AddTickService(other);
        refusals.hook = mFrameWork->AddHook(&another);
        refusals.shutdownHook = mFrameWork->AddShutdownHook([](void*) {}, nullptr);
    };
    ASSERT_TRUE(mFrameWork->AddHook(&hook));
    EXPECT_FALSE(mFrameWork->AddHook(&hook));
    ASSERT_TRUE(mFrameWork->Init(nullptr));
    EXPECT_FALSE(mFrameWork->AddHook(&mApplication)) << "the application is told anyway";
    mFrameWork->Shutdown();
    EXPECT_FALSE(refusals.service);
    EXPECT_FALSE(refusals.idle);
    EXPECT_FALSE(refusals.tick);
    EXPECT_FALSE(refusals.hook);
    EXPECT_FALSE(refusals.shutdownHook);
}

TEST_F(FrameWork, FailedInitIsReportedShutDownAndUnregistered)
{
    cRecordingService* failing = Add(0x601, 10, "failing");
    Add(0x602, 0, "next");
    int deaths = 0;
    failing->CountDeathsIn(&deaths);
    failing->onInit = [this, failing]
    {
        // By joining both per-pass lists before it fails, the service is held in three places. The
        // framework has to clear the registry and the two lists, or a leftover reference would
        // keep the death count at 0.
        mFrameWork->AddIdleService(failing);
        mFrameWork->AddTickService(failing);
        return false;
    };
    testing::internal::CaptureStderr();
    // One failing service does not fail the start-up: Init still returns true and the next service
    // is started.
    ASSERT_TRUE(mFrameWork->Init(nullptr));
    const std::string errors = testing::internal::GetCapturedStderr();
    // The id is printed as eight hexadecimal digits, so 0x601 appears as 00000601.
    EXPECT_NE(errors.find("Error: cKWFrameWork::_StartService : Init failed for service 00000601"),
              std::string::npos)
        << errors;
    // The failed service gets its Shutdown call straight after its Init, before the next service
    // starts, so Shutdown must cope with a service that is only partly set up.
    EXPECT_EQ(mLog, (cEventLog{"app:PreFrameWorkInit", "init:failing", "shutdown:failing",
                               "init:next", "app:PreAppInit", "app:PostFrameWorkInit"}));
    // From here on the pointer in failing names a destroyed object and must not be used.
    EXPECT_EQ(deaths, 1) << "no list or registry kept a reference";
    cKWRefPtr<cIKWSystemService> found;
    EXPECT_FALSE(KWGetSystemService(0x601, kKWSystemServiceIID, found));
    // With a period of 1 the pass runs the tick list as well as the idle list, so an entry left
    // behind in either would be called here.
    mFrameWork->SetTickPeriod(1);
    mFrameWork->Tick();
}

TEST_F(FrameWork, FindsRegisteredServicesBeforeTheyRun)
{
    cRecordingService* service = Add(0x701, 0, "service");
    // Starting from a non-null value shows that the call really writes the result: a hit replaces
    // it, and each miss below has to set it to null.
    void* out = reinterpret_cast<void*>(0x1);
    ASSERT_TRUE(mFrameWork->GetSystemService(0x701, kKWSystemServiceIID, &out));
    EXPECT_EQ(out, static_cast<cIKWSystemService*>(service));
    EXPECT_FALSE(service->IsServiceRunning());
    EXPECT_EQ(service->Release(), 1u) << "one reference for the caller, one kept";

    // The first case misses on the service id. The second names a registered service but asks for
    // an interface it does not have.
    struct cCase
    {
        Uint32 serviceId;
        Uint32 iid;
    } const misses[] = {{0x702, kKWSystemServiceIID}, {0x701, 0x7e57beef}};
    for (const cCase& miss : misses)
    {
        out = reinterpret_cast<void*>(0x1);
        EXPECT_FALSE(mFrameWork->GetSystemService(miss.serviceId, miss.iid, &out));
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_FALSE(mFrameWork->GetSystemService(0x701, kKWSystemServiceIID, nullptr));
}

TEST_F(FrameWork, TicksEveryPeriodPassWithTheRaisedTickCount)
{
    struct cCase
    {
        Uint32 period;
        Uint32 passes;
        // The counter is raised before OnTick is called, so the first tick carries 1, while passes
        // are numbered from 0. With a period of 3, seven passes tick at the end of the third and
        // the sixth, giving 1 and 2; the seventh only begins a new period.
        std::vector<Uint32> ticks;
    } const cases[] = {
        {kKWDefaultTickPeriod, 9, {1, 2}},
        {0, 3, {1, 2, 3}},
        {1, 2, {1, 2}},
        {3, 7, {1, 2}},
    };
    for (const cCase& c : cases)
    {
        // A new framework for each case makes the pass and tick counters start from 0 again.
        cKWFrameWork frameWork;
        cKWRefPtr<cRecordingService> service(new cRecordingService(0x801, 0, "s", nullptr));
        frameWork.AddIdleService(service);
        frameWork.AddTickService(service);
        // The first case leaves the period alone, so it checks the value that a new framework
        // comes with.
        if (c.period != kKWDefaultTickPeriod)
            frameWork.SetTickPeriod(c.period);
        // A period of 0 is raised to 1, so that case ticks on each of its three passes.
        EXPECT_EQ(frameWork.GetTickPeriod(), std::max<Uint32>(c.period, 1));
        for (Uint32 pass = 0; pass < c.passes; ++pass)
            frameWork.Tick();
        std::vector<Uint32> passes;
        for (Uint32 pass = 0; pass < c.passes; ++pass)
            passes.push_back(pass);
        EXPECT_EQ(service->idlePasses, passes) << c.period;
        EXPECT_EQ(service->ticks, c.ticks) << c.period;
        EXPECT_EQ(frameWork.GetPassCount(), c.passes);
        EXPECT_EQ(frameWork.GetTickCount(), c.ticks.size());
    }
}

TEST_F(FrameWork, PerPassListsRunByIdlePriorityAndListAnIdOnce)
{
    std::vector<std::string> order;
    struct cEntry
    {
        Uint32 id;
        Sint32 idlePriority;
        const char* name;
    } const entries[] = {{0x901, 5, "a"}, {0x902, 10, "b"}, {0x903, 5, "c"}, {0x904, 1, "d"}};
    std::vector<cKWRefPtr<cRecordingService>> services;
    for (const cEntry& entry : entries)
    {
        // All of them share start priority 0, so only the idle priority can decide the order seen
        // below.
        services.emplace_back(
            new cRecordingService(entry.id, 0, entry.idlePriority, entry.name, nullptr));
        // Copied into both callbacks by value, because this string ends with the loop iteration
        // while the callbacks run later.
        const std::string name = entry.name;
        services.back()->onIdle = [&order, name](Uint32) { order.push_back(name); };
        services.back()->onTick = [&order, name](Uint32) { order.push_back("t" + name); };
        ASSERT_TRUE(mFrameWork->AddIdleService(services.back()));
        ASSERT_TRUE(mFrameWork->AddTickService(services.back()));
    }
    // With idle priority 99 it would run first if it were let in. Both lists already hold another
    // object under 0x903, so adding it fails, and so does removing through it.
    cKWRefPtr<cRecordingService> sameId(new cRecordingService(0x903, 0, 99, "dup", nullptr));
    EXPECT_FALSE(mFrameWork->AddIdleService(sameId));
    EXPECT_FALSE(mFrameWork->AddTickService(sameId));
    EXPECT_FALSE(mFrameWork->RemoveTickService(sameId));

    mFrameWork->SetTickPeriod(1);
    mFrameWork->Tick();
    // The idle list runs to its end before the tick list begins. In each, b leads with 10, a and c
    // tie at 5 and keep the order they were added, and d with 1 comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "c", "d", "tb", "ta", "tc", "td"}));
    // RemoveFrameService takes the service off the idle list only: a second removal there finds
    // nothing, while the tick list still has the entry to give up.
    EXPECT_TRUE(mFrameWork->RemoveFrameService(services[0]));
    EXPECT_FALSE(mFrameWork->RemoveFromIdleList(services[0]));
    EXPECT_TRUE(mFrameWork->RemoveTickService(services[0]));
    order.clear();
    // IdlePass runs the tick list too when a tick is due, which with a period of 1 is on each
    // pass.
    mFrameWork->IdlePass();
    EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "d", "tb", "tc", "td"}));
}

TEST_F(FrameWork, ChangesDuringAPassTakeEffectOnTheNext)
{
    int deaths = 0;
    // Kept as a plain pointer so that the test adds no reference of its own; the counter shows
    // when the object really goes.
    auto* self = new cRecordingService(0xa01, 0, 10, "self", nullptr);
    self->CountDeathsIn(&deaths);
    cKWRefPtr<cRecordingService> later(new cRecordingService(0xa02, 0, 5, "later", nullptr));
    cKWRefPtr<cRecordingService> added(new cRecordingService(0xa03, 0, 20, "added", nullptr));
    ASSERT_TRUE(mFrameWork->AddIdleService(self));
    ASSERT_TRUE(mFrameWork->AddIdleService(later));
    self->onIdle = [&](Uint32)
    {
        // The list's reference was the only one: it must survive until the pass is over.
        EXPECT_TRUE(mFrameWork->RemoveIdleService(self));
        EXPECT_TRUE(mFrameWork->RemoveIdleService(later));
        EXPECT_TRUE(mFrameWork->AddIdleService(added));
        EXPECT_EQ(deaths, 0);
    };
    // The pass works through the entries it began with. The removed service still gets its call
    // for pass 0, and the added one has to wait for pass 1, although its priority of 20 is the
    // highest.
    mFrameWork->Tick();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(later->idlePasses, (std::vector<Uint32>{0})) << "the snapshot still held it";
    EXPECT_TRUE(added->idlePasses.empty());
    mFrameWork->Tick();
    EXPECT_EQ(later->idlePasses, (std::vector<Uint32>{0}));
    EXPECT_EQ(added->idlePasses, (std::vector<Uint32>{1}));
}

TEST_F(FrameWork, AThrowingServiceStillEndsThePass)
{
    int deaths = 0;
    auto* thrower = new cRecordingService(0xb01, 0, "thrower", nullptr);
    thrower->CountDeathsIn(&deaths);
    cKWRefPtr<cRecordingService> after(new cRecordingService(0xb02, -1, "after", nullptr));
    mFrameWork->AddIdleService(thrower);
    mFrameWork->AddIdleService(after);
    thrower->onIdle = [this, thrower](Uint32)
    {
        // This gives up the list's reference in mid-pass, so the final release is still waiting
        // when the exception leaves OnIdle.
        mFrameWork->RemoveIdleService(thrower);
        throw std::runtime_error("service fault");
    };
    // The exception travels through Tick to the caller and the services behind the thrower miss
    // their turn, yet the clean-up at the end of the pass must still happen.
    EXPECT_THROW(mFrameWork->Tick(), std::runtime_error);
    EXPECT_EQ(deaths, 1) << "the pending removal was released";
    EXPECT_TRUE(after->idlePasses.empty());
    mFrameWork->Tick();
    // The broken pass was counted, so the next one carries number 1. That it runs normally shows
    // that the framework did not stay in its in-a-pass state.
    EXPECT_EQ(after->idlePasses, (std::vector<Uint32>{1}));
    EXPECT_TRUE(mFrameWork->RemoveIdleService(after));
}

TEST_F(FrameWork, RunLoopEndsWithTheQuitCode)
{
    struct cCase
    {
        const char* what;
        bool idleTicking;
        Sint32 exitCode;
    } const cases[] = {{"quit from a pass", true, 5},
                       {"quit from another thread while waiting", false, 3},
                       {"quit message from the pump", true, 9},
                       {"quit before start-up", true, 4}};
    for (const cCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        cKWFrameWork frameWork;
        // Set again for each case, because the shutdown at the end of the previous Run cleared
        // both globals.
        KWSetFrameWork(&frameWork);
        KWSetApplication(&mApplication);
        cKWRefPtr<cRecordingService> service(new cRecordingService(0xc01, 0, "s", nullptr));
        frameWork.AddIdleService(service);
        // With idle ticking off no pass runs, so the loop has nothing to do but wait, and Quit
        // from the other thread has to wake it.
        frameWork.SetIdleTicking(c.idleTicking);
        std::thread quitter;
        const std::string what = c.what;
        if (what == "quit from a pass")
            service->onIdle = [&](Uint32 pass)
            {
                // Passes count from 0, so number 9 is the tenth. The size check below then shows
                // that no further pass begins after Quit.
                if (pass == 9)
                    frameWork.Quit(c.exitCode);
            };
        else if (what == "quit from another thread while waiting")
            quitter = std::thread(
                [&]
                {
                    // Gives Run time to reach its wait. A Quit that came sooner would not be lost
                    // either, as the last case shows.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    frameWork.Quit(c.exitCode);
                });
        else if (what == "quit message from the pump")
            mApplication.onNotification = [&](const std::string& notification)
            {
                // The message is posted at the end of start-up and must be handled before the
                // first idle pass, even though idle ticking is on.
                if (notification == "PostFrameWorkInit")
                    PXPostQuitMessage(c.exitCode);
            };
        else
            frameWork.Quit(c.exitCode);

        EXPECT_EQ(frameWork.Run(nullptr), c.exitCode);
        // Destroying a std::thread that has not been joined ends the program, and the thread uses
        // frameWork, which goes away with this iteration.
        if (quitter.joinable())
            quitter.join();
        // The application outlives the iteration, while the callback refers to locals of it, so
        // the callback has to go first.
        mApplication.onNotification = nullptr;
        if (what == "quit from a pass")
            EXPECT_EQ(service->idlePasses.size(), 10u);
        else
            EXPECT_TRUE(service->idlePasses.empty());
    }
}

TEST_F(FrameWork, ShutdownHooksRunOnceAfterTheServicesStopped)
{
    Add(0xd01, 0, "service");
    struct cCall
    {
        cEventLog* log;
        const char* name;
    };
    // The framework is given only the address of this record, so it must stay alive until the
    // shutdown has called the hook.
    cCall first{&mLog, "first"};
    cCall removed{&mLog, "removed"};
    auto record = [](void* argument)
    {
        auto* call = static_cast<cCall*>(argument);
        call->log->push_back(std::string("shutdownHook:") + call->name);
    };
    // Has the same body as the lambda above but is a different function. Hooks are told apart by
    // function and not by argument, so this one is accepted where a second entry for record is
    // refused.
    auto other = [](void* argument)
    {
        auto* call = static_cast<cCall*>(argument);
        call->log->push_back(std::string("shutdownHook:") + call->name);
    };
    ASSERT_TRUE(mFrameWork->AddShutdownHook(record, &first));
    EXPECT_FALSE(mFrameWork->AddShutdownHook(record, &removed));
    EXPECT_FALSE(mFrameWork->AddShutdownHook(nullptr, nullptr));
    ASSERT_TRUE(mFrameWork->AddShutdownHook(other, &removed));
    EXPECT_TRUE(mFrameWork->RemoveShutdownHook(other));
    EXPECT_FALSE(mFrameWork->RemoveShutdownHook(other));

    ASSERT_TRUE(mFrameWork->Init(nullptr));
    mLog.clear();
    mFrameWork->Shutdown();
    // The second call must leave no trace: neither notifications nor shutdown hooks may run again.
    mFrameWork->Shutdown();
    EXPECT_EQ(mLog, (cEventLog{"app:PreFrameWorkShutdown", "shutdown:service",
                               "app:PostFrameWorkShutdown", "shutdownHook:first"}));
}

TEST_F(FrameWork, HooksAddedDuringStartUpHearTheLaterNotifications)
{
    cRecordingHook late("late", &mLog);
    mApplication.onNotification = [&](const std::string& what)
    {
        if (what == "PreFrameWorkInit")
        {
            // The application is told before the hooks, so a hook added from its callback still
            // hears this very notification.
            EXPECT_TRUE(mFrameWork->AddHook(&late));
        }
    };
    ASSERT_TRUE(mFrameWork->Init(nullptr));
    EXPECT_EQ(mLog,
              (cEventLog{"app:PreFrameWorkInit", "late:PreFrameWorkInit", "app:PreAppInit",
                         "late:PreAppInit", "app:PostFrameWorkInit", "late:PostFrameWorkInit"}));
    EXPECT_TRUE(mFrameWork->RemoveHook(&late));
    EXPECT_FALSE(mFrameWork->RemoveHook(&late));
    mLog.clear();
    mFrameWork->Shutdown();
    EXPECT_EQ(mLog, (cEventLog{"app:PreFrameWorkShutdown", "app:PostFrameWorkShutdown"}));
}

TEST_F(FrameWork, DebugLevelReachesTheEnvironment)
{
    for (Uint32 level : {kKWDebugLevelFull, kKWDebugLevelNone, kKWDebugLevelLogging})
    {
        mFrameWork->SetDebugLevel(level);
        EXPECT_EQ(mFrameWork->GetDebugLevel(), level);
        // Stops the test on null, because building a std::string from a null pointer is undefined.
        ASSERT_NE(std::getenv("KWFRAMEWORK_DEBUG_LEVEL"), nullptr);
        EXPECT_EQ(std::string(std::getenv("KWFRAMEWORK_DEBUG_LEVEL")), std::to_string(level));
    }
}

// Leaves each message to the default handling; the test needs a window to show or hide, not one
// that reacts.
std::intptr_t _PlainWindowProcedure(sPXWindow* window, const sPXWindowMessage& message)
{
    return PXDefaultWindowProcedure(window, message);
}

TEST_F(FrameWork, AHiddenMainWindowRunsNoIdlePassesUntilItIsShown)
{
    // The final 0 keeps a driver already chosen in the environment; without one, the offscreen
    // driver lets the test run with no display.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    for (const bool shown : {false, true})
    {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        cKWFrameWork frameWork;
        KWSetFrameWork(&frameWork);
        KWSetApplication(&mApplication);
        cKWRefPtr<cRecordingService> service(new cRecordingService(0xc01, 0, "s", nullptr));
        frameWork.AddIdleService(service);
        cKWRefPtr<cIKWFrameWorkW32> w32;
        ASSERT_TRUE(frameWork.QueryInterface(kKWIIDFrameWorkW32, w32.AsPPVoid()));
        sPXWindow* window = nullptr;
        mApplication.onNotification = [&](const std::string& notification)
        {
            if (notification == "PreFrameWorkShutdown")
            {
                // The framework drops the handle before the window is destroyed, so it never holds
                // a dead one. The class goes last, after its window, which leaves the name free
                // for the second round.
                w32->SetMainWindowHandle(nullptr);
                PXDestroyWindow(window);
                PXUnregisterWindowClass("RunLoopTestWindow");
            }
            if (notification != "PostFrameWorkInit")
                return;
            // A failing ASSERT leaves only this callback, not the test; Run then goes on until the
            // timed Quit ends it.
            ASSERT_TRUE(PXRegisterWindowClass("RunLoopTestWindow", _PlainWindowProcedure));
            sPXWindowDesc desc;
            desc.className = "RunLoopTestWindow";
            desc.width = 64;
            desc.height = 48;
            window = PXCreateWindow(desc);
            ASSERT_NE(window, nullptr);
            if (shown)
                PXShowWindow(window);
            // Both rounds hand over the window, so its visibility is the only difference between
            // them.
            w32->SetMainWindowHandle(window);
        };
        service->onIdle = [&](Uint32 pass)
        {
            if (pass == 3)
                frameWork.Quit(1);
        };
        // The exit code tells which way the loop ended. A shown window gets passes, and the fourth
        // one quits with 1; a hidden one gets none, so only this timer ends the loop, with 2.
        std::thread quitter(
            [&]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                frameWork.Quit(2);
            });
        const Sint32 code = frameWork.Run(nullptr);
        // In the shown round the thread may still be asleep when Run returns, and it will call
        // Quit on frameWork, so the framework must not go before the join.
        quitter.join();
        mApplication.onNotification = nullptr;
        EXPECT_EQ(code, shown ? 1 : 2);
        EXPECT_EQ(service->idlePasses.empty(), !shown);
        w32.Reset();
    }
}

TEST_F(FrameWork, PlatformInterfaceHoldsTheProgramAndMainWindow)
{
    void* out = nullptr;
    ASSERT_TRUE(mFrameWork->QueryInterface(kKWIIDFrameWorkW32, &out));
    cKWRefPtr<cIKWFrameWorkW32> w32;
    // Attach takes over the reference that QueryInterface handed out without adding another; the
    // count of 2 checked below depends on that.
    w32.Attach(static_cast<cIKWFrameWorkW32*>(out));
    EXPECT_EQ(w32->GetInstanceHandle(), PXModuleProgram());
    EXPECT_EQ(w32->GetMainWindowHandle(), nullptr);
    int window = 0;
    // The handle is only stored and given back, so any address will do. It is reset before the
    // local variable ends.
    w32->SetMainWindowHandle(&window);
    EXPECT_EQ(w32->GetMainWindowHandle(), &window);
    w32->SetMainWindowHandle(nullptr);
    EXPECT_EQ(w32->GetMainWindowHandle(), nullptr);

    EXPECT_EQ(mFrameWork->AddRef(), 2u) << "the platform interface counts with the framework";
    EXPECT_EQ(mFrameWork->Release(), 1u);
    // Here an unknown interface leaves the caller's pointer as it was, whereas GetSystemService
    // sets it to null.
    out = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(mFrameWork->QueryInterface(0x7e57beef, &out));
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
}

TEST_F(FrameWork, ObjectFactoryLivesFromInitToShutdown)
{
    EXPECT_EQ(KWGetCOM(), nullptr);
    ASSERT_TRUE(mFrameWork->Init(nullptr));
    ASSERT_NE(KWGetCOM(), nullptr);
    EXPECT_EQ(KWGetCOM()->FrameWork(), mFrameWork.get());
    void* out = nullptr;
    ASSERT_TRUE(KWGetCOM()->GetClassObject(kKWFrameWorkCID, kKWIIDFrameWorkW32, &out));
    // The factory hands out a counted pointer, so the reference is given back before the framework
    // shuts down.
    static_cast<cIKWUnknown*>(out)->Release();
    mFrameWork->Shutdown();
    EXPECT_EQ(KWGetCOM(), nullptr);
    EXPECT_FALSE(mFrameWork->Init(nullptr)) << "a framework starts once";
}

TEST_F(FrameWork, KeepsTheCommandLineItStartedWith)
{
    EXPECT_EQ(mFrameWork->GetCommandLine(), nullptr);
    cPXCommandLine commandLine("-DebugLevel:none /AllowMultipleInstances");
    ASSERT_TRUE(mFrameWork->Init(&commandLine));
    cKWCommandLine* kept = mFrameWork->GetCommandLine();
    // The framework keeps the caller's pointer and makes no copy, so the object has to live for as
    // long as anyone asks for it.
    ASSERT_EQ(kept, &commandLine);
    cPXString value;
    // The option was written as DebugLevel and is found in lower case. A dash and a slash both
    // introduce an option, and the value follows the colon.
    EXPECT_TRUE(kept->GetOptionValue("debuglevel", value, true));
    EXPECT_STREQ(value.c_str(), "none");
    EXPECT_TRUE(kept->HasOption("AllowMultipleInstances"));
}
