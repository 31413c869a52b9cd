/*
 * Checks how exemplars and cohorts show their properties through the holder from GetPropertySet.
 * Lookups and the property list read a merged view of the object's own properties and those of its
 * chain of cohorts, while enumeration walks the object's own. The helpers read one value or
 * collect the ids of either view, so a test can compare both after a change. The merged view is
 * stored state: some changes refresh it at once, others stay unseen until RebuildMergedProperties
 * runs, so the order of steps in these tests matters.
 */
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWCohort.h"
#include "resdb/cKWCohortFactory.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWProperty.h"
#include "util/cIKWUnknownList.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A failed lookup is reported with its id but does not stop the test; value starts at 0 so that
// the comparison after it has a defined number.
Uint32 _Value(const cIKWPropertyHolder* set, Uint32 id)
{
    Uint32 value = 0;
    EXPECT_TRUE(GetPropertyUint32(set, id, value)) << "property " << id;
    return value;
}

// Gives the ids of the merged view, inherited ones included. An id held both locally and by a
// cohort appears once.
std::vector<Uint32> _ListedIDs(const cIKWPropertyHolder* set)
{
    std::vector<Uint32> ids;
    cKWRefPtr<cIKWUnknownList> list;
    EXPECT_TRUE(set->GetPropertyList(list.AsOutParam()));
    for (Uint32 i = 0; i < list->GetCount(); ++i)
    {
        cIKWProperty* property = nullptr;
        // A successful query hands out a reference, which the Release below gives back.
        EXPECT_TRUE(KWQuery(list->GetAt(i), kKWPropertyIID, &property));
        ids.push_back(property->GetPropertyID());
        property->Release();
    }
    return ids;
}

// Gives the ids of the object's own properties, leaving out inherited ones. The lambda captures
// nothing and reaches the vector through the context pointer.
std::vector<Uint32> _EnumeratedIDs(const cIKWPropertyHolder* set)
{
    std::vector<Uint32> ids;
    set->EnumProperties(
        [](cIKWProperty* property, void* context)
        { static_cast<std::vector<Uint32>*>(context)->push_back(property->GetPropertyID()); },
        &ids);
    return ids;
}

// A cohort holding one Uint32 property per id, its value the id times the factor.
cKWRefPtr<cKWCohort> _Cohort(std::initializer_list<Uint32> ids, Uint32 factor)
{
    cKWRefPtr<cKWCohort> cohort(new cKWCohort);
    for (Uint32 id : ids)
        SetPropertyUint32(cohort->GetPropertySet(), id, id * factor);
    return cohort;
}

} // namespace

// A granted query must return the address of the matching interface, hence the casts in the table:
// a void pointer keeps no type, and the bases of one object can lie at different addresses.
// kKWUnknownIID is refused here, although cKWDBFileRecord answers it.
TEST(Exemplar, AnswersItsPropertySetResourcePartAndKindOnly)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
    struct cCase
    {
        Uint32 iid;
        void* expected;
    };
    const cCase cases[] = {
        {kKWPropertyHolderIID, exemplar->GetPropertySet()},
        {kKWPersistResourceIID, static_cast<cIKWPersistResource*>(exemplar.get())},
        {kKWExemplarIID, static_cast<cIKWExemplar*>(exemplar.get())},
        {kKWUnknownIID, nullptr},
        {kKWCohortIID, nullptr},
    };
    for (const cCase& c : cases)
    {
        // Starting from a non-null value, here its own address, shows that a refused query writes
        // null and does not just leave the pointer alone.
        void* out = &out;
        EXPECT_EQ(exemplar->QueryInterface(c.iid, &out), c.expected != nullptr) << c.iid;
        EXPECT_EQ(out, c.expected);
        if (out)
            static_cast<cIKWUnknown*>(out)->Release();
    }
    // The property set counts for the exemplar.
    EXPECT_EQ(exemplar->GetRefCount(), 1u);
    exemplar->GetPropertySet()->AddRef();
    EXPECT_EQ(exemplar->GetRefCount(), 2u);
    exemplar->GetPropertySet()->Release();

    cKWRefPtr<cKWCohort> cohort(new cKWCohort);
    void* out = nullptr;
    EXPECT_TRUE(cohort->QueryInterface(kKWCohortIID, &out));
    static_cast<cIKWCohort*>(out)->Release();
    // The pointer still holds the result of the query before, so the null afterwards comes from
    // this refused call.
    EXPECT_FALSE(cohort->QueryInterface(kKWExemplarIID, &out));
    EXPECT_EQ(out, nullptr);
}

TEST(Exemplar, ItsOwnPropertiesHideItsCohortsUntilRemoved)
{
    auto cohort = _Cohort({3, 5}, 10);
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
    cIKWPropertyHolder* set = exemplar->GetPropertySet();
    // Set before the cohort is attached. Afterwards this setter would find the cohort's 5 and
    // change that shared object, and the exemplar would get no property of its own.
    SetPropertyUint32(set, 5, 55);
    SetPropertyUint32(set, 7, 77);
    ASSERT_TRUE(exemplar->SetParentCohort(cohort, false));
    EXPECT_EQ(exemplar->GetParentCohort(), static_cast<cIKWCohort*>(cohort.get()));

    EXPECT_EQ(_Value(set, 5), 55u);
    EXPECT_EQ(_Value(set, 3), 30u);
    EXPECT_TRUE(set->HasProperty(3));
    EXPECT_FALSE(exemplar->HasLocalProperty(3));
    EXPECT_TRUE(exemplar->HasLocalProperty(5));
    // Id 5 exists on both sides and is listed once; the enumeration leaves out 3, which only the
    // cohort has.
    EXPECT_EQ(_ListedIDs(set), (std::vector<Uint32>{3, 5, 7}));
    EXPECT_EQ(_EnumeratedIDs(set), (std::vector<Uint32>{5, 7}));

    // Removing the local 55 uncovers the cohort's 5 * 10 = 50 without a rebuild, and the lookup
    // returns the cohort's own object, not a copy.
    EXPECT_TRUE(set->RemoveProperty(5, false));
    EXPECT_EQ(_Value(set, 5), 50u);
    EXPECT_EQ(set->GetProperty(5), cohort->GetPropertySet()->GetProperty(5));
    // Property 5 can still be found, but it is inherited now, and removal reaches local properties
    // only.
    EXPECT_FALSE(set->RemoveProperty(5, false));
    EXPECT_TRUE(set->RemoveProperty(7, false));
    EXPECT_FALSE(set->HasProperty(7));

    const cKWVariant local(Uint32(33));
    // Unlike the free setter, AddPropertyValue creates a local property even where one is
    // inherited, so 33 hides the cohort's 30.
    set->AddPropertyValue(3, &local, false);
    set->AddPropertyValue(9, &local, false);
    EXPECT_EQ(_Value(set, 3), 33u);
    // Drops the local 3 and 9. The cohort keeps its properties, so 3 reads 30 again and 9 is gone.
    set->RemoveAllProperties(false);
    EXPECT_EQ(_ListedIDs(set), (std::vector<Uint32>{3, 5}));
    EXPECT_EQ(_Value(set, 3), 30u);
    EXPECT_TRUE(_EnumeratedIDs(set).empty());
}

TEST(Exemplar, MemberSettersWaitForTheMergedViewToBeRebuilt)
{
    auto cohort = _Cohort({1}, 1);
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
    exemplar->SetParentCohort(cohort, false);
    cIKWPropertyHolder* set = exemplar->GetPropertySet();
    // The holder's member setter stores a local property but leaves the merged view as it was.
    // Enumeration therefore finds 2 at once, while GetProperty returns null until the rebuild.
    ASSERT_TRUE(set->SetPropertyUint32(2, 22, false));
    EXPECT_EQ(_EnumeratedIDs(set), (std::vector<Uint32>{2}));
    EXPECT_EQ(set->GetProperty(2), nullptr);

    // The same parent again rebuilds nothing.
    EXPECT_TRUE(exemplar->SetParentCohort(cohort, false));
    EXPECT_EQ(set->GetProperty(2), nullptr);

    exemplar->RebuildMergedProperties(nullptr);
    EXPECT_EQ(_Value(set, 2), 22u);
    EXPECT_EQ(_ListedIDs(set), (std::vector<Uint32>{1, 2}));

    // Into another vector, the object's own view stays.
    cKWPropertyVector elsewhere;
    // With the cohort detached, the local property 2 is all that is left to merge, so the other
    // vector gets a single entry.
    exemplar->SetParentCohort(nullptr, false);
    exemplar->RebuildMergedProperties(&elsewhere);
    ASSERT_EQ(elsewhere.size(), 1u);
    EXPECT_EQ(elsewhere[0].id, 2u);
}

// The nearest holder of an id wins: 1 comes from the grandparent, 2 from the parent as 2 * 10 =
// 20, and 3 from the exemplar itself as 300.
TEST(Exemplar, SeesTheWholeChainOfCohorts)
{
    auto grandparent = _Cohort({1, 2, 3}, 1);
    auto parent = _Cohort({2}, 10);
    ASSERT_TRUE(parent->SetParentCohort(grandparent, false));
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
    SetPropertyUint32(exemplar->GetPropertySet(), 3, 300);
    ASSERT_TRUE(exemplar->SetParentCohort(parent, false));

    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    EXPECT_EQ(_Value(set, 1), 1u);
    EXPECT_EQ(_Value(set, 2), 20u);
    EXPECT_EQ(_Value(set, 3), 300u);

    // A value changed in place is seen at once; a new property of an ancestor once rebuilt.
    SetPropertyUint32(grandparent->GetPropertySet(), 1, 1000);
    EXPECT_EQ(_Value(set, 1), 1000u);
    SetPropertyUint32(grandparent->GetPropertySet(), 4, 4);
    EXPECT_FALSE(set->HasProperty(4));
    // Rebuilt from the top down, so the parent's view already has id 4 when the exemplar's turn
    // comes.
    parent->RebuildMergedProperties(nullptr);
    exemplar->RebuildMergedProperties(nullptr);
    EXPECT_EQ(_Value(set, 4), 4u);

    // A setter that finds an inherited property changes the cohort's shared object.
    SetPropertyUint32(exemplar->GetPropertySet(), 2, 2222);
    EXPECT_EQ(_Value(parent->GetPropertySet(), 2), 2222u);
    EXPECT_FALSE(exemplar->HasLocalProperty(2));
}

// Both ways to close a loop are refused: taking one's own child as parent, and taking oneself. A
// refusal logs the method's name and leaves parent and properties unchanged.
TEST(Exemplar, ACohortNeverBecomesItsOwnAncestor)
{
    auto first = _Cohort({1}, 1);
    auto second = _Cohort({2}, 1);
    ASSERT_TRUE(second->SetParentCohort(first, false));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(first->SetParentCohort(second, false));
    EXPECT_FALSE(first->SetParentCohort(first, false));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("cKWCohort::SetParentCohort"), std::string::npos) << log;
    EXPECT_EQ(first->GetParentCohort(), nullptr);
    EXPECT_FALSE(first->GetPropertySet()->HasProperty(2));
}

TEST(Exemplar, HoldsItsParentForItsLifetime)
{
    auto cohort = _Cohort({1}, 1);
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
        exemplar->SetParentCohort(cohort, false);
        // One reference is the local pointer's, the other the exemplar's.
        EXPECT_EQ(cohort->GetRefCount(), 2u);
        auto other = _Cohort({}, 1);
        // Changing the parent releases the former one straight away.
        exemplar->SetParentCohort(other, false);
        EXPECT_EQ(cohort->GetRefCount(), 1u);
        // Attached again so that the end of the block, which destroys the exemplar, has a
        // reference to give back.
        exemplar->SetParentCohort(cohort, false);
    }
    EXPECT_EQ(cohort->GetRefCount(), 1u);
}

TEST(Exemplar, DescribesItsKindAndName)
{
    struct cCase
    {
        bool cohort;
        int type;
        const char* name;
        const char* description;
    };
    // A type of -1 or a null name leaves that property out. The name brings its own leading space,
    // so a cohort with a name but no type shows two spaces before 'Trees'.
    const cCase cases[] = {
        {false, -1, nullptr, "> Exemplar "},
        {true, -1, nullptr, "> Exemplar Cohort "},
        {false, 7, nullptr, "> Exemplar (Unknown)"},
        {false, 0, "Park", "> Exemplar (Other) 'Park'"},
        {true, -1, "Trees", "> Exemplar Cohort  'Trees'"},
    };
    for (const cCase& c : cases)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
        cKWRefPtr<cKWCohort> cohort(new cKWCohort);
        cIKWPropertyHolder* set = c.cohort ? cohort->GetPropertySet() : exemplar->GetPropertySet();
        if (c.type >= 0)
            SetPropertyUint32(set, 0x10, static_cast<Uint32>(c.type));
        if (c.name)
            SetPropertyString(set, 0x20, cPXString(c.name));
        // GetDescription appends to the text it is given, so the mark must survive at the front.
        cPXString description(">");
        if (c.cohort)
            cohort->GetDescription(description);
        else
            exemplar->GetDescription(description);
        EXPECT_EQ(description.str(), c.description);
    }
}

TEST(ExemplarFactory, CreatesEmptyObjectsOfItsOwnTypeOnly)
{
    cKWRefPtr<cKWExemplarFactory> factory(new cKWExemplarFactory);
    void* out = &out;
    EXPECT_FALSE(factory->CreateInstance(kKWCohortType, kKWExemplarIID, &out));
    EXPECT_EQ(out, nullptr);
    out = &out;
    // The type is right, but an exemplar has no cohort interface, so creation fails and the
    // pointer is cleared.
    EXPECT_FALSE(factory->CreateInstance(kKWExemplarType, kKWCohortIID, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(factory->CreateInstance(kKWExemplarType, kKWExemplarIID, &out));
    cKWRefPtr<cIKWExemplar> exemplar;
    exemplar.Attach(static_cast<cIKWExemplar*>(out));
    // Filled with other numbers first, so that equality with a default key shows GetKey wrote to
    // it.
    cKWPersistResourceKey key(1, 2, 3);
    EXPECT_TRUE(exemplar->GetKey(key));
    EXPECT_EQ(key, cKWPersistResourceKey());
    EXPECT_EQ(exemplar->GetParentCohort(), nullptr);
    EXPECT_FALSE(exemplar->GetPropertySet()->HasProperty(0));

    cKWRefPtr<cKWCohortFactory> cohorts(new cKWCohortFactory);
    ASSERT_TRUE(cohorts->CreateInstance(kKWCohortType, kKWPersistResourceIID, &out));
    static_cast<cIKWPersistResource*>(out)->Release();
    EXPECT_FALSE(cohorts->CreateInstance(kKWExemplarType, kKWPersistResourceIID, &out));
}
