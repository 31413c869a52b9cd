/*
 * Checks the typed values that registers hold, the ordered set that stores them and the two
 * resource classes built on that set. Values copy only between equal types, and copies of a string
 * share one counted string object, which the tests follow through its reference count. The set
 * keeps one walking cursor, moved by First and Next, and hands out pointers to its stored values.
 * The last test brings these together by cloning a filled resource and comparing both sides.
 */
#include "audio/cISndResource.h"
#include "audio/engine/cSndAnyValue.h"
#include "audio/engine/cSndRegisterSet.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The order matters: the type test matches these values by index with its list of type ids.
std::vector<std::unique_ptr<cSndAnyValue>> OneOfEachType()
{
    std::vector<std::unique_ptr<cSndAnyValue>> values;
    values.push_back(std::make_unique<AnyUint32>(7));
    values.push_back(std::make_unique<AnySint32>(-7));
    values.push_back(std::make_unique<AnyFloat32>(0.5f));
    values.push_back(std::make_unique<AnyBoolean>(true));
    values.push_back(std::make_unique<AnyString>("seven"));
    return values;
}

// The count of a string object, read by taking and giving back one reference.
Uint32 SharedCount(const cPXString* text)
{
    // AddRef returns the count including the new reference, hence the minus one: with three
    // holders it returns 4 and the result is 3. Some holder must still exist, or the string is
    // already gone.
    auto* counted = const_cast<cPXString*>(text);
    const Uint32 count = counted->AddRef() - 1;
    counted->Release();
    return count;
}

// The ids and values of a walk from First to the first false.
std::vector<std::pair<Uint32, Uint32>> Walk(cISndRegisterSet& set)
{
    std::vector<std::pair<Uint32, Uint32>> seen;
    Uint32 id = 0;
    cSndAnyValue* value = nullptr;
    // First puts the set's own cursor back to the start, so a walk disturbs any other walk in
    // progress on the same set.
    for (bool more = set.First(&id, &value); more; more = set.Next(&id, &value))
    {
        AnyUint32 number;
        // The copy is refused for a value that is not unsigned, and number then keeps its default.
        // In the clone test the string at id 1 is thus compared by its id alone.
        number.CopyFrom(value);
        seen.emplace_back(id, number.Get());
    }
    return seen;
}
} // namespace

TEST(SndAnyValue, TypesSizesAndCopiesOnlyBetweenEqualTypes)
{
    const Uint32 types[] = {0xeb61e4f7, 0x0c264712, 0xabc78708, 0xcba908e1, 0x0b8bea18};
    auto values = OneOfEachType();
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(values[i]->GetType(), types[i]);
        EXPECT_EQ(values[i]->GetSize(), 8u);
        EXPECT_EQ(values[i]->GetDataSize(), 4u);
        EXPECT_FALSE(values[i]->CopyFrom(nullptr));
        // Tries all 20 ordered pairs of different types.
        for (std::size_t j = 0; j < values.size(); ++j)
            if (j != i)
                EXPECT_FALSE(values[i]->Assign(*values[j])) << "from " << j;
    }
    EXPECT_EQ(static_cast<AnyUint32&>(*values[0]).Get(), 7u) << "refusals leave the payload";

    // 0xfffffff9 is the bit pattern of -7, so only the type differs between the two values.
    AnyUint32 bits(0xfffffff9);
    AnySint32 same(-7);
    EXPECT_FALSE(bits.Assign(same)) << "equal bits are no reason to convert";
    AnyUint32 other(3);
    EXPECT_TRUE(bits.CopyFrom(&other));
    EXPECT_EQ(bits.Get(), 3u);
}

TEST(SndAnyValue, CopiesOfAStringShareOneStringObjectUntilTheLastGoes)
{
    // Held by pointer so that the original can be destroyed in the middle of the test, before its
    // copies.
    auto first = std::make_unique<AnyString>(cPXString("shared text"));
    AnyString assigned("other");
    ASSERT_TRUE(assigned.CopyFrom(first.get()));
    // CloneInto builds the value in memory the caller provides, which needs both the room and the
    // alignment for any value type.
    alignas(std::max_align_t) unsigned char storage[kSndAnyValueStorage];
    cSndAnyValue* clone = first->CloneInto(storage);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(first->CloneInto(nullptr), nullptr);

    // A bare pointer that adds nothing to the count; it stays valid only while first, assigned or
    // the clone holds the string.
    const cPXString* shared = first->GetShared();
    EXPECT_EQ(assigned.GetShared(), shared);
    EXPECT_EQ(static_cast<AnyString*>(clone)->GetShared(), shared);
    EXPECT_EQ(SharedCount(shared), 3u);

    first.reset();
    EXPECT_EQ(SharedCount(shared), 2u);
    EXPECT_STREQ(assigned.Get().ToChar(), "shared text");
    // The clone lives in the local array, so its destructor is called directly and delete must not
    // be used. That gives back its string reference, and the count falls from 2 to 1.
    clone->~cSndAnyValue();
    EXPECT_STREQ(assigned.Get().ToChar(), "shared text");
    EXPECT_EQ(SharedCount(shared), 1u);
}

TEST(SndAnyValue, NumbersCompareByteWiseFromTheLowestByteAsSignedBytes)
{
    struct sCase
    {
        Uint32 a;
        Uint32 b;
        int expected;
    };
    // The order is not numeric: 0x100 comes before 1. In the last row the three lower bytes are
    // equal, so 0x7f, which is 127, meets 0x80, which is -128, and the result is 1.
    const sCase cases[] = {
        {0x00000100, 0x00000001, -1}, // the lowest bytes 0x00 and 0x01 decide
        {0x00000080, 0x00000001, -1}, // 0x80 is -128
        {0x00000001, 0x00000080, 1},  {0x12345678, 0x12345678, 0},
        {0x7f000005, 0x80000005, 1}, // the top byte decides last, signed too
    };
    for (const sCase& c : cases)
    {
        EXPECT_EQ(AnyUint32(c.a).Compare(AnyUint32(c.b)), c.expected) << std::hex << c.a;
        EXPECT_EQ(
            AnySint32(static_cast<Sint32>(c.a)).CompareAgain(AnySint32(static_cast<Sint32>(c.b))),
            c.expected);
    }
    EXPECT_EQ(AnyBoolean(true).Compare(AnyBoolean(true)), 0);
    EXPECT_EQ(AnyBoolean(false).Compare(AnyBoolean(false)), 0);
    // Only inequality is checked here; the sign for two different booleans is left open.
    EXPECT_NE(AnyBoolean(true).Compare(AnyBoolean(false)), 0);
    EXPECT_EQ(AnyFloat32(1.5f).Compare(AnyFloat32(1.5f)), 0);
}

TEST(SndAnyValue, StringsCompareCaseSensitivelyAndOtherTypesByTypeId)
{
    EXPECT_EQ(AnyString("abc").Compare(AnyString("abc")), 0);
    // Upper case sorts first, as 'A' is 0x41 and 'a' is 0x61.
    EXPECT_LT(AnyString("ABC").Compare(AnyString("abc")), 0);
    EXPECT_GT(AnyString("abcd").Compare(AnyString("abc")), 0) << "longer after an equal prefix";

    // A number's payload is no string object: the types decide, in both directions.
    const AnyString text("abc");
    const AnyUint32 number(0x41414141);
    // Type ids compare as unsigned numbers. Read as signed, 0xeb61e4f7 would be negative and the
    // result would turn round.
    EXPECT_EQ(text.Compare(number), -1) << "0x0b8bea18 against 0xeb61e4f7";
    EXPECT_EQ(number.Compare(text), 1);
    EXPECT_EQ(AnySint32(1).Compare(AnyUint32(1)), -1);
}

TEST(SndRegisterSet, ReplacesAnyTypeInPlaceAndNeverConvertsOnRead)
{
    cKWRefPtr<cSndRegisterSet> set(new cSndRegisterSet());
    ASSERT_TRUE(set->SetValue(5, AnyUint32(42)));
    ASSERT_TRUE(set->SetValue(5, AnyString("now a string")));
    // The second value took the place of the first under id 5, although its type differs.
    EXPECT_EQ(set->Count(), 1u);
    AnyUint32 number;
    EXPECT_FALSE(set->GetValue(5, number));
    AnyString text;
    ASSERT_TRUE(set->GetValue(5, text));
    EXPECT_STREQ(text.Get().ToChar(), "now a string");
    ASSERT_TRUE(set->SetValue(5, AnyFloat32(2.0f)));
    EXPECT_FALSE(set->GetValue(5, text));
    AnyFloat32 real;
    ASSERT_TRUE(set->GetValue(5, real));
    EXPECT_EQ(real.Get(), 2.0f);

    EXPECT_FALSE(set->GetValue(6, real)) << "absent";
    EXPECT_TRUE(set->HasValue(5));
    EXPECT_TRUE(set->RemoveValue(5));
    EXPECT_FALSE(set->RemoveValue(5));
    EXPECT_FALSE(set->HasValue(5));

    // A value of the set's own, set again under another id, is copied before it is reused.
    set->SetValue(1, AnyString("own"));
    Uint32 id = 0;
    cSndAnyValue* stored = nullptr;
    ASSERT_TRUE(set->First(&id, &stored));
    // The source is the very value stored under id 1. If the old value were destroyed before the
    // source is copied, the string would be lost.
    set->SetValue(1, *stored);
    ASSERT_TRUE(set->GetValue(1, text));
    EXPECT_STREQ(text.Get().ToChar(), "own");
}

TEST(SndRegisterSet, WalksInUnsignedIdOrderAndSurvivesRemovalBehindTheCursor)
{
    cKWRefPtr<cSndRegisterSet> set(new cSndRegisterSet());
    Uint32 id = 0;
    cSndAnyValue* value = nullptr;
    EXPECT_FALSE(set->First(&id, &value)) << "empty";
    set->SetValue(0x10, AnyUint32(1));
    EXPECT_TRUE(set->First(&id, &value));
    EXPECT_FALSE(set->Next(&id, &value)) << "one value: Next after First ends";
    EXPECT_FALSE(set->First(nullptr, &value));
    EXPECT_FALSE(set->First(&id, nullptr));

    // Added out of order on purpose. 0xff000000 has to come last in the walk; with signed ids it
    // would come first.
    set->SetValue(0xff000000, AnyUint32(3));
    set->SetValue(0x7fffffff, AnyUint32(2));
    set->SetValue(0, AnyUint32(0));
    EXPECT_EQ(Walk(*set), (std::vector<std::pair<Uint32, Uint32>>{
                              {0, 0}, {0x10, 1}, {0x7fffffff, 2}, {0xff000000, 3}}));

    ASSERT_TRUE(set->First(&id, &value));
    ASSERT_TRUE(set->Next(&id, &value));
    EXPECT_EQ(id, 0x10u);
    // The cursor has just handed out 0x10. Removing that entry and the one before it must not stop
    // the walk, and the old value pointer is not read again before Next replaces it.
    set->RemoveValue(0);
    set->RemoveValue(0x10);
    ASSERT_TRUE(set->Next(&id, &value));
    EXPECT_EQ(id, 0x7fffffffu);
    EXPECT_FALSE(set->Next(nullptr, &value));

    set->Clear();
    EXPECT_EQ(set->Count(), 0u);
    EXPECT_FALSE(set->Next(&id, &value));
}

TEST(SndRegisterSetResource, KeyOperationsAndCloneOfBothClasses)
{
    // A generic lambda, so that both classes go through the same steps. It takes over the object
    // made with new, and set holds the first reference.
    auto check = [](auto* made, const char* name)
    {
        SCOPED_TRACE(name);
        cKWRefPtr<cISndRegisterSet> set(static_cast<cISndRegisterSet*>(made));
        cKWRefPtr<cISndResource> resource;
        ASSERT_TRUE(set->QueryInterface(kSndResourceIID, resource.AsPPVoid()));
        void* persist = nullptr;
        ASSERT_TRUE(set->QueryInterface(0x456b8f1d, &persist));
        EXPECT_EQ(persist, static_cast<void*>(resource.get()));
        // This reference has to go before the count is read; what remains is set and resource, two
        // in all.
        static_cast<cIKWUnknown*>(persist)->Release();
        EXPECT_EQ(resource->GetRefCount(), 2u) << "the set's own count";

        EXPECT_TRUE(resource->SetKey({1, 2, 3}));
        // Each setter replaces its own part of the key {1, 2, 3}, which ends as type 10, group 20
        // and instance 30.
        EXPECT_TRUE(resource->SetGroup(20));
        EXPECT_TRUE(resource->SetInstance(30));
        EXPECT_TRUE(resource->SetType(10));
        cKWPersistResourceKey key;
        EXPECT_EQ(*resource->GetKey(key), cKWPersistResourceKey(10, 20, 30));
        EXPECT_EQ(resource->GetType() + resource->GetGroup() + resource->GetInstance(), 60u);

        set->SetValue(1, AnyString("shared"));
        set->SetValue(2, AnyUint32(9));
        cKWRefPtr<cISndRegisterSet> copy;
        ASSERT_TRUE(resource->Clone(kSndRegisterSetIID, copy.AsPPVoid()));
        ASSERT_NE(copy.get(), set.get());
        cKWRefPtr<cISndResource> copyResource;
        ASSERT_TRUE(copy->QueryInterface(kSndResourceIID, copyResource.AsPPVoid()));
        // The two references are copy and copyResource, so Clone left no extra one behind.
        EXPECT_EQ(copyResource->GetRefCount(), 2u)
            << "the reference handed out was its only one, before this query";
        EXPECT_EQ(*copyResource->GetKey(key), cKWPersistResourceKey(10, 20, 30));
        EXPECT_EQ(Walk(*copy), Walk(*set));
        AnyString mine;
        AnyString theirs;
        ASSERT_TRUE(set->GetValue(1, mine));
        ASSERT_TRUE(copy->GetValue(1, theirs));
        EXPECT_EQ(mine.GetShared(), theirs.GetShared()) << "strings shared, not copied";
        // Id 2 becomes 10 in the clone while the source still reads 9; only the string object
        // behind id 1 is shared.
        copy->SetValue(2, AnyUint32(10));
        AnyUint32 number;
        set->GetValue(2, number);
        EXPECT_EQ(number.Get(), 9u) << "the clone's values are its own";
    };
    check(new cSndRegisterSetResource(), "register set");
    check(new cSndSoundDefinition(), "sound definition");
}
