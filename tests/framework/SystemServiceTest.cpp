/*
 * Exercises service objects on their own and then inside a framework, where lookups, cached
 * lookups, interface sounds and the memory service go through whichever framework KWSetFrameWork
 * made current. A test therefore sets the framework before it expects a lookup to succeed, and
 * drops its own lookup pointers before that framework goes. Reference counts carry much of the
 * checking: a service is created with none, and the framework and each cKWRefPtr add their own.
 */
#include "framework/KWSystemServices.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWServiceAllocator.h"
#include "tests/effects/SoundCommandsStandIn.h"
#include "tests/framework/FrameWorkTestSupport.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>

namespace
{

// The lookup takes this id as a template argument, so it must be a compile-time constant. The
// recording services below register under the same id to be found by it.
constexpr Uint32 kCachedServiceID = 0x7e574001;

using cCachedService = cIKWSystemService;
// The pointer comes back without a reference of its own, so callers compare it and must not
// release it.
cCachedService* _CachedService()
{
    return KWGetCachedService<cCachedService, kCachedServiceID, kKWSystemServiceIID>();
}

// Adds nothing but the inherited constructors, so the answers checked are the base class's own
// defaults.
class cDefaultService : public cKWSystemService
{
public:
    using cKWSystemService::cKWSystemService;
};

} // namespace

TEST(SystemService, BaseStoresIdsAndPrioritiesAndAgreesToEverything)
{
    // With a single priority given, the idle priority takes the same value, here -5 for both.
    cKWRefPtr<cDefaultService> plain(new cDefaultService(0x11, -5));
    EXPECT_EQ(plain->GetServiceID(), 0x11u);
    EXPECT_EQ(plain->GetServicePriority(), -5);
    EXPECT_EQ(plain->GetServiceIdlePriority(), -5);
    EXPECT_FALSE(plain->IsServiceRunning());
    EXPECT_TRUE(plain->Init());
    EXPECT_TRUE(plain->OnIdle(1));
    EXPECT_TRUE(plain->OnTick(1));
    EXPECT_TRUE(plain->Shutdown());
    plain->SetServiceID(0x12);
    plain->SetServiceRunning(true);
    EXPECT_EQ(plain->GetServiceID(), 0x12u);
    EXPECT_TRUE(plain->IsServiceRunning());

    cKWRefPtr<cDefaultService> split(new cDefaultService(0x13, 100, 7));
    EXPECT_EQ(split->GetServicePriority(), 100);
    EXPECT_EQ(split->GetServiceIdlePriority(), 7);
}

TEST(SystemService, AnswersTheServiceAndBaseIdsAndDiesAtTheLastRelease)
{
    int deaths = 0;
    // The count starts at 0. The two successful queries below raise it to 2, so the first Release
    // answers 1 and the second answers 0 and destroys the service.
    auto* service = new cRecordingService(0x21, 0, "s", nullptr);
    service->CountDeathsIn(&deaths);
    for (Uint32 iid : {kKWSystemServiceIID, kKWUnknownIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(service->QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_EQ(out, static_cast<cIKWSystemService*>(service));
    }
    // Starts from a non-null marker so that a refused query is seen to leave the caller's pointer
    // untouched, not merely null.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(service->QueryInterface(0x7e57beef, &out));
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(service->Release(), 1u);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(service->Release(), 0u);
    EXPECT_EQ(deaths, 1);
}

TEST(SystemService, LookupPointersHoldAReferenceOrStayEmpty)
{
    {
        cKWSysServicePtr<cIKWMemoryService> none(kKWMemorySysServiceID, kKWMemoryServiceIID);
        EXPECT_FALSE(none) << "no framework";
    }
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    {
        // The inner scope releases these pointers while the framework is still current and alive.
        cKWSysServicePtr<cIKWMemoryService> memory(cIKWMemoryService::kSystemServiceId,
                                                   kKWMemoryServiceIID);
        ASSERT_TRUE(memory);
        cKWSysServicePtr<cIKWMemoryService> missing(0x7e57beef, kKWMemoryServiceIID);
        EXPECT_FALSE(missing);
        // The service exists but does not answer this interface id, so the pointer stays empty
        // just as for an unknown service.
        cKWSysServicePtr<cIKWMemoryService> refused(kKWMemorySysServiceID, 0x7e57beef);
        EXPECT_FALSE(refused);
        cKWRefPtr<cIKWMemoryService> filled;
        ASSERT_TRUE(GetMemoryService(filled));
        EXPECT_EQ(filled.get(), memory.get());
    }
    KWSetFrameWork(nullptr);
}

TEST(SystemService, CachedLookupsForgetServicesThatLeave)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    EXPECT_EQ(_CachedService(), nullptr);

    cKWRefPtr<cRecordingService> first(new cRecordingService(kCachedServiceID, 0, "a", nullptr));
    ASSERT_TRUE(frameWork.AddSystemService(first));
    EXPECT_EQ(_CachedService(), first.get()) << "asked again after a miss";
    // The test's pointer and the framework hold one reference each, so giving one back leaves 1.
    // The AddRef after it restores the count for first's own release.
    EXPECT_EQ(first->Release(), 1u) << "the cache holds no reference";
    first->AddRef();

    // first keeps the service alive past its removal, so a null answer shows that the lookup
    // follows registration and not the object's lifetime.
    ASSERT_TRUE(frameWork.RemoveSystemService(first));
    EXPECT_EQ(_CachedService(), nullptr);
    cKWRefPtr<cRecordingService> second(new cRecordingService(kCachedServiceID, 0, "b", nullptr));
    ASSERT_TRUE(frameWork.AddSystemService(second));
    EXPECT_EQ(_CachedService(), second.get());

    ASSERT_TRUE(frameWork.Init(nullptr));
    frameWork.Shutdown();
    EXPECT_EQ(_CachedService(), nullptr) << "the framework is gone";
}

TEST(SystemService, InterfaceSoundsGoToTheSoundSystemAsOneShotPlays)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    EXPECT_FALSE(KWPlayUISound(0x495a6c6e)) << "no sound system";

    cKWRefPtr<cSoundCommandsStandIn> sounds(new cSoundCommandsStandIn());
    ASSERT_TRUE(frameWork.AddSystemService(sounds));
    cKWRefPtr<cISndEventService> found;
    EXPECT_TRUE(GetSoundSystemService(found));
    EXPECT_EQ(found.get(), static_cast<cISndEventService*>(sounds.get()));
    found.Reset();
    EXPECT_TRUE(KWPlayUISound(0x495a6c6e));
    const std::array<Uint32, 5> play = {1, 0x495a6c6e, 0, 0, 0};
    ASSERT_EQ(sounds->commands.size(), 1u);
    EXPECT_EQ(sounds->commands[0], play);

    ASSERT_TRUE(frameWork.RemoveSystemService(sounds));
    EXPECT_FALSE(KWPlayUISound(0x495a6c6e)) << "the service has left";
    EXPECT_FALSE(GetSoundSystemService(found));
    EXPECT_EQ(sounds->commands.size(), 1u);
    KWSetFrameWork(nullptr);
}

TEST(MemoryService, FrameWorkBringsItAndItStartsFirst)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cIKWMemoryService* memory = KWGetCachedMemoryService();
    ASSERT_NE(memory, nullptr);
    void* block = memory->Allocate(24);
    ASSERT_NE(block, nullptr);
    memory->Free(block);
    memory->Free(nullptr);

    cKWRefPtr<cIKWSystemService> service;
    ASSERT_TRUE(KWGetSystemService(kKWMemorySysServiceID, kKWSystemServiceIID, service));
    bool memoryRanFirst = false;
    auto* high = new cRecordingService(0x31, 0x7ffffffe, "high", nullptr);
    // Runs in the middle of the framework's Init, the one moment that shows whether the memory
    // service was already running before a service of nearly the highest signed priority.
    high->onInit = [&]
    {
        memoryRanFirst = service->IsServiceRunning();
        return true;
    };
    frameWork.AddSystemService(high);
    ASSERT_TRUE(frameWork.Init(nullptr));
    EXPECT_TRUE(memoryRanFirst);
    frameWork.Shutdown();
    // The reference held in service allows the flag to be read after the shutdown.
    EXPECT_FALSE(service->IsServiceRunning());
}

TEST(MemoryService, ContainersTakeTheirNodesFromIt)
{
    using cList = std::list<int, cKWServiceAllocator<int>>;
    using cMap = std::map<int, int, std::less<int>, cKWServiceAllocator<std::pair<const int, int>>>;

    // Without a framework the same allocator serves, so nodes may outlive it.
    cList early{1, 2, 3};
    // Held by pointer so that the framework can be destroyed while the containers and their nodes
    // live on.
    auto frameWork = std::make_unique<cKWFrameWork>();
    KWSetFrameWork(frameWork.get());
    cList list(early);
    list.push_back(4);
    cMap map;
    for (int key = 0; key < 100; ++key)
        map[key] = key * key;
    EXPECT_EQ(map[9], 81);
    frameWork.reset();
    KWSetFrameWork(nullptr);
    list.push_back(5);
    EXPECT_EQ(list, (cList{1, 2, 3, 4, 5}));
    // About half the largest size_t is a valid count, but times sizeof(int) it no longer fits:
    // with 64-bit sizes and 4-byte ints, 2^63 - 1 elements would wrap to 2^64 - 4 bytes. The
    // allocator must throw instead of asking for the wrapped size.
    EXPECT_THROW(cKWServiceAllocator<int>().allocate(static_cast<std::size_t>(-1) / 2),
                 std::bad_array_new_length);
}
