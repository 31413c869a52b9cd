/*
 * Plays one looping track program on the event service's timer thread and watches it from the
 * test's thread. The test registers the services with a framework, wires an output, a channel and
 * a definition together under the service lock, and starts the track. From then on it only polls
 * registers, taking the lock for each look and dropping it between looks so that the timer thread
 * can advance. Stopping is checked in two stages, since the track goes on playing until its
 * fade-out ends.
 */
#include "audio/engine/cSndDataSourceManager.h"
#include "audio/engine/cSndEngineService.h"
#include "audio/engine/cSndEventService.h"
#include "framework/cKWCallbackServer.h"
#include "framework/cKWFrameWork.h"
#include "tests/audio/SndTrackFixture.h"
#include "util/cPXCriticalSection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace
{
// Waits, reading under the service lock, until the condition holds or ten seconds have gone.
bool SndTrackThreadsAwait(cISndEventService& service, const std::function<bool()>& condition)
{
    // The steady clock does not jump when the system time is set, so the limit holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        {
            // The inner scope ends the hold before the sleep. Sleeping with the lock held would
            // keep out the thread whose progress is awaited.
            cPXCriticalSectionLock hold(*service.GetLock());
            if (condition())
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
} // namespace

// The event service's timer thread runs the track's program and its fades; the test's thread
// starts and stops it under the service lock, as the game's callers do.
TEST(SndTrackThreads, TheServicesThreadRunsTheProgramAndItsFades)
{
    // Declared before the service references, so it is destroyed after them.
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    ASSERT_TRUE(frameWork.AddSystemService(new cKWCallbackServer()));
    cKWRefPtr<cSndEventService> service(new cSndEventService());
    cKWRefPtr<cSndDataSourceManager> manager(new cSndDataSourceManager());
    cKWRefPtr<cSndEngineService> engine(new cSndEngineService());
    ASSERT_TRUE(frameWork.AddSystemService(static_cast<cIKWSystemService*>(service.get())));
    ASSERT_TRUE(frameWork.AddSystemService(manager.get()));
    ASSERT_TRUE(frameWork.AddSystemService(engine.get()));
    ASSERT_TRUE(frameWork.Init(nullptr));
    ASSERT_TRUE(service->Init());
    ASSERT_TRUE(manager->Init());
    ASSERT_TRUE(engine->Init());
    tSndJournal journal;
    cKWRefPtr<cSndOutputStandIn> output(new cSndOutputStandIn(journal));
    cKWRefPtr<cSndRecordingChannel> channel(new cSndRecordingChannel());
    cKWRefPtr<cSndTrack> track;
    {
        // The lock is held from the first registration to the check after the start, so no timer
        // step sees a half-wired track.
        cPXCriticalSectionLock hold(*service->GetLock());
        service->AddOutput(output.get());
        manager->AddSound(static_cast<cISndRegisters*>(channel.get()), kSndTestChannelId);
        cSndTrackAssembler program;
        program.Entry(kSndTestTrackId).Op(kTrackCmdNoteb).B(0);
        // Each turn adds one to register 4, waits with register 6 as the operand, and jumps back.
        // The later check for more than 3 therefore needs at least four turns if the register
        // starts at zero.
        program.Label("top")
            .Op(kTrackCmdInc)
            .R(4)
            .Op(kTrackCmdWait)
            .R(6)
            .Op(kTrackCmdJump)
            .To("top");
        cKWRefPtr<cSndTrackDataBlock> block(new cSndTrackDataBlock());
        block->AdoptData(program.Build());
        block->ReadEntryPoints();
        engine->AddTrackDataBlock(static_cast<cISndTrackDataBlock*>(block.get()));
        cKWRefPtr<cSndSoundDefinition> definition(new cSndSoundDefinition());
        definition->SetKey({kSndSoundDefinitionType, kSndTestGroup, kSndTestSoundId});
        // Pairs of register number and value. Register 20 is the one the fades move: it is given
        // 1024 here, reads 0 right after the start, climbs to 1024 and returns to 0 after the
        // stop.
        for (const auto& [number, value] :
             std::initializer_list<std::pair<Uint32, Uint32>>{{17, kSndTestTrackId},
                                                              {18, kSndTestChannelId},
                                                              {20, 1024},
                                                              {61, 200},
                                                              {62, 100},
                                                              {6, 10}})
            definition->SetValue(SndRegisterId(number), AnyUint32(value));
        track = new cSndTrack();
        track->Init(definition.get());
        ASSERT_TRUE(track->PlayWithParameters(0, 0, 0, 0));
        // Still under the lock, so the fade has not had a chance to step.
        EXPECT_EQ(track->GetRegister(20), 0);
    }
    EXPECT_TRUE(SndTrackThreadsAwait(*service, [&] { return track->GetRegister(20) == 1024; }))
        << "faded in";
    EXPECT_TRUE(SndTrackThreadsAwait(*service, [&] { return track->GetRegister(4) > 3; }))
        << "the program goes round";
    {
        cPXCriticalSectionLock hold(*service->GetLock());
        EXPECT_TRUE(channel->playing);
        track->Stop();
        EXPECT_TRUE(track->IsPlaying()) << "fading out";
    }
    EXPECT_TRUE(SndTrackThreadsAwait(*service, [&] { return !track->IsPlaying(); }))
        << "stopped when faded out";
    {
        cPXCriticalSectionLock hold(*service->GetLock());
        EXPECT_EQ(track->GetRegister(20), 0);
        EXPECT_FALSE(channel->playing);
        // The track is let go before its channel and output are unregistered, all under one hold.
        track.Reset();
        manager->RemoveSound(kSndTestChannelId);
        service->RemoveOutput(output.get());
    }
    frameWork.Shutdown();
    // The framework is a local of this test, so the global pointer must not outlive it.
    KWSetFrameWork(nullptr);
}
