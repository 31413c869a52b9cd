#include "audio/cISndCategory.h"
#include "audio/cISndEngine.h"
#include "audio/cISndRefreshable.h"
#include "audio/cISndRegisterSet.h"
#include "audio/cISndSound.h"
#include "audio/cISndTrackDataService.h"
#include "audio/engine/cSndAnyValue.h"
#include "audio/engine/cSndCategory.h"
#include "audio/engine/cSndEngineCOMDirector.h"
#include "audio/engine/cSndEngineService.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/audio/SndEventFixture.h"
#include "util/cPXString.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
using tSndPairs = std::vector<std::pair<Uint32, Uint32>>;

// The register tables as they are written; a later pair of an id wins.
const tSndPairs kSoundDefaultTable = {
    {0xff4c97be, 0},
    {0xff1cdf6a, 0xfffa9106},
    {0xff5f15e1, 0x492106eb},
    {0xffaec905, 0},
    {0xff4dcd0d, 0},
    {0xff050a94, 32},
    {0xffb0333d, 0},
    {0xff706616, 0},
    {0xff303b1b, 0},
    {0xffcc156f, 0},
    {0xffcc3b29, 4},
    {0xff891eaa, 0x7dcded2d},
    {0xffae9ddb, 32},
    {0xfff7b8df, 0},
    {0xffb4335c, 0xbaadb0de},
    {0xff90aac8, 1024},
    {0xff53dbf3, 1024},
    {0xff3c2160, 0},
    {0xffd7ee4d, 0},
    {0xff59fdd8, 0},
    {0xff2d7cd1, 0},
    {0xff0246fe, 0},
    {0xff8dcfd8, 0},
    {0xff69510b, 0},
    {0xff3ec880, 512},
    {0xffff4e79, 0},
    {0xff595ffd, 0},
    {0xff47f685, 0xff53dbf3},
    {0xff2d16f2, 0},
    {0xffd1c82f, 10},
    {0xff0ad592, 0},
    {0xffcaa344, 0},
    {0xffcc156f, 0},
    {0xffa6a614, 1000000},
    {0xffaab623, 1000000},
    {0xffcc4d2d, 0},
    {0xff4a01d6, 0},
    {0xff469820, 0},
    {0xff444c9a, 0},
    {0xffc20061, 0},
    {0xffce9997, 0},
    {0xffc6b36d, 0},
    {0xff40ff96, 0},
    {0xff4c6660, 0},
    {0xffc6e666, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
};
const tSndPairs kSampleDefaultTable = {
    {0xff4c97be, 0},          {0xffaab623, 100},  {0xffaab623, 10000}, {0xff050a94, 32},
    {0xff53dbf3, 1024},       {0xff90aac8, 1024}, {0xff3ec880, 512},   {0xffb36659, 0},
    {0xffae9ddb, 0},          {0xffcc156f, 0},    {0xffcaa344, 0},     {0xffcc4d2d, 0},
    {0xff4a01d6, 0},          {0xff469820, 0},    {0xff706616, 0},     {0xff2d16f2, 0},
    {0xff47f685, 0xff53dbf3}, {0xffd1c82f, 0},    {0xfff7b8df, 0},     {0xff0ad592, 0},
    {0xffff4e79, 0},          {0xff595ffd, 0},    {0xff3c2160, 0},     {0xff444c9a, 0},
    {0xffc20061, 0},          {0xffce9997, 0},    {0xffc6b36d, 0},     {0xff40ff96, 0},
    {0xff4c6660, 0},          {0xffaec905, 0},
};

std::map<Uint32, Uint32> LaterPairsWin(const tSndPairs& pairs)
{
    std::map<Uint32, Uint32> contents;
    for (const auto& [id, value] : pairs)
        contents[id] = value;
    return contents;
}

// Every entry of a set, each of which must be an AnyUint32.
std::map<Uint32, Uint32> Contents(cISndRegisterSet& set)
{
    std::map<Uint32, Uint32> contents;
    Uint32 id = 0;
    cSndAnyValue* value = nullptr;
    for (bool more = set.First(&id, &value); more; more = set.Next(&id, &value))
    {
        EXPECT_EQ(value->GetType(), kSndAnyUint32Type) << std::hex << id;
        contents[id] = static_cast<AnyUint32*>(value)->Get();
    }
    return contents;
}

// An update client that is also refreshable, noting each refresh.
class cRefreshableClient : public cKWRefCountOf<cISndUpdatable>, public cISndRefreshable
{
public:
    cRefreshableClient() { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kSndUpdatableIID || iid == kKWUnknownIID)
            *out = static_cast<cISndUpdatable*>(this);
        else if (iid == kSndRefreshableIID)
            *out = static_cast<cISndRefreshable*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWRefCountOf::AddRef(); }
    Uint32 Release() override { return cKWRefCountOf::Release(); }
    bool Update(Uint32) override { return true; }
    cIKWUnknown* Unknown() { return static_cast<cISndUpdatable*>(this); }
    bool Refresh() override
    {
        ++refreshes;
        return false;
    }
    int refreshes = 0;
};

// A cached hit list, known only by its key.
class cHitListStandIn : public cKWRefCountOf<cIKWPersistResource>
{
public:
    explicit cHitListStandIn(const cKWPersistResourceKey& key) : mKey(key) { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWPersistResourceIID && iid != kSndHitListIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWPersistResource*>(this);
        AddRef();
        return true;
    }
    cKWPersistResourceKey* GetKey(cKWPersistResourceKey& out) const override
    {
        out = mKey;
        return &out;
    }
    bool SetKey(const cKWPersistResourceKey& key) override
    {
        mKey = key;
        return true;
    }
    Uint32 GetType() const override { return mKey.type; }
    Uint32 GetGroup() const override { return mKey.group; }
    Uint32 GetInstance() const override { return mKey.instance; }
    bool SetType(Uint32) override { return false; }
    bool SetGroup(Uint32) override { return false; }
    bool SetInstance(Uint32) override { return false; }
    Uint32 GetRefCount() const override { return mRefCount; }

private:
    cKWPersistResourceKey mKey;
};

// An object factory that makes the engine's sample class as a plain sound (a category, the
// one sound of the engine that exists here), and hands everything else to the engine director.
class cEngineCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        if (classId == kSndSampleClassID && iid == kSndSoundIID)
        {
            auto* sound = new cSndCategory(++made);
            sound->AddRef();
            *out = sound->GetSound();
            return true;
        }
        return GetSndEngineCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
    Uint32 made = 0;
};

// The engine over the real event service and resource manager.
class SndEngineTest : public SndEventTest
{
protected:
    void SetUp() override
    {
        SndEventTest::SetUp();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpResources.get()));
        ASSERT_TRUE(mFrameWork.AddSystemService(mpService.get()));
        StartService();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpEngine.get()));
        KWSetCOM(&mCOM);
    }
    void TearDown() override
    {
        KWSetCOM(nullptr);
        mpEngine->Shutdown();
        mFrameWork.RemoveSystemService(mpEngine.get());
        mpEngine.Reset();
        mFrameWork.RemoveSystemService(static_cast<cIKWSystemService*>(mpService.get()));
        mpResources->Shutdown();
        mFrameWork.RemoveSystemService(mpResources.get());
        SndEventTest::TearDown();
    }
    cKWRefPtr<cISndRegisterSet> Cached(Uint32 type, Uint32 instance)
    {
        cKWRefPtr<cISndRegisterSet> set;
        EXPECT_TRUE(mpResources->IsResourceCached({type, kSndRegisterGroup, instance}));
        mpResources->GetResource({type, kSndRegisterGroup, instance}, kSndRegisterSetIID,
                                 set.AsPPVoid(), 0, 0);
        return set;
    }

    cKWRefPtr<cKWPersistResourceManager> mpResources{new cKWPersistResourceManager};
    cKWRefPtr<cSndEngineService> mpEngine{new cSndEngineService()};
    cEngineCOM mCOM;
};
} // namespace

TEST_F(SndEngineTest, IsAServiceWithoutPerFrameWork)
{
    EXPECT_EQ(mpEngine->GetServiceID(), 0x1b2ce671u);
    EXPECT_EQ(mpEngine->GetServicePriority(), 499999);
    EXPECT_EQ(mpEngine->GetServiceIdlePriority(), 499990);
    EXPECT_TRUE(mpEngine->OnIdle(1));
    EXPECT_TRUE(mpEngine->OnTick(1));
    cKWRefPtr<cISndEngine> engine;
    ASSERT_TRUE(KWGetSystemService(kSndEngineServiceID, kSndEngineIID, engine));
    EXPECT_EQ(engine.get(), static_cast<cISndEngine*>(mpEngine.get()));
    void* out = nullptr;
    ASSERT_TRUE(engine->QueryInterface(kKWUnknownIID, &out));
    EXPECT_EQ(out, static_cast<void*>(engine.get()));
    engine->Release();
    EXPECT_TRUE(engine->Reserved());
    EXPECT_FALSE(engine->GetReservedFlag());
    EXPECT_EQ(engine->TrackCallback(1, 2), 0u);
}

TEST_F(SndEngineTest, InitCachesTheThreeTemplatesWithThePartsContents)
{
    ASSERT_TRUE(mpEngine->Init());
    cKWRefPtr<cISndRegisterSet> global = Cached(0xebfee345, 0x0bfd8404);
    ASSERT_TRUE(global);
    EXPECT_EQ(global->Count(), 0u);

    cKWRefPtr<cISndRegisterSet> sound = Cached(0x0b8d821a, 0xab903a1b);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->Count(), 45u) << "44 distinct ids and id 0";
    EXPECT_EQ(Contents(*sound), LaterPairsWin(kSoundDefaultTable));
    AnyUint32 mapper;
    ASSERT_TRUE(sound->GetValue(0xff891eaa, mapper));
    EXPECT_EQ(mapper.Get(), 0x7dcded2du);
    AnyFloat32 real;
    EXPECT_FALSE(sound->GetValue(0xff891eaa, real));

    cKWRefPtr<cISndRegisterSet> sample = Cached(0xebfee345, 0xcb954e2c);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->Count(), 29u);
    EXPECT_EQ(Contents(*sample), LaterPairsWin(kSampleDefaultTable));
    AnyUint32 distance;
    ASSERT_TRUE(sample->GetValue(0xffaab623, distance));
    EXPECT_EQ(distance.Get(), 10000u) << "the second pair wins";

    // The global registers are the cached global template's.
    EXPECT_TRUE(mpEngine->SetGlobalRegister(0x1234, 77));
    EXPECT_EQ(mpEngine->GetGlobalRegister(0x1234), 77u);
    EXPECT_EQ(global->Count(), 1u);
    global->SetValue(0x1234, AnySint32(77));
    EXPECT_EQ(mpEngine->GetGlobalRegister(0x1234), 0u) << "only an AnyUint32 is read";
    EXPECT_EQ(mpEngine->GetGlobalRegister(0x9999), 0u);
}

TEST_F(SndEngineTest, InitOnceShutdownInOrderAndAFreshStartAfterShutdown)
{
    ASSERT_TRUE(mpEngine->Init());
    cKWRefPtr<cISndRegisterSet> first = Cached(0x0b8d821a, 0xab903a1b);
    ASSERT_TRUE(mpEngine->Init());
    EXPECT_EQ(Cached(0x0b8d821a, 0xab903a1b).get(), first.get()) << "a second Init keeps them";
    EXPECT_EQ(mpEngine->GetRegisterMapperCount(), 2u);

    cKWRefPtr<cRefreshableClient> provider(new cRefreshableClient());
    mpEngine->SetAppDataProvider(provider->Unknown());
    mpEngine->SetNamedObject(3, provider->Unknown());
    mpEngine->SetSegment(9, provider->Unknown());
    mpEngine->AddTypeGroup(kSndHitListType, 4);
    mpEngine->GetCategory(5)->GetSound()->SetVolume(300);
    ASSERT_TRUE(mpEngine->Shutdown());
    EXPECT_FALSE(mpEngine->IsInitialised());
    EXPECT_EQ(mpEngine->GetAppDataProvider(), nullptr);
    cIKWUnknown* named = nullptr;
    EXPECT_FALSE(mpEngine->GetNamedObject(3, &named));
    void* segment = nullptr;
    EXPECT_FALSE(mpEngine->GetSegment(9, kSndUpdatableIID, &segment));
    EXPECT_EQ(mpEngine->GetRegisterMapperCount(), 0u);
    EXPECT_EQ(mpEngine->GetCategory(5)->GetSound()->GetVolume(), 300u) << "categories stay";
    EXPECT_TRUE(mpEngine->Shutdown()) << "a second Shutdown finds nothing to do";

    ASSERT_TRUE(mpEngine->Init());
    cKWRefPtr<cISndRegisterSet> second = Cached(0x0b8d821a, 0xab903a1b);
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.get()) << "fresh templates replace the cached ones";
    EXPECT_EQ(second->Count(), 45u);
    EXPECT_EQ(mpEngine->GetRegisterMapperCount(), 2u);
    EXPECT_EQ(mpEngine->GetRegisterMapperAt(0)->GetID(), kSndRegisterMapper2DID);
    EXPECT_EQ(mpEngine->GetRegisterMapperAt(1)->GetID(), kSndRegisterMapper3DID);
}

TEST_F(SndEngineTest, MapperRegistryKeepsOneMapperPerIdInIdOrder)
{
    ASSERT_TRUE(mpEngine->Init());
    cISndRegisterMapper* builtIn = mpEngine->FindRegisterMapper(kSndRegisterMapper3DID);
    class cZeroMapper final : public cSndEmbeddedRegisterMapper
    {
    public:
        explicit cZeroMapper(cISndEngine& engine) : cSndEmbeddedRegisterMapper("zero", 0, engine) {}
        bool Update(cISndRegisters*, cISndRegisters*) override { return true; }
        bool Attach(cISndRegisters*, cISndRegisters*) override { return true; }
    } idZero(*mpEngine);
    EXPECT_FALSE(mpEngine->AddRegisterMapper(&idZero)) << "id 0 answers false";
    EXPECT_EQ(mpEngine->FindRegisterMapper(0), &idZero) << "but it is stored";
    EXPECT_EQ(mpEngine->GetRegisterMapperCount(), 3u);
    EXPECT_EQ(mpEngine->GetRegisterMapperAt(0), &idZero);
    EXPECT_EQ(mpEngine->GetRegisterMapperAt(2), builtIn);

    void* out = nullptr;
    EXPECT_TRUE(mpEngine->GetRegisterMapper(kSndRegisterMapper3DID, kSndRegisterMapperIID, &out));
    EXPECT_EQ(out, builtIn);
    EXPECT_FALSE(mpEngine->GetRegisterMapper(0x1234, kSndRegisterMapperIID, &out));
    EXPECT_TRUE(mpEngine->RemoveRegisterMapper(0));
    EXPECT_FALSE(mpEngine->RemoveRegisterMapper(0));
    EXPECT_EQ(mpEngine->FindRegisterMapper(0), nullptr);
    EXPECT_TRUE(mpEngine->RemoveAllRegisterMappers());
    EXPECT_EQ(mpEngine->GetRegisterMapperCount(), 0u);
}

TEST_F(SndEngineTest, RandomRangeStaysInItsRangeAndWrapsBelowLow)
{
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(mpEngine->RandomRange(7, 7), 7u);
        const Uint32 inRange = mpEngine->RandomRange(20, 10);
        EXPECT_GE(inRange, 10u);
        EXPECT_LT(inRange, 20u);
        // 5 - 10 wraps to 0xfffffffb: low plus a value below that.
        const Uint32 wrapped = mpEngine->RandomRange(5, 10);
        EXPECT_LT(wrapped - 10u, 0xfffffffbu);
    }
}

TEST_F(SndEngineTest, HitListsAreFoundOnlyThroughTheGroupsOfTheirType)
{
    ASSERT_TRUE(mpEngine->Init());
    cKWRefPtr<cHitListStandIn> inFirst(new cHitListStandIn({kSndHitListType, 0x21, 500}));
    cKWRefPtr<cHitListStandIn> inSecond(new cHitListStandIn({kSndHitListType, 0x22, 500}));
    cKWRefPtr<cHitListStandIn> only(new cHitListStandIn({kSndHitListType, 0x22, 501}));
    for (cHitListStandIn* list : {inFirst.get(), inSecond.get(), only.get()})
        ASSERT_TRUE(mpResources->AddResource(list));

    void* out = nullptr;
    EXPECT_FALSE(mpEngine->FindHitList(500, 0, &out)) << "the type has no groups yet";
    EXPECT_TRUE(mpEngine->AddTypeGroup(0x11111111, 0x21)) << "another type's groups";
    EXPECT_FALSE(mpEngine->FindHitList(500, 0, &out));

    EXPECT_TRUE(mpEngine->AddTypeGroup(kSndHitListType, 0x22));
    EXPECT_TRUE(mpEngine->AddTypeGroup(kSndHitListType, 0x21));
    EXPECT_TRUE(mpEngine->AddTypeGroup(kSndHitListType, 0x22)) << "kept once, in its place";
    ASSERT_TRUE(mpEngine->FindHitList(500, 0, &out));
    EXPECT_EQ(out, static_cast<cIKWPersistResource*>(inSecond.get())) << "groups in list order";
    static_cast<cIKWUnknown*>(out)->Release();
    ASSERT_TRUE(mpEngine->FindHitList(501, 0, &out));
    static_cast<cIKWUnknown*>(out)->Release();
}

TEST_F(SndEngineTest, SamplesAreHandedOutWithOneReferenceAndTakenBackOnce)
{
    cISndSound* sound = nullptr;
    ASSERT_TRUE(mpEngine->CreateSample(0, &sound));
    ASSERT_NE(sound, nullptr);
    sound->AddRef();
    EXPECT_EQ(sound->Release(), 1u) << "the caller's reference is the only one";
    sound->AddRef(); // the test's own, to watch the count
    mpEngine->ReleaseSample(sound);
    EXPECT_EQ(sound->AddRef(), 2u) << "the sample's reference was given back";
    sound->Release();
    mpEngine->ReleaseSample(sound);
    EXPECT_EQ(sound->AddRef(), 2u) << "a sound no longer recorded is left alone";
    sound->Release();
    sound->Release();

    KWSetCOM(nullptr);
    sound = reinterpret_cast<cISndSound*>(&mCOM);
    EXPECT_FALSE(mpEngine->CreateSample(0, &sound)) << "no sample class";
    EXPECT_EQ(sound, nullptr);
    void* track = nullptr;
    EXPECT_FALSE(mpEngine->CreateTrack(kSndSoundIID, &track));
}

TEST_F(SndEngineTest, DuckLevelsSetTheGlobalRegisterAndRefreshEverySoundOnChangeOnly)
{
    cKWRefPtr<cRefreshableClient> first(new cRefreshableClient());
    cKWRefPtr<cRefreshableClient> second(new cRefreshableClient());
    cKWRefPtr<cSndClientStandIn> plain(new cSndClientStandIn(mJournal, "plain"));
    ASSERT_TRUE(mpService->AddUpdateClient(first.get(), 20));
    ASSERT_TRUE(mpService->AddUpdateClient(plain.get(), 20));
    ASSERT_TRUE(mpService->AddUpdateClient(second.get(), 3));
    auto a = reinterpret_cast<cISndSound*>(0x1000);
    auto b = reinterpret_cast<cISndSound*>(0x2000);

    mpEngine->SetDuckLevel(a, 40);
    EXPECT_EQ(mpEngine->GetDuckLevel(a), 0) << "nothing before Init";
    ASSERT_TRUE(mpEngine->Init());

    struct sStep
    {
        cISndSound* sound;
        Sint32 level;
        Uint32 globalAfter;
        int refreshesAfter;
    };
    const sStep steps[] = {
        {a, 40, 40, 1}, {a, 40, 40, 1},                // an equal level changes nothing
        {b, 32, 40, 2}, {a, 0, 32, 3},  {a, 0, 32, 3}, // 0 for an absent sound changes nothing
        {b, -5, 0, 4},                                 // the highest level is at least 0
    };
    for (const sStep& s : steps)
    {
        mpEngine->SetDuckLevel(s.sound, s.level);
        EXPECT_EQ(mpEngine->GetDuckLevel(s.sound), s.level);
        EXPECT_EQ(mpEngine->GetGlobalRegister(kSndDuckLevelRegister), s.globalAfter);
        EXPECT_EQ(first->refreshes, s.refreshesAfter) << "level " << s.level;
        EXPECT_EQ(second->refreshes, s.refreshesAfter) << "every group is visited";
    }
    EXPECT_EQ(mpEngine->GetMaxDuckLevel(), 0);

    mpEngine->SetDuckLevel(a, 12);
    EXPECT_TRUE(mpEngine->Reset());
    EXPECT_EQ(mpEngine->GetDuckLevel(a), 0);
    EXPECT_EQ(mpEngine->GetGlobalRegister(kSndDuckLevelRegister), 0u);
    EXPECT_EQ(first->refreshes, 6);
    EXPECT_TRUE(mpEngine->RefreshSounds());
    EXPECT_EQ(second->refreshes, 7);
    mpService->RemoveUpdateClient(first.get());
    mpService->RemoveUpdateClient(second.get());
    mpService->RemoveUpdateClient(plain.get());
}

TEST(SndEngineAlone, WithoutTheEventServiceRefreshAnswersFalse)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    {
        cKWRefPtr<cSndEngineService> engine(new cSndEngineService());
        ASSERT_TRUE(engine->Init()) << "no resource manager: the templates are still made";
        EXPECT_FALSE(engine->RefreshSounds());
        engine->SetDuckLevel(reinterpret_cast<cISndSound*>(0x10), 3);
        EXPECT_EQ(engine->GetGlobalRegister(kSndDuckLevelRegister), 3u);
        engine->Shutdown();
    }
    KWSetFrameWork(nullptr);
}

TEST_F(SndEngineTest, KeepsNamedObjectsSegmentsProvidersAndTheErrorHandler)
{
    ASSERT_TRUE(mpEngine->Init());
    cKWRefPtr<cRefreshableClient> one(new cRefreshableClient());
    cKWRefPtr<cRefreshableClient> two(new cRefreshableClient());
    auto count = [](cRefreshableClient* object)
    {
        object->AddRef();
        return object->Release();
    };

    mpEngine->SetNamedObject(8, one->Unknown());
    mpEngine->SetNamedObject(8, two->Unknown());
    EXPECT_EQ(count(one.get()), 1u) << "the replaced object is released";
    cIKWUnknown* named = nullptr;
    ASSERT_TRUE(mpEngine->GetNamedObject(8, &named));
    EXPECT_EQ(named, static_cast<cISndUpdatable*>(two.get()));
    EXPECT_EQ(count(two.get()), 2u) << "no reference added for the caller";
    EXPECT_FALSE(mpEngine->GetNamedObject(9, &named));
    EXPECT_EQ(named, nullptr);

    mpEngine->SetSegment(0x40, one->Unknown());
    void* segment = nullptr;
    ASSERT_TRUE(mpEngine->GetSegment(0x40, kSndRefreshableIID, &segment));
    EXPECT_EQ(segment, static_cast<cISndRefreshable*>(one.get()));
    static_cast<cISndRefreshable*>(segment)->Release();
    EXPECT_FALSE(mpEngine->GetSegment(0x40, 0x5555, &segment));
    mpEngine->RemoveSegment(0x40);
    mpEngine->RemoveSegment(0x40);
    EXPECT_FALSE(mpEngine->GetSegment(0x40, kSndRefreshableIID, &segment));
    EXPECT_EQ(count(one.get()), 1u);

    EXPECT_TRUE(mpEngine->SetAppDataProvider(one->Unknown()));
    EXPECT_TRUE(mpEngine->SetAppDataProvider(two->Unknown()));
    EXPECT_EQ(mpEngine->GetAppDataProvider(), static_cast<cISndUpdatable*>(two.get()));
    EXPECT_EQ(count(one.get()), 1u);

    static std::vector<std::string> reports;
    reports.clear();
    mpEngine->ReportError(one->Unknown(), "ignored by the default handler");
    mpEngine->SetErrorHandler(
        [](cIKWUnknown* object, const char* text)
        { reports.push_back(std::string(object ? "object: " : "none: ") + text); });
    mpEngine->ReportError(nullptr, "Sample file not found");
    mpEngine->ReportError(one->Unknown(), "again");
    EXPECT_EQ(reports, (std::vector<std::string>{"none: Sample file not found", "object: again"}));
}

TEST_F(SndEngineTest, CategoriesAreMadeAtFullVolumeAndAnswerTheSoundInterface)
{
    cISndCategory* category = mpEngine->GetCategory(0x77);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(mpEngine->GetCategory(0x77), category) << "one per id";
    EXPECT_NE(mpEngine->GetCategory(0x78), category);
    void* out = nullptr;
    ASSERT_TRUE(category->QueryInterface(kSndCategoryIID, &out));
    EXPECT_EQ(out, category);
    EXPECT_EQ(category->Release(), 1u) << "the engine holds the only other reference";

    cISndSound* sound = category->GetSound();
    EXPECT_EQ(sound->GetVolume(), 1024u);
    EXPECT_TRUE(sound->IsPlaying()) << "although it never plays";
    EXPECT_FALSE(sound->Play(1024, false, 1));
    EXPECT_TRUE(sound->PlayWithParameters(1, 2, 3, 4));
    EXPECT_TRUE(sound->IsPaused());
    EXPECT_FALSE(sound->Fade(0, 1024, 10, false));
    EXPECT_EQ(sound->GetPan(), 0);
    EXPECT_FALSE(sound->SetFrequency(22050));
    for (Uint32 volume : {0u, 1024u, 5000u, 0xffffffffu})
    {
        EXPECT_TRUE(sound->SetVolume(volume));
        EXPECT_EQ(sound->GetVolume(), volume);
    }
    sound->SetSoundId(0xabc);
    EXPECT_EQ(sound->GetSoundId(), 0xabcu);
    sound->SetName(cPXString("Ambience"));
    cPXString name;
    EXPECT_TRUE(sound->GetName(name));
    EXPECT_STREQ(name.ToChar(), "Ambience");

    auto* concrete = static_cast<cSndCategory*>(category);
    EXPECT_TRUE(mpEngine->AddToCategory(0x77, 5));
    category->AddMember(5);
    category->AddMember(6);
    EXPECT_TRUE(concrete->HasMember(5));
    EXPECT_TRUE(concrete->HasMember(6));
    EXPECT_FALSE(concrete->HasMember(7));
    EXPECT_TRUE(mpEngine->AddToCategory(0x99, 7)) << "made on the way";
    EXPECT_TRUE(static_cast<cSndCategory*>(mpEngine->GetCategory(0x99))->HasMember(7));
}

TEST_F(SndEngineTest, DirectorAddsTheServiceAndItsHooksStartAndStopIt)
{
    cSndEngineCOMDirector* director = GetSndEngineCOMDirector();
    EXPECT_EQ(GetSndEngineCOMDirector(), director);
    EXPECT_EQ(director->GetDirectorID(), 0x9b2d3d2fu);

    // The framework of this test already holds an engine: let the director add its own.
    mpEngine->Shutdown();
    mFrameWork.RemoveSystemService(mpEngine.get());
    ASSERT_TRUE(director->OnStart(&mCOM));
    cKWRefPtr<cISndEngine> engine;
    ASSERT_TRUE(KWGetSystemService(kSndEngineServiceID, kSndEngineIID, engine));
    EXPECT_NE(engine.get(), static_cast<cISndEngine*>(mpEngine.get()));
    EXPECT_FALSE(mFrameWork.AddHook(static_cast<cIKWFrameWorkHook*>(director))) << "hooked";
    cKWRefPtr<cISndTrackDataService> lines;
    ASSERT_TRUE(KWGetSystemService(kSndTrackDataServiceID, kSndTrackDataServiceIID, lines))
        << "the source-line service comes with the engine";

    ASSERT_TRUE(engine->Init());
    EXPECT_TRUE(director->PreAppInit()) << "no manager for the sample creator, and nothing fails";
    EXPECT_NE(engine->FindRegisterMapper(kSndRegisterMapper2DID), nullptr);
    EXPECT_TRUE(director->PreFrameWorkShutdown());
    EXPECT_EQ(engine->FindRegisterMapper(kSndRegisterMapper2DID), nullptr) << "shut down";

    EXPECT_TRUE(mFrameWork.RemoveHook(static_cast<cIKWFrameWorkHook*>(director)));
    cKWRefPtr<cIKWSystemService> service;
    ASSERT_TRUE(KWGetSystemService(kSndEngineServiceID, kKWSystemServiceIID, service));
    mFrameWork.RemoveSystemService(service.get());
    ASSERT_TRUE(KWGetSystemService(kSndTrackDataServiceID, kKWSystemServiceIID, service));
    mFrameWork.RemoveSystemService(service.get());
    ASSERT_TRUE(mFrameWork.AddSystemService(mpEngine.get()));
}
