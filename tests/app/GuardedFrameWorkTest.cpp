/*
 * Runs services and message targets that throw, and checks what is left of the pass, the lists and
 * the reference counts. sGuardedWorld is built once with the guarded framework and once with the
 * plain one, so the same services show both behaviours. The services write each call to a shared
 * log before they throw, and a target counts the announcements that the framework sends about a
 * caught exception.
 */
#include "app/VYRAppMessages.h"
#include "app/cVYRFramework.h"
#include "app/cVYRMessageServer.h"
#include "app/cVYRTickMessageServer.h"

#include "framework/cKWMessage.h"
#include "framework/cKWSystemService.h"
#include "tests/framework/MessageTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

// A service that writes down its calls and throws from them when asked; it can take itself off
// the per-frame list first.
class cTestService : public cKWSystemService
{
public:
    // The log is kept by reference and has to outlive the service's calls; deaths, if given,
    // counts destructions and so shows when the last reference went.
    cTestService(Uint32 id, Sint32 priority, std::vector<std::string>& log, int* deaths = nullptr)
        : cKWSystemService(id, priority), mLog(log), mpDeaths(deaths)
    {
    }
    ~cTestService() override
    {
        if (mpDeaths)
            ++*mpDeaths;
    }
    bool OnIdle(Uint32) override { return _Call("idle"); }
    bool OnTick(Uint32) override { return _Call("tick"); }

    bool throws = false;
    cKWFrameWork* removeFrom = nullptr;

private:
    // The order matters: the call is logged first, so a throwing call is still seen, and the
    // removal comes before the throw, so it is pending when the exception leaves. The low byte of
    // the ID names the service: 0x7e1a0002 logs as "idle 2".
    bool _Call(const char* what)
    {
        mLog.push_back(std::string(what) + " " + std::to_string(GetServiceID() & 0xff));
        if (removeFrom)
            removeFrom->RemoveIdleService(this);
        if (throws)
            throw std::runtime_error("service failed");
        return true;
    }

    std::vector<std::string>& mLog;
    int* mpDeaths;
};

// A framework with a running message server and a target that hears the fault announcements.
template <typename tFrameWork>
struct sGuardedWorld
{
    // The framework is made the global one first, and the server is initialised before the target
    // registers with it.
    sGuardedWorld()
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        messages->Init();
        messages->AddTarget(announcements, kVYRMessageUnhandledException);
        frameWork.SetTickPeriod(1);
    }
    ~sGuardedWorld()
    {
        messages->Shutdown();
        frameWork.RemoveSystemService(messages);
        KWSetFrameWork(nullptr);
    }
    // Three services on both lists in priority order; the middle one throws.
    void AddServices()
    {
        for (Uint32 i = 0; i < 3; ++i)
        {
            // Priorities 300, 299 and 298 go to IDs ending in 1, 2 and 3; the higher one runs
            // first. The service with i == 1, logged as 2, throws, so 3 is the one that misses its
            // turn.
            cKWRefPtr<cTestService> service(new cTestService(0x7e1a0001 + i, 300 - i, log));
            service->throws = i == 1;
            frameWork.AddTickService(service);
            frameWork.AddIdleService(service);
        }
    }

    tFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cVYRMessageServer()};
    cKWRefPtr<cTestTarget> announcements{new cTestTarget()};
    std::vector<std::string> log;
};

} // namespace

TEST(GuardedFrameWork, IsOffUnlessSet)
{
    EXPECT_FALSE(VYRIsGuardedFrameWork());
    VYRSetGuardedFrameWork(true);
    EXPECT_TRUE(VYRIsGuardedFrameWork());
    // The setting belongs to no object, so it is put back for the tests that follow in the same
    // process.
    VYRSetGuardedFrameWork(false);
}

TEST(GuardedFrameWork, AThrowingServiceLosesTheRestOfItsPassAndIsAnnounced)
{
    sGuardedWorld<cVYRFramework> world;
    world.AddServices();
    for (int pass = 0; pass < 2; ++pass)
        world.frameWork.Tick();
    // Service 3 does not appear at all. The throw in the idle part does not stop the tick part,
    // and the next pass starts at the front again, with the throwing service still on both lists.
    EXPECT_EQ(world.log, (std::vector<std::string>{"idle 1", "idle 2", "tick 1", "tick 2", "idle 1",
                                                   "idle 2", "tick 1", "tick 2"}));
    EXPECT_EQ(world.announcements->types.size(), 4u) << "the idle and the tick part of two passes";
    EXPECT_EQ(world.frameWork.GetTickCount(), 2u);
}

TEST(GuardedFrameWork, ThePlainFrameWorkLetsTheExceptionThrough)
{
    sGuardedWorld<cKWFrameWork> world;
    world.AddServices();
    EXPECT_THROW(world.frameWork.Tick(), std::runtime_error);
    EXPECT_TRUE(world.announcements->types.empty());
}

TEST(GuardedFrameWork, AServiceRemovedInItsOwnThrowingCallGoesWhenThePassEnds)
{
    sGuardedWorld<cVYRFramework> world;
    // The inner block drops the test's own reference, which leaves the idle list with the last
    // one. So deaths turns 1 exactly when the list lets the service go.
    int deaths = 0;
    {
        cKWRefPtr<cTestService> service(new cTestService(0x7e1a0010, 10, world.log, &deaths));
        service->throws = true;
        service->removeFrom = &world.frameWork;
        world.frameWork.AddIdleService(service);
    }
    world.announcements->onMessage = [&](cIKWMessage*)
    { EXPECT_EQ(deaths, 1) << "the pending removal is done before the announcement"; };
    world.frameWork.RunIdleServices(0);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(world.announcements->types.size(), 1u);
    world.frameWork.RunIdleServices(1);
    EXPECT_EQ(world.log.size(), 1u) << "the next pass starts without it";
}

TEST(GuardedFrameWork, AThrowingTargetLeavesNoReferenceWithTheServers)
{
    sGuardedWorld<cVYRFramework> world;
    cKWRefPtr<cKWTickMessageServer> ticks(new cVYRTickMessageServer());
    ticks->Init();
    // Both kinds of server go through the same steps; the cast gives the list a single element
    // type.
    for (cKWMessageServer* server : {world.messages.get(), static_cast<cKWMessageServer*>(ticks)})
    {
        cKWRefPtr<cTestTarget> thrower(new cTestTarget());
        thrower->onMessage = [](cIKWMessage*) { throw std::runtime_error("target failed"); };
        cKWRefPtr<cTestTarget> later(new cTestTarget());
        server->AddTarget(thrower, 0x7e1a0100);
        cKWRefPtr<cKWMessage> message = KWCreateMessage(0x7e1a0100);
        // Here the exception comes out to the caller of Send, with the guarded framework too.
        EXPECT_THROW(server->Send(message), std::runtime_error);
        // AddRef answers the new count, so a reference left behind by the broken delivery would
        // make it 4. The Release below undoes this probe.
        EXPECT_EQ(thrower->AddRef(), 3u) << "ours, the registration's and this one";
        thrower->Release();
        server->RemoveTarget(thrower, 0x7e1a0100);
        server->AddTarget(later, 0x7e1a0100);
        EXPECT_TRUE(server->Send(message));
        EXPECT_EQ(later->types.size(), 1u) << "the server goes on delivering";
        server->RemoveTarget(later, 0x7e1a0100);
    }
    // sGuardedWorld shuts down only its own server.
    ticks->Shutdown();
}
