/*
 * Checks the resource key list through its interface alone: growing and removing, taking keys from
 * a property, the stored form and the enumerators. Each test makes its own list, so no state
 * passes between them. Small helpers create the list, build stream bytes from 32-bit words and
 * read single keys back.
 */
#include "editors/properties/cVYRResKeyList.h"
#include "resdb/cKWProperty.h"
#include "tests/resdb/PersistObjects.h"
#include "util/cKWVariant.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

cKWRefPtr<cIVYRResKeyList> _NewList()
{
    cKWRefPtr<cIVYRResKeyList> list;
    // object drops its reference on return; the one QueryInterface stored in list keeps the new
    // list alive.
    cKWRefPtr<cIKWUnknown> object(cVYRResKeyList::Create());
    EXPECT_TRUE(object->QueryInterface(kVYRResKeyListIID, list.AsPPVoid()));
    return list;
}

std::vector<Uint8> _StreamWords(std::initializer_list<Uint32> words)
{
    // Uses the same writer and the same flag as the tests' own streams, so expected bytes follow
    // their byte order without being spelled out.
    cPersistBytesWriteStream stream(false);
    for (Uint32 word : words)
        stream.WriteUint32(word);
    return stream.bytes;
}

cKWPersistResourceKey _At(cIVYRResKeyList& list, Uint32 index)
{
    // Starts from a value no test stores, so a GetKey that writes nothing cannot pass for a zero
    // key.
    cKWPersistResourceKey key(0xdead, 0xdead, 0xdead);
    list.GetKey(index, key);
    return key;
}

} // namespace

TEST(ResKeyList, SetKeyGrowsWithZeroKeysAndRemoveKeyTakesTheFirstEqualOne)
{
    cKWRefPtr<cIVYRResKeyList> list = _NewList();
    const cKWPersistResourceKey key(1, 2, 3);
    // Setting index 5 in an empty list makes six keys: 0 to 4 are default keys and 5 is the one
    // given.
    list->SetKey(5, key);
    ASSERT_EQ(list->GetKeyCount(), 6u);
    for (Uint32 i = 0; i < 5; ++i)
        EXPECT_EQ(_At(*list, i), cKWPersistResourceKey()) << i;
    EXPECT_EQ(_At(*list, 5), key);

    list->RemoveAllKeys();
    list->AddKey(key);
    list->AddKey(cKWPersistResourceKey(9, 9, 9));
    list->AddKey(key);
    // The list is key, 9-9-9, key. Removing the first match leaves 9-9-9, key; removing the last
    // would leave key, 9-9-9.
    list->RemoveKey(key);
    ASSERT_EQ(list->GetKeyCount(), 2u);
    EXPECT_EQ(_At(*list, 0), cKWPersistResourceKey(9, 9, 9));
    EXPECT_EQ(_At(*list, 1), key);
    list->RemoveKey(cKWPersistResourceKey(7, 7, 7));
    // With two keys the valid indexes are 0 and 1, so 2 is the first one out of range.
    list->RemoveKeyAt(2);
    EXPECT_EQ(list->GetKeyCount(), 2u) << "no such key, no such index: nothing removed";
}

TEST(ResKeyList, KeysFromAPropertyTakeWholeGroupsOfThreeInValueOrder)
{
    // Seven words make two whole keys, each in the order type, group, instance; the seventh word,
    // 0x99, is dropped.
    const Uint32 words[] = {0x10, 0x20, 0x30, 0x11, 0x21, 0x31, 0x99};
    cKWVariant value;
    value.SetUint32Array(words, 7);
    const cKWRefPtr<cKWProperty> property(new cKWProperty(0x1234, value));
    cKWRefPtr<cIVYRResKeyList> list = _NewList();
    list->AddKeysFromProperty(*property);
    ASSERT_EQ(list->GetKeyCount(), 2u);
    EXPECT_EQ(_At(*list, 0), cKWPersistResourceKey(0x10, 0x20, 0x30));
    EXPECT_EQ(_At(*list, 1), cKWPersistResourceKey(0x11, 0x21, 0x31));
}

TEST(ResKeyList, WriteAndReadKeepTheKeysInTheKeysOrder)
{
    cKWRefPtr<cIVYRResKeyList> list = _NewList();
    list->AddKey(cKWPersistResourceKey(1, 2, 3));
    list->AddKey(cKWPersistResourceKey(4, 5, 6));
    cPersistBytesWriteStream out(false);
    ASSERT_TRUE(list->Write(out));
    // The count comes first, then three words for each key: 1 + 2 * 3 = 7 words, or 28 bytes.
    EXPECT_EQ(out.bytes, _StreamWords({2, 1, 2, 3, 4, 5, 6})) << "seven unsigned 32-bit values";

    cKWRefPtr<cIVYRResKeyList> back = _NewList();
    // This key must be gone after Read, which replaces the contents and does not append to them.
    back->AddKey(cKWPersistResourceKey(7, 7, 7));
    cPersistBytesReadStream in(out.bytes, false);
    ASSERT_TRUE(back->Read(in));
    ASSERT_EQ(back->GetKeyCount(), 2u);
    EXPECT_EQ(_At(*back, 0), cKWPersistResourceKey(1, 2, 3));
    EXPECT_EQ(_At(*back, 1), cKWPersistResourceKey(4, 5, 6));
    EXPECT_EQ(back->GetClassID(), kVYRResKeyListCID);
}

// A stored count is outside input: a damaged one fails without allocating for it, and a list
// read short keeps what it held.
TEST(ResKeyList, ADamagedCountFailsAndKeepsTheList)
{
    // The first count promises far more than the one key that follows. The second promises two
    // keys, six words, but has five, so even its complete first key must not be taken over. The
    // third is two bytes long, too short for the count itself.
    const std::vector<std::vector<Uint8>> damaged = {
        _StreamWords({0xffffffff, 1, 2, 3}),
        _StreamWords({2, 1, 2, 3, 4, 5}),
        {1, 0},
    };
    for (const std::vector<Uint8>& bytes : damaged)
    {
        cKWRefPtr<cIVYRResKeyList> list = _NewList();
        list->AddKey(cKWPersistResourceKey(7, 8, 9));
        cPersistBytesReadStream in(bytes, false);
        EXPECT_FALSE(list->Read(in)) << bytes.size();
        ASSERT_EQ(list->GetKeyCount(), 1u);
        EXPECT_EQ(_At(*list, 0), cKWPersistResourceKey(7, 8, 9));
    }
}

TEST(ResKeyList, EnumeratorsWalkTheirOwnCopy)
{
    cKWRefPtr<cIVYRResKeyList> list = _NewList();
    for (Uint32 i = 1; i <= 3; ++i)
        list->AddKey(cKWPersistResourceKey(i, i, i));
    cKWRefPtr<cIVYRResKeyEnumerator> walk;
    ASSERT_TRUE(list->CreateEnumerator(walk.AsOutParam()));
    list->RemoveAllKeys();

    const cKWPersistResourceKey* keys[4] = {};
    Uint32 fetched = 0;
    EXPECT_TRUE(walk->Next(1, keys, fetched));
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(*keys[0], cKWPersistResourceKey(1, 1, 1)) << "the list's change does not reach it";
    // The walk stands at 1 of 3, and skipping 2 would land on 3, the end. The refused skip must
    // not move it: the Skip(1) that follows succeeds and leads to the third key.
    EXPECT_FALSE(walk->Skip(2)) << "exactly the end is not before it";
    EXPECT_TRUE(walk->Skip(1));

    cKWRefPtr<cIVYRResKeyEnumerator> clone;
    ASSERT_TRUE(walk->Clone(clone.AsOutParam()));
    // Four keys are asked for and one is left, so the result is false although one key was
    // delivered. Callers have to go by fetched, not by the result alone.
    EXPECT_FALSE(walk->Next(4, keys, fetched));
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(*keys[0], cKWPersistResourceKey(3, 3, 3));
    EXPECT_TRUE(clone->Next(1, keys, fetched)) << "a clone starts where its source stood";
    EXPECT_EQ(*keys[0], cKWPersistResourceKey(3, 3, 3));
    // Going back to the first key shows that the clone holds the whole sequence, not just the part
    // that was left when it was made.
    clone->Reset();
    EXPECT_TRUE(clone->Next(1, keys, fetched));
    EXPECT_EQ(*keys[0], cKWPersistResourceKey(1, 1, 1));
}
