/*
 * Pins down the rules of reference counting: a new object starts at 0, and the Release that brings
 * the count back to 0 destroys a heap object. Copies take the value but count on their own, and a
 * cKWRefPtr holds one reference for as long as it points to an object. Destruction is observed
 * through a counter outside the object, because the object itself cannot be read once it is gone.
 */
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

namespace
{

// Adds one to the caller's counter on destruction. The counter is held by reference, so it must
// outlive the object.
class cCounted : public cKWRefCount
{
public:
    explicit cCounted(int& deaths) : mDeaths(deaths) {}
    ~cCounted() override { ++mDeaths; }

private:
    int& mDeaths;
};

} // namespace

TEST(RefCount, StartsAtZeroAndDiesOnLastRelease)
{
    int deaths = 0;
    auto* object = new cCounted(deaths);
    EXPECT_EQ(object->GetRefCount(), 0u);
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(deaths, 0);
    // The object is gone after this call and may not be touched again.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(deaths, 1);
}

TEST(RefCount, RemoveRefNeverDestroysNorGoesBelowZero)
{
    int deaths = 0;
    // The object lives on the stack, so a RemoveRef that destroyed it at 0 would delete memory
    // that new never gave out.
    cCounted object(deaths);
    object.AddRef();
    EXPECT_EQ(object.RemoveRef(), 0u);
    EXPECT_EQ(object.RemoveRef(), 0u);
    EXPECT_EQ(deaths, 0);
}

TEST(RefCount, QueryAnswersOnlyTheBaseId)
{
    int deaths = 0;
    cKWRefPtr<cCounted> object(new cCounted(deaths));
    // A marker that is never dereferenced; it shows that a refused query leaves the output alone.
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_FALSE(object->QueryInterface(0x42, &out));
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));
    ASSERT_TRUE(object->QueryInterface(kKWUnknownIID, &out));
    // One reference belongs to the smart pointer and one to the query's caller, who must release
    // it or the object would outlive Reset.
    EXPECT_EQ(object->GetRefCount(), 2u);
    static_cast<cIKWUnknown*>(out)->Release();
    object.Reset();
    EXPECT_EQ(deaths, 1);
}

// A copy takes the value, never the count: a count copied from the original would free the copy
// while others still hold it, or never.
TEST(RefCount, ACopyStartsWithItsOwnCount)
{
    struct cValue : cKWRefCount
    {
        int value = 0;
    };
    struct cSecondary : cPXRefCounted
    {
        int value = 0;
    };
    cValue counted;
    cSecondary secondary;
    counted.value = secondary.value = 5;
    for (int i = 0; i < 2; ++i)
    {
        counted.AddRef();
        secondary.AddRef();
    }
    const cValue copy(counted);
    const cSecondary secondaryCopy(secondary);
    EXPECT_EQ(copy.value, 5);
    EXPECT_EQ(copy.GetRefCount(), 0u);
    EXPECT_EQ(secondaryCopy.value, 5);
    EXPECT_EQ(secondaryCopy.GetRefCount(), 0u);

    cValue assigned;
    cSecondary secondaryAssigned;
    // A count of 1 differs both from a fresh object's 0 and from the source's 2, so a reset and a
    // copied count would each show.
    assigned.AddRef();
    secondaryAssigned.AddRef();
    assigned = counted;
    secondaryAssigned = secondary;
    EXPECT_EQ(assigned.value, 5);
    EXPECT_EQ(assigned.GetRefCount(), 1u) << "assignment keeps the target's count";
    EXPECT_EQ(secondaryAssigned.value, 5);
    EXPECT_EQ(secondaryAssigned.GetRefCount(), 1u);
}

// A string or value copied by value from one made on the heap counts on its own and is not
// destroyed by its last Release; the original keeps its count.
TEST(RefCount, ACopyOfAHeapObjectIsNeitherCountedWithItNorFreed)
{
    cPXString* text = cPXString::Create();
    cKWVariant* value = cKWVariant::Create();
    text->FromChar("town");
    value->SetUint32(7);
    // The casts give the list one element type, as the two classes have only the interface in
    // common here.
    for (cIKWUnknown* object : {static_cast<cIKWUnknown*>(text), static_cast<cIKWUnknown*>(value)})
    {
        object->AddRef();
        object->AddRef();
    }
    {
        cPXString textCopy(*text);
        cKWVariant valueCopy(*value);
        cPXString textAssigned;
        cKWVariant valueAssigned;
        textAssigned = *text;
        valueAssigned = *value;
        // All four live on the stack, so their count falls to 0 here without the object being
        // destroyed; their values are still read afterwards.
        for (cIKWUnknown* copy :
             {static_cast<cIKWUnknown*>(&textCopy), static_cast<cIKWUnknown*>(&valueCopy),
              static_cast<cIKWUnknown*>(&textAssigned), static_cast<cIKWUnknown*>(&valueAssigned)})
        {
            EXPECT_EQ(copy->AddRef(), 1u);
            EXPECT_EQ(copy->Release(), 0u);
        }
        EXPECT_STREQ(textCopy.ToChar(), "town");
        EXPECT_STREQ(textAssigned.ToChar(), "town");
        Uint32 number = 0;
        EXPECT_TRUE(valueCopy.GetUint32(number));
        EXPECT_EQ(number, 7u);
    }
    for (cIKWUnknown* object : {static_cast<cIKWUnknown*>(text), static_cast<cIKWUnknown*>(value)})
    {
        // The count is still 2 after the copies have come and gone, so the second Release is the
        // last and frees the original.
        EXPECT_EQ(object->Release(), 1u);
        EXPECT_EQ(object->Release(), 0u);
    }
}

TEST(RefPtr, AssignmentAddsNewBeforeReleasingOld)
{
    int deaths = 0;
    auto* a = new cCounted(deaths);
    cKWRefPtr<cCounted> p(a);
    // The pointer holds the only reference, so releasing before adding would take the count from 1
    // to 0 and destroy the object it is about to keep.
    p = a; // same pointer: nothing changes
    EXPECT_EQ(a->GetRefCount(), 1u);
    cKWRefPtr<cCounted> q(new cCounted(deaths));
    // The first object loses its only reference and dies, while the second is now shared by p and
    // q.
    p = q;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(q->GetRefCount(), 2u);
    p.Reset();
    q.Reset();
    EXPECT_EQ(deaths, 2);
}
