// The event system over the real sound engine (its control graph, no device), the real sound
// event service, message server and resource manager: the event table and banks are records.
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/game/cVYRAudioRUDUEventSystem.h"
#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundControlWriter.h"
#include "audio/soundengine/SoundEngineControl.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWPropertyHolder.h"
#include "tests/audio/SndEventFixture.h"
#include "tests/audio/SoundEngineRunning.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SoundControl;

namespace
{

constexpr Uint16 kRUDUBlockA = 7;
constexpr Uint16 kRUDUBlockB = 8;
constexpr Uint32 kBankA = 0x1000;
constexpr Uint32 kBankB = 0x2000;
constexpr Uint32 kBankProperty = 0xcbbba52f;

// The event table: bank event n (channel n) starts event n + 1 of block A and its stop ends the
// instance through the event's kill module; three globals for the level groups.
std::vector<Uint8> RUDUEventTable()
{
    cBankWriter bank;
    for (Uint16 n = 0; n < 21; ++n)
        bank.Event({}, {bank.Trigger(kRUDUBlockA, n + 1, 1000)}, {},
                   {bank.Trigger(kRUDUBlockA, n + 1, 101)});
    for (Uint32 g = 0; g < 3; ++g)
        bank.Global({});
    return bank.Finish();
}

std::vector<Uint8> RUDUBlock(Uint16 identifier)
{
    cBlockWriter block(9, identifier);
    for (Uint16 n = 0; n < 21; ++n)
    {
        block.Event(n + 1, 4, 1, n);
        block.Module(1000, 2, 0);
        const size_t holder = block.Module(101, 1, 0);
        block.Connect(holder, 0, block.Module(28, 28, 1), 0);
    }
    return block.Finish();
}

class AudioRUDUEventSystemTest : public SndEventTest
{
protected:
    void SetUp() override
    {
        SndEventTest::SetUp();
        StartService();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpService.get()));
        SoundEngineDefaults();
        gSoundEngine.voiceCount = 0;
        gSoundEngine.voiceOutput = &mOutput;
        ASSERT_TRUE(mFrameWork.AddSystemService(mpMessages.get()));
        ASSERT_TRUE(mpMessages->Init());
        ASSERT_TRUE(mFrameWork.AddSystemService(mpResources));
        ASSERT_TRUE(mpResources->AddSegment(mpSegment));
        mpSegment->Put(cKWPersistResourceKey(0, 0x8a5971c5, 0x6b955c37), RUDUEventTable());
        mpSegment->Put(cKWPersistResourceKey(0, 0x8a5971c5, kBankA), RUDUBlock(kRUDUBlockA));
        mpSegment->Put(cKWPersistResourceKey(0, 0x8a5971c5, kBankB), RUDUBlock(kRUDUBlockB));
        AddTuning();
        ASSERT_TRUE(mpSystem->Init());
        mView.zoomIndex = 0;
        VYRSetCurrentViewTransform(&mView);
    }
    void TearDown() override
    {
        VYRSetCurrentViewTransform(nullptr);
        mpSystem->Shutdown();
        mpResources->Shutdown();
        mFrameWork.RemoveSystemService(mpResources);
        mpMessages->Shutdown();
        mFrameWork.RemoveSystemService(mpMessages.get());
        mFrameWork.RemoveSystemService(mpService.get());
        gSoundEngine.voiceOutput = nullptr;
        gSoundEngine.voiceCount = 0;
        gSoundEngine.config = SoundEngineDefaults();
        gSoundEngine.backup = SoundEngineDefaults();
        SndEventTest::TearDown();
    }
    virtual void AddTuning() {}
    void Zoom(Sint32 zoom)
    {
        mView.zoomIndex = zoom;
        const cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageViewZRChange3));
        mpMessages->Send(message.get());
    }
    bool LoadBank(Uint32 instance)
    {
        SetPropertyUint32(mpVehicle.get(), kBankProperty, instance);
        return mpSystem->LoadEventBankFromProperty(mpVehicle.get(), kBankProperty);
    }
    bool UnloadBank(Uint32 instance)
    {
        SetPropertyUint32(mpVehicle.get(), kBankProperty, instance);
        return mpSystem->UnloadEventBankFromProperty(mpVehicle.get(), kBankProperty);
    }
    // Live instances of the events the channels start, in the block of that slot.
    Sint32 Sounding(Sint32 slot = 0)
    {
        Sint32 count = 0;
        for (Sint32 event = 0; event < 21; ++event)
            count += SoundEngineControlInstanceCount(slot, event);
        return count;
    }

    cRecordingVoiceOutput mOutput;
    cVYRViewTransform mView;
    cKWRefPtr<cKWMessageServer> mpMessages{new cKWMessageServer()};
    cKWRefPtr<cKWPersistResourceManager> mpResources{new cKWPersistResourceManager};
    cKWRefPtr<cTestSegment> mpSegment{new cTestSegment(1)};
    cKWRefPtr<cKWPropertyHolder> mpVehicle{new cKWPropertyHolder()};
    cKWRefPtr<cVYRAudioRUDUEventSystem> mpSystem{new cVYRAudioRUDUEventSystem()};
};

TEST_F(AudioRUDUEventSystemTest, TheLevelFollowsTheEffectsLevelAndTheZoom)
{
    // Without the player's preferences the effects are silent until a level arrives.
    EXPECT_EQ(gSoundEngine.masterVolume, 0);
    // Before any zoom message the factor is 1: full effects give the full level at any zoom.
    mpService->SendEventData(kSndEventSetMasterVolume, 1024, 0, 0, 0);
    EXPECT_EQ(gSoundEngine.masterVolume, 127);

    const struct
    {
        Sint32 zoom;
        Uint32 effects;
        Uint8 want;
    } cases[] = {
        {0, 1024, 0},
        {1, 1024, 0},
        {2, 1024, 0},
        {3, 1024, 63},
        {4, 1024, 127},
        {4, 512, 63},
        {3, 512, 31},
        {9, 1024, 127},
        {-3, 1024, 0},
        // Above unity the curve holds at its last point.
        {4, 4096, 127},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.zoom);
        SCOPED_TRACE(c.effects);
        mpService->SendEventData(kSndEventSetMasterVolume, c.effects, 0, 0, 0);
        Zoom(c.zoom);
        EXPECT_EQ(gSoundEngine.masterVolume, c.want);
    }
}

TEST_F(AudioRUDUEventSystemTest, AChannelPlaysOnceUntilItIsStopped)
{
    ASSERT_TRUE(LoadBank(kBankA));
    EXPECT_TRUE(mpSystem->StartEventChannel(3));
    EXPECT_EQ(Sounding(), 1);
    EXPECT_FALSE(mpSystem->StartEventChannel(3));
    EXPECT_EQ(Sounding(), 1);
    EXPECT_TRUE(mpSystem->StopEventChannel(3));
    EXPECT_EQ(Sounding(), 0);
    EXPECT_FALSE(mpSystem->StopEventChannel(3));
    EXPECT_TRUE(mpSystem->StartEventChannel(3));
    EXPECT_EQ(Sounding(), 1);

    // There are channels 0 to 20 only.
    EXPECT_TRUE(mpSystem->StartEventChannel(20));
    EXPECT_FALSE(mpSystem->StartEventChannel(21));
    EXPECT_FALSE(mpSystem->StopEventChannel(21));
    EXPECT_FALSE(mpSystem->StartEventChannel(0xffffffffu));
    EXPECT_EQ(Sounding(), 2);
}

TEST_F(AudioRUDUEventSystemTest, ARefusedStartLeavesTheChannelIdle)
{
    // No bank holds the block the table's events start.
    EXPECT_TRUE(mpSystem->StartEventChannel(2));
    EXPECT_FALSE(mpSystem->IsChannelPlaying(2));
    EXPECT_FALSE(mpSystem->StopEventChannel(2));
}

TEST_F(AudioRUDUEventSystemTest, BankChangesStopAllButTwoChannelsAndSetAllIdle)
{
    ASSERT_TRUE(LoadBank(kBankA));
    for (Uint32 channel : {0u, 14u, 15u, 16u, 17u, 20u})
        ASSERT_TRUE(mpSystem->StartEventChannel(channel));
    ASSERT_EQ(Sounding(), 6);

    ASSERT_TRUE(LoadBank(kBankB));
    EXPECT_EQ(Sounding(), 2);
    for (Uint32 channel = 0; channel < kVYRAudioEventChannelCount; ++channel)
        EXPECT_FALSE(mpSystem->IsChannelPlaying(channel)) << channel;
    // Channel 15 still sounds, but the service no longer knows it.
    EXPECT_FALSE(mpSystem->StopEventChannel(15));

    ASSERT_TRUE(mpSystem->StartEventChannel(1));
    EXPECT_FALSE(UnloadBank(0x9999));
    EXPECT_FALSE(mpSystem->IsChannelPlaying(1));
    EXPECT_EQ(Sounding(), 2);
}

TEST_F(AudioRUDUEventSystemTest, EachBankIsReleasedFromItsOwnSlot)
{
    ASSERT_TRUE(LoadBank(kBankA));
    ASSERT_TRUE(LoadBank(kBankB));
    EXPECT_EQ(mpSystem->GetBankCount(), 2u);
    // Releasing the second bank must leave the first in its slot, playing.
    ASSERT_TRUE(UnloadBank(kBankB));
    ASSERT_TRUE(mpSystem->StartEventChannel(4));
    EXPECT_EQ(Sounding(0), 1);
    ASSERT_TRUE(UnloadBank(kBankA));
    EXPECT_EQ(mpSystem->GetBankCount(), 0u);
    EXPECT_EQ(Sounding(0), 0);
    // The slots are free again.
    EXPECT_TRUE(LoadBank(kBankA));
    EXPECT_TRUE(LoadBank(kBankB));
}

TEST_F(AudioRUDUEventSystemTest, MissingOrBrokenBanksAreNotListed)
{
    // No property: the default bank, which this data set does not hold.
    EXPECT_FALSE(mpSystem->LoadEventBankFromProperty(nullptr, kBankProperty));
    mpSegment->Put(cKWPersistResourceKey(0, 0x8a5971c5, 0x3000), cBytes(20, 0xee));
    EXPECT_FALSE(LoadBank(0x3000));
    mpSegment->Put(cKWPersistResourceKey(0, 0x8a5971c5, 0x3001), cBytes{});
    EXPECT_FALSE(LoadBank(0x3001));
    EXPECT_EQ(mpSystem->GetBankCount(), 0u);
}

TEST_F(AudioRUDUEventSystemTest, GroupLevelsAreClampedToTheUnitRange)
{
    const struct
    {
        Float32 level;
        Sint32 want;
    } cases[] = {{0.5f, 63}, {1.0f, 127}, {2.0f, 127}, {-1.0f, 0}, {std::nanf(""), 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        EXPECT_TRUE(mpSystem->SetEventGroupLevel0(c.level));
        EXPECT_TRUE(mpSystem->SetEventGroupLevel2(c.level));
        EXPECT_EQ(SoundEngineControlGlobal(0), c.want);
        EXPECT_EQ(SoundEngineControlGlobal(2), c.want);
    }
}

TEST_F(AudioRUDUEventSystemTest, StartsOnceAndStopsOnce)
{
    // A second service finds the engine started and leaves it alone.
    const cKWRefPtr<cVYRAudioRUDUEventSystem> second(new cVYRAudioRUDUEventSystem());
    EXPECT_TRUE(second->Init());
    EXPECT_TRUE(second->Shutdown());
    EXPECT_EQ(SoundEngineIsInitialised(), 1);
    EXPECT_TRUE(mpSystem->Shutdown());
    EXPECT_NE(SoundEngineIsInitialised(), 1);
    EXPECT_TRUE(mpSystem->Shutdown());
}

// A tuning exemplar with a level curve, a base level and a zoom table of two entries only.
class AudioRUDUTuningTest : public AudioRUDUEventSystemTest
{
protected:
    void AddTuning() override
    {
        cKWRefPtr<cKWExemplar> tuning(new cKWExemplar());
        const cKWPersistResourceKey key(0x6534284a, 0xca25875d, 0x6a359c5c);
        tuning->SetKey(key);
        cIKWPropertyHolder* set = tuning->GetPropertySet();
        SetPropertyFloat32(set, 0xcbfb03fa, 0.5f);
        SetPropertyFloat32Array(set, 0x4bfdd955, {0.0f, 0.0f, 0.5f, 1.0f});
        SetPropertyFloat32Array(set, 0x8c376d4f, {0.25f, 1.0f});
        ASSERT_TRUE(mpResources->AddResourceWithKey(key, tuning));
    }
};

TEST_F(AudioRUDUTuningTest, AShortZoomTableKeepsTheDefaultsForTheNearZooms)
{
    mpService->SendEventData(kSndEventSetMasterVolume, 1024, 0, 0, 0);
    // Zooms 0 and 1 from the exemplar, 2 to 4 the defaults 0, 0.5 and 1; beyond 4 the nearest.
    const std::pair<Sint32, Uint8> cases[] = {{0, 31}, {1, 127}, {2, 0}, {3, 63}, {4, 127},
                                              {7, 127}};
    for (const auto& [zoom, want] : cases)
    {
        SCOPED_TRACE(zoom);
        Zoom(zoom);
        EXPECT_EQ(gSoundEngine.masterVolume, want);
    }
}

} // namespace
