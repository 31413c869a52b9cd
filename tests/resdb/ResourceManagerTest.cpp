/*
 * Runs a cKWPersistResourceManager against test segments and a counting test factory, and checks
 * both its answers and what it leaves behind. A request by key is answered from a cache if
 * possible; otherwise the manager finds the factory for the key's type, opens the record in the
 * first segment that holds the key and has the factory read it. The fixture registers its factory
 * for kManagerType before each test. Reference counts, death counters and counts of opened, closed
 * and aborted records show who still holds what. The last test goes through the director and the
 * framework instead of the fixture.
 */
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "resdb/cKWPersistResourceCache.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWRecordCompressor.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "resdb/cKWResourceKeyList.h"
#include "resdb/cKWTypeGroupKeyFilter.h"
#include "resdb/cKWTypeKeyFilter.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// The fixture's factory serves this type. kOtherType has no factory unless a test registers one,
// which makes it the type for the failing cases.
constexpr Uint32 kManagerType = 0x6534284a;
constexpr Uint32 kOtherType = 0x2026960b;
constexpr Uint32 kFactoryCID = 0x7e5a1001;
// NewSegment stores the low byte of the instance in the record, so a record it makes for this key
// reads {fill, 0x20}.
const cKWPersistResourceKey kManagerKey(kManagerType, 0x10, 0x20);

// An object factory that knows one factory class.
class cStubCOM : public cIKWCOM
{
public:
    // Keeps a plain pointer without a reference, so the factory must outlive the stub.
    explicit cStubCOM(cIKWPersistResourceFactory* factory) : mpFactory(factory) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    // The stub lives on a test's stack, so nothing is counted and Release deletes nothing.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        *out = nullptr;
        // For an unknown class id the null set above stays in place.
        return classId == kFactoryCID && mpFactory->QueryInterface(iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

private:
    cIKWPersistResourceFactory* mpFactory;
};

// Gives each test a fresh manager with one factory, and counters that segments and resources raise
// when they are destroyed.
struct ResourceManager : ::testing::Test
{
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so every test can count on
        // kManagerType having a factory.
        ASSERT_TRUE(manager->RegisterFactory(kFactoryCID, kManagerType, factory));
    }

    // Gives each key a two-byte record of the fill and the low byte of its instance: instance 0x21
    // with fill 0 becomes {0, 0x21}. Different fills under the same key tell which segment a
    // resource came from.
    cKWRefPtr<cTestSegment> NewSegment(Uint32 id, std::initializer_list<cKWPersistResourceKey> keys,
                                       Uint8 fill = 0)
    {
        cKWRefPtr<cTestSegment> segment(new cTestSegment(id));
        segment->deaths = &segmentDeaths;
        for (const cKWPersistResourceKey& key : keys)
            segment->Put(key, {fill, static_cast<Uint8>(key.instance)});
        return segment;
    }

    cKWRefPtr<cTestResource> Get(const cKWPersistResourceKey& key)
    {
        // Starts at a non-null value, so the check below proves that a failed call writes null and
        // does not just leave the pointer alone.
        void* out = reinterpret_cast<void*>(1);
        cKWRefPtr<cTestResource> resource;
        // GetResource hands out a reference of its own. Attach takes it over without adding
        // another, which keeps the counts in the tests exact.
        if (manager->GetResource(key, kTestResourceIID, &out, 0, 0))
            resource.Attach(static_cast<cTestResource*>(out));
        else
            EXPECT_EQ(out, nullptr);
        return resource;
    }

    // The bytes of a freshly loaded resource; empty when it cannot be loaded.
    cBytes Load(const cKWPersistResourceKey& key)
    {
        void* out = nullptr;
        // LoadResource goes past the cache, so repeated calls show which segment wins the key now,
        // even if it was loaded before.
        if (!manager->LoadResource(key, kTestResourceIID, &out, 0, 0))
            return {};
        cKWRefPtr<cTestResource> resource;
        resource.Attach(static_cast<cTestResource*>(out));
        return resource->bytes;
    }

    cKWRefPtr<cKWPersistResourceManager> manager{new cKWPersistResourceManager};
    std::atomic<int> resourceDeaths{0};
    cKWRefPtr<cTestFactory> factory{new cTestFactory({kManagerType}, &resourceDeaths)};
    int segmentDeaths = 0;
};

// Lists the ids in search order, front first. GetSegmentByIndex lends its pointer, so nothing is
// released here.
std::vector<Uint32> _SegmentIDs(cIKWPersistResourceManager& manager)
{
    std::vector<Uint32> ids;
    for (Uint32 i = 0; i < manager.GetSegmentCount(); ++i)
        ids.push_back(manager.GetSegmentByIndex(i)->GetSegmentID());
    return ids;
}

} // namespace

TEST_F(ResourceManager, TheSegmentAddedLastWinsAKeyUntilItIsRemoved)
{
    auto older = NewSegment(1, {kManagerKey}, 1);
    auto newer = NewSegment(2, {kManagerKey}, 2);
    ASSERT_TRUE(manager->RegisterSegment(older));
    ASSERT_TRUE(manager->AddSegment(newer));
    // The fill 2 shows that the newer segment, put in front, hides the older one's record.
    EXPECT_EQ(Load(kManagerKey), (cBytes{2, 0x20}));
    EXPECT_TRUE(manager->RemoveSegment(newer));
    EXPECT_FALSE(manager->RemoveSegment(newer));
    EXPECT_FALSE(manager->IsSegmentRegistered(newer));
    // Only the test's own reference is left, so the manager gave up its one on removal.
    EXPECT_EQ(newer->RefCount(), 1u);
    EXPECT_EQ(Load(kManagerKey), (cBytes{1, 0x20}));
}

// The order goes [1], then [1, 3] with 3 at the back, then [2, 1, 3], and adding 1 again moves it
// to the front: [1, 2, 3].
TEST_F(ResourceManager, AddingASegmentAgainMovesItAndABackSegmentComesLast)
{
    auto first = NewSegment(1, {});
    auto second = NewSegment(2, {});
    auto save = NewSegment(3, {kManagerKey}, 3);
    ASSERT_TRUE(manager->AddSegment(first));
    ASSERT_TRUE(manager->AddSegmentToBack(save));
    ASSERT_TRUE(manager->AddSegment(second));
    ASSERT_TRUE(manager->AddSegment(first));
    EXPECT_EQ(_SegmentIDs(*manager), (std::vector<Uint32>{1, 2, 3}));
    // One reference is the test's and one the manager's. A second entry for the same segment would
    // make it three.
    EXPECT_EQ(first->RefCount(), 2u);

    // A key only the save file holds still comes from it.
    EXPECT_EQ(Load(kManagerKey), (cBytes{3, 0x20}));
    // Segment 2 stands before the save segment, so a record put there later takes over at the next
    // load: the segments are asked afresh, not through an index made when they were added.
    second->Put(kManagerKey, {4});
    EXPECT_EQ(Load(kManagerKey), (cBytes{4}));
    EXPECT_FALSE(manager->AddSegment(nullptr));
}

TEST_F(ResourceManager, GetResourceCachesTheLoadedObjectAndAsksNoSegmentAgain)
{
    auto segment = NewSegment(1, {kManagerKey});
    manager->AddSegment(segment);
    auto first = Get(kManagerKey);
    ASSERT_TRUE(first);
    EXPECT_TRUE(manager->IsResourceCached(kManagerKey));
    // Remembered so that the second Get can be shown to leave the segment alone.
    const int opens = segment->opens;
    auto second = Get(kManagerKey);
    EXPECT_EQ(first, second);
    EXPECT_EQ(segment->opens, opens);
    EXPECT_EQ(factory->reads, 1);
    // The record is closed once it has been read; a cached resource does not keep it open.
    EXPECT_EQ(segment->closes, 1);
    EXPECT_EQ(segment->OpenRecordCount(), 0u);

    // LoadResource makes a fresh object every time and caches nothing.
    void* out = nullptr;
    ASSERT_TRUE(manager->LoadResource(kManagerKey, kKWPersistResourceIID, &out, 0, 0));
    // The out pointer holds the address of the interface asked for, so the first object is cast to
    // the same interface before the two are compared.
    EXPECT_NE(out, static_cast<cIKWPersistResource*>(first.get()));
    static_cast<cIKWPersistResource*>(out)->Release();
    EXPECT_EQ(factory->reads, 2);
}

TEST_F(ResourceManager, HandsOutNothingWhenTheResourceCannotBeHad)
{
    auto segment = NewSegment(1, {kManagerKey, {kOtherType, 1, 1}});
    manager->AddSegment(segment);

    // No segment holds the key.
    EXPECT_FALSE(Get({kManagerType, 9, 9}));
    // No factory serves the type: the segment is not even asked.
    const int opens = segment->opens;
    // The factory is looked up before any record is opened, so an unserved type costs no segment
    // access even though the record exists.
    EXPECT_FALSE(Get({kOtherType, 1, 1}));
    EXPECT_EQ(segment->opens, opens);

    // The segment will not open the record.
    segment->refuseOpen = true;
    EXPECT_FALSE(Get(kManagerKey));
    segment->refuseOpen = false;

    // The record cannot be read: it is given back unchanged and nothing is cached.
    segment->failRecordReads = true;
    EXPECT_FALSE(Get(kManagerKey));
    // The failed read ends in an abort, not a close. The resource made for it is destroyed too,
    // and it is the first death because the failures above made no object.
    EXPECT_EQ(segment->aborts, 1);
    EXPECT_EQ(segment->OpenRecordCount(), 0u);
    EXPECT_FALSE(manager->IsResourceCached(kManagerKey));
    EXPECT_EQ(resourceDeaths, 1);
    segment->failRecordReads = false;

    // A resource that refuses the interface stays cached.
    void* out = reinterpret_cast<void*>(1);
    // The record is read and the resource cached before the interface is asked for. The load
    // therefore lasts although the caller gets null, and the Get below succeeds.
    EXPECT_FALSE(manager->GetResource(kManagerKey, kKWDBRecordIID, &out, 0, 0));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(manager->IsResourceCached(kManagerKey));
    EXPECT_TRUE(Get(kManagerKey));
}

TEST_F(ResourceManager, PassesTheExtraValuesToTheFactory)
{
    // The test keeps no reference of its own here; the segment lives on through the one the
    // manager takes.
    manager->AddSegment(NewSegment(1, {kManagerKey}));
    void* out = nullptr;
    // The last two arguments, 5 and 6, must reach the factory in that order. Zeros, as Get passes
    // them, could not show a swap or a loss.
    ASSERT_TRUE(manager->GetResource(kManagerKey, kKWPersistResourceIID, &out, 5, 6));
    static_cast<cIKWPersistResource*>(out)->Release();
    EXPECT_EQ(factory->hintedCreations, 1);
    EXPECT_EQ(factory->lastHints[0], 5u);
    EXPECT_EQ(factory->lastHints[1], 6u);
}

TEST_F(ResourceManager, CreatedResourcesTakeTheNextInstancesOfGroupZero)
{
    // Numbering starts at 0xFFFF in a new manager, and the second value shows that it runs on past
    // 16 bits instead of wrapping to 0.
    for (Uint32 instance : {0xFFFFu, 0x10000u})
    {
        void* out = nullptr;
        ASSERT_TRUE(manager->CreateResource(kManagerType, kTestResourceIID, &out, 0, 0));
        cKWRefPtr<cTestResource> resource;
        resource.Attach(static_cast<cTestResource*>(out));
        cKWPersistResourceKey key;
        resource->GetKey(key);
        EXPECT_EQ(key, cKWPersistResourceKey(kManagerType, 0, instance));
        // No segment was added, so this can only be answered from the cache: a created resource is
        // cached under its new key.
        EXPECT_EQ(Get(key), resource);
    }
    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(manager->CreateResource(kOtherType, kTestResourceIID, &out, 0, 0));
    EXPECT_EQ(out, nullptr);

    ASSERT_TRUE(manager->CreateResourceWithKey({kManagerType, 4, 4}, kTestResourceIID, &out, 0, 0));
    // Gives back the caller's reference; the cache's own one keeps the resource.
    static_cast<cTestResource*>(out)->Release();
    EXPECT_TRUE(manager->IsResourceCached({kManagerType, 4, 4}));
    // Unlike a loaded resource, one that was just created does not stay cached when it refuses the
    // interface.
    EXPECT_FALSE(manager->CreateResourceWithKey({kManagerType, 5, 5}, kKWDBRecordIID, &out, 0, 0));
    EXPECT_FALSE(manager->IsResourceCached({kManagerType, 5, 5}));
}

TEST_F(ResourceManager, AddsResourcesFromOutsideUnderTheirKeysOnce)
{
    cKWRefPtr<cTestResource> resource(new cTestResource(&resourceDeaths));
    resource->SetKey({kManagerType, 1, 1});
    EXPECT_TRUE(manager->AddResource(resource));
    // The key is already taken in the cache, so the second call adds nothing and reports false.
    EXPECT_FALSE(manager->AddResource(resource));
    cKWRefPtr<cTestResource> other(new cTestResource(&resourceDeaths));
    EXPECT_TRUE(manager->AddResourceWithKey({kManagerType, 1, 2}, other));
    // AddResourceWithKey writes the key into the resource as well, so the object and the cache
    // agree on it.
    EXPECT_EQ(other->GetInstance(), 2u);
    EXPECT_EQ(Get({kManagerType, 1, 2}), other);
    EXPECT_TRUE(manager->RemoveResource({kManagerType, 1, 1}));
    EXPECT_FALSE(manager->RemoveResource({kManagerType, 1, 1}));
    EXPECT_FALSE(manager->IsResourceCached({kManagerType, 1, 1}));
    // Removal dropped the cache's reference and left the caller's, so the resource is still alive
    // here.
    EXPECT_EQ(resource->GetRefCount(), 1u);
}

TEST_F(ResourceManager, AutoPurgeDropsWhatTheCallerReleasedAtThe129thTick)
{
    manager->AddSegment(NewSegment(1, {kManagerKey, {kManagerType, 0x10, 0x21}}));
    auto kept = Get(kManagerKey);
    // The returned pointer dies at the end of this statement, which leaves the cache as the only
    // holder. The resource in kept has a second holder and must survive the purge.
    Get({kManagerType, 0x10, 0x21});
    EXPECT_FALSE(manager->IsAutoPurge());
    manager->SetAutoPurge(true);
    EXPECT_TRUE(manager->IsAutoPurge());
    // Ticks 1 to 128 change nothing; the purge comes with the next one. A change to the cache's
    // interval has to be followed here and in the director test below.
    for (Uint32 tick = 1; tick <= 128; ++tick)
        manager->OnTick(tick);
    EXPECT_TRUE(manager->IsResourceCached({kManagerType, 0x10, 0x21}));
    manager->OnTick(129);
    EXPECT_FALSE(manager->IsResourceCached({kManagerType, 0x10, 0x21}));
    EXPECT_TRUE(manager->IsResourceCached(kManagerKey));
    EXPECT_EQ(resourceDeaths, 1);

    // With the last outside reference gone, a purge by hand drops the resource and returns true.
    // The next one finds nothing to drop and returns false.
    kept.Reset();
    EXPECT_TRUE(manager->PurgeResources());
    EXPECT_FALSE(manager->PurgeResources());
    EXPECT_EQ(resourceDeaths, 2);
}

// Segment 2 is in front with one key and segment 1 behind it with two, so the list has 1 + 2 = 3
// entries. A key held by both segments is listed twice, not merged.
TEST_F(ResourceManager, ListsTheKeysOfEverySegmentInSegmentOrder)
{
    const cKWPersistResourceKey other(kOtherType, 0x10, 1);
    manager->AddSegment(NewSegment(1, {kManagerKey, other}));
    manager->AddSegment(NewSegment(2, {kManagerKey}));

    // A null list makes the call create one, which the caller owns and releases once at the end.
    cIKWResourceKeyList* list = nullptr;
    EXPECT_EQ(manager->GetResourceKeyList(&list, nullptr), 3u);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 3u);
    // The front segment first; the test segment lists its keys in key order.
    EXPECT_EQ(*list->GetKey(0), kManagerKey);
    // Segment 1 lists this key first because its type, 0x2026960b, sorts before 0x6534284a.
    EXPECT_EQ(*list->GetKey(1), other);
    EXPECT_EQ(*list->GetKey(2), kManagerKey);

    // The keys are added to a list the caller already has.
    EXPECT_EQ(manager->GetResourceKeyList(&list, kOtherType), 1u);
    // The three keys from the first call stay and one is appended, while the return value above
    // counts just the new one.
    EXPECT_EQ(list->GetCount(), 4u);
    EXPECT_EQ(*list->GetKey(3), other);
    list->Release();

    cKWTypeGroupKeyFilter filter(kManagerType, 0x10);
    // Without a list the call only counts. The filter takes kManagerKey once from each segment and
    // passes over the other key, which has the same group but another type.
    EXPECT_EQ(manager->GetResourceKeyList(nullptr, &filter), 2u);
    EXPECT_EQ(manager->GetResourceKeyListByType(nullptr, 0x99), 0u);
}

TEST_F(ResourceManager, ListsTheCachedKeys)
{
    manager->AddSegment(NewSegment(1, {kManagerKey, {kManagerType, 2, 2}}));
    // The two loads put the keys into the cache, which is what the calls below list; the segment's
    // own list is not asked.
    auto a = Get(kManagerKey);
    auto b = Get({kManagerType, 2, 2});
    cKWRefPtr<cIKWResourceKeyList> list;
    EXPECT_EQ(manager->GetCachedResourceKeyListByType(list.AsOutParam(), kManagerType), 2u);
    EXPECT_TRUE(list->HasKey(kManagerKey));
    cKWTypeGroupKeyFilter filter(kManagerType, 2);
    // Of the two cached keys only the one with group 2 passes the filter.
    EXPECT_EQ(manager->GetCachedResourceKeyList(nullptr, &filter), 1u);
    EXPECT_EQ(manager->GetCachedResourceKeyListByType(nullptr, kOtherType), 0u);
}

TEST_F(ResourceManager, FindsFactoriesByTypeAndRegistersOneClassForSeveralTypes)
{
    cKWRefPtr<cIKWPersistResourceFactory> found;
    ASSERT_TRUE(manager->GetFactoryByType(kManagerType, found.AsOutParam()));
    EXPECT_EQ(found.get(), static_cast<cIKWPersistResourceFactory*>(factory.get()));
    EXPECT_FALSE(manager->GetFactoryByType(kOtherType, found.AsOutParam()));
    // A failed lookup clears the pointer, so a factory found earlier cannot be taken for the
    // answer.
    EXPECT_EQ(found.get(), nullptr);

    factory->types.insert(kOtherType);
    ASSERT_TRUE(manager->RegisterFactory(kFactoryCID, kOtherType, factory));
    ASSERT_TRUE(manager->GetFactory({kOtherType, 0, 0}, found.AsOutParam()));
    cKWRefPtr<cTestResource> resource(new cTestResource);
    resource->SetType(kOtherType);
    EXPECT_TRUE(manager->GetFactoryForResource(resource, found.AsOutParam()));
    EXPECT_FALSE(manager->GetFactoryForResource(nullptr, found.AsOutParam()));

    EXPECT_EQ(manager->GetFactoryCount(), 2u);
    // The same object fills two entries, one for each type, though both were registered under one
    // class id.
    EXPECT_EQ(manager->GetFactoryByIndex(1), static_cast<cIKWPersistResourceFactory*>(factory));
    EXPECT_EQ(manager->GetFactoryByIndex(2), nullptr);
    // The fixture holds one reference and each of the two registrations another. The failed call
    // above left found empty, so it adds none.
    EXPECT_EQ(factory->RefCount(), 3u);

    // Unregistering goes by class id and takes both types at once, which brings the count from 3
    // to 1.
    EXPECT_TRUE(manager->UnregisterFactory(kFactoryCID));
    EXPECT_FALSE(manager->UnregisterFactory(kFactoryCID));
    EXPECT_EQ(factory->RefCount(), 1u);
    EXPECT_FALSE(manager->GetFactoryByType(kManagerType, found.AsOutParam()));
}

TEST_F(ResourceManager, TheFirstFactoryOfATypeServesItUntilItsClassIsUnregistered)
{
    constexpr Uint32 kLaterCID = 0x7e5a1003;
    cKWRefPtr<cTestFactory> later(new cTestFactory({kManagerType}));
    // Registering a second class for a served type succeeds, but it only waits behind the first.
    // It needs its own class id so that unregistering the first leaves it in place.
    ASSERT_TRUE(manager->RegisterFactory(kLaterCID, kManagerType, later));
    cKWRefPtr<cIKWPersistResourceFactory> found;
    ASSERT_TRUE(manager->GetFactoryByType(kManagerType, found.AsOutParam()));
    EXPECT_EQ(found.get(), static_cast<cIKWPersistResourceFactory*>(factory.get()));

    EXPECT_TRUE(manager->UnregisterFactory(kFactoryCID));
    ASSERT_TRUE(manager->GetFactoryByType(kManagerType, found.AsOutParam()));
    EXPECT_EQ(found.get(), static_cast<cIKWPersistResourceFactory*>(later.get()));
}

TEST_F(ResourceManager, CreatesAMissingFactoryThroughTheObjectFactory)
{
    // A null factory asks the manager to make one from the class id. No object factory is set yet,
    // so this fails.
    EXPECT_FALSE(manager->RegisterFactory(kFactoryCID, kOtherType, nullptr));
    cKWRefPtr<cTestFactory> made(new cTestFactory({kOtherType}));
    cStubCOM com(made);
    KWSetCOM(&com);
    EXPECT_TRUE(manager->RegisterFactory(kFactoryCID, kOtherType, nullptr));
    EXPECT_FALSE(manager->RegisterFactory(0x7e5a1002, kOtherType, nullptr));
    // The stub is a local variable, so the global pointer has to be cleared before the test
    // returns.
    KWSetCOM(nullptr);
    // One reference is the test's and one the registration's; making the factory leaves no extra
    // one behind.
    EXPECT_EQ(made->RefCount(), 2u);
}

TEST_F(ResourceManager, SavesAResourceIntoANewOrAnExistingRecord)
{
    // This segment is not added to the manager: SaveResource writes to the segment it is given,
    // registered or not.
    auto segment = NewSegment(1, {kManagerKey});
    cKWRefPtr<cTestResource> resource(new cTestResource);
    resource->SetKey({kManagerType, 7, 7});
    resource->bytes = {5, 6, 7};
    EXPECT_TRUE(manager->SaveResource(resource, {kManagerType, 7, 7}, segment));
    EXPECT_EQ(segment->records[cKWPersistResourceKey(kManagerType, 7, 7)], (cBytes{5, 6, 7}));

    resource->bytes = {8};
    EXPECT_TRUE(manager->SaveResource(resource, kManagerKey, segment));
    // The record held {0, 0x20} before. Saving replaces it whole, so the shorter new content
    // leaves no old byte behind.
    EXPECT_EQ(segment->records[kManagerKey], (cBytes{8}));
    EXPECT_EQ(segment->OpenRecordCount(), 0u);

    // A failed write leaves the record as it was.
    factory->failWrites = true;
    resource->bytes = {9};
    EXPECT_FALSE(manager->SaveResource(resource, kManagerKey, segment));
    EXPECT_EQ(segment->records[kManagerKey], (cBytes{8}));
    // The record was opened and then aborted, which is what keeps the earlier {8}.
    EXPECT_EQ(segment->aborts, 1);
    EXPECT_EQ(segment->OpenRecordCount(), 0u);
    factory->failWrites = false;

    // The segment refuses the record.
    segment->refuseOpen = true;
    EXPECT_FALSE(manager->SaveResource(resource, kManagerKey, segment));
    segment->refuseOpen = false;

    // A resource without a factory cannot be saved.
    resource->SetType(kOtherType);
    EXPECT_FALSE(manager->SaveResource(resource, {kOtherType, 0, 0}, segment));
    EXPECT_FALSE(manager->SaveResource(nullptr, kManagerKey, segment));
}

TEST_F(ResourceManager, SavesCachedResourcesByKey)
{
    manager->AddSegment(NewSegment(1, {kManagerKey, {kManagerType, 1, 1}}));
    // The target stays outside the manager, so the resources have to come from segment 1, where
    // their keys are first looked up.
    auto target = NewSegment(2, {});
    cKWRefPtr<cKWResourceKeyList> keys(new cKWResourceKeyList);
    keys->AddKey(kManagerKey);
    keys->AddKey({kManagerType, 1, 1});
    EXPECT_TRUE(manager->SaveResources(*keys, target));
    EXPECT_EQ(target->records.size(), 2u);
    EXPECT_EQ(target->records[kManagerKey], (cBytes{0, 0x20}));

    // Every key is tried; one that cannot be had fails the whole.
    keys->AddKey({kManagerType, 9, 9});
    // Emptied so that the count below shows just what this call wrote: two records, despite the
    // false result.
    target->records.clear();
    EXPECT_FALSE(manager->SaveResources(*keys, target));
    EXPECT_EQ(target->records.size(), 2u);
}

TEST_F(ResourceManager, FindsSegmentsByIdAndByKey)
{
    auto first = NewSegment(1, {kManagerKey});
    auto second = NewSegment(2, {});
    manager->AddSegment(first);
    manager->AddSegment(second);
    EXPECT_TRUE(manager->DoesRecordExist(kManagerKey));
    EXPECT_FALSE(manager->DoesRecordExist({1, 1, 1}));

    cKWRefPtr<cIKWDBSegment> found;
    ASSERT_TRUE(manager->FindSegmentByID(1, found.AsOutParam()));
    EXPECT_EQ(found.get(), static_cast<cIKWDBSegment*>(first.get()));
    EXPECT_FALSE(manager->FindSegmentByID(3, found.AsOutParam()));
    EXPECT_EQ(found.get(), nullptr);
    // Segment 2 was added later and is asked first. It lacks the key, so the search goes on to
    // segment 1.
    ASSERT_TRUE(manager->FindSegmentForKey(kManagerKey, found.AsOutParam()));
    EXPECT_EQ(found.get(), static_cast<cIKWDBSegment*>(first.get()));
    EXPECT_FALSE(manager->FindSegmentForKey({1, 1, 1}, found.AsOutParam()));
    EXPECT_EQ(found.get(), nullptr);
    EXPECT_EQ(manager->GetSegmentByIndex(2), nullptr);
}

TEST_F(ResourceManager, CopiesSegmentsOutAndWalksThemFrontToBack)
{
    auto first = NewSegment(1, {});
    auto second = NewSegment(2, {});
    manager->AddSegment(first);
    manager->AddSegment(second);

    Uint32 count = 0;
    // Without an array the call only counts, and both the result and the count give the total.
    EXPECT_EQ(manager->GetSegments(nullptr, count), 2u);
    EXPECT_EQ(count, 2u);
    cIKWDBSegment* copied[2] = {};
    // On the way in, count is the room in the array; on the way out, the number copied. The result
    // is still the total of 2, so a caller can tell that the array was too small.
    count = 1;
    EXPECT_EQ(manager->GetSegments(copied, count), 2u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(copied[0], static_cast<cIKWDBSegment*>(second.get()));
    // The test, the manager and the copied array each hold one reference. A caller must release
    // every pointer copied out.
    EXPECT_EQ(second->RefCount(), 3u);
    copied[0]->Release();

    // The walk stops when the callback says so, and the callback may change the segments.
    struct cWalk
    {
        cIKWPersistResourceManager* manager;
        std::vector<Uint32> seen;
    } walk{manager, {}};
    // The lambda captures nothing, so its state travels through the context pointer. Removing the
    // segment does not destroy it, because the test still holds a reference.
    manager->ForEachSegment(
        [](cIKWDBSegment* segment, void* context)
        {
            auto* w = static_cast<cWalk*>(context);
            w->seen.push_back(segment->GetSegmentID());
            w->manager->RemoveSegment(segment);
            return false;
        },
        &walk);
    // Segment 1 is still registered but was not visited: returning false ended the walk after the
    // front segment.
    EXPECT_EQ(walk.seen, std::vector<Uint32>{2});
    EXPECT_EQ(_SegmentIDs(*manager), std::vector<Uint32>{1});
}

TEST_F(ResourceManager, OpensAndClosesRecordsOfTheSegmentThatHoldsTheKey)
{
    auto segment = NewSegment(1, {kManagerKey});
    manager->AddSegment(segment);
    cIKWDBRecord* record = reinterpret_cast<cIKWDBRecord*>(1);
    EXPECT_FALSE(manager->OpenRecord({1, 1, 1}, &record, false));
    EXPECT_EQ(record, nullptr);

    ASSERT_TRUE(manager->OpenRecord(kManagerKey, &record, true));
    EXPECT_EQ(record->GetOpenMode(), kKWDBRecordModeReadWrite);
    ASSERT_TRUE(record->Write("z", 1));
    EXPECT_TRUE(manager->CloseRecord(kManagerKey, record));
    EXPECT_EQ(record, nullptr);
    // One byte was written over {0, 0x20}. Opening for writing keeps the rest of the record, while
    // SaveResource above replaces it.
    EXPECT_EQ(segment->records[kManagerKey], (cBytes{'z', 0x20}));
    EXPECT_EQ(segment->OpenRecordCount(), 0u);
    // The first close set the pointer to null, so a repeated close is refused.
    EXPECT_FALSE(manager->CloseRecord(kManagerKey, record));

    ASSERT_TRUE(manager->OpenRecord(kManagerKey, &record, false));
    EXPECT_EQ(record->GetOpenMode(), kKWDBRecordModeRead);
    EXPECT_TRUE(manager->CloseRecord(kManagerKey, record));
}

// Shutdown takes the fixture's factory away along with the default cache, which is why the test
// registers it again before it loads anything.
TEST_F(ResourceManager, ACacheThatRefusesAKeyLeavesItToTheNextCache)
{
    // The default cache comes first and accepts every key; a manager without it shows the order.
    manager->Shutdown();
    cKWRefPtr<cKWPersistResourceCache> narrow(new cKWPersistResourceCache);
    // This cache takes only kOtherType. Being added first it is also asked first, so kManagerType
    // has to pass it to reach the wide one.
    narrow->SetKeyFilter(cKWRefPtr<cKWTypeKeyFilter>(new cKWTypeKeyFilter(kOtherType)));
    cKWRefPtr<cKWPersistResourceCache> wide(new cKWPersistResourceCache);
    EXPECT_TRUE(manager->AddCache(narrow));
    EXPECT_FALSE(manager->AddCache(narrow));
    EXPECT_TRUE(manager->AddCache(wide));

    for (Uint32 type : {kManagerType, kOtherType})
    {
        cKWRefPtr<cTestResource> resource(new cTestResource);
        resource->SetKey({type, 1, 1});
        EXPECT_TRUE(manager->AddResource(resource));
    }
    EXPECT_TRUE(narrow->HasResource({kOtherType, 1, 1}));
    EXPECT_FALSE(narrow->HasResource({kManagerType, 1, 1}));
    EXPECT_TRUE(wide->HasResource({kManagerType, 1, 1}));
    EXPECT_TRUE(manager->IsResourceCached({kManagerType, 1, 1}));

    EXPECT_TRUE(manager->RemoveCache(narrow));
    EXPECT_FALSE(manager->RemoveCache(narrow));
    // The resource went with the removed cache; no copy of it was left in the wide one.
    EXPECT_FALSE(manager->IsResourceCached({kOtherType, 1, 1}));

    // Without a cache that takes the key the resource is still handed out, uncached.
    EXPECT_TRUE(manager->RemoveCache(wide));
    cKWRefPtr<cTestResource> loose(new cTestResource);
    loose->SetKey({kManagerType, 2, 2});
    EXPECT_FALSE(manager->AddResource(loose));
    ASSERT_TRUE(manager->RegisterFactory(kFactoryCID, kManagerType, factory));
    manager->AddSegment(NewSegment(1, {kManagerKey}));
    EXPECT_TRUE(Get(kManagerKey));
    EXPECT_FALSE(manager->IsResourceCached(kManagerKey));
    // With no cache to hold it, the resource died with the pointer Get returned. The resources
    // made above carry no counter, so this one death is the loaded resource.
    EXPECT_EQ(resourceDeaths, 1);
}

TEST_F(ResourceManager, ShutdownDropsCachesFactoriesAndSegments)
{
    // Neither the segment nor the resource loaded below is kept by the test, so the death counters
    // show that Shutdown dropped the last references.
    manager->AddSegment(NewSegment(1, {kManagerKey}));
    Get(kManagerKey);
    EXPECT_TRUE(manager->Shutdown());
    EXPECT_EQ(segmentDeaths, 1);
    EXPECT_EQ(resourceDeaths, 1);
    EXPECT_EQ(manager->GetFactoryCount(), 0u);
    EXPECT_EQ(factory->RefCount(), 1u);
    EXPECT_EQ(manager->GetSegmentCount(), 0u);
    EXPECT_FALSE(Get(kManagerKey));
}

TEST_F(ResourceManager, AnswersTheManagerServiceAndBaseIds)
{
    void* out = nullptr;
    ASSERT_TRUE(manager->QueryInterface(kKWPersistResourceManagerIID, &out));
    // A void pointer must be cast back to the very interface that was asked for, since the
    // manager's bases may lie at different addresses.
    EXPECT_EQ(out, static_cast<cIKWPersistResourceManager*>(manager.get()));
    static_cast<cIKWPersistResourceManager*>(out)->Release();
    ASSERT_TRUE(manager->QueryInterface(kKWSystemServiceIID, &out));
    auto* service = static_cast<cIKWSystemService*>(out);
    EXPECT_EQ(service->GetServiceID(), kKWPersistResourceManagerServiceID);
    EXPECT_EQ(service->GetServicePriority(), kKWPersistResourceManagerPriority);
    service->Release();
    ASSERT_TRUE(manager->QueryInterface(kKWUnknownIID, &out));
    static_cast<cIKWUnknown*>(out)->Release();
    // Points to itself as a value that cannot be mistaken for a result. A failed QueryInterface
    // leaves the pointer alone, whereas GetResource sets it to null.
    void* untouched = &untouched;
    EXPECT_FALSE(manager->QueryInterface(kKWDBSegmentIID, &untouched));
    EXPECT_EQ(untouched, &untouched);
}

TEST(ResDBDirector, StartingAddsTheManagerToTheFrameWorksServicesAndTicks)
{
    cKWFrameWork frameWork;
    // Set before OnStart so that the director finds a framework to add the manager to.
    KWSetFrameWork(&frameWork);
    cKWResDBCOMDirector* director = KWGetResDBCOMDirector();
    EXPECT_EQ(director->GetDirectorID(), 0xc3caec3bu);
    ASSERT_TRUE(director->OnStart(nullptr));
    {
        // Finds the running manager by itself. The inner scope gives the references back before
        // the framework goes.
        cKWPersistResourceManagerPtr manager;
        ASSERT_TRUE(manager);
        cKWRefPtr<cIKWPersistResourceManager> same;
        ASSERT_TRUE(GetResourceManagerService(same));
        EXPECT_EQ(same.get(), manager.get());

        // The framework's ticks reach the caches.
        cKWRefPtr<cTestResource> resource(new cTestResource);
        resource->SetKey({1, 1, 1});
        manager->AddResource(resource);
        // Leaves the cache as the only holder; otherwise the purge would have to keep the
        // resource.
        resource.Reset();
        manager->SetAutoPurge(true);
        // A service is ticked once in every kKWDefaultTickPeriod framework ticks, so this makes
        // the 129 service ticks that the purge needs.
        for (Uint32 pass = 0; pass < 129 * kKWDefaultTickPeriod; ++pass)
            frameWork.Tick();
        EXPECT_FALSE(manager->IsResourceCached({1, 1, 1}));

        void* list = nullptr;
        ASSERT_TRUE(director->GetClassObject(kKWResourceKeyListCID, kKWResourceKeyListIID, &list));
        static_cast<cIKWResourceKeyList*>(list)->Release();
        void* compressor = nullptr;
        ASSERT_TRUE(director->GetClassObject(kKWRecordCompressorClassID, kKWRecordCompressorIID,
                                             &compressor));
        static_cast<cIKWRecordCompressor*>(compressor)->Release();
    }
    // A second start finds the service in place.
    EXPECT_FALSE(director->OnStart(nullptr));
    KWSetFrameWork(nullptr);
}
