/*
 * Tests a list of sound ids that chooses at random while holding back the ids chosen last. The
 * list has a fresh part, which choices draw from, and a recent part, which holds up to the history
 * size; positions, reading and writing see both as one sequence. Most checks therefore compare the
 * joined ids after a few choices. Further tests cover the stored forms, which go through in-memory
 * records and streams, and the clone of the resource class. The fixture has to register the sound
 * engine service before a list can choose.
 */
#include "audio/cISndHitList.h"
#include "audio/engine/cSndEngineService.h"
#include "audio/engine/cSndHitList.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWFrameWork.h"
#include "util/cKWRefPtr.h"

#include "tests/resdb/ResDBTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Writes each word with its lowest byte first, so 3 becomes the bytes 3, 0, 0, 0.
cBytes HitListWords(const std::vector<Uint32>& words)
{
    cBytes bytes;
    for (Uint32 word : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<Uint8>(word >> (8 * i)));
    return bytes;
}

// The text form is one word with the number of characters, then the characters without a closing
// zero. "6-4" takes 4 + 3 = 7 bytes.
cBytes HitListText(const std::string& text)
{
    cBytes bytes = HitListWords({static_cast<Uint32>(text.size())});
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// The ids in joined order: fresh first, then recent.
std::vector<Uint32> HitListIds(cISndHitList& list)
{
    // GetAt returns false at the first position past the end, and that is what stops the loop.
    std::vector<Uint32> ids;
    Uint32 id = 0;
    for (Uint32 i = 0; list.GetAt(i, &id); ++i)
        ids.push_back(id);
    return ids;
}

// Puts the bytes in a record and reads them through its stream. The list is not cleared first, so
// whatever it already held stays in front of the new ids.
bool HitListRead(cSndHitList& list, cBytes bytes)
{
    cKWRefPtr<cTestRecord> record(new cTestRecord({kSndHitListType, 0, 1}, nullptr, true, bytes));
    cKWRefPtr<cIKWReadStream> stream;
    EXPECT_TRUE(KWQuery(static_cast<cIKWDBTypedRecord*>(record.get()), kKWReadStreamIID, stream.AsOutParam()));
    return list.Read(stream.get(), 0, 0);
}

// Choices draw through the sound-engine service's random numbers, as in the game.
class SndHitListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(mpEngine.get()));
    }
    void TearDown() override
    {
        // The service leaves the framework while the framework is still the current one. mpEngine
        // is declared after mFrameWork, so it is also destroyed before it.
        mFrameWork.RemoveSystemService(mpEngine.get());
        KWSetFrameWork(nullptr);
    }

    cKWRefPtr<cSndHitList> NewList(const std::vector<Uint32>& ids)
    {
        cKWRefPtr<cSndHitList> list(new cSndHitList());
        for (Uint32 id : ids)
            list->Add(id);
        return list;
    }

    cKWFrameWork mFrameWork;
    cKWRefPtr<cSndEngineService> mpEngine{new cSndEngineService()};
};
} // namespace

TEST_F(SndHitListTest, ChoicesDoNotRepeatWithinTheHistoryAndReturnAfterIt)
{
    // The draws are random, so the rules are checked over twenty new lists rather than on one
    // lucky order.
    for (int round = 0; round < 20; ++round)
    {
        cKWRefPtr<cSndHitList> list = NewList({1, 2, 3, 4});
        ASSERT_EQ(list->GetHistorySize(), 2);
        ASSERT_FALSE(list->IsHistoryFixed());
        // With four ids and a history of two, the third choice pushes the first out of the recent
        // part. The joined order is then the id not chosen yet, first, second, third.
        const Uint32 first = list->Choose();
        const Uint32 second = list->Choose();
        const Uint32 third = list->Choose();
        EXPECT_NE(first, second);
        EXPECT_NE(second, third);
        EXPECT_NE(first, third);
        // Two recent ids at the end, the first chosen back at the end of the fresh ones.
        const std::vector<Uint32> ids = HitListIds(*list);
        ASSERT_EQ(ids.size(), 4u);
        EXPECT_EQ(ids[1], first);
        EXPECT_EQ(ids[2], second);
        EXPECT_EQ(ids[3], third);
        // Two ids are fresh at this point, the untouched one and first, so the fourth choice has
        // to be one of them.
        const Uint32 fourth = list->Choose();
        EXPECT_TRUE(fourth == first || fourth == ids[0]);
    }
}

TEST_F(SndHitListTest, SmallListsAndHistories)
{
    cKWRefPtr<cSndHitList> one = NewList({7});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(one->Choose(), 7u) << "one id comes every time";

    cKWRefPtr<cSndHitList> none = NewList({5, 6});
    none->SetHistorySize(0);
    const Uint32 chosen = none->Choose();
    // The chosen id goes to the back of the fresh part, so the other id moves to the front
    // whichever was drawn.
    EXPECT_EQ(HitListIds(*none), (std::vector<Uint32>{chosen == 5 ? 6u : 5u, chosen}))
        << "with no history the chosen id is fresh again at once";

    // Every id recent: the oldest comes round and becomes the newest.
    cKWRefPtr<cSndHitList> recent = NewList({1, 2, 3});
    // Five is more than the three ids, so no choice sends an id back to the fresh part and after
    // three choices that part is empty. From then on choices repeat the first order without a
    // random draw deciding.
    recent->SetHistorySize(5);
    std::vector<Uint32> order;
    for (int i = 0; i < 3; ++i)
        order.push_back(recent->Choose());
    EXPECT_EQ(recent->Choose(), order[0]);
    EXPECT_EQ(recent->Choose(), order[1]);
    EXPECT_EQ(HitListIds(*recent), (std::vector<Uint32>{order[2], order[0], order[1]}));

    cKWRefPtr<cSndHitList> empty(new cSndHitList());
    EXPECT_EQ(empty->Choose(), 0u) << "an empty list answers 0 instead of reading past its end";
}

TEST_F(SndHitListTest, TheHistoryFollowsTheCountUntilFixed)
{
    cKWRefPtr<cSndHitList> list = NewList({1, 2, 3, 4, 5, 2});
    // Six entries give a history of 3, the repeated 2 counting twice. Remove then takes out both
    // copies and sizes the history again, to 2 for the four that remain.
    EXPECT_EQ(list->GetHistorySize(), 3);
    EXPECT_TRUE(list->Remove(2));
    EXPECT_EQ(HitListIds(*list), (std::vector<Uint32>{1, 3, 4, 5}));
    EXPECT_EQ(list->GetHistorySize(), 2);
    EXPECT_TRUE(list->RemoveAt(0));
    EXPECT_EQ(list->GetHistorySize(), 2) << "RemoveAt leaves the history size";
    // Setting a size by hand fixes it: neither Add nor Clear changes the 9 afterwards, although
    // the list goes from four ids to none.
    EXPECT_TRUE(list->SetHistorySize(9));
    list->Add(8);
    EXPECT_EQ(list->GetHistorySize(), 9);
    EXPECT_TRUE(list->Clear());
    EXPECT_EQ(list->Count(), 0u);
    EXPECT_EQ(list->GetHistorySize(), 9);
    EXPECT_TRUE(list->IsHistoryFixed());
}

TEST_F(SndHitListTest, JoinedPositionsReachFreshThenRecentIdsAndWriteInThatOrder)
{
    // Fresh 5, 6 and recent 7.
    cKWRefPtr<cSndHitList> list = NewList({7});
    // The fixed history of 5 lets 7 stay in the recent part when it is chosen, while the ids added
    // afterwards go to the fresh part in front of it.
    list->SetHistorySize(5);
    ASSERT_EQ(list->Choose(), 7u);
    list->Add(5);
    list->Add(6);

    cKWRefPtr<cTestRecord> record(new cTestRecord({kSndHitListType, 0, 1}, nullptr, true));
    cKWRefPtr<cIKWWriteStream> stream;
    ASSERT_TRUE(KWQuery(static_cast<cIKWDBTypedRecord*>(record.get()), kKWWriteStreamIID, stream.AsOutParam()));
    EXPECT_TRUE(list->Write(stream.get(), 0, 0));
    // Lists are written in the version 1 form: the word 1, the count 3, then the ids with the
    // recent one last. The split between fresh and recent is not stored.
    EXPECT_EQ(record->bytes, HitListWords({1, 3, 5, 6, 7}));
    EXPECT_EQ(list->Count(), 3u) << "writing leaves the lists as they were";

    Uint32 id = 0;
    EXPECT_TRUE(list->GetAt(2, &id));
    EXPECT_EQ(id, 7u);
    EXPECT_FALSE(list->GetAt(3, &id));
    // Position 2 lies behind the two fresh ids, so this replaces the entry in the recent part and
    // leaves it recent.
    EXPECT_TRUE(list->SetAt(2, 70));
    EXPECT_FALSE(list->SetAt(3, 1));
    EXPECT_EQ(HitListIds(*list), (std::vector<Uint32>{5, 6, 70}));
    EXPECT_NE(list->Choose(), 70u) << "70 took the recent place of 7";
    // Position 2 exists for the first call; with two ids left it is past the end, so the same call
    // then fails.
    EXPECT_TRUE(list->RemoveAt(2));
    EXPECT_FALSE(list->RemoveAt(2));
    EXPECT_EQ(list->Count(), 2u);
}

// The first word n is tested against the record's size: 4 + n bytes mean text and 4 + 4n a counted
// list. Version 1 has the word 1, a count c and 8 + 4c bytes in all. The words 1, 0 would also fit
// a counted list holding the id 0, and the case expects version 1 to win.
TEST_F(SndHitListTest, StoredFormsAreToldApartBySize)
{
    struct sCase
    {
        const char* what;
        cBytes bytes;
        bool read;
        std::vector<Uint32> ids;
        Sint32 history;
    };
    const sCase cases[] = {
        {"text with ranges", HitListText("1,4-6,9"), true, {1, 4, 5, 6, 9}, 2},
        {"a descending range adds nothing", HitListText("6-4"), true, {}, 1},
        {"hex and a minus", HitListText("0x10,-1, 12"), true, {16, 0xffffffff, 12}, 2},
        {"a range up to the top ends there", HitListText("4294967294-0xffffffff"), true,
         {0xfffffffe, 0xffffffff}, 1},
        {"version 1 without ids", HitListWords({1, 0}), true, {}, 1},
        {"version 1", HitListWords({1, 2, 7, 9}), true, {7, 9}, 1},
        {"counted", HitListWords({2, 7, 9}), true, {7, 9}, 1},
        {"a size that fits no form", HitListWords({5, 7, 9}), false, {}, 10},
        // 4 * 0x40000000 + 4 wraps to 4 in 32 bits: it must not read past the record.
        {"a count that wraps", HitListWords({0x40000000}), false, {}, 10},
        {"a version 1 count that wraps is a counted list of one", HitListWords({1, 0x40000002}),
         true, {0x40000002}, 1},
        {"too short for a word", cBytes{1, 0}, false, {}, 10},
        {"a text asking for too many ids", HitListText("0-4000000000"), false, {}, 10},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        cKWRefPtr<cSndHitList> list(new cSndHitList());
        EXPECT_EQ(HitListRead(*list, test.bytes), test.read);
        // For a refused record just the return value counts; the ids and history given in those
        // rows are not compared.
        if (!test.read)
            continue;
        EXPECT_EQ(HitListIds(*list), test.ids);
        EXPECT_EQ(list->GetHistorySize(), test.history);
        EXPECT_TRUE(list->IsHistoryFixed());
    }

    cKWRefPtr<cSndHitList> held = NewList({3});
    ASSERT_TRUE(HitListRead(*held, HitListWords({2, 7, 9})));
    EXPECT_EQ(HitListIds(*held), (std::vector<Uint32>{3, 7, 9})) << "read ids add to those held";
}

TEST_F(SndHitListTest, TheResourceAnswersBothFacesAndClonesItsState)
{
    cKWRefPtr<cSndHitListResource> list(new cSndHitListResource());
    list->SetKey({kSndHitListType, 0x21, 500});
    for (Uint32 id : {5, 6, 7})
        list->Add(id);
    // A history of 4 for three ids keeps the chosen id in the recent part, which gives the clone a
    // state worth comparing.
    list->SetHistorySize(4);
    list->Choose();

    cKWRefPtr<cISndResource> resource;
    ASSERT_TRUE(KWQuery(static_cast<cISndHitList*>(list.get()), kSndResourceIID, resource.AsOutParam()));
    cKWRefPtr<cIKWPersistResource> persist;
    ASSERT_TRUE(KWQuery(static_cast<cISndHitList*>(list.get()), kKWPersistResourceIID, persist.AsOutParam()));
    EXPECT_EQ(static_cast<void*>(persist.get()), static_cast<void*>(resource.get()));

    cISndHitList* copy = nullptr;
    ASSERT_TRUE(resource->Clone(kSndHitListIID, reinterpret_cast<void**>(&copy)));
    cKWRefPtr<cISndHitList> clone;
    // Clone hands back an object that already carries one reference. Attach takes that reference
    // over without adding another, which the count of 1 confirms.
    clone.Attach(copy);
    EXPECT_EQ(clone->GetRefCount(), 1u);
    EXPECT_EQ(HitListIds(*clone), HitListIds(*list));
    cKWRefPtr<cISndResource> cloneResource;
    ASSERT_TRUE(KWQuery(clone.get(), kSndResourceIID, cloneResource.AsOutParam()));
    cKWPersistResourceKey key;
    cloneResource->GetKey(key);
    EXPECT_EQ(key, cKWPersistResourceKey(kSndHitListType, 0x21, 500));
    // The clone is of the same class as the original, which this cast needs in order to reach the
    // history calls.
    auto* cloned = static_cast<cSndHitListResource*>(cloneResource.get());
    EXPECT_EQ(cloned->GetHistorySize(), 4);
    EXPECT_TRUE(cloned->IsHistoryFixed());
    // The recent id stays recent in the clone: the next two choices are the other two.
    const Uint32 recentId = HitListIds(*clone)[2];
    EXPECT_NE(clone->Choose(), recentId);
}
