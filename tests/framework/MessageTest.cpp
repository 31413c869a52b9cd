/*
 * Exercises the framework's reference-counted message record and the queue that passes such
 * records on. The first tests take a single message through its type, four data words and three
 * object slots, then its interface lookup and its storage. The queue tests follow references as
 * well as order: a push adds one, a pop or a taken batch carries it away, and releasing,
 * recycling, clearing or destroying lets it go. Counts are read from what AddRef and Release
 * return, so a probing AddRef is paired with a Release straight after it.
 */
#include "framework/cKWCOMDirector.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageQueue.h"
#include "tests/framework/MessageTestSupport.h"
#include "util/cKWRefCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

namespace
{

// Starts with no references, so the first slot that takes it becomes its owner and the last
// release deletes it. The destructor reports through the caller's counter, which must outlive the
// object.
class cPayload : public cKWRefCount
{
public:
    explicit cPayload(int* deaths) : mpDeaths(deaths) {}
    ~cPayload() override { ++*mpDeaths; }

private:
    int* mpDeaths;
};

// A kind of message with a field of its own: larger than the pooled size.
class cBigMessage : public cKWMessage
{
public:
    explicit cBigMessage(int* deaths) : cKWMessage(0x7e571101), mpDeaths(deaths) {}
    // Counts runs of the derived destructor, so a release through cKWRefPtr<cKWMessage> shows that
    // the whole object was destroyed and not just its base.
    ~cBigMessage() override { ++*mpDeaths; }
    char extra[200] = {};

private:
    int* mpDeaths;
};

} // namespace

TEST(Message, StartsEmptyAndMarksWhatIsSet)
{
    cKWRefPtr<cKWMessage> message(new cKWMessage());
    EXPECT_EQ(message->GetType(), 0u);
    EXPECT_FALSE(message->HasType());
    for (Uint32 word = 1; word <= 4; ++word)
        EXPECT_FALSE(message->HasData(word));
    for (Uint32 slot = 1; slot <= 3; ++slot)
        EXPECT_FALSE(message->HasObject(slot));

    message->SetType(0);
    EXPECT_TRUE(message->HasType()) << "a type of 0 is still a type that was set";
    message->SetData3(7);
    EXPECT_TRUE(message->HasData(3));
    EXPECT_FALSE(message->HasData(2));

    cKWRefPtr<cKWMessage> typed = KWCreateMessage(0x7e571102);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->GetType(), 0x7e571102u);
    EXPECT_TRUE(typed->HasType());
}

TEST(Message, DataWordsHoldNumbersAndWholePointers)
{
    static int anchor = 0;
    struct cCase
    {
        Uint32 word;
        bool pointer;
        std::uintptr_t value;
    };
    // The plain numbers cover the edges: 0xffffffff has to read back as a pointer with its upper
    // half clear, not sign-extended, and a stored 0 still counts as data that is present.
    const cCase cases[] = {
        {1, false, 0xffffffffu},
        {2, false, 0},
        {3, true, reinterpret_cast<std::uintptr_t>(&anchor)},
        // A pointer above 4 GiB survives whole.
        {4, true, std::uintptr_t{0x00007f1234567890}},
    };
    cKWRefPtr<cKWMessage> message(new cKWMessage());
    for (const cCase& c : cases)
    {
        if (c.pointer)
            message->SetDataPointer(c.word, reinterpret_cast<const void*>(c.value));
        else
            message->SetData(c.word, static_cast<Uint32>(c.value));
    }
    // Reading starts only once the four words are written, so a word that spilled into its
    // neighbour would show here.
    for (const cCase& c : cases)
    {
        SCOPED_TRACE(c.word);
        EXPECT_TRUE(message->HasData(c.word));
        // The 32-bit view of a pointer is its low half: 0x00007f1234567890 reads as 0x34567890.
        EXPECT_EQ(message->GetData(c.word), static_cast<Uint32>(c.value));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(message->GetDataPointer(c.word)), c.value);
    }
    EXPECT_EQ(message->GetDataAs<int>(3), &anchor);

    // Words outside 1..4 take nothing and read as absent.
    for (Uint32 word : {0u, 5u, 0xffffffffu})
    {
        message->SetData(word, 9);
        EXPECT_FALSE(message->HasData(word));
        EXPECT_EQ(message->GetData(word), 0u);
        EXPECT_EQ(message->GetDataPointer(word), nullptr);
    }
}

TEST(Message, ObjectSlotsHoldReferencesUntilReplacedClearedOrDestroyed)
{
    int deaths = 0;
    cKWRefPtr<cKWMessage> message(new cKWMessage());
    cPayload* first = new cPayload(&deaths);
    cPayload* second = new cPayload(&deaths);
    cPayload* third = new cPayload(&deaths);

    message->SetObject2(first);
    EXPECT_EQ(first->GetRefCount(), 1u);
    EXPECT_TRUE(message->HasObject(2));
    EXPECT_EQ(message->GetObject2(), first);
    EXPECT_EQ(first->GetRefCount(), 1u) << "reading adds no reference";

    message->SetObject2(first);
    EXPECT_EQ(first->GetRefCount(), 1u) << "setting the held object changes nothing";

    // The slot held the only reference to first, so first is deleted here and must not be used
    // afterwards.
    message->SetObject2(second);
    EXPECT_EQ(deaths, 1) << "the replaced object is released";

    // GetObject adds a reference for the caller. If it were kept, it would hold second alive past
    // the clearing below and deaths would stay at 1.
    void* out = nullptr;
    ASSERT_TRUE(message->GetObject(2, kKWUnknownIID, &out));
    EXPECT_EQ(out, static_cast<cIKWUnknown*>(second));
    static_cast<cIKWUnknown*>(out)->Release();
    EXPECT_FALSE(message->GetObject(1, kKWUnknownIID, &out)) << "empty slot";

    message->SetObject2(nullptr);
    EXPECT_FALSE(message->HasObject(2));
    EXPECT_EQ(deaths, 2);

    message->SetObject1(third);
    // The slots end at 3, so this call must add no reference; third already belongs to slot 1 and
    // its count has to stay at 1.
    message->SetObject(4, third);
    EXPECT_FALSE(message->HasObject(4));
    EXPECT_EQ(third->GetRefCount(), 1u);
    message.Reset();
    EXPECT_EQ(deaths, 3) << "the destructor releases the slots";
}

TEST(Message, AnswersBothMessageIdsAndComparesTypes)
{
    cKWRefPtr<cKWMessage> low = KWCreateMessage(5);
    cKWRefPtr<cKWMessage> high = KWCreateMessage(6);
    for (Uint32 iid : {kKWUnknownIID, kKWMessageIID, kKWMessageAltIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(low->QueryInterface(iid, &out)) << std::hex << iid;
        // The three ids give the same cIKWMessage pointer. A void* carries no type, so the address
        // of another base would be wrong to cast back.
        EXPECT_EQ(out, static_cast<cIKWMessage*>(low.get()));
        low->Release();
    }
    // The variable holds its own address as a marker that is neither null nor a message, so a
    // refused lookup that wrote to it would be seen.
    void* untouched = &untouched;
    EXPECT_FALSE(low->QueryInterface(kKWMessageTargetIID, &untouched));
    EXPECT_EQ(untouched, &untouched);

    EXPECT_TRUE(low->TypeLess(*high));
    EXPECT_FALSE(high->TypeLess(*low));
    EXPECT_FALSE(low->IsSameType(*high));
    high->SetType(5);
    EXPECT_TRUE(low->IsSameType(*high));

    void* made = nullptr;
    // Create makes a blank message instead of a copy: low has type 5, the new one has none. Attach
    // takes over the reference that came with it, so the AddRef below must return 2; a counted
    // assignment would make it 3.
    ASSERT_TRUE(low->Create(kKWMessageIID, &made));
    cKWRefPtr<cIKWMessage> fresh;
    fresh.Attach(static_cast<cIKWMessage*>(made));
    EXPECT_FALSE(fresh->HasType());
    EXPECT_EQ(fresh->AddRef(), 2u);
    fresh->Release();
}

TEST(Message, LargerKindsTakeTheirStorageOutsideThePool)
{
    int deaths = 0;
    {
        // A pooled and an unpooled message live side by side, and both are destroyed at the
        // closing brace, before deaths is read.
        cKWRefPtr<cKWMessage> big(new cBigMessage(&deaths));
        cKWRefPtr<cKWMessage> plain = KWCreateMessage(1);
        big->SetData1(3);
        EXPECT_EQ(big->GetType(), 0x7e571101u);
    }
    EXPECT_EQ(deaths, 1);
    void* block = KWMessageAlloc(sizeof(cKWMessage));
    ASSERT_NE(block, nullptr);
    KWMessageFree(block, sizeof(cKWMessage));
    // Freeing null has no result to check; the test gets past this line by returning from it,
    // whatever the size says.
    KWMessageFree(nullptr, 10);
}

TEST(Message, IsCreatedByClassIdThroughTheFrameWorkDirector)
{
    void* out = nullptr;
    // The director hands out a counted reference as void*, so Attach adopts it without adding
    // another.
    ASSERT_TRUE(KWGetCOMDirector()->GetClassObject(kKWMessageCID, kKWMessageIID, &out));
    cKWRefPtr<cIKWMessage> message;
    message.Attach(static_cast<cIKWMessage*>(out));
    EXPECT_EQ(message->GetType(), 0u);
    EXPECT_FALSE(message->HasType());
}

TEST(MessageQueue, KeepsOrderAndHandsItsReferenceOver)
{
    cKWMessageQueue queue;
    cKWRefPtr<cKWMessage> a = KWCreateMessage(1);
    cKWRefPtr<cKWMessage> b = KWCreateMessage(2);
    cKWRefPtr<cKWMessage> c = KWCreateMessage(3);
    // Pushing b, then a in front, then c gives the order 1, 2, 3.
    EXPECT_TRUE(queue.PushBack(b));
    EXPECT_TRUE(queue.PushFront(a));
    EXPECT_TRUE(queue.PushBack(c));
    EXPECT_FALSE(queue.PushBack(nullptr));
    EXPECT_EQ(queue.GetCount(), 3u);
    // Three references: the local a, the queue's and the one this call adds.
    EXPECT_EQ(a->AddRef(), 3u) << "held by the queue";
    a->Release();

    cIKWMessage* out = nullptr;
    ASSERT_TRUE(queue.PopFront(&out));
    EXPECT_EQ(out, static_cast<cIKWMessage*>(a.get()));
    EXPECT_EQ(out->Release(), 1u) << "the popped reference is the caller's";

    // Asking for 5 when 2 are left takes what there is. Message 1 then goes in while 2 and 3 are
    // out, and ReturnFront puts the batch ahead of it in its old order, hence 2, 3, 1.
    cKWMessageQueue::cBatch batch = queue.TakeFront(5);
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(queue.GetCount(), 0u);
    queue.PushBack(a);
    queue.ReturnFront(batch);
    std::vector<Uint32> types;
    while (queue.PopFront(&out))
    {
        types.push_back(out->GetType());
        out->Release();
    }
    EXPECT_EQ(types, (std::vector<Uint32>{2, 3, 1}));
    EXPECT_FALSE(queue.PopFront(&out));
    queue.PushBack(a);
    queue.Clear();
    // Clear dropped the queue's reference, so only the local one and this AddRef are counted.
    EXPECT_EQ(a->AddRef(), 2u);
    a->Release();
}

// Only the record itself is taken for a plain one; the queue and its batches count every other
// kind through its own interface, on every path.
TEST(MessageQueue, CountsKindsOfItsOwnThroughTheirInterface)
{
    cKWRefPtr<cKWMessage> plain = KWCreateMessage(1);
    cKWRefPtr<cSelfCountingMessage> own = cSelfCountingMessage::Make(2);
    int deaths = 0;
    cKWRefPtr<cBigMessage> big(new cBigMessage(&deaths));
    EXPECT_EQ(KWAsPlainMessage(plain.get()), plain.get());
    EXPECT_EQ(KWAsPlainMessage(own.get()), nullptr);
    EXPECT_EQ(KWAsPlainMessage(big.get()), nullptr);

    cKWMessageQueue queue;
    // Leaves own, own, plain, big from front to back, with own queued twice. Each fill adds two
    // references to own, so the four fills make the 8 adds checked at the end.
    auto fill = [&]
    {
        queue.PushBack(own);
        queue.PushBack(plain);
        queue.PushFront(own);
        queue.PushBack(big);
    };
    fill();
    EXPECT_EQ(own->adds, 2);
    {
        // Takes own, own and plain; big stays queued.
        cKWMessageQueue::cBatch batch = queue.TakeFront(3);
        ASSERT_EQ(batch.size(), 3u);
        batch.Release(0);
        EXPECT_EQ(own->releases, 1) << "released by index";
        // LetGo is called without the batch, which therefore still lists entry 1. MarkReleased(2)
        // has to follow: it records the entries before index 2 as gone, and without it own would
        // be released a second time for the same entry.
        cKWMessageQueue::cBatch::LetGo(batch[1], KWAsPlainMessage(batch[1]));
        batch.MarkReleased(2);
        EXPECT_EQ(batch[1], nullptr);
        // Puts back from index 2 on, which is plain alone; it lands ahead of big.
        queue.ReturnFront(batch, 2);
    }
    cIKWMessage* out = nullptr;
    while (queue.PopFront(&out))
        out->Release();
    // The remaining rounds let go in other ways: by Clear, by Recycle and, last, by the batch's
    // destructor.
    fill();
    queue.Clear();
    fill();
    {
        cKWMessageQueue::cBatch batch = queue.TakeFront(0xffffffffu);
        queue.Recycle(batch);
    }
    fill();
    {
        cKWMessageQueue::cBatch batch = queue.TakeFront(0xffffffffu);
    }
    // Both totals are read before the AddRef below, which itself raises adds.
    EXPECT_EQ(own->adds, 8);
    EXPECT_EQ(own->releases, 8);
    EXPECT_EQ(own->AddRef(), 2u);
    own->Release();
    EXPECT_EQ(plain->AddRef(), 2u) << "the plain record's inline counts balance too";
    plain->Release();
    big.Reset();
    EXPECT_EQ(deaths, 1);
}

// The queue against a plain model through wrapped, grown, taken, returned and recycled rings:
// order, counts and references all agree.
TEST(MessageQueue, KeepsOrderAndReferencesThroughWrapsGrowthAndReturns)
{
    // Shared by the three cases and pushed by index, so one message can be queued several times at
    // once. Its type i doubles as its id in the model.
    std::vector<cKWRefPtr<cKWMessage>> messages;
    for (Uint32 i = 0; i < 200; ++i)
        messages.push_back(KWCreateMessage(i));
    struct sCase
    {
        const char* name;
        Uint32 seed;
        Uint32 frontShare; // of 8 pushes, how many go in front
    };
    const sCase cases[] = {{"back only", 1, 0}, {"mixed", 2, 3}, {"front mostly", 3, 7}};
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        cKWMessageQueue queue;
        std::deque<Uint32> model;
        Uint32 random = test.seed;
        // A linear congruential step in wrapping 32-bit arithmetic, so a fixed seed repeats the
        // same run. The upper half is used because the low bits of such a generator repeat
        // quickly. Seed 1 gives 1103527590, whose upper half is 16838, so next(16) is 6, a push.
        // The range must not be 0.
        auto next = [&random](Uint32 range)
        {
            random = random * 1103515245u + 12345u;
            return (random >> 16) % range;
        };
        // Uses up the model as it compares. A failed ASSERT leaves just this lambda, not the test.
        auto expectSame = [&](const cKWMessageQueue::cBatch& batch, std::size_t count)
        {
            ASSERT_EQ(batch.size(), count);
            for (std::size_t i = 0; i < count; ++i)
            {
                EXPECT_EQ(batch[i]->GetType(), model.front());
                model.pop_front();
            }
        };
        for (Uint32 step = 0; step < 3000; ++step)
        {
            // Of 16 values, 9 push and 2 pop, so the queue tends to grow until a drain or a Clear.
            // 15 does nothing, and neither does 14 unless the step divides by 7.
            const Uint32 op = next(16);
            if (op < 9)
            {
                const Uint32 id = next(200);
                if (next(8) < test.frontShare)
                {
                    queue.PushFront(messages[id]);
                    model.push_front(id);
                }
                else
                {
                    queue.PushBack(messages[id]);
                    model.push_back(id);
                }
            }
            else if (op < 11)
            {
                cIKWMessage* out = nullptr;
                // A pop must succeed exactly when the model has something. out starts null, so the
                // block below runs only after a pop that delivered a message.
                ASSERT_EQ(queue.PopFront(&out), !model.empty());
                if (out)
                {
                    EXPECT_EQ(out->GetType(), model.front());
                    model.pop_front();
                    out->Release();
                }
            }
            else if (op < 13)
            {
                // Some taken and let go of, the rest from a point on put back.
                const Uint32 wanted = next(40);
                // Kept because expectSame removes what was taken from the model, and the returned
                // part has to be rebuilt from here.
                const std::deque<Uint32> before = model;
                cKWMessageQueue::cBatch batch = queue.TakeFront(wanted);
                const std::size_t taken = std::min<std::size_t>(wanted, before.size());
                expectSame(batch, taken);
                // Lies between 0 and taken inclusive, so a batch may also go back whole or not at
                // all. An empty batch skips the draw.
                const std::size_t done = taken ? next(static_cast<Uint32>(taken) + 1) : 0;
                for (std::size_t i = 0; i < done; ++i)
                    batch.Release(i);
                queue.ReturnFront(batch, done);
                // Runs backwards since each push goes in front: with 5 taken and 2 done it pushes
                // before[4], before[3], before[2], leaving before[2] first.
                for (std::size_t i = taken; i-- > done;)
                    model.push_front(before[i]);
            }
            else if (op < 14)
            {
                cKWMessageQueue::cBatch batch = queue.TakeFront(0xffffffffu);
                // The batch's own size is passed, so the size check inside proves nothing here;
                // the empty model afterwards shows that no message stayed behind.
                expectSame(batch, batch.size());
                EXPECT_TRUE(model.empty());
                queue.Recycle(batch);
                EXPECT_EQ(batch.size(), 0u);
            }
            else if (op < 15 && step % 7 == 0)
            {
                queue.Clear();
                model.clear();
            }
            ASSERT_EQ(queue.GetCount(), model.size());
        }
        // rest lets go of its messages when the case's scope ends, ahead of the reference checks
        // after the loop.
        cKWMessageQueue::cBatch rest = queue.TakeFront(0xffffffffu);
        expectSame(rest, rest.size());
        EXPECT_TRUE(model.empty());
    }
    for (const cKWRefPtr<cKWMessage>& message : messages)
    {
        EXPECT_EQ(message->AddRef(), 2u) << "the queue and its batches let go of every message";
        message->Release();
    }
}
