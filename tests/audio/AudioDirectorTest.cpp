// The game-audio director: its handle counter, its class table, and the start-up and shutdown
// hooks on the sound engine's real services, with the configuration text in a resource segment.

#include "audio/cISndEventService.h"
#include "audio/engine/cSndDataSourceManager.h"
#include "audio/engine/cSndEngineCOMDirector.h"
#include "audio/engine/cSndEventCOMDirector.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "audio/game/cVYRAudioSoundManager.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "tests/audio/SndEventFixture.h"
#include "tests/resdb/ExemplarFixture.h"

#include <gtest/gtest.h>

namespace
{
const cKWPersistResourceKey kAudioConfigKey{0, 0x8a5971c5, 0xea8a1115};

// The object factory of a game whose audio director is adopted.
class cAudioCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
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
    void SetUp() override
    {
        SndEventTest::SetUp();
        KWSetCOM(&mCOM);
        mpResources = std::make_unique<cExemplarServices>(mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(static_cast<cIKWSystemService*>(mpService.get())));
        StartService();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpManager.get()));
        ASSERT_TRUE(mpManager->Init());
    }
    void TearDown() override
    {
        GetAudioModuleDirector()->PreFrameWorkShutdown();
        mpManager->Shutdown();
        mFrameWork.RemoveSystemService(mpManager.get());
        mFrameWork.RemoveSystemService(static_cast<cIKWSystemService*>(mpService.get()));
        mpResources.reset();
        KWSetCOM(nullptr);
        SndEventTest::TearDown();
    }
    // Whether the service hands an interface click to a listener that takes it.
    bool ClickTaken()
    {
        return mpService->SendEventData(kSndEventPlayInterfaceSound, 0x4a5c31d7, 0, 0, 0);
    }

    cAudioCOM mCOM;
    std::unique_ptr<cExemplarServices> mpResources;
    cKWRefPtr<cSndDataSourceManager> mpManager{new cSndDataSourceManager()};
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
    for (const sCase& c : {sCase{0, 1, 2}, sCase{0xffffffffu, 0xffffffffu, 1}, sCase{5, 5, 6}})
    {
        Uint32 counter = c.counter;
        EXPECT_EQ(VYRNextAudioHandle(counter), c.first) << c.counter;
        EXPECT_EQ(VYRNextAudioHandle(counter), c.second) << c.counter;
    }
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
    cKWRefPtr<cIKWUnknown> nothing;
    EXPECT_FALSE(director->GetClassObject(0xaa355871, 0xaa355871, nothing.AsPPVoid()))
        << "no SEM manager class yet";
    EXPECT_EQ(GetAudioDirectorMember(), nullptr) << "not started";
}

TEST_F(AudioDirectorTest, WithoutTheConfigurationNothingIsMadeAndShutdownFindsEmptySlots)
{
    cVYRAudioCOMDirector* director = GetAudioModuleDirector();
    EXPECT_FALSE(director->PostFrameWorkInit());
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
    Uint32 player = 0;
    EXPECT_TRUE(mpManager->GetSettingA(&player));
    EXPECT_EQ(player, 0xfded7f31u) << "the configuration reached the engine";
    cVYRAudioSoundManager* sounds = GetAudioDirectorMember();
    ASSERT_NE(sounds, nullptr);
    EXPECT_EQ(static_cast<cIKWUnknown*>(static_cast<cISndEventHandler*>(sounds)),
              director->GetSlot(cVYRAudioCOMDirector::kSoundManagerSlot));
    EXPECT_TRUE(ClickTaken()) << "the sound manager consumes a click";

    EXPECT_TRUE(director->PreFrameWorkShutdown());
    EXPECT_EQ(GetAudioDirectorMember(), nullptr);
    EXPECT_FALSE(ClickTaken()) << "no listener after shutdown";
}
