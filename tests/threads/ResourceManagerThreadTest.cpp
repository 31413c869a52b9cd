/*
 * Uses one resource manager from many threads. The fixture registers a factory and adds a segment
 * of sixteen records, each a single byte equal to its key's index, so a getter can tell a wrong
 * resource by its content. Eight threads get these resources, first on their own, then while
 * another thread purges resources and moves a segment about. The last test has a factory call back
 * into the manager from a second thread in the middle of a read.
 */
#include "resdb/cKWPersistResourceManager.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{

constexpr Uint32 kType = 0x6534284a;
constexpr Uint32 kKeyCount = 16;
constexpr int kResourceThreads = 8;
constexpr int kRounds = 200;

cKWPersistResourceKey _Key(Uint32 index)
{
    return {kType, 0x10, index};
}

struct ResourceManagerThreads : ::testing::Test
{
    void SetUp() override
    {
        for (Uint32 i = 0; i < kKeyCount; ++i)
            segment->Put(_Key(i), {static_cast<Uint8>(i)});
        ASSERT_TRUE(manager->RegisterFactory(0x7e5a1001, kType, factory));
        ASSERT_TRUE(manager->AddSegment(segment));
    }

    // The resource of the key, or none.
    cKWRefPtr<cTestResource> Get(Uint32 index)
    {
        void* out = nullptr;
        cKWRefPtr<cTestResource> resource;
        // The reference that comes back through out is handed to the smart pointer, which releases
        // it later. A failed get leaves the pointer empty, and callers test for that.
        if (manager->GetResource(_Key(index), kTestResourceIID, &out, 0, 0))
            resource.Attach(static_cast<cTestResource*>(out));
        return resource;
    }

    cKWRefPtr<cKWPersistResourceManager> manager{new cKWPersistResourceManager};
    cKWRefPtr<cTestFactory> factory{new cTestFactory({kType})};
    cKWRefPtr<cTestSegment> segment{new cTestSegment(1)};
};

} // namespace

TEST_F(ResourceManagerThreads, ThreadsGettingTheSameKeysShareOneObjectPerKey)
{
    // One row for each thread, written by that thread alone and compared after the joins. The
    // pointers are uncounted and serve only as addresses.
    std::vector<std::vector<cIKWPersistResource*>> seen(
        kResourceThreads, std::vector<cIKWPersistResource*>(kKeyCount));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kResourceThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    // 7 and 16 share no factor, so any sixteen rounds in a row visit every key:
                    // thread 0 goes 0, 7, 14, 5 and so on. With 200 rounds no slot of a row stays
                    // null unless a get fails.
                    const Uint32 index = static_cast<Uint32>(round * 7 + t) % kKeyCount;
                    cKWRefPtr<cTestResource> resource = Get(index);
                    if (!resource || resource->bytes != cBytes{static_cast<Uint8>(index)})
                        ++failures;
                    else
                        seen[t][index] = resource.get();
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    // 1600 gets must lead to just 16 reads; a higher count would mean that some key was read more
    // than once.
    EXPECT_EQ(factory->reads, static_cast<int>(kKeyCount));
    for (int t = 1; t < kResourceThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]);
}

TEST_F(ResourceManagerThreads, GettingWhilePurgingListingAndMovingSegmentsStaysSound)
{
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> getters;
    for (int t = 0; t < kResourceThreads; ++t)
    {
        getters.emplace_back(
            [&, t]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    const Uint32 index = static_cast<Uint32>(round + t) % kKeyCount;
                    // This reference keeps the resource alive for the check of its bytes, even if
                    // the other thread purges meanwhile.
                    cKWRefPtr<cTestResource> resource = Get(index);
                    if (!resource || resource->bytes != cBytes{static_cast<Uint8>(index)})
                        ++failures;
                }
            });
    }
    std::thread churn(
        [&]
        {
            // It holds no records, so adding, moving or removing it doesn't change what the
            // getters should find.
            cKWRefPtr<cTestSegment> empty(new cTestSegment(2));
            while (!stop)
            {
                // A purged resource may have to be read again, so this test doesn't count the
                // factory's reads.
                manager->PurgeResources();
                manager->AddSegment(empty);
                manager->AddSegmentToBack(empty);
                manager->GetResourceKeyList(nullptr, nullptr);
                manager->OnTick(1);
                manager->RemoveSegment(empty);
            }
        });
    for (std::thread& thread : getters)
        thread.join();
    // Set only after the getters are joined, so the other thread keeps changing the manager for as
    // long as they run. It finishes its pass and removes the empty segment, which leaves a count
    // of 1.
    stop = true;
    churn.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(manager->GetSegmentCount(), 1u);
    EXPECT_EQ(segment->OpenRecordCount(), 0u);
}

namespace
{

// While it reads a resource, has another thread count it and find it through the manager, and
// waits for that thread: a lock the read held would keep the other thread waiting for good.
class cWaitingFactory : public cTestFactory
{
public:
    using cTestFactory::cTestFactory;

    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override
    {
        std::thread other(
            [this]
            {
                cKWRefPtr<cIKWPersistResourceFactory> found;
                if (manager->GetFactoryByType(kType, found.AsOutParam()) && found.get() == this)
                    ++lookups;
            });
        other.join();
        return cTestFactory::ReadResourceData(resource, record);
    }

    // Must be set before the first get, as ReadResourceData dereferences it.
    cIKWPersistResourceManager* manager = nullptr;
    std::atomic<int> lookups{0};
};

} // namespace

TEST(ResourceFactoryThreads, AReadingFactoryCanBeCountedAndFoundFromOtherThreads)
{
    cKWRefPtr<cKWPersistResourceManager> manager{new cKWPersistResourceManager};
    cKWRefPtr<cWaitingFactory> factory{new cWaitingFactory({kType})};
    factory->manager = manager;
    cKWRefPtr<cTestSegment> segment{new cTestSegment(1)};
    segment->Put(_Key(1), {1});
    ASSERT_TRUE(manager->RegisterFactory(0x7e5a1001, kType, factory));
    ASSERT_TRUE(manager->AddSegment(segment));
    void* out = nullptr;
    ASSERT_TRUE(manager->GetResource(_Key(1), kTestResourceIID, &out, 0, 0));
    // The get passed a reference to the test, which gives it back by hand here.
    static_cast<cTestResource*>(out)->Release();
    EXPECT_EQ(factory->lookups, 1);
    manager->Shutdown();
}
