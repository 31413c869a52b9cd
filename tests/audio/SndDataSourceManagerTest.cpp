#include "audio/cISndCreator.h"
#include "audio/cISndDataSourceCreator.h"
#include "audio/engine/cSndDataSourceManager.h"
#include "audio/engine/cSndEventCOMDirector.h"
#include "audio/engine/cSndResourceDataSourceCreator.h"
#include "audio/engine/cSndWaveFileDataSource.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/audio/SndEventFixture.h"
#include "tests/audio/WaveImages.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "util/PXCRC.h"
#include "util/cPXString.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace
{
// A sound creator that notes each request and makes a sound client for the ids it knows.
class cSndCreatorStandIn : public cKWRefCountOf<cISndCreator>
{
public:
    cSndCreatorStandIn(tSndJournal& journal, std::string name, Uint32 knownId)
        : mJournal(journal), mName(std::move(name)), mKnownId(knownId)
    {
        mbHeap = true;
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndCreatorIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cISndCreator*>(this);
        AddRef();
        return true;
    }
    bool CreateSound(Uint32 id, Uint32, Uint32, Uint32 iid, void** out) override
    {
        // The request is noted before the id is compared, so refusals appear in the journal as
        // well.
        mJournal.push_back(mName + " " + std::to_string(id));
        if (id != mKnownId)
            return false;
        cKWRefPtr<cSndClientStandIn> sound(new cSndClientStandIn(mJournal, mName + "'s"));
        made.push_back(sound);
        return sound->QueryInterface(iid, out);
    }
    // Holds one reference to each sound made. A count of 2 therefore means that someone else holds
    // the sound too, and 1 that they have let go.
    std::vector<cKWRefPtr<cSndClientStandIn>> made;

private:
    // The journal is borrowed and must outlive the creator; sharing one between creators is what
    // makes their order visible.
    tSndJournal& mJournal;
    std::string mName;
    Uint32 mKnownId;
};

// Notes each request and refuses it, so the manager has to go on to the next creator and the
// journal shows the complete walk.
class cSourceCreatorStandIn : public cKWRefCountOf<cISndDataSourceCreator>
{
public:
    cSourceCreatorStandIn(tSndJournal& journal, std::string name)
        : mJournal(journal), mName(std::move(name))
    {
        mbHeap = true;
    }
    // Lets a test see whether the manager took a reference and gave it back.
    Uint32 GetRefCount() const { return mRefCount; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndDataSourceCreatorIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cISndDataSourceCreator*>(this);
        AddRef();
        return true;
    }
    bool CreateDataSource(Uint32 soundId, Uint32, Uint32, Uint32, void**) override
    {
        mJournal.push_back(mName + " " + std::to_string(soundId));
        return false;
    }
    bool AddGroup(Uint32, const cIKWString&) override { return true; }
    void RemoveGroup(Uint32) override {}

private:
    tSndJournal& mJournal;
    std::string mName;
};

// The event service and the manager as the director's start adds them.
class SndManagerTest : public SndEventTest
{
protected:
    // The order matters: the manager's Init fails unless the event service can be found in the
    // framework, so the service is added and started first.
    void SetUp() override
    {
        SndEventTest::SetUp();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpService.get()));
        StartService();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpManager.get()));
        ASSERT_TRUE(mpManager->Init());
    }
    void TearDown() override
    {
        // Shutdown comes before the removal, and the manager goes before the service it depends
        // on, the reverse of SetUp.
        mpManager->Shutdown();
        mFrameWork.RemoveSystemService(mpManager.get());
        mFrameWork.RemoveSystemService(static_cast<cIKWSystemService*>(mpService.get()));
        SndEventTest::TearDown();
    }
    // Kept out of SetUp because the manager asks no sound creator while there is no output, and
    // one test checks just that.
    void AddOutput() { mpService->AddOutput(mpOutput.get()); }

    cKWRefPtr<cSndDataSourceManager> mpManager{new cSndDataSourceManager()};
    cKWRefPtr<cSndOutputStandIn> mpOutput{new cSndOutputStandIn(mJournal)};
};
} // namespace

TEST_F(SndManagerTest, AsksSoundCreatorsNewestFirstAndOnlyWithAnOutput)
{
    cKWRefPtr<cSndCreatorStandIn> a(new cSndCreatorStandIn(mJournal, "A", 1));
    cKWRefPtr<cSndCreatorStandIn> b(new cSndCreatorStandIn(mJournal, "B", 2));
    EXPECT_TRUE(mpManager->AddSoundCreator(a.get()));
    EXPECT_TRUE(mpManager->AddSoundCreator(b.get()));
    // An output can be passed in but does not offer the creator interface, so it is refused at
    // registration and does not turn up in the walks below.
    cKWRefPtr<cSndOutputStandIn> notACreator(new cSndOutputStandIn(mJournal));
    EXPECT_FALSE(mpManager->AddSoundCreator(static_cast<cISndOutput*>(notACreator.get())));

    void* out = nullptr;
    // Creator A knows id 1, so this failure comes from the missing output and not from an unknown
    // id.
    EXPECT_FALSE(mpManager->CreateSound(1, 0, 0, kSndUpdatableIID, &out));
    EXPECT_TRUE(mJournal.empty()) << "no output: nobody is asked";

    AddOutput();
    ASSERT_TRUE(mpManager->CreateSound(1, 0, 0, kSndUpdatableIID, &out));
    // The void pointer has to be cast back to exactly the interface that was requested. The
    // release returns the reference that came with it.
    static_cast<cISndUpdatable*>(out)->Release();
    // B was added last and is asked first; it refuses 1, then A accepts and the walk ends.
    EXPECT_THAT(mJournal, ElementsAre("B 1", "A 1"));

    mJournal.clear();
    // Adding a known creator moves it instead of listing it twice, so the next walk shows A once,
    // ahead of B.
    EXPECT_TRUE(mpManager->AddSoundCreator(a.get())) << "again: to the front";
    EXPECT_FALSE(mpManager->CreateSound(3, 0, 0, kSndUpdatableIID, &out));
    EXPECT_THAT(mJournal, ElementsAre("A 3", "B 3"));

    // A stored sound answers before any creator.
    mJournal.clear();
    cKWRefPtr<cSndClientStandIn> stored(new cSndClientStandIn(mJournal, "stored"));
    // Both creators have just refused id 3, so a success can come only from the stored sound.
    mpManager->AddSound(static_cast<cISndUpdatable*>(stored.get()), 3);
    ASSERT_TRUE(mpManager->CreateSound(3, 0, 0, kSndUpdatableIID, &out));
    EXPECT_EQ(out, static_cast<cISndUpdatable*>(stored.get()));
    static_cast<cISndUpdatable*>(out)->Release();
    EXPECT_TRUE(mJournal.empty());

    // Names are the CRC-24 of their text above 0xff000000.
    EXPECT_FALSE(mpManager->CreateSoundByName(cPXString("siren"), 0, 0, kSndUpdatableIID, &out));
    // The CRC fills the low 24 bits and the OR sets the top byte, which gives names an id range of
    // their own. The manager then treats the result like any other id and passes it to the
    // creators.
    const Uint32 named = PXStringCRC24("siren", false) | 0xff000000;
    EXPECT_THAT(mJournal, ElementsAre("A " + std::to_string(named), "B " + std::to_string(named)));
    EXPECT_TRUE(mpManager->RemoveSoundCreator(a.get()));
    // The second removal finds nothing, which also confirms that adding A twice left a single
    // entry.
    EXPECT_FALSE(mpManager->RemoveSoundCreator(a.get()));
}

TEST_F(SndManagerTest, AsksDataSourceCreatorsByAscendingKeyAfterPresets)
{
    cKWRefPtr<cSourceCreatorStandIn> five(new cSourceCreatorStandIn(mJournal, "five"));
    cKWRefPtr<cSourceCreatorStandIn> two(new cSourceCreatorStandIn(mJournal, "two"));
    // Key 5 goes in before key 2, so the journal below can tell sorting by key from order of
    // arrival.
    EXPECT_TRUE(mpManager->AddDataSourceCreator(five.get(), 5));
    EXPECT_TRUE(mpManager->AddDataSourceCreator(two.get(), 2));
    void* out = nullptr;
    EXPECT_FALSE(mpManager->CreateDataSource(7, 0, 0, kSndDataSourceIID, &out));
    EXPECT_THAT(mJournal, ElementsAre("two 7", "five 7"));

    mJournal.clear();
    cKWRefPtr<cSndWaveFileDataSource> preset(new cSndWaveFileDataSource());
    // Uses id 7, which both creators have just refused, and the journal stays empty because the
    // preset is found before they are asked.
    mpManager->SetPresetSource(static_cast<cISndDataSource*>(preset.get()), 7);
    ASSERT_TRUE(mpManager->CreateDataSource(7, 0, 0, kSndDataSourceIID, &out));
    EXPECT_EQ(out, static_cast<cISndDataSource*>(preset.get()));
    static_cast<cISndDataSource*>(out)->Release();
    EXPECT_TRUE(mJournal.empty());

    EXPECT_TRUE(mpManager->GetDataSourceCreator(5, kSndDataSourceCreatorIID, &out));
    static_cast<cISndDataSourceCreator*>(out)->Release();
    EXPECT_TRUE(mpManager->RemoveDataSourceCreatorObject(five.get()));
    // Removing by object took out the entry with key 5, so removing by key finds nothing there.
    EXPECT_FALSE(mpManager->RemoveDataSourceCreator(5));
    EXPECT_TRUE(mpManager->RemoveDataSourceCreator(2));
}

TEST_F(SndManagerTest, PlayedSoundsAreHeldUntilTheyEndOnePerUpdate)
{
    AddOutput();
    // This creator makes sound 0 alone. An id without an alias falls back to 0, so the first
    // PlayAlias succeeds as well.
    cKWRefPtr<cSndCreatorStandIn> creator(new cSndCreatorStandIn(mJournal, "C", 0));
    mpManager->AddSoundCreator(creator.get());
    EXPECT_TRUE(mpManager->PlayAlias(44, 512)) << "no alias: sound 0";
    mpManager->SetAlias(44, 0);
    EXPECT_TRUE(mpManager->PlayAliasDefault(44));
    EXPECT_TRUE(mpManager->PlayDefault(0));
    ASSERT_EQ(creator->made.size(), 3u);
    // The creator refuses 9, so Play fails and adds nothing to the list of held sounds.
    EXPECT_FALSE(mpManager->Play(9, 100));

    for (auto& sound : creator->made)
        sound->playing = false;
    creator->made[0]->playing = true;
    const auto refs = [&]
    {
        std::vector<Uint32> counts;
        for (auto& sound : creator->made)
            counts.push_back(sound->GetRefCount());
        return counts;
    };
    // One reference belongs to the creator's list and one to the manager, which keeps a played
    // sound alive after the call has returned.
    EXPECT_THAT(refs(), ElementsAre(2u, 2u, 2u));
    // Each update looks at the oldest sound only, so the two finished ones behind it stay held.
    mpManager->UpdatePlaying(250);
    EXPECT_THAT(refs(), ElementsAre(2u, 2u, 2u)) << "a finished sound behind a playing one waits";
    creator->made[0]->playing = false;
    mpManager->UpdatePlaying(250);
    // One sound is released per update, so emptying the list of three takes three updates once the
    // first has ended.
    EXPECT_THAT(refs(), ElementsAre(1u, 2u, 2u));
    mpManager->UpdatePlaying(250);
    mpManager->UpdatePlaying(250);
    EXPECT_THAT(refs(), ElementsAre(1u, 1u, 1u));

    // The manager is on the event service's slow clock.
    ASSERT_TRUE(mpManager->PlayDefault(0));
    creator->made.back()->playing = false;
    EXPECT_EQ(creator->made.back()->GetRefCount(), 2u);
    // UpdatePlaying is not called by hand here. The service has to reach it by itself after 300 ms
    // on the test clock, whatever step Update is given.
    mClock.AdvanceMilliseconds(300);
    ASSERT_TRUE(mpService->Update(20));
    EXPECT_EQ(creator->made.back()->GetRefCount(), 1u);
}

TEST_F(SndManagerTest, KeepsTheSoundSettingsAndEmptiesAtShutdown)
{
    EXPECT_EQ(mpManager->GetDefaultVolume(), 1024u);
    mpManager->SetDefaultVolume(300);
    EXPECT_EQ(mpManager->GetDefaultVolume(), 300u);
    EXPECT_EQ(mpManager->GetAlias(3), 0u);
    mpManager->SetAlias(3, 8);
    mpManager->SetAlias(3, 9);
    EXPECT_EQ(mpManager->GetAlias(3), 9u);
    // Starts at 7 so that the 0 read back must have been written by the call.
    Uint32 setting = 7;
    EXPECT_TRUE(mpManager->GetSettingA(&setting));
    EXPECT_EQ(setting, 0u);
    mpManager->SetSettingA(0xfded7f31);
    mpManager->SetSettingB(0xfded7f34);
    mpManager->GetSettingB(&setting);
    // Reading B's own value back after both were set shows that the two settings do not share
    // storage.
    EXPECT_EQ(setting, 0xfded7f34u);

    void* out = nullptr;
    EXPECT_TRUE(mpManager->QueryInterface(kSndDataSourceManagerIID, &out));
    static_cast<cISndDataSourceManager*>(out)->Release();
    // A null out pointer is answered with false instead of being written through.
    EXPECT_FALSE(mpManager->QueryInterface(kSndDataSourceManagerIID, nullptr));

    // TearDown calls Shutdown again, so it has to tolerate being repeated on an emptied manager.
    EXPECT_TRUE(mpManager->Shutdown());
    EXPECT_EQ(mpManager->GetAlias(3), 0u);
}

TEST(SndManagerLife, WithoutTheEventServiceInitFailsOnceAndTheLastReleaseShutsDown)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    tSndJournal journal;
    cKWRefPtr<cSourceCreatorStandIn> creator(new cSourceCreatorStandIn(journal, "c"));
    {
        // The inner block drops the last reference to the manager while the framework is still
        // set, since its shutdown runs from that release.
        cKWRefPtr<cSndDataSourceManager> manager(new cSndDataSourceManager());
        EXPECT_FALSE(manager->Init());
        EXPECT_TRUE(manager->Init()) << "a later Init answers true at once";
        manager->AddDataSourceCreator(creator.get(), 1);
        // The test holds one reference and the manager the other.
        EXPECT_EQ(creator->GetRefCount(), 2u);
        void* out = nullptr;
        EXPECT_FALSE(manager->GetResource({1, 2, 3}, 1, &out)) << "no resource manager";
    }
    // Nobody called Shutdown, yet the creator is back to the test's own reference: the manager's
    // last release cleaned up its lists.
    EXPECT_EQ(creator->GetRefCount(), 1u);
    KWSetFrameWork(nullptr);
}

// The resource creator over a real resource manager and an in-memory segment.
class SndResourceCreatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(mpResources));
        ASSERT_TRUE(mpResources->AddSegment(mpSegment));
        mpCreator = cKWRefPtr<cSndResourceDataSourceCreator>(new cSndResourceDataSourceCreator());
    }
    void TearDown() override
    {
        // The creator is released before the resource manager is shut down, and the global
        // framework pointer is cleared last because the steps before it may still look it up.
        mpCreator.Reset();
        mpResources->Shutdown();
        mFrameWork.RemoveSystemService(mpResources);
        KWSetFrameWork(nullptr);
    }
    // Stores the bytes under type, group and id, so the same id can exist in several groups with
    // different content.
    void Put(Uint32 group, Uint32 id, const std::string& bytes)
    {
        mpSegment->Put({kSndResourceType, group, id}, cBytes(bytes.begin(), bytes.end()));
    }

    cKWFrameWork mFrameWork;
    cKWRefPtr<cKWPersistResourceManager> mpResources{new cKWPersistResourceManager};
    cKWRefPtr<cTestSegment> mpSegment{new cTestSegment(1)};
    cKWRefPtr<cSndResourceDataSourceCreator> mpCreator;
};

TEST_F(SndResourceCreatorTest, GroupsAreReplacedAndAskedFrontToBack)
{
    // The first argument is the group to replace, and 0 replaces none and appends. The text is
    // read as hexadecimal with or without the prefix: "0x1c" gives 0x1c, and "1f" below gives
    // 0x1f.
    EXPECT_TRUE(mpCreator->AddGroup(0, cPXString("0x1c")));
    EXPECT_THAT(mpCreator->GetGroups(), ElementsAre(0x1cu));
    // 0x1c is in the list, so 5 takes its place and the list does not grow.
    EXPECT_TRUE(mpCreator->AddGroup(0x1c, cPXString("5")));
    EXPECT_THAT(mpCreator->GetGroups(), ElementsAre(5u));
    mpCreator->AddGroup(0, cPXString("1f"));
    EXPECT_THAT(mpCreator->GetGroups(), ElementsAre(5u, 0x1fu));

    // The two waves differ in length, 8 against 12 bytes, so the data size alone tells which group
    // answered.
    const std::string first = WaveCountingData(8);
    const std::string second = WaveCountingData(12);
    Put(5, 77, WaveImage({{"fmt ", WaveFormatBody(16)}, {"data", first}}, false));
    Put(0x1f, 77, WaveImage({{"fmt ", WaveFormatBody(16)}, {"data", second}}, false));
    cISndDataSource* source = nullptr;
    ASSERT_TRUE(mpCreator->CreateDataSource(77, 0, 0, kSndDataSourceIID,
                                            reinterpret_cast<void**>(&source)));
    EXPECT_EQ(source->GetDataSize(), 8u) << "the front group's resource";
    cKWPersistResourceKey key;
    ASSERT_TRUE(source->GetResourceKey(key));
    EXPECT_EQ(key, cKWPersistResourceKey(kSndResourceType, 5, 77));
    source->Release();

    // With the front group gone, the same id is found in the next one.
    mpCreator->RemoveGroup(5);
    ASSERT_TRUE(mpCreator->CreateDataSource(77, 0, 0, kSndDataSourceIID,
                                            reinterpret_cast<void**>(&source)));
    EXPECT_EQ(source->GetDataSize(), 12u);
    source->Release();

    void* none = nullptr;
    EXPECT_FALSE(mpCreator->CreateDataSource(78, 0, 0, kSndDataSourceIID, &none)) << "no group";
    // The key exists this time, so the request gets past the lookup and fails because nothing can
    // read the bytes.
    Put(0x1f, 79, "not a wave at all");
    EXPECT_FALSE(mpCreator->CreateDataSource(79, 0, 0, kSndDataSourceIID, &none))
        << "no decoder takes it";
    // Neither failed call wrote to the out pointer.
    EXPECT_EQ(none, nullptr);
}

TEST(SndEventCOMDirector, RegistersItsClassesAndStartsTheTwoServices)
{
    cSndEventCOMDirector* director = GetSndEventCOMDirector();
    EXPECT_EQ(GetSndEventCOMDirector(), director);
    EXPECT_EQ(director->GetDirectorID(), 0xe9d3a40bu);
    struct sCase
    {
        Uint32 classId;
        Uint32 iid;
    };
    // Each class is requested through the interface its users ask for, so a wrong class ID and a
    // missing interface both fail here.
    for (const sCase& c :
         {sCase{0xe41ce9fd, kSndEventServiceIID}, sCase{0x7af85b98, kSndDataSourceManagerIID},
          sCase{0xdc1f73d6, kSndDataSourceCreatorIID}, sCase{0xbb7051f5, kSndDataSourceIID}})
    {
        void* out = nullptr;
        ASSERT_TRUE(director->GetClassObject(c.classId, c.iid, &out)) << std::hex << c.classId;
        static_cast<cIKWUnknown*>(out)->Release();
    }

    // A minimal COM object for OnStart. Class requests go straight back to the director, which is
    // how the two services get created; the other calls report failure or nothing.
    class cDirectorCOM final : public cIKWCOM
    {
    public:
        bool QueryInterface(Uint32, void**) override { return false; }
        // The object lives on the stack, so the counts are constant and no release can delete it.
        Uint32 AddRef() override { return 1; }
        Uint32 Release() override { return 1; }
        bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
        {
            return GetSndEventCOMDirector()->GetClassObject(classId, iid, out);
        }
        cKWFrameWork* FrameWork() const override { return nullptr; }
        bool AddLibrary(const cIKWString&) override { return false; }
        Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
        bool GenerateGUID(Uint32&) override { return false; }
    } com;
    cKWFrameWork frameWork;
    // Must come before OnStart, which adds the services to the current framework; the lookups
    // below go through the same global pointer.
    KWSetFrameWork(&frameWork);
    ASSERT_TRUE(director->OnStart(&com));
    cKWRefPtr<cISndEventService> events;
    ASSERT_TRUE(KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, events));
    cKWRefPtr<cISndDataSourceManager> manager;
    ASSERT_TRUE(
        KWGetSystemService(kSndDataSourceManagerServiceID, kSndDataSourceManagerIID, manager));
    // Used as a probe: adding the hook fails because OnStart has already added the director.
    EXPECT_FALSE(frameWork.AddHook(static_cast<cIKWFrameWorkHook*>(director))) << "hooked";

    // The first shutdown step stops the update walks; posted events are still drained.
    EXPECT_TRUE(director->PreFrameWorkShutdown());
    EXPECT_TRUE(frameWork.RemoveHook(static_cast<cIKWFrameWorkHook*>(director)));
    cKWRefPtr<cIKWSystemService> service;
    // The manager is listed first because it depends on the event service, so the two stop in the
    // reverse of their start.
    for (Uint32 id : {kSndDataSourceManagerServiceID, kSndEventServiceID})
        if (KWGetSystemService(id, kKWSystemServiceIID, service))
        {
            service->Shutdown();
            frameWork.RemoveSystemService(service.get());
        }
    // The framework is a local, so the global pointer is cleared before it goes out of scope.
    KWSetFrameWork(nullptr);
}
