// The game's sound manager between the real sound event service and data-source manager: sound
// events sent to the service reach it, and the sounds it starts come from a creator that hands
// out voices which write down what is done to them.

#include "audio/cISndCreator.h"
#include "audio/cISndRegisters.h"
#include "audio/engine/cSndDataSourceManager.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/game/cIVYRSoundVisitor.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "audio/game/cVYRAudioSoundManager.h"
#include "city/VYRCityGlobals.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "tests/audio/AudioVoiceStandIns.h"
#include "tests/audio/SndEventFixture.h"
#include "tests/city/FakeSimulator.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/resdb/ExemplarFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace
{
constexpr Uint32 kClick = 0x4a5c31d7;
constexpr Uint32 kHum = 0x00a0100b;

// An exemplar of the audio tuning in its text form.
std::string TuningExemplar(const std::string& properties, Uint32 count)
{
    char head[96];
    std::snprintf(head, sizeof head,
                  "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n"
                  "PropCount=0x%08x\r\n",
                  count);
    return head + properties;
}

class AudioSoundManagerTest : public SndEventTest
{
protected:
    void SetUp() override
    {
        SndEventTest::SetUp();
        mpResources = std::make_unique<cExemplarServices>(mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(static_cast<cIKWSystemService*>(mpService.get())));
        StartService();
        mpService->AddOutput(mpOutput.get());
        ASSERT_TRUE(mFrameWork.AddSystemService(mpManager.get()));
        ASSERT_TRUE(mpManager->Init());
        mpManager->AddSoundCreator(mpCreator.get());
    }
    void TearDown() override
    {
        if (mpSounds)
            mpSounds->Shutdown();
        mpSounds.Reset();
        mpCreator->voices.clear();
        mpManager->Shutdown();
        mFrameWork.RemoveSystemService(mpManager.get());
        mpService->RemoveOutput(mpOutput.get());
        mFrameWork.RemoveSystemService(static_cast<cIKWSystemService*>(mpService.get()));
        mpResources.reset();
        SndEventTest::TearDown();
    }
    // The manager, started, with the master level given by its event.
    void StartManager(Uint32 master = 1024)
    {
        mpSounds = cKWRefPtr<cVYRAudioSoundManager>(new cVYRAudioSoundManager());
        ASSERT_TRUE(mpSounds->Init());
        ASSERT_TRUE(mpSounds->SetMasterVolume(master));
        mJournal.clear();
    }
    // A start as game code sends it; the handle the manager gave, or 0 when it refused.
    Uint32 Start(Uint32 soundId, Uint32 handle = 0, Uint32 event = kSndEventStartSound)
    {
        const std::size_t voices = mpCreator->voices.size();
        mpService->SendEventData(event, soundId, handle, 0, 0);
        if (mpCreator->voices.size() == voices)
            return 0;
        const Uint32 made = Uint32(mpCreator->voices.back()->registers[0x34]);
        return mpSounds->FindRecord(made) ? made : 0;
    }
    // The service's clock steps the manager as the update thread does.
    void Pass(Uint32 milliseconds) { mpService->Update(milliseconds); }
    cAudioVoiceStandIn& VoiceOf(Uint32 handle)
    {
        for (auto& voice : mpCreator->voices)
            if (Uint32(voice->registers[0x34]) == handle)
                return *voice;
        ADD_FAILURE() << "no voice has the handle " << handle;
        return *mpCreator->voices.front();
    }

    std::unique_ptr<cExemplarServices> mpResources;
    cKWRefPtr<cSndOutputStandIn> mpOutput{new cSndOutputStandIn(mJournal)};
    cKWRefPtr<cSndDataSourceManager> mpManager{new cSndDataSourceManager()};
    cKWRefPtr<cAudioCreatorStandIn> mpCreator{new cAudioCreatorStandIn(mJournal)};
    cKWRefPtr<cVYRAudioSoundManager> mpSounds;
};
} // namespace

TEST_F(AudioSoundManagerTest, AnInterfaceClickStartsItsSoundAtTheMasterLevelUnderANewHandle)
{
    StartManager(700);
    // The event of a button's click, as the button makes it, is consumed by the manager.
    tSndJournal behind;
    cKWRefPtr<cSndHandlerStandIn> later(new cSndHandlerStandIn(behind, "later", true));
    mpService->RemoveEventHandler(mpSounds.get());
    mpService->AddEventHandler(later.get());
    mpService->AddEventHandler(mpSounds.get());
    const Uint32 expected = NewAudioHandle() + 1;
    const Uint32 handle = Start(kClick, 0, kSndEventPlayInterfaceSound);
    EXPECT_EQ(handle, expected) << "from the shared counter";
    EXPECT_EQ(mJournal, (tSndJournal{std::to_string(kClick) + " start " + std::to_string(handle) +
                                     " 700 512 0"}));
    EXPECT_EQ(behind, tSndJournal{}) << "consumed";
    EXPECT_EQ(VoiceOf(handle).registers[0x10], 3);
    EXPECT_EQ(mpSounds->GetOneShotCount(), 1u);
    mpService->RemoveEventHandler(later.get());

    // A start under a handle that plays stops that sound at once first.
    mJournal.clear();
    Pass(60);
    EXPECT_EQ(Start(kHum, 77), 77u);
    Pass(60);
    EXPECT_EQ(Start(kHum, 77), 77u);
    EXPECT_EQ(mJournal, (tSndJournal{std::to_string(kHum) + " start 77 700 512 0",
                                     std::to_string(kHum) + " stop now",
                                     std::to_string(kHum) + " start 77 700 512 0"}));
    EXPECT_EQ(mpSounds->GetRecordCount(), 2u);
}

TEST_F(AudioSoundManagerTest, TheRepeatGuardAndTheCapsRefuseStarts)
{
    StartManager();
    EXPECT_NE(Start(kClick), 0u);
    Pass(49);
    EXPECT_EQ(Start(kClick), 0u) << "within 50 ms of the last copy";
    Pass(1);
    EXPECT_NE(Start(kClick), 0u);
    Pass(50);
    EXPECT_NE(Start(kClick), 0u);
    Pass(50);
    EXPECT_EQ(Start(kClick), 0u) << "a fourth copy while three play";
    EXPECT_EQ(mpSounds->GetRecordCount(), 3u);

    // Ten one-shot voices: a sound with no copy playing still starts, a second copy does not.
    for (Uint32 id = 1; id <= 7; ++id)
        EXPECT_NE(Start(id), 0u) << id;
    EXPECT_EQ(mpSounds->GetOneShotCount(), 10u);
    EXPECT_NE(Start(8), 0u) << "the eleventh voice, of a sound not playing";
    Pass(50);
    EXPECT_EQ(Start(8), 0u) << "a copy of a playing sound past the one-shot cap";
}

TEST_F(AudioSoundManagerTest, TheTuningExemplarSetsTheCapsAndTheAttenuationOfCopies)
{
    // Two copies at most; the second plays at half level, as every copy then does.
    mpResources->segment->Put(
        {kKWExemplarType, 0xca25875d, 0x6a359c5c},
        TextBytes(TuningExemplar("0xaabaa0d3:{\"InstanceCap\"}=Uint32:0:{2}\r\n"
                                 "0x6a946a50:{\"Attenuation\"}=Float32:4:{0,1024,1,512}\r\n",
                                 2)));
    StartManager();
    const Uint32 first = Start(kClick);
    ASSERT_NE(first, 0u);
    Pass(50);
    const Uint32 second = Start(kClick);
    ASSERT_NE(second, 0u);
    for (Uint32 handle : {first, second})
        EXPECT_EQ(VoiceOf(handle).registers[0x15], 512) << handle;
    Pass(50);
    EXPECT_EQ(Start(kClick), 0u) << "the exemplar's cap";

    // A level set by its event is scaled by the copy's factor.
    mpService->SendEventData(kSndEventSetLevel, first, 800, 0, 0);
    EXPECT_EQ(VoiceOf(first).registers[0x15], 400);
    EXPECT_TRUE(mpSounds->FindRecord(first)->flags & cVYRAudioSoundManager::kLevelSet);
}

TEST_F(AudioSoundManagerTest, CopiesOfALoopingSoundShareOneVoiceThatTheFirstChildTakesOver)
{
    mpCreator->looping.insert(kHum);
    StartManager();
    const Uint32 leader = Start(kHum);
    const Uint32 child = Start(kHum);
    const Uint32 last = Start(kHum);
    ASSERT_NE(leader, 0u);
    ASSERT_NE(child, 0u) << "no repeat guard for a looping sound";
    ASSERT_NE(last, 0u);
    EXPECT_EQ(mJournal, (tSndJournal{std::to_string(kHum) + " start " + std::to_string(leader) +
                                     " 1024 512 0"}))
        << "one voice";
    EXPECT_EQ(mpSounds->GetLoopLeaderCount(), 1u);
    EXPECT_EQ(mpSounds->FindRecord(child)->parent, mpSounds->FindRecord(leader));

    mJournal.clear();
    mpService->SendEventData(kSndEventStopSound, leader, 0, 0, 0);
    EXPECT_EQ(mJournal, tSndJournal{}) << "the voice goes on without a gap";
    const cVYRAudioSoundManager::sRecord* heir = mpSounds->FindRecord(child);
    ASSERT_NE(heir, nullptr);
    EXPECT_EQ(heir->parent, nullptr);
    ASSERT_EQ(heir->children.size(), 1u);
    EXPECT_EQ(heir->children.front(), mpSounds->FindRecord(last));
    EXPECT_EQ(Sint32(child), heir->voice->GetRegister(0x34)) << "its done notice names the heir";
    EXPECT_EQ(mpSounds->GetRecordCount(), 2u);

    // The last child stops silently; the leader, looping, stops its voice.
    mpService->SendEventData(kSndEventStopSound, last, 0, 0, 0);
    EXPECT_EQ(mJournal, tSndJournal{});
    mpService->SendEventData(kSndEventStopSound, child, 0, 0, 0);
    EXPECT_EQ(mJournal, tSndJournal{std::to_string(kHum) + " stop"});
    EXPECT_EQ(mpSounds->GetLoopLeaderCount(), 0u);
    EXPECT_EQ(mpSounds->GetRecordCount(), 0u);
}

TEST_F(AudioSoundManagerTest, StoppingAllLetsOneShotsPlayOutAndFocusHoldsAndRestartsSounds)
{
    mpCreator->looping.insert(kHum);
    StartManager(900);
    const Uint32 click = Start(kClick);
    const Uint32 hum = Start(kHum);
    const Uint32 position[3] = {16, 0xfffffff0u, 48};
    mpService->SendEventData(kSndEventSetPosition, hum, position[0], position[1], position[2]);
    EXPECT_EQ(VoiceOf(hum).registers[0x20], 16);
    EXPECT_EQ(VoiceOf(hum).registers[0x21], -16);
    EXPECT_EQ(VoiceOf(hum).registers[0x22], 48);

    // Focus lost: every voice stops at once and the master level is 0.
    mJournal.clear();
    mpService->SendEventData(kSndEventAppFocus, 0, 0, 0, 0);
    EXPECT_EQ(mJournal, (tSndJournal{std::to_string(kClick) + " stop now",
                                     std::to_string(kHum) + " stop now"}));
    EXPECT_EQ(mpSounds->GetMasterVolume(), 0u);
    EXPECT_EQ(VoiceOf(hum).GetEndListener(), nullptr) << "a held voice is not done";
    mJournal.clear();
    mpService->SendEventData(kSndEventAppFocus, 1, 0, 0, 0);
    EXPECT_EQ(
        mJournal,
        (tSndJournal{std::to_string(kClick) + " start " + std::to_string(click) + " 1024 512 0",
                     std::to_string(kHum) + " start " + std::to_string(hum) + " 1024 512 0"}));
    EXPECT_EQ(mpSounds->GetMasterVolume(), 0u) << "no application, so no preferences";

    mJournal.clear();
    mpService->SendEventData(kSndEventStopAllSounds, 0, 0, 0, 0);
    EXPECT_EQ(mJournal, tSndJournal{std::to_string(kHum) + " stop"}) << "the click plays out";
    EXPECT_EQ(mpSounds->GetRecordCount(), 0u);
    EXPECT_EQ(mpSounds->GetOneShotCount(), 0u);
    EXPECT_EQ(mpSounds->GetLoopLeaderCount(), 0u);
}

// A sound that runs a program is reset through its track, on the restart event and when focus
// comes back; a plain sample has nothing to reset and keeps playing where it is.
TEST_F(AudioSoundManagerTest, ARestartResetsASoundsProgramAndLeavesASampleAlone)
{
    constexpr Uint32 kProgram = 0x00a0100c;
    mpCreator->looping.insert(kProgram);
    mpCreator->tracks.insert(kProgram);
    StartManager(900);
    const Uint32 program = Start(kProgram);
    const Uint32 click = Start(kClick);
    ASSERT_NE(program, 0u);
    ASSERT_NE(click, 0u);
    VoiceOf(program).registers[0x15] = 700;

    mJournal.clear();
    mpService->SendEventData(kSndEventRestartSound, program, 0, 0, 0);
    mpService->SendEventData(kSndEventRestartSound, click, 0, 0, 0);
    EXPECT_EQ(mJournal, tSndJournal{std::to_string(kProgram) + " restart"})
        << "neither is started again";
    EXPECT_EQ(VoiceOf(program).registers[0x15], 700) << "its level is written again as it was";

    mpService->SendEventData(kSndEventAppFocus, 0, 0, 0, 0);
    mJournal.clear();
    mpService->SendEventData(kSndEventAppFocus, 1, 0, 0, 0);
    ASSERT_FALSE(mJournal.empty());
    EXPECT_EQ(mJournal.front(), std::to_string(kProgram) + " restart") << "reset before its start";
    EXPECT_EQ(std::count(mJournal.begin(), mJournal.end(), std::to_string(kProgram) + " restart"),
              1);
}

TEST_F(AudioSoundManagerTest, AFinishedSoundIsForgottenWhetherOrNotItTellsOfItsEnd)
{
    StartManager();
    const Uint32 told = Start(kClick);
    ASSERT_NE(told, 0u);
    VoiceOf(told).End();
    EXPECT_EQ(mpSounds->FindRecord(told), nullptr);

    // A voice without the notice is dropped once it no longer plays, so that its copies do not
    // count against the caps.
    mpCreator->notifies = false;
    std::vector<Uint32> silent;
    for (Uint32 i = 0; i < 3; ++i, Pass(50))
        silent.push_back(Start(kHum));
    Pass(50);
    EXPECT_EQ(Start(kHum), 0u) << "three copies play";
    for (Uint32 handle : silent)
        VoiceOf(handle).playing = false;
    Pass(20);
    EXPECT_EQ(mpSounds->GetRecordCount(), 0u);
    EXPECT_NE(Start(kHum), 0u);
}

namespace
{
// Writes down the sounds it is shown, and ends the walk after a given number.
class cSoundListVisitor : public cKWRefCountOf<cIVYRSoundVisitor>
{
public:
    explicit cSoundListVisitor(std::size_t most) : mMost(most) { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRSoundVisitorIID)
            return false;
        *out = static_cast<cIVYRSoundVisitor*>(this);
        AddRef();
        return true;
    }
    bool Visit(Uint32 soundId, Uint32 handle) override
    {
        seen.push_back({soundId, handle});
        return seen.size() < mMost;
    }
    std::vector<std::pair<Uint32, Uint32>> seen;

private:
    std::size_t mMost;
};
} // namespace

// A visitor sees the playing sounds in the order they started, and no longer one that ended; an
// event without a visitor is left to the listeners after the manager.
TEST_F(AudioSoundManagerTest, AVisitorWalksThePlayingSoundsUntilItStops)
{
    StartManager();
    const Uint32 click = Start(kClick);
    Pass(60);
    const Uint32 hum = Start(kHum);
    Pass(60);
    const Uint32 second = Start(kClick);
    ASSERT_NE(click * hum * second, 0u);
    cKWRefPtr<cSoundListVisitor> all(new cSoundListVisitor(10));
    EXPECT_TRUE(mpService->SendEventWithObject(kSndEventEnumSounds, all.get()));
    EXPECT_EQ(all->seen, (std::vector<std::pair<Uint32, Uint32>>{
                             {kClick, click}, {kHum, hum}, {kClick, second}}));
    cKWRefPtr<cSoundListVisitor> first(new cSoundListVisitor(1));
    EXPECT_TRUE(mpService->SendEventWithObject(kSndEventEnumSounds, first.get()));
    EXPECT_EQ(first->seen.size(), 1u);
    VoiceOf(hum).End();
    cKWRefPtr<cSoundListVisitor> after(new cSoundListVisitor(10));
    EXPECT_TRUE(mpService->SendEventWithObject(kSndEventEnumSounds, after.get()));
    EXPECT_EQ(after->seen,
              (std::vector<std::pair<Uint32, Uint32>>{{kClick, click}, {kClick, second}}));
    EXPECT_FALSE(mpService->SendEventWithObject(kSndEventEnumSounds, nullptr));
}

TEST_F(AudioSoundManagerTest, WithoutItsServicesTheManagerStaysDeafAndItsOperationsFail)
{
    mpManager->Shutdown();
    mFrameWork.RemoveSystemService(mpManager.get());
    cKWRefPtr<cVYRAudioSoundManager> sounds(new cVYRAudioSoundManager());
    EXPECT_FALSE(sounds->Init());
    EXPECT_FALSE(sounds->StartSound(kClick, 0));
    EXPECT_FALSE(sounds->StopAllSounds(true));
    mpService->SendEventData(kSndEventStartSound, kClick, 0, 0, 0);
    EXPECT_EQ(sounds->GetRecordCount(), 0u);
    ASSERT_TRUE(mFrameWork.AddSystemService(mpManager.get()));
    ASSERT_TRUE(mpManager->Init());
}

TEST_F(AudioSoundManagerTest, MergedCopiesOfA3DEffectSoundSoundFromTheirWeighedPlace)
{
    // Seen from the origin, looking down -z.
    cVYRViewTransform view;
    view.lookAt = {0.0f, 0.0f, -100.0f};
    VYRSetCurrentViewTransform(&view);
    mpCreator->looping.insert(kHum);
    mpCreator->preset = {{0x39, 0x0a63a543}};
    StartManager();
    const Uint32 near = Start(kHum);
    const Uint32 wide = Start(kHum);
    for (Uint32 handle : {near, wide})
        mpService->SendEventData(kSndEventSetLevel, handle, 1024, 0, 0);
    // Nearly on the axis weighs 199, 45 degrees off it 2.41: the place stays close to the first.
    mpService->SendEventData(kSndEventSetPosition, near, 10, 0, Uint32(-100));
    mpService->SendEventData(kSndEventSetPosition, wide, 100, 0, Uint32(-100));
    const cVYRAudioSoundManager::sRecord* leader = mpSounds->FindRecord(near);
    ASSERT_NE(leader, nullptr);
    EXPECT_NEAR(leader->groupPosition[0], 11.08f, 0.05f);
    EXPECT_FLOAT_EQ(leader->groupPosition[2], -100.0f);
    EXPECT_EQ(VoiceOf(near).registers[0x20], 11);
    EXPECT_EQ(VoiceOf(near).registers[0x22], -100);

    // A copy on the axis itself would weigh without bound: it decides alone.
    mpService->SendEventData(kSndEventSetPosition, wide, 0, 0, Uint32(-50));
    EXPECT_EQ(VoiceOf(near).registers[0x20], 0);
    EXPECT_EQ(VoiceOf(near).registers[0x22], -50);
    // Levels of 0 weigh nothing: the leader's own place.
    mpService->SendEventData(kSndEventSetPosition, wide, 100, 0, Uint32(-100));
    for (Uint32 handle : {near, wide})
        mpService->SendEventData(kSndEventSetLevel, handle, 0, 0, 0);
    EXPECT_EQ(VoiceOf(near).registers[0x20], 10);
    EXPECT_EQ(VoiceOf(near).registers[0x22], -100);
    VYRSetCurrentViewTransform(nullptr);
}

namespace
{
class cPausedCity : public cStartCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return which == kVYRSubsystemSimulator ? const_cast<cFakeSimulator*>(&simulator) : nullptr;
    }
    cFakeSimulator simulator;
};
} // namespace

TEST_F(AudioSoundManagerTest, ASoundThatFollowsThePauseIsHeldWhileTheSimulationIsPaused)
{
    cPausedCity city;
    city.simulator.paused = true;
    SetVYRCity(&city);
    StartManager();
    mpService->SendEventData(kSndEventStartSound, kHum, 41, 1, 0);
    mpService->SendEventData(kSndEventStartSound, kClick, 42, 0, 0);
    const std::string hum = std::to_string(kHum);
    const std::string click = std::to_string(kClick);
    EXPECT_EQ(mJournal, (tSndJournal{hum + " start 41 1024 512 0", hum + " stop",
                                     click + " start 42 1024 512 0"}))
        << "only the one that follows the pause is held";
    EXPECT_TRUE(mpSounds->FindRecord(41)->flags & cVYRAudioSoundManager::kHeldPaused);
    mJournal.clear();
    city.simulator.paused = false;
    ASSERT_TRUE(mpSounds->UpdateSounds());
    EXPECT_EQ(mJournal, tSndJournal{hum + " start 41 1024 512 0"});
    EXPECT_FALSE(mpSounds->FindRecord(41)->flags & cVYRAudioSoundManager::kHeldPaused);
    ClearVYRCity(&city);
}

// A track tells of its end whenever it stops, even after its end listener was cleared: the stop
// that holds it is no end, and its record waits for the release.
TEST_F(AudioSoundManagerTest, ATrackStoppedByItsHoldKeepsItsRecordUntilTheRelease)
{
    cPausedCity city;
    city.simulator.paused = true;
    SetVYRCity(&city);
    mpCreator->looping.insert(kHum);
    mpCreator->endsLikeATrack.insert(kHum);
    StartManager();
    mpService->SendEventData(kSndEventStartSound, kHum, 41, 1, 0);
    const std::string hum = std::to_string(kHum);
    EXPECT_EQ(mJournal, (tSndJournal{hum + " start 41 1024 512 0", hum + " stop"}));
    ASSERT_NE(mpSounds->FindRecord(41), nullptr) << "held, not ended";
    mJournal.clear();
    city.simulator.paused = false;
    ASSERT_TRUE(mpSounds->UpdateSounds());
    EXPECT_EQ(mJournal, tSndJournal{hum + " start 41 1024 512 0"});
    // A stop of its own is its end.
    VoiceOf(41).End();
    EXPECT_EQ(mpSounds->FindRecord(41), nullptr);
    ClearVYRCity(&city);
}
