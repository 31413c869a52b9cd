#include "audio/cISndUpdatable.h"
#include "audio/engine/cSndEventService.h"
#include "audio/engine/grid/cSndGridPlayer.h"
#include "audio/engine/grid/cSndGridTable.h"
#include "framework/cKWCallbackServer.h"
#include "framework/cKWFrameWork.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace
{
// A slow client ahead of the player: on its first walk it tells the test and waits until the
// test's other thread holds the player lock and is on its way into the service.
class cSndGridGateClient : public cKWRefCountOf<cISndUpdatable>
{
public:
    cSndGridGateClient() { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndUpdatableIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cISndUpdatable*>(this);
        AddRef();
        return true;
    }
    bool Update(Uint32) override
    {
        if (mbPassed.exchange(true))
            return true;
        walking.set_value();
        lockHeld.get_future().wait_for(std::chrono::seconds(5));
        // Let the other thread reach the service's update lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return true;
    }
    std::promise<void> walking;
    std::promise<void> lockHeld;

private:
    std::atomic<bool> mbPassed{false};
};
} // namespace

// Stop holds the player lock while it waits for the event service's update lock; the service's
// walk holds that lock while it calls the player's beat update. The update gives up its turn
// instead of waiting, so neither waits for the other, and its beats come with a later update.
TEST(SndGridThreads, AStopWhileTheWalkReachesThePlayerDoesNotDeadlock)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    ASSERT_TRUE(frameWork.AddSystemService(new cKWCallbackServer()));
    cKWRefPtr<cSndEventService> service(new cSndEventService());
    ASSERT_TRUE(frameWork.AddSystemService(static_cast<cIKWSystemService*>(service.get())));
    ASSERT_TRUE(frameWork.Init(nullptr));

    cKWRefPtr<cSndGridGateClient> gate(new cSndGridGateClient());
    std::future<void> walking = gate->walking.get_future();
    service->AddUpdateClient(gate.get(), kSndSlowUpdateGroup);
    cKWRefPtr<cSndGridPlayer> player(new cSndGridPlayer());
    auto* table = new cSndGridTable();
    table->Parse("version 7\ncaptions\n\t1024\t0\t4\t4\t2\t2\t6000\t8\t2\t2\t1\t1\t0\t0\n"
                 "cells\n");
    ASSERT_TRUE(player->Attach(table, cPXString("threads.grid")));
    player->Start();
    const auto nextBeat = [&]
    {
        cPXCriticalSectionLock hold(SndGridPlayerLock());
        return player->GetNextBeat();
    };
    const Sint32 before = nextBeat();

    ASSERT_EQ(walking.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    std::future<void> stopped = std::async(std::launch::async,
                                           [&]
                                           {
                                               cPXCriticalSectionLock hold(SndGridPlayerLock());
                                               gate->lockHeld.set_value();
                                               player->Stop();
                                           });
    if (stopped.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    {
        // Neither thread can go on: nothing is left to clean up.
        std::fprintf(stderr, "the player's Stop and the update walk wait for each other\n");
        std::_Exit(1);
    }
    EXPECT_EQ(nextBeat(), before);

    player->Start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (nextBeat() == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(nextBeat(), before);
    player->Shutdown();
    service->RemoveUpdateClient(gate.get());
    frameWork.Shutdown();
    KWSetFrameWork(nullptr);
}
