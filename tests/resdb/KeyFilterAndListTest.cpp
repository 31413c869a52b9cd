/*
 * Checks the filters that accept keys by type, or by type and group, and the list that collects
 * keys. The filters are also tested as counted objects, since their count starts at 0 and AddRef,
 * Release and RemoveRef treat it differently. The list is reached through its interface only, and
 * its contents are compared as a plain vector copied out by walking it. Order and duplicates
 * matter throughout.
 */
#include "resdb/cKWResourceKeyList.h"
#include "resdb/cKWTypeGroupKeyFilter.h"
#include "resdb/cKWTypeKeyFilter.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

cKWRefPtr<cIKWResourceKeyList> _NewList()
{
    // QueryInterface hands out a reference of its own. Attach takes that one over without counting
    // again, so the list dies with the returned pointer.
    void* out = nullptr;
    EXPECT_TRUE(cKWResourceKeyList::Create()->QueryInterface(kKWResourceKeyListIID, &out));
    cKWRefPtr<cIKWResourceKeyList> list;
    list.Attach(static_cast<cIKWResourceKeyList*>(out));
    return list;
}

std::vector<cKWPersistResourceKey> _Keys(const cIKWResourceKeyList& list)
{
    std::vector<cKWPersistResourceKey> keys;
    // The callback captures nothing and reaches the vector through the context pointer that
    // ForEach passes along.
    list.ForEach([](const cKWPersistResourceKey& key, void* context)
                 { static_cast<std::vector<cKWPersistResourceKey>*>(context)->push_back(key); },
                 &keys);
    return keys;
}

} // namespace

TEST(TypeGroupKeyFilter, AcceptsOneTypeAndGroupWhateverTheInstance)
{
    cKWTypeGroupKeyFilter filter(0x6534284a, 0xea12f32c);
    struct cCase
    {
        cKWPersistResourceKey key;
        bool accepted;
    };
    // The lowest and the highest instance are both accepted, and each refused key differs from the
    // filter in the type or the group alone.
    const cCase cases[] = {
        {{0x6534284a, 0xea12f32c, 0}, true},
        {{0x6534284a, 0xea12f32c, 0xFFFFFFFF}, true},
        {{0x6534284b, 0xea12f32c, 1}, false},
        {{0x6534284a, 0xea12f32d, 1}, false},
    };
    for (const cCase& c : cases)
        EXPECT_EQ(filter.Accepts(c.key), c.accepted) << std::hex << c.key.type << c.key.group;
}

TEST(TypeGroupKeyFilter, AnswersTheFilterAndBaseIdsAndDiesAtTheLastRelease)
{
    // A new filter has no references, so the two successful queries below bring the count to 2.
    auto* filter = new cKWTypeGroupKeyFilter(1, 2);
    void* asFilter = nullptr;
    void* asUnknown = nullptr;
    ASSERT_TRUE(filter->QueryInterface(kKWPersistResourceKeyFilterIID, &asFilter));
    ASSERT_TRUE(filter->QueryInterface(kKWUnknownIID, &asUnknown));
    EXPECT_EQ(asFilter, static_cast<cIKWPersistResourceKeyFilter*>(filter));
    EXPECT_EQ(filter->GetRefCount(), 2u);
    // The variable's own address serves as a marker: a failed query must leave the out pointer as
    // it was.
    void* untouched = &untouched;
    EXPECT_FALSE(filter->QueryInterface(kKWResourceKeyListIID, &untouched));
    EXPECT_EQ(untouched, &untouched);
    EXPECT_EQ(static_cast<cIKWPersistResourceKeyFilter*>(asFilter)->Release(), 1u);
    // The last reference goes here, so `filter` must not be used after this line.
    EXPECT_EQ(static_cast<cIKWUnknown*>(asUnknown)->Release(), 0u);
}

TEST(TypeGroupKeyFilter, ZeroIsNoWildcardAndRemoveRefNeverDestroys)
{
    // Zero is compared like any other value, so only keys with both type and group 0 pass.
    const cKWTypeGroupKeyFilter zero(0, 0);
    EXPECT_TRUE(zero.Accepts({0, 0, 5}));
    EXPECT_FALSE(zero.Accepts({0, 1, 5}));
    EXPECT_FALSE(zero.Accepts({1, 0, 5}));

    auto* filter = new cKWTypeGroupKeyFilter(1, 2);
    EXPECT_EQ(filter->GetRefCount(), 0u);
    EXPECT_EQ(filter->RemoveRef(), 0u) << "not below 0";
    EXPECT_EQ(filter->AddRef(), 1u);
    EXPECT_EQ(filter->AddRef(), 2u);
    EXPECT_EQ(filter->RemoveRef(), 1u);
    EXPECT_EQ(filter->RemoveRef(), 0u);
    // Reading the count again needs a living object, which is the point of RemoveRef reaching 0
    // without destroying it.
    EXPECT_EQ(filter->GetRefCount(), 0u) << "alive: RemoveRef never destroys";
    EXPECT_EQ(filter->Release(), 0u);
}

TEST(TypeKeyFilter, AcceptsOneType)
{
    const cKWTypeKeyFilter filter(7);
    EXPECT_TRUE(filter.Accepts({7, 1, 2}));
    EXPECT_FALSE(filter.Accepts({8, 1, 2}));
}

TEST(ResourceKeyList, KeepsKeysInOrderWithDuplicates)
{
    auto list = _NewList();
    EXPECT_TRUE(list->AddKey({1, 1, 1}));
    EXPECT_TRUE(list->AddKey({2, 2, 2}));
    EXPECT_TRUE(list->AddKey({1, 1, 1}));
    EXPECT_EQ(list->GetCount(), 3u);
    EXPECT_EQ(*list->GetKey(1), cKWPersistResourceKey(2, 2, 2));
    EXPECT_EQ(list->GetKey(3), nullptr);
    EXPECT_TRUE(list->HasKey({2, 2, 2}));
    EXPECT_FALSE(list->HasKey({3, 3, 3}));

    // Only the first match goes: 1, 2, 1 becomes 2, 1.
    EXPECT_TRUE(list->RemoveKey({1, 1, 1}));
    EXPECT_EQ(_Keys(*list), (std::vector<cKWPersistResourceKey>{{2, 2, 2}, {1, 1, 1}}));

    auto other = _NewList();
    other->AddKey({9, 9, 9});
    EXPECT_TRUE(list->AddKeys(*other));
    // Appending a list to itself must stop at the length it had at the start. The keys 2, 1, 9
    // become 2, 1, 9, 2, 1, 9, so index 5 holds the 9.
    EXPECT_TRUE(list->AddKeys(*list));
    EXPECT_EQ(list->GetCount(), 6u);
    EXPECT_EQ(*list->GetKey(5), cKWPersistResourceKey(9, 9, 9));
    EXPECT_TRUE(list->Clear());
    EXPECT_EQ(list->GetCount(), 0u);
}

TEST(ResourceKeyList, ACallbackMayChangeTheListItWalks)
{
    auto list = _NewList();
    list->AddKey({1, 0, 0});
    list->AddKey({2, 0, 0});
    struct cContext
    {
        cIKWResourceKeyList* list;
        int calls;
    } context{list, 0};
    list->ForEach(
        [](const cKWPersistResourceKey&, void* raw)
        {
            auto* c = static_cast<cContext*>(raw);
            ++c->calls;
            // A hundred additions per call are enough to make the list's storage grow while it is
            // being walked.
            for (Uint32 i = 0; i < 100; ++i)
                c->list->AddKey({3, 0, i});
        },
        &context);
    // The walk covers the two keys present when it began and not those added meanwhile; otherwise
    // it would never end. Two calls add 200 keys to the first 2.
    EXPECT_EQ(context.calls, 2);
    EXPECT_EQ(list->GetCount(), 202u);
}
