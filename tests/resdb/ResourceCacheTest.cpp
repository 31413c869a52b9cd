/*
 * Checks the cache's ownership rules by counting references and destructor calls. Resources are
 * added under a key, mostly with the cache as sole owner, and then looked up, removed, purged or
 * listed. A shared death counter shows when a resource really went away, and reference counts show
 * that refused calls keep nothing. The later tests cover the tick-driven purge, the key filter and
 * the cache's own lifetime.
 */
#include "resdb/cKWPersistResourceCache.h"
#include "resdb/cKWResourceKeyList.h"
#include "resdb/cKWTypeKeyFilter.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <gtest/gtest.h>

namespace
{

struct ResourceCache : ::testing::Test
{
    // Made with one reference, as the manager holds it.
    cKWRefPtr<cKWPersistResourceCache> cache{new cKWPersistResourceCache};
    std::atomic<int> deaths{0};

    // Caches a new resource and keeps no other reference to it.
    cTestResource* Cache(const cKWPersistResourceKey& key)
    {
        cKWRefPtr<cTestResource> resource(new cTestResource(&deaths));
        EXPECT_TRUE(cache->AddResource(key, resource));
        // The local reference ends here, so the pointer is valid only while the cache, or a
        // reference the test takes at once, keeps the resource alive.
        return resource.get();
    }
};

// Removes another key from the cache while it is destroyed.
class cRemovingResource : public cTestResource
{
public:
    cRemovingResource(cIKWPersistResourceCache* cache, cKWPersistResourceKey other,
                      std::atomic<int>* deaths)
        : cTestResource(deaths), mpCache(cache), mOther(other)
    {
    }

protected:
    // Calls back into the cache while the cache may be in the middle of releasing this object. The
    // cache pointer is not counted, so the cache must outlive the resource.
    ~cRemovingResource() override { mpCache->RemoveResource(mOther); }

private:
    cIKWPersistResourceCache* mpCache;
    cKWPersistResourceKey mOther;
};

} // namespace

TEST_F(ResourceCache, FindsWhatItHoldsWithANewReferenceAndNeverReplacesIt)
{
    cTestResource* first = Cache({1, 2, 3});
    cKWPersistResourceKey key;
    // The key was never set on the resource by the test; adding it to the cache did that.
    first->GetKey(key);
    EXPECT_EQ(key, cKWPersistResourceKey(1, 2, 3));

    cKWRefPtr<cTestResource> second(new cTestResource(&deaths));
    EXPECT_FALSE(cache->AddResource({1, 2, 3}, second));
    // A refused add must not keep a reference: only the test's own remains.
    EXPECT_EQ(second->GetRefCount(), 1u);

    cIKWPersistResource* found = nullptr;
    ASSERT_TRUE(cache->FindResource({1, 2, 3}, &found));
    EXPECT_EQ(found, first);
    // One reference is the cache's and the other came with the lookup, so the test has to release
    // it.
    EXPECT_EQ(first->GetRefCount(), 2u);
    found->Release();

    // Preset to a known pointer to show that a miss leaves the out parameter alone.
    cIKWPersistResource* untouched = second;
    EXPECT_FALSE(cache->FindResource({1, 2, 4}, &untouched));
    EXPECT_EQ(untouched, second.get());
    EXPECT_FALSE(cache->AddResource({5, 5, 5}, nullptr));
}

TEST_F(ResourceCache, RemoveAndClearReleaseTheCachedResources)
{
    Cache({1, 1, 1});
    Cache({2, 2, 2});
    EXPECT_TRUE(cache->HasResource({1, 1, 1}));
    EXPECT_TRUE(cache->RemoveResource({1, 1, 1}));
    EXPECT_FALSE(cache->HasResource({1, 1, 1}));
    EXPECT_FALSE(cache->RemoveResource({1, 1, 1}));
    // The cache held the only reference, so removal destroyed the first resource; the second goes
    // with Clear.
    EXPECT_EQ(deaths, 1);
    cache->Clear();
    EXPECT_FALSE(cache->HasResource({2, 2, 2}));
    EXPECT_EQ(deaths, 2);
}

TEST_F(ResourceCache, PurgeReleasesOnlyWhatNobodyElseHolds)
{
    Cache({1, 0, 1});
    // This second reference is what protects the resource from the purge.
    cKWRefPtr<cIKWPersistResource> kept(Cache({1, 0, 2}));
    EXPECT_TRUE(cache->Purge());
    EXPECT_EQ(deaths, 1);
    // Repeating the purge shows that a resource in use does not wear out over many passes, and
    // that a purge which frees nothing returns false.
    for (int pass = 0; pass < 20; ++pass)
        EXPECT_FALSE(cache->Purge());
    EXPECT_TRUE(cache->HasResource({1, 0, 2}));
    EXPECT_FALSE(cache->HasResource({1, 0, 1}));
}

TEST_F(ResourceCache, PurgeTakesFurtherPassesForResourcesThatHeldOthers)
{
    // A chain: each resource holds the next, so each pass frees one more.
    cKWRefPtr<cTestResource> previous;
    for (Uint32 i = 0; i < 3; ++i)
    {
        cTestResource* resource = Cache({1, 0, i});
        // Takes a reference of its own. After the loop, resource 2 holds 1 and 1 holds 0, so 0 and
        // 1 have two owners each and 2 has the cache and the local pointer.
        resource->held = previous.get();
        previous = resource;
    }
    // Leaves the cache as sole owner of resource 2, the only one the first pass can free. Its
    // death drops resource 1 to one owner, and so on.
    previous.Reset();
    EXPECT_TRUE(cache->PurgeOnce());
    EXPECT_EQ(deaths, 1);
    // Purge repeats its passes, so one call frees the remaining two.
    EXPECT_TRUE(cache->Purge());
    EXPECT_EQ(deaths, 3);
}

TEST_F(ResourceCache, ADestructorMayRemoveAnotherResourceDuringAPurge)
{
    // The test keeps a reference, so the purge alone would leave this entry in the cache; only the
    // remover's destructor can take it out.
    cKWRefPtr<cTestResource> other(new cTestResource(&deaths));
    ASSERT_TRUE(cache->AddResource({2, 0, 0}, other));
    cKWRefPtr<cRemovingResource> remover(new cRemovingResource(cache, {2, 0, 0}, &deaths));
    ASSERT_TRUE(cache->AddResource({1, 0, 0}, remover));
    remover.Reset();
    EXPECT_TRUE(cache->Purge());
    EXPECT_FALSE(cache->HasResource({2, 0, 0}));
    // Only the remover died. The other resource lost the cache's reference and lives on through
    // the test's.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(other->GetRefCount(), 1u);
}

TEST_F(ResourceCache, AutoPurgeRunsOnEvery129thTick)
{
    EXPECT_FALSE(cache->IsAutoPurge());
    Cache({1, 0, 0});
    // With automatic purging off, ticks free nothing, however many there are.
    for (Uint32 tick = 1; tick <= 300; ++tick)
        EXPECT_TRUE(cache->Tick(tick));
    EXPECT_EQ(deaths, 0);

    cache->SetAutoPurge(true);
    EXPECT_TRUE(cache->IsAutoPurge());
    // The 300 earlier ticks must not count towards the first purge: 128 more still free nothing,
    // and the next one does.
    for (Uint32 tick = 1; tick <= 128; ++tick)
        cache->Tick(tick);
    EXPECT_EQ(deaths, 0);
    cache->Tick(129);
    EXPECT_EQ(deaths, 1);

    // A second round shows that counting starts again after a purge.
    Cache({1, 0, 1});
    for (Uint32 tick = 1; tick <= 128; ++tick)
        cache->Tick(tick);
    EXPECT_EQ(deaths, 1);
    cache->Tick(129);
    EXPECT_EQ(deaths, 2);
}

TEST_F(ResourceCache, AKeyFilterDecidesWhichKeysTheCacheAccepts)
{
    EXPECT_TRUE(cache->AcceptsKey({9, 9, 9}));
    EXPECT_EQ(cache->GetKeyFilter(), nullptr);
    cKWRefPtr<cKWTypeKeyFilter> filter(new cKWTypeKeyFilter(7));
    cache->SetKeyFilter(filter);
    // The cache holds its own reference to the filter, which replacing the filter with null gives
    // back.
    EXPECT_EQ(filter->GetRefCount(), 2u);
    EXPECT_EQ(cache->GetKeyFilter(), filter.get());
    EXPECT_TRUE(cache->AcceptsKey({7, 1, 1}));
    EXPECT_FALSE(cache->AcceptsKey({8, 1, 1}));
    cache->SetKeyFilter(nullptr);
    EXPECT_EQ(filter->GetRefCount(), 1u);
    EXPECT_TRUE(cache->AcceptsKey({8, 1, 1}));
}

TEST_F(ResourceCache, ListsTheCachedKeysThatBothFiltersAccept)
{
    std::vector<cKWRefPtr<cIKWPersistResource>> held;
    for (cKWPersistResourceKey key :
         {cKWPersistResourceKey{7, 1, 1}, cKWPersistResourceKey{7, 2, 2},
          cKWPersistResourceKey{8, 1, 3}})
        held.emplace_back(Cache(key));

    cKWRefPtr<cKWResourceKeyList> list(new cKWResourceKeyList);
    EXPECT_EQ(cache->GetResourceKeyListByType(list, 7), 2u);
    EXPECT_EQ(list->GetCount(), 2u);
    EXPECT_TRUE(list->HasKey({7, 1, 1}));
    EXPECT_TRUE(list->HasKey({7, 2, 2}));
    // A null list only counts, and a null filter argument lets all three keys through.
    EXPECT_EQ(cache->GetResourceKeyList(nullptr, nullptr), 3u);

    cache->SetKeyFilter(cKWRefPtr<cKWTypeKeyFilter>(new cKWTypeKeyFilter(8)));
    EXPECT_EQ(cache->GetResourceKeyList(nullptr, nullptr), 1u);
    // Key {7, 1, 1} passes the type asked for but not the cache's own filter for type 8, so
    // nothing is left.
    EXPECT_EQ(cache->GetResourceKeyListByType(nullptr, 7), 0u);
}

TEST(PersistResourceCache, AnswersItsIdsAndReleasesItsResourcesWhenDestroyed)
{
    std::atomic<int> deaths{0};
    // A raw pointer, because the test counts references itself: the object starts at 0 and the two
    // successful queries bring it to 2.
    auto* cache = new cKWPersistResourceCache;
    void* out = nullptr;
    ASSERT_TRUE(cache->QueryInterface(kKWPersistResourceCacheIID, &out));
    ASSERT_TRUE(cache->QueryInterface(kKWUnknownIID, &out));
    // The variable's own address serves as a value that a query would not write by chance.
    void* untouched = &untouched;
    EXPECT_FALSE(cache->QueryInterface(kKWPersistResourceIID, &untouched));
    EXPECT_EQ(untouched, &untouched);
    // The temporary reference ends with this statement, leaving the cache as the resource's only
    // owner.
    cache->AddResource({1, 1, 1}, cKWRefPtr<cTestResource>(new cTestResource(&deaths)));
    EXPECT_EQ(cache->Release(), 1u);
    EXPECT_EQ(cache->Release(), 0u);
    EXPECT_EQ(deaths, 1);
}
