/*
 * Tests a property whose value is an object named by a resource key. Setting a key loads nothing
 * by itself; the object is looked up in the fixture's database when the value is asked for, and is
 * then kept. Setting a resource or a value works the other way, and the property takes its key
 * from the object. Reference counts show what the property owns at each step.
 */
#include "resdb/cKWResourceKeyProperty.h"
#include "tests/resdb/ExemplarFixture.h"
#include "util/cKWRefCount.h"
#include "util/cPXFixedSizePool.h"

#include <gtest/gtest.h>

namespace
{

const cKWPersistResourceKey kTarget = ExemplarKey(0x51);

class ResourceKeyProperty : public cExemplarDatabase
{
protected:
    ResourceKeyProperty()
    {
        // Stores a record under the target key so that lookups of it succeed. The member
        // initializer below has already run, so the property exists by the time its id is set.
        segment->Put(kTarget, BinaryRecord("EQZB1###", {}, 0, {}));
        property->SetPropertyID(0x99);
    }

    cKWRefPtr<cKWResourceKeyProperty> property{new cKWResourceKeyProperty};
};

} // namespace

TEST_F(ResourceKeyProperty, StartsAsAnObjectValueWithoutObject)
{
    const cKWResourceKeyProperty& stored = *property;
    EXPECT_EQ(stored.GetPropertyValue()->GetType(), cKWVariant::kTypeObject);
    EXPECT_EQ(stored.GetPropertyValue()->GetUnknown(), nullptr);
    cKWPersistResourceKey key(1, 2, 3);
    property->GetKey(key);
    // The preset 1, 2, 3 is overwritten, which shows that the property reports an empty key rather
    // than leaving the argument alone.
    EXPECT_EQ(key, cKWPersistResourceKey());
    EXPECT_EQ(property->GetPropertyID(), 0x99u);
    EXPECT_EQ(property->GetRefCount(), 1u);

    // Every interface shares one count.
    struct cCase
    {
        Uint32 iid;
        void* expected;
    };
    // The expected pointers are cast to each interface, as the addresses of different bases of one
    // object can differ. The variant's id answers with the property's own value object.
    const cCase cases[] = {
        {kKWUnknownIID, static_cast<cIKWProperty*>(property.get())},
        {kKWPropertyIID, static_cast<cIKWProperty*>(property.get())},
        {kKWResourceKeyPropertyIID, static_cast<cIKWResourceKeyProperty*>(property.get())},
        {kKWVariantIID, static_cast<cKWVariant*>(property->GetPropertyValue())},
        {kKWPersistResourceIID, static_cast<cIKWPersistResource*>(property.get())},
    };
    for (const cCase& c : cases)
    {
        void* out = nullptr;
        ASSERT_TRUE(property->QueryInterface(c.iid, &out)) << c.iid;
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(property->GetRefCount(), 2u);
        // Must bring the shared count back to 1 whichever interface it goes through, or the next
        // case would see 3 instead of 2.
        static_cast<cIKWUnknown*>(out)->Release();
    }
    void* out = nullptr;
    EXPECT_FALSE(property->QueryInterface(kKWExemplarIID, &out));
    EXPECT_EQ(KWResourceKeyPropertyPool().GetBlocksPerPage(), 72u);
}

TEST_F(ResourceKeyProperty, ResolvesItsKeyOnceAndKeepsWhatItHolds)
{
    ASSERT_TRUE(property->SetKey(kTarget));
    cKWVariant* value = property->GetPropertyValue();
    auto target = GetExemplar(kTarget);
    ASSERT_TRUE(target);
    cIKWExemplar* held = nullptr;
    ASSERT_TRUE(value->QueryObject(kKWExemplarIID, reinterpret_cast<void**>(&held)));
    // The same address means that the property and the database share one object instead of each
    // loading a copy.
    EXPECT_EQ(held, target.get());
    held->Release();

    // A new key does not replace the object held.
    property->SetKey(ExemplarKey(0x52));
    EXPECT_EQ(
        property->GetPropertyValue()->QueryObject(kKWExemplarIID, reinterpret_cast<void**>(&held)),
        true);
    EXPECT_EQ(held, target.get());
    held->Release();
}

TEST_F(ResourceKeyProperty, AKeyThatCannotBeResolvedIsAskedForAgain)
{
    property->SetKey(ExemplarKey(0x52));
    EXPECT_EQ(property->GetPropertyValue()->GetUnknown(), nullptr);
    // Asked twice on purpose: a failed lookup must not be remembered as the answer.
    EXPECT_EQ(property->GetPropertyValue()->GetUnknown(), nullptr);
    segment->Put(ExemplarKey(0x52), BinaryRecord("EQZB1###", {}, 0, {}));
    // The key was not set again; storing the record is enough for the next access to find the
    // object.
    EXPECT_NE(property->GetPropertyValue()->GetUnknown(), nullptr);
}

TEST_F(ResourceKeyProperty, TakesOnlyPersistentResources)
{
    EXPECT_FALSE(property->SetResource(nullptr));
    auto target = Get<cIKWPersistResource>(kTarget, kKWPersistResourceIID);
    ASSERT_TRUE(target);
    ASSERT_TRUE(property->SetResource(target));
    cKWPersistResourceKey key;
    // The key was never set by hand, so it comes from the resource.
    property->GetKey(key);
    EXPECT_EQ(key, kTarget);
    // Taken while the property holds the target, as the baseline for the release checked further
    // down.
    const Uint32 held = target->GetRefCount();

    // Counted like any other object but not a persistent resource, so the property has to refuse
    // it just as it refuses the number.
    cKWRefPtr<cKWRefCount> plain(new cKWRefCount);
    EXPECT_FALSE(property->SetPropertyValue(cKWVariant(Uint32(5))));
    EXPECT_FALSE(property->SetPropertyValue(cKWVariant(static_cast<cIKWUnknown*>(plain))));
    // Neither refused value may disturb the resource already held.
    EXPECT_EQ(property->GetPropertyValue()->GetUnknown(), static_cast<cIKWUnknown*>(target.get()));

    cKWRefPtr<cKWExemplar> other(new cKWExemplar);
    other->SetKey(ExemplarKey(0x53));
    EXPECT_TRUE(property->SetPropertyValue(
        cKWVariant(static_cast<cIKWUnknown*>(static_cast<cIKWExemplar*>(other.get())))));
    property->GetKey(key);
    EXPECT_EQ(key, ExemplarKey(0x53));
    // Taking the new object releases exactly the one reference the property had on the old one.
    EXPECT_EQ(target->GetRefCount(), held - 1);

    // The property keeps the resource for its lifetime.
    property.Reset();
    // Destroying the property gives back its reference, leaving only the test's own.
    EXPECT_EQ(other->GetRefCount(), 1u);
}
