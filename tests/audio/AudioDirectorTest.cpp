// The game-audio director: its handle counter, its class table, and the start-up and shutdown
// hooks on the sound engine's real services, with the configuration text in a resource segment.

#include "audio/cISndEventService.h"
#include "audio/cISndRegisters.h"
#include "audio/engine/cSndDataSourceManager.h"
#include "audio/engine/cSndEngineCOMDirector.h"
#include "audio/engine/cSndEngineService.h"
#include "audio/engine/cSndEventCOMDirector.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "audio/game/cVYRAudioSoundManager.h"
#include "audio/game/cVYRAudioSoundModule.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "util/cPXString.h"

#include "framework/cIKWCOM.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWCOM.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "simulation/driver/cVYRSimulator.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "tests/audio/SndEventFixture.h"
#include "tests/resdb/ExemplarFixture.h"
#include <map>

#include <gtest/gtest.h>

namespace
{
// The fixture's segment holds the configuration text under this key; a test that puts nothing
// there checks the start without a configuration.
const cKWPersistResourceKey kAudioConfigKey{0, 0x8a5971c5, 0xea8a1115};

// The object factory of a game whose audio director is adopted.
class cAudioCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The fixture holds this object as a plain member, so the count stays at a constant 1 and no
    // Release destroys it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // Asks the directors in turn and stops at the first that answers true. If two of them knew
        // the same class id, the audio director would win, because it is asked first.
        return GetAudioModuleDirector()->GetClassObject(classId, iid, out) ||
               GetSndEngineCOMDirector()->GetClassObject(classId, iid, out) ||
               GetSndEventCOMDirector()->GetClassObject(classId, iid, out) ||
               KWGetResDBCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

class AudioDirectorTest : public SndEventTest
{
protected:
    // The COM object, the resource services and the three sound services all have to stand before
    // the director starts. The start itself is left to the tests, so that each can first choose
    // what lies in the segment.
    void SetUp() override
    {
        SndEventTest::SetUp();
        KWSetCOM(&mCOM);
        mpResources = std::make_unique<cExemplarServices>(mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(static_cast<cIKWSystemService*>(mpService.get())));
        StartService();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpManager.get()));
        ASSERT_TRUE(mpManager->Init());
        ASSERT_TRUE(mFrameWork.AddSystemService(mpEngine.get()));
        ASSERT_TRUE(mpEngine->Init());
    }
    void TearDown() override
    {
        // Goes first, while the engine and the services are still registered. Several tests have
        // already called this hook themselves, so it has to put up with a second call.
        GetAudioModuleDirector()->PreFrameWorkShutdown();
        mpEngine->Shutdown();
        mFrameWork.RemoveSystemService(mpEngine.get());
        mpManager->Shutdown();
        mFrameWork.RemoveSystemService(mpManager.get());
        mFrameWork.RemoveSystemService(static_cast<cIKWSystemService*>(mpService.get()));
        mpResources.reset();
        // mCOM dies with the fixture, so the global pointer to it must be cleared before that.
        KWSetCOM(nullptr);
        SndEventTest::TearDown();
    }
    // Whether the service hands an interface click to a listener that takes it.
    bool ClickTaken()
    {
        // The event is sent, not posted, so the answer comes back at once without an update of the
        // service.
        return mpService->SendEventData(kSndEventPlayInterfaceSound, 0x4a5c31d7, 0, 0, 0);
    }

    // The module the engine runs for a type, and its name; empty when there is none.
    std::string ModuleName(Uint32 type)
    {
        cISndRegisterMapper* module = mpEngine->FindRegisterMapper(type);
        cPXString name;
        if (module)
            module->GetName(name);
        // The returned string copies the characters before the local name is destroyed, so no
        // pointer into it gets out.
        return module ? name.ToChar() : "";
    }
    void StartWithConfiguration()
    {
        // A bare section header is enough here: the text has to exist, but needs no settings. The
        // result of the start is not looked at, since missing classes make it false; the sound
        // manager's presence is checked instead.
        mpResources->segment->Put(kAudioConfigKey, TextBytes("[Config]\n"));
        GetAudioModuleDirector()->PostFrameWorkInit();
        ASSERT_NE(GetAudioDirectorMember(), nullptr);
    }

    // Members are destroyed in reverse order, so the COM object outlives the manager and the
    // engine declared after it.
    cAudioCOM mCOM;
    std::unique_ptr<cExemplarServices> mpResources;
    cKWRefPtr<cSndDataSourceManager> mpManager{new cSndDataSourceManager()};
    cKWRefPtr<cSndEngineService> mpEngine{new cSndEngineService()};
};

// A voice's register bank.
class cModuleRegisters : public cKWRefCountOf<cISndRegisters>
{
public:
    cModuleRegisters() { mbHeap = true; }
    bool QueryInterface(Uint32, void**) override { return false; }
    // Keeps the value as signed, so that -120, passed as 4294967176, reads back as -120. The quiet
    // flag is noted per register, so that a test can tell a silent write from one that is
    // announced.
    bool SetRegister(Uint32 id, Uint32 value, bool quiet) override
    {
        values[id] = Sint32(value);
        quiets[id] = quiet;
        return true;
    }
    // The count check keeps a read from adding the register: operator[] alone would insert a 0,
    // and HasRegister would then answer true for an id that was not set.
    Sint32 GetRegister(Uint32 id) override { return values.count(id) ? values[id] : 0; }
    void ClearRegister(Uint32 id, bool) override { values.erase(id); }
    bool HasRegister(Uint32 id) override { return values.count(id) != 0; }
    bool SetRegisterFloat(Uint32, Float32, bool) override { return false; }
    Float32 GetRegisterFloat(Uint32) override { return 0.0f; }
    std::map<Uint32, Sint32> values;
    std::map<Uint32, bool> quiets;
};
} // namespace

TEST(AudioHandles, NeverGiveZeroAndGoOnAtOneAfterTheCounterWraps)
{
    struct sCase
    {
        Uint32 counter;
        Uint32 first;
        Uint32 second;
    };
    // From 0xffffffff the counter first gives that value itself and then 1, leaving out 0; from 0
    // it gives 1 and 2 for the same reason. The counter is passed by reference, so the second call
    // goes on where the first one stopped.
    for (const sCase& c : {sCase{0, 1, 2}, sCase{0xffffffffu, 0xffffffffu, 1}, sCase{5, 5, 6}})
    {
        Uint32 counter = c.counter;
        EXPECT_EQ(VYRNextAudioHandle(counter), c.first) << c.counter;
        EXPECT_EQ(VYRNextAudioHandle(counter), c.second) << c.counter;
    }
    // This counter is shared by the whole process and earlier tests may have moved it, so only the
    // step from one handle to the next is checked, not the value.
    const Uint32 handle = NewAudioHandle();
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(NewAudioHandle(), handle + 1);
}

TEST(AudioDirector, IsOneDirectorWithItsIdThatMakesTheSoundManager)
{
    cVYRAudioCOMDirector* director = GetAudioModuleDirector();
    EXPECT_EQ(director, GetAudioModuleDirector());
    EXPECT_EQ(director->GetDirectorID(), 0xfdb5ca17u);
    cKWRefPtr<cVYRAudioSoundManager> sounds;
    EXPECT_TRUE(director->GetClassObject(kVYRAudioSoundManagerClassID, kVYRAudioSoundManagerIID,
                                         sounds.AsPPVoid()));
    EXPECT_TRUE(sounds);
    cKWRefPtr<cIKWUnknown> listener;
    EXPECT_TRUE(director->GetClassObject(0xca4a66b9, 0xca4a66b9, listener.AsPPVoid()));
    cKWRefPtr<cIKWUnknown> handler;
    EXPECT_TRUE(director->GetClassObject(0xbdb6171e, 0xbb523bb2, handler.AsPPVoid()))
        << "the audio event handler";
    // Making a sound manager through the class table does not fill the director's own member. As
    // the director is shared by all tests, this also relies on the fixture's TearDown having shut
    // it down before.
    EXPECT_EQ(GetAudioDirectorMember(), nullptr) << "not started";
}

TEST_F(AudioDirectorTest, WithoutTheConfigurationNothingIsMadeAndShutdownFindsEmptySlots)
{
    cVYRAudioCOMDirector* director = GetAudioModuleDirector();
    EXPECT_FALSE(director->PostFrameWorkInit());
    // kSlotCount is the exclusive upper bound, so the loop sees every slot, and the failed start
    // must not leave a half-filled one.
    for (Uint32 slot = 0; slot < cVYRAudioCOMDirector::kSlotCount; ++slot)
        EXPECT_EQ(director->GetSlot(cVYRAudioCOMDirector::eSlot(slot)), nullptr) << slot;
    EXPECT_EQ(GetAudioDirectorMember(), nullptr);
    EXPECT_FALSE(ClickTaken());
    EXPECT_TRUE(director->PreFrameWorkShutdown());
}

TEST_F(AudioDirectorTest, TheConfigurationIsAppliedAndTheSoundManagerListensUntilShutdown)
{
    mpResources->segment->Put(kAudioConfigKey,
                              TextBytes("[Config]\nDefaultSndDataSourcePlayer2DClassId=0xfded7f31\n"
                                        "[SndDataSourceCreators]\nSampleGroups=0xdc1f73d6,1\n"
                                        "[SampleGroups]\n0=0x2a5c31d0\n"));
    cVYRAudioCOMDirector* director = GetAudioModuleDirector();
    // Objects whose classes are not built yet are missing, which only makes the result false.
    EXPECT_FALSE(director->PostFrameWorkInit());
    // Starts at 0, so that a call that returns true without writing the setting would still be
    // noticed.
    Uint32 player = 0;
    EXPECT_TRUE(mpManager->GetSettingA(&player));
    EXPECT_EQ(player, 0xfded7f31u) << "the configuration reached the engine";
    cVYRAudioSoundManager* sounds = GetAudioDirectorMember();
    ASSERT_NE(sounds, nullptr);
    // The cast goes through cISndEventHandler because a cIKWUnknown reached through another base
    // can have another address; the comparison needs the one that the slot holds.
    EXPECT_EQ(static_cast<cIKWUnknown*>(static_cast<cISndEventHandler*>(sounds)),
              director->GetSlot(cVYRAudioCOMDirector::kSoundManagerSlot));
    EXPECT_TRUE(ClickTaken()) << "the sound manager consumes a click";

    EXPECT_TRUE(director->PreFrameWorkShutdown());
    EXPECT_EQ(GetAudioDirectorMember(), nullptr);
    EXPECT_FALSE(ClickTaken()) << "no listener after shutdown";
}

TEST_F(AudioDirectorTest, TheSemManagerPutsTheGamesModulesInTheEngineUntilShutdown)
{
    // The 2D type has a default module before the start. The game's module takes its place and the
    // default returns after shutdown, while the 3DEffect type has no default and ends up empty.
    EXPECT_EQ(ModuleName(0x7dcded2d), "2D default");
    StartWithConfiguration();
    EXPECT_EQ(ModuleName(0x7dcded2d), "2D VYRK");
    EXPECT_EQ(ModuleName(0x7dcded3d), "3D VYRK");
    EXPECT_EQ(ModuleName(0x0a63a543), "3DEffect");
    GetAudioModuleDirector()->PreFrameWorkShutdown();
    EXPECT_EQ(ModuleName(0x7dcded2d), "2D default");
    EXPECT_EQ(ModuleName(0x7dcded3d), "3D default");
    EXPECT_EQ(ModuleName(0x0a63a543), "");
}

TEST_F(AudioDirectorTest, TheModulesApplyTheMasterLevelAndPlaceTheirVoices)
{
    // Without a sound manager every level is 0.
    cKWRefPtr<cVYRAudioSoundModule> alone(new cVYRAudioSoundModule(cVYRAudioSoundModule::k2D));
    // The module reads the voice's settings from source and writes what the output shall use to
    // target.
    cKWRefPtr<cModuleRegisters> source(new cModuleRegisters());
    cKWRefPtr<cModuleRegisters> target(new cModuleRegisters());
    source->values = {{0x14, 1024}, {0x15, 1024}, {0x16, 300}};
    EXPECT_TRUE(alone->Update(source.get(), target.get()));
    EXPECT_EQ(target->values[0x15], 0);

    StartWithConfiguration();
    ASSERT_TRUE(GetAudioDirectorMember()->SetMasterVolume(512));
    // This pointer is borrowed and holds no reference. The shutdown hook takes the module out of
    // the engine, so it is used only while the director runs.
    cISndRegisterMapper* two = mpEngine->FindRegisterMapper(0x7dcded2d);
    // The assignment replaces the whole bank, so registers of the step before are gone from
    // source; target keeps what was written to it.
    source->values = {{0x14, 1024}, {0x15, 800}, {0x16, 300}, {0x33, 1}};
    EXPECT_TRUE(two->Update(source.get(), target.get()));
    EXPECT_EQ(target->values[0x16], 300);
    // 800 * 512 / 1024 = 400, with 1024 as the full master level.
    EXPECT_EQ(target->values[0x15], 400) << "800 at half the master level";
    EXPECT_FALSE(target->quiets[0x15]) << "the level's write tells the output";
    // The level worked out for the target is also written back into the source bank.
    EXPECT_EQ(source->values[0x0c], 400);
    EXPECT_TRUE(two->Attach(source.get(), target.get()));
    EXPECT_EQ(target->values[0x33], 1);

    // A 3D voice of radius 100 at the default closest height, 73.
    ASSERT_TRUE(GetAudioDirectorMember()->SetMasterVolume(1024));
    cISndRegisterMapper* three = mpEngine->FindRegisterMapper(0x7dcded3d);
    source->values = {{0x14, 1024}, {0x15, 1024}, {0x38, 100}, {0x20, 5}};
    EXPECT_TRUE(three->Update(source.get(), target.get()));
    EXPECT_EQ(target->values[0x1e], 73);
    // 1168 is 16 times the 73 in register 0x1e.
    EXPECT_EQ(target->values[0x1f], 1168);
    EXPECT_EQ(target->values[0x20], 5);
    EXPECT_TRUE(three->Attach(source.get(), target.get()));
    EXPECT_EQ(target->values[0x1c], 1);

    // The 3DEffect module goes by the screen: a 1024 x 768 view that maps world x to screen x
    // and world y to minus screen y. Radius 100 makes the screen radius 896.
    cISndRegisterMapper* effect = mpEngine->FindRegisterMapper(0x0a63a543);
    // World x 512 and y -384 fall on screen point 512, 384, the middle of the view set up below.
    source->values = {{0x14, 1024}, {0x15, 1024}, {0x38, 100}, {0x20, 512}, {0x21, -384}};
    EXPECT_FALSE(effect->Update(source.get(), target.get())) << "no city view";
    cVYRViewTransform view;
    view.screenWidth = 1024;
    view.screenHeight = 768;
    view.cosYaw = view.cosPitch = view.scaleX = view.scaleY = 1.0f;
    // The global now points to a local variable, so it must be cleared again before this test
    // ends.
    VYRSetCurrentViewTransform(&view);
    // Within the screen radius the level stays 1024 and the pan is the screen x held to 0 to 1024:
    // 1408 gives 1024. At distance 1792 the level is 1024 * 896 / 1792 = 512, and the pan comes
    // back towards the middle.
    const struct
    {
        Sint32 x;
        Sint32 level;
        Sint32 pan;
    } cases[] = {
        {512, 1024, 512},        // the centre
        {512 + 896, 1024, 1024}, // on the screen radius
        {512 + 1792, 512, 662},  // twice as far
        {0, 1024, 0},
        {1024, 1024, 1024},
        {2048, 1024, 1024},
        {-1024, 1024, 0},
    };
    source->values[0x38] = 100;
    for (const auto& c : cases)
    {
        source->values[0x20] = c.x;
        // At 2048 and -1024 the voice is 1536 from the centre, beyond the 896 that radius 100
        // gives. Radius 1000 keeps these two at full level, so that they check the limits of the
        // pan alone; x 2304 keeps radius 100 because its level shall drop.
        if (c.x < 0 || c.x > 1408)
            source->values[0x38] = c.level == 512 ? 100 : 1000;
        EXPECT_TRUE(effect->Update(source.get(), target.get())) << c.x;
        EXPECT_EQ(target->values[0x15], c.level) << c.x;
        EXPECT_EQ(target->values[0x16], c.pan) << c.x;
    }
    EXPECT_TRUE(effect->Attach(source.get(), target.get()));
    EXPECT_EQ(target->values[0x1c], 0);
    VYRSetCurrentViewTransform(nullptr);
}

// The audio start makes the event handler and starts it: a simulation speed change reaches the
// engine's global register that sound programs read the speed from.
TEST_F(AudioDirectorTest, TheStartedEventHandlerHandsTheSimulationSpeedToTheEngine)
{
    StartWithConfiguration();
    cIKWUnknown* held = GetAudioModuleDirector()->GetSlot(cVYRAudioCOMDirector::kEventHandlerSlot);
    ASSERT_NE(held, nullptr);
    cKWRefPtr<cIKWMessageTarget> target;
    ASSERT_TRUE(held->QueryInterface(kKWMessageTargetIID, target.AsPPVoid()));
    // The message is handed straight to the handler, without a message server; word 1 carries the
    // speed.
    cKWRefPtr<cKWMessage> speed = KWCreateMessage(0x4a7fb7e9);
    speed->SetData(1, 3);
    EXPECT_TRUE(target->DoMessage(speed.get()));
    EXPECT_EQ(mpEngine->GetGlobalRegister(0x7f), 3u);
    speed->SetData(1, 0);
    EXPECT_TRUE(target->DoMessage(speed.get()));
    EXPECT_EQ(mpEngine->GetGlobalRegister(0x7f), 0u) << "paused";
}

// The simulator announces every speed it takes through the message server, where the started
// event handler listens: each speed reaches the engine's register 127 in turn, a speed the
// simulator refuses leaves the last one there, and the start's own speed 0 comes first.
TEST_F(AudioDirectorTest, TheSimulatorsSpeedsReachTheEnginesSpeedRegisterThroughTheMessageServer)
{
    cKWRefPtr<cKWMessageServer> messages(new cKWMessageServer());
    // The server has to be in the framework before the director starts, because the event handler
    // joins it during the start.
    ASSERT_TRUE(mFrameWork.AddSystemService(messages));
    ASSERT_TRUE(messages->Init());
    StartWithConfiguration();
    // 9 is no speed used here, so the 0 read below can only have come from the simulator's
    // announcement.
    mpEngine->SetGlobalRegister(0x7f, 9);
    cKWRefPtr<cVYRSimulator> simulator(new cVYRSimulator());
    ASSERT_TRUE(simulator->Init());
    messages->ProcessQueue(100);
    EXPECT_EQ(mpEngine->GetGlobalRegister(0x7f), 0u) << "the start's speed";
    // The speeds 3 and -1 are refused, so the 1 before them stays in the register; the 0 and 2
    // after them show that later speeds still get through.
    const struct
    {
        Sint32 speed;
        Uint32 heard;
    } cases[] = {{2, 2}, {1, 1}, {3, 1}, {-1, 1}, {0, 0}, {2, 2}};
    for (const auto& c : cases)
    {
        simulator->SetZurSpeed(c.speed);
        messages->ProcessQueue(100);
        EXPECT_EQ(mpEngine->GetGlobalRegister(0x7f), c.heard) << c.speed;
    }
    // The simulator goes before the server that it announces its speeds through.
    simulator->Shutdown();
    messages->Shutdown();
    mFrameWork.RemoveSystemService(messages);
}
