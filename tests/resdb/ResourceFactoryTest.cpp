/*
 * Tests the base classes for resources and resource factories through the in-memory test types.
 * Creation runs from a record through the factory's instance creation and its read into a finished
 * resource that carries the record's key. The failure tests break that path at different steps and
 * check that the out pointer is untouched and that no half-made resource survives. Writing, the
 * key setters and the reference counting are checked on their own.
 */
#include "tests/resdb/ResDBTestSupport.h"

#include <gtest/gtest.h>

namespace
{

constexpr Uint32 kType = 0x1234;
const cKWPersistResourceKey kKey(kType, 0x56, 0x78);

// A record that offers no typed access.
class cUntypedRecord : public cKWDBRecord
{
public:
    cUntypedRecord() : cKWDBRecord(kKey, nullptr) {}
    bool Read(void*, Uint32) override { return false; }
    bool Write(const void*, Uint32) override { return false; }
    Uint32 GetSize() override { return 0; }
    bool SetSize(Uint32) override { return false; }
    Uint32 GetPosition() override { return 0; }
    bool Seek(Uint32) override { return false; }
    bool SeekRelative(Sint32) override { return false; }
};

struct ResourceFactory : ::testing::Test
{
    // Declared first and so destroyed last, because resources still add to it as they die.
    std::atomic<int> resourceDeaths{0};
    cKWRefPtr<cTestFactory> factory{new cTestFactory({kType}, &resourceDeaths)};
    cKWRefPtr<cTestRecord> record{new cTestRecord(kKey, nullptr, true, {1, 2, 3})};
};

} // namespace

TEST(PersistResource, StartsEmptyAndCountsInterlocked)
{
    std::atomic<int> deaths{0};
    auto* resource = new cTestResource(&deaths);
    // A new object has no owner yet, so the first successful query brings the count to 1, not 2.
    EXPECT_EQ(resource->GetRefCount(), 0u);
    cKWPersistResourceKey key(1, 1, 1);
    // The getter returns the address of the key passed in, after overwriting 1, 1, 1 with the
    // empty key of a resource that was never given one.
    EXPECT_EQ(resource->GetKey(key), &key);
    EXPECT_EQ(key, cKWPersistResourceKey());

    void* out = nullptr;
    ASSERT_TRUE(resource->QueryInterface(kKWPersistResourceIID, &out));
    EXPECT_EQ(out, static_cast<cIKWPersistResource*>(resource));
    EXPECT_EQ(resource->GetRefCount(), 1u);
    void* untouched = &untouched;
    EXPECT_FALSE(resource->QueryInterface(kKWDBRecordIID, &untouched));
    // A refused query neither writes the pointer nor adds a reference; the next AddRef therefore
    // gives 2.
    EXPECT_EQ(untouched, &untouched);

    EXPECT_EQ(resource->AddRef(), 2u);
    EXPECT_EQ(resource->Release(), 1u);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(resource->Release(), 0u);
    EXPECT_EQ(deaths, 1);
}

TEST(PersistResource, EachKeySetterChangesOnlyItsWord)
{
    cKWRefPtr<cTestResource> resource(new cTestResource);
    ASSERT_TRUE(resource->SetKey({1, 2, 3}));
    // Only the type changes here: the group read back is still 2, and the instance is still 3
    // after the group is set.
    EXPECT_TRUE(resource->SetType(10));
    EXPECT_EQ(resource->GetType(), 10u);
    EXPECT_EQ(resource->GetGroup(), 2u);
    EXPECT_TRUE(resource->SetGroup(20));
    EXPECT_EQ(resource->GetInstance(), 3u);
    EXPECT_TRUE(resource->SetInstance(30));
    cKWPersistResourceKey key;
    resource->GetKey(key);
    EXPECT_EQ(key, cKWPersistResourceKey(10, 20, 30));
}

TEST_F(ResourceFactory, CreatesFromARecordThroughThePlainOrTheHintedCreation)
{
    struct cCase
    {
        Uint32 hint1, hint2;
        bool hinted;
    };
    // Either hint being nonzero is enough to choose the hinted creation; only 0, 0 takes the plain
    // one.
    const cCase cases[] = {{0, 0, false}, {5, 0, true}, {0, 7, true}, {1, 2, true}};
    for (const cCase& c : cases)
    {
        // The factory is shared by all cases and its counters keep growing, so each case compares
        // differences.
        const int plain = factory->plainCreations;
        const int hinted = factory->hintedCreations;
        // The previous case read all 3 bytes and left the position at 3, where another full read
        // would fail.
        record->position = 0;
        void* out = nullptr;
        ASSERT_TRUE(factory->CreateResource(record, kTestResourceIID, &out, c.hint1, c.hint2));
        cKWRefPtr<cTestResource> resource;
        // Attach takes over the reference that came with the out pointer without adding one, which
        // is why the count below is 1.
        resource.Attach(static_cast<cTestResource*>(out));
        EXPECT_EQ(factory->plainCreations - plain, c.hinted ? 0 : 1);
        EXPECT_EQ(factory->hintedCreations - hinted, c.hinted ? 1 : 0);
        if (c.hinted)
        {
            EXPECT_EQ(factory->lastHints[0], c.hint1);
            EXPECT_EQ(factory->lastHints[1], c.hint2);
        }
        EXPECT_EQ(resource->bytes, (cBytes{1, 2, 3}));
        EXPECT_EQ(resource->GetRefCount(), 1u);
        cKWPersistResourceKey key;
        resource->GetKey(key);
        // The factory's read copies only bytes, so the key was set by CreateResource from the
        // record.
        EXPECT_EQ(key, kKey);
    }
}

TEST_F(ResourceFactory, ARefusedTypeFailsBeforeReadingAndLeavesOutAlone)
{
    // With no types served, creation itself fails; the read counter staying at 0 shows the record
    // was not touched.
    factory->types.clear();
    void* untouched = &untouched;
    EXPECT_FALSE(factory->CreateResource(record, kTestResourceIID, &untouched));
    EXPECT_EQ(untouched, &untouched);
    EXPECT_EQ(factory->reads, 0);
}

TEST_F(ResourceFactory, AResourceTheRecordCannotFillIsDestroyedBeforeTheFailure)
{
    factory->failReads = true;
    void* untouched = &untouched;
    EXPECT_FALSE(factory->CreateResource(record, kTestResourceIID, &untouched));
    EXPECT_EQ(untouched, &untouched);
    // The resource had been created before its read failed, so its death has to show here.
    EXPECT_EQ(resourceDeaths, 1);

    // Reading works again, so the next failure comes from the record's lack of typed access.
    factory->failReads = false;
    cKWRefPtr<cUntypedRecord> untyped(new cUntypedRecord);
    EXPECT_FALSE(factory->CreateResource(untyped, kTestResourceIID, &untouched));
    EXPECT_EQ(resourceDeaths, 2);
}

TEST_F(ResourceFactory, AResourceThatRefusesTheInterfaceIsNotHandedOut)
{
    void* untouched = &untouched;
    // The resource does not answer this id. Its counted death shows that one was made and then
    // released instead of leaking.
    EXPECT_FALSE(factory->CreateResource(record, kKWDBRecordIID, &untouched));
    EXPECT_EQ(untouched, &untouched);
    EXPECT_EQ(resourceDeaths, 1);
}

TEST_F(ResourceFactory, WritesThroughTheTypedRecord)
{
    cKWRefPtr<cTestResource> resource(new cTestResource);
    resource->bytes = {9, 8};
    // Starts empty, so the two bytes found afterwards can only come from the write.
    auto written = cKWRefPtr<cTestRecord>(new cTestRecord(kKey, nullptr, true));
    EXPECT_TRUE(factory->Write(resource, written));
    EXPECT_EQ(written->bytes, (cBytes{9, 8}));
    cKWRefPtr<cUntypedRecord> untyped(new cUntypedRecord);
    // Both directions refuse a record without typed access and report it by returning false.
    EXPECT_FALSE(factory->Write(resource, untyped));
    EXPECT_FALSE(factory->Read(resource, untyped));
}

TEST(PersistResourceFactory, AnswersItsIdsAndDiesAtTheLastRelease)
{
    int deaths = 0;
    // Serves no types, since only identity and lifetime matter here. The two successful queries in
    // the loop bring the count from 0 to 2.
    auto* factory = new cTestFactory({});
    factory->deaths = &deaths;
    for (Uint32 iid : {kKWPersistResourceFactoryIID, kKWUnknownIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(factory->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIKWPersistResourceFactory*>(factory));
    }
    void* untouched = &untouched;
    EXPECT_FALSE(factory->QueryInterface(kKWPersistResourceIID, &untouched));
    // A result of 1 also shows that the refused query added no reference.
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(deaths, 1);
}
