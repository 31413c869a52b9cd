/*
 * Checks the canvas, mouse and keyboard messages, the block pools they are allocated from, and the
 * choice of queued key messages that a keyboard flush drops. Messages are reference counted and
 * start without a reference, so the first query or AddRef takes ownership and the last Release
 * returns the block to the pool of the class. That pool is shared by the whole process: the pool
 * tests need every earlier message of the class to be released, and put the default block source
 * back at the end. The flush test needs no messages or pools, just an array of queued keys and one
 * mark for each.
 */
#include "framework/KWFrameWorkIDs.h"
#include "gfx/platform/KWKeyboardFlush.h"
#include "gfx/platform/cKWCanvasMessage.h"
#include "gfx/platform/cKWKeyboardMessage.h"
#include "gfx/platform/cKWMouseMessage.h"
#include "platform/PXPlatformWindow.h"
#include "util/PXMemory.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The query adds the first reference to the new message and Attach takes it over, so the message
// lives as long as the returned holder. A null message or a refused interface gives an empty
// holder, which callers check.
template <typename T>
cKWRefPtr<T> _NewInputMessage(cIKWUnknown* made, Uint32 iid)
{
    cKWRefPtr<T> held;
    T* answered = nullptr;
    if (made && made->QueryInterface(iid, reinterpret_cast<void**>(&answered)))
        held.Attach(answered);
    return held;
}

} // namespace

TEST(InputMessages, NewMessagesHaveNoCodeAndAnswerTheirInterfaces)
{
    auto canvas = _NewInputMessage<cIKWCanvasMessage>(new cKWCanvasMessage, kKWIIDCanvasMessage);
    auto mouse = _NewInputMessage<cIKWMouseMessage>(new cKWMouseMessage, kKWIIDMouseMessage);
    auto key = _NewInputMessage<cIKWKeyboardMessage>(new cKWKeyboardMessage, kKWIIDKeyboardMessage);
    ASSERT_TRUE(canvas && mouse && key);
    EXPECT_EQ(canvas->GetType(), kCanvasMessageType);
    EXPECT_EQ(mouse->GetType(), kMouseMessageType);
    EXPECT_EQ(key->GetType(), kKeyboardMessageType);
    for (cIKWMessage* message :
         {static_cast<cIKWMessage*>(canvas.get()), static_cast<cIKWMessage*>(mouse.get()),
          static_cast<cIKWMessage*>(key.get())})
    {
        void* out = nullptr;
        for (Uint32 iid : {kKWUnknownIID, kKWMessageAltIID})
        {
            ASSERT_TRUE(message->QueryInterface(iid, &out)) << iid;
            EXPECT_EQ(out, message);
            // Gives back the reference the query just added; without it the message would outlive
            // its holder and its block would stay out, which the pool tests below do not allow.
            message->Release();
        }
        // The three kinds all refuse an unknown id, even one next to a known id.
        EXPECT_FALSE(message->QueryInterface(kKWIIDCanvasMessage + 1, &out));
        EXPECT_TRUE(message->IsSameType(*message));
        EXPECT_FALSE(message->HasData(0));
        EXPECT_EQ(message->GetObject(0), nullptr);
    }
    // All bits set stands for a message whose code has not been set yet.
    EXPECT_EQ(canvas->GetCode(), 0xffffffffu);
    EXPECT_EQ(mouse->GetCode(), 0xffffffffu);
    // Starts at 9, 9 so that the zeros below prove GetPoint wrote both coordinates.
    KWPoint point{9, 9};
    mouse->GetPoint(&point);
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 0);
    EXPECT_EQ(mouse->GetDelta(), 0);
    EXPECT_EQ(key->GetCode(), 0xffffffffu);
    EXPECT_EQ(key->GetKey(), 0);
    EXPECT_EQ(key->GetCount(), 0u);
    void* out = nullptr;
    EXPECT_FALSE(canvas->QueryInterface(kKWIIDMouseMessage, &out));
}

TEST(InputMessages, CreateMakesAFreshOneOfTheSameKind)
{
    auto mouse = _NewInputMessage<cIKWMouseMessage>(new cKWMouseMessage, kKWIIDMouseMessage);
    // The negative coordinate, and the negative delta below, would come back as large positive
    // numbers if they were stored unsigned.
    const KWPoint point{-3, 700};
    mouse->Set(kKWMouseCodeWheel, &point, 0x21, -300);
    cIKWMouseMessage* made = nullptr;
    ASSERT_TRUE(mouse->Create(kKWIIDMouseMessage, reinterpret_cast<void**>(&made)));
    cKWRefPtr<cIKWMouseMessage> held;
    held.Attach(made);
    EXPECT_NE(made, mouse.get());
    // Create copies nothing from the message it is called on: the new one has no code, although
    // the maker's was set to the wheel.
    EXPECT_EQ(made->GetCode(), 0xffffffffu);
    EXPECT_EQ(made->GetType(), kMouseMessageType);
    made->Set(kKWMouseCodeMove, &point, 0x10, 0);
    // The original keeps its own words.
    KWPoint got;
    mouse->GetPoint(&got);
    EXPECT_EQ(got.x, -3);
    EXPECT_EQ(got.y, 700);
    EXPECT_EQ(mouse->GetFlags(), 0x21u);
    EXPECT_EQ(mouse->GetDelta(), -300);
    EXPECT_EQ(mouse->GetCode(), static_cast<Uint32>(kKWMouseCodeWheel));

    void* wrong = nullptr;
    // A mouse message makes only mouse messages; for another kind's interface Create fails and the
    // caller gets no pointer.
    EXPECT_FALSE(mouse->Create(kKWIIDKeyboardMessage, &wrong));
    EXPECT_EQ(wrong, nullptr);

    auto key = _NewInputMessage<cIKWKeyboardMessage>(new cKWKeyboardMessage, kKWIIDKeyboardMessage);
    key->Set(kKWKeyboardCodeChar, -28, 0x40000001, 1);
    EXPECT_EQ(key->GetKey(), -28);
    EXPECT_EQ(key->GetFlags(), 0x40000001u);
    EXPECT_EQ(key->GetCount(), 1u);
}

TEST(InputMessages, APooledKindReusesItsNewestBlockFirst)
{
    cKWInputMessagePool& pool = cKWKeyboardMessage::Pool();
    // The source can be changed only while no block is out, so a message leaked by an earlier test
    // would show up here.
    ASSERT_EQ(pool.GetBlocksOut(), 0u);
    ASSERT_TRUE(pool.SetSource(PXBlockSource::kPooled));
    auto* first = new cKWKeyboardMessage;
    auto* second = new cKWKeyboardMessage;
    EXPECT_EQ(pool.GetBlocksOut(), 2u);
    // With two messages alive the change is refused; otherwise their blocks would be returned to a
    // source they did not come from.
    EXPECT_FALSE(pool.SetSource(PXBlockSource::kHeap));
    // The address is kept for comparison only, as the message is gone after the Release below.
    void* const firstBlock = first;
    // A new message has no reference yet, so this pair takes the count from 0 to 1 and back, which
    // frees it.
    first->AddRef();
    first->Release();
    auto* again = new cKWKeyboardMessage;
    // Free blocks are reused last in, first out. The code below is unset again because the
    // constructor runs anew on the old block.
    EXPECT_EQ(static_cast<void*>(again), firstBlock);
    EXPECT_EQ(again->GetCode(), 0xffffffffu);
    again->AddRef();
    again->Release();
    second->AddRef();
    second->Release();
    EXPECT_EQ(pool.GetBlocksOut(), 0u);
    EXPECT_TRUE(pool.SetSource(PXBlockSource::kHeap));
    // The setting outlives the test, so the default is restored for those that follow.
    EXPECT_TRUE(pool.SetSource(PXDefaultBlockSource()));
}

TEST(InputMessages, ThePoolGrowsByChunksOf128AndTakesARefusedMessageBack)
{
    cKWInputMessagePool& pool = cKWMouseMessage::Pool();
    ASSERT_EQ(pool.GetBlocksOut(), 0u);
    ASSERT_TRUE(pool.SetSource(PXBlockSource::kPooled));
    {
        // The inner scope releases the maker and all live messages before the last count of
        // blocks. The maker takes one block itself and has to be included in the sums below.
        auto maker = _NewInputMessage<cIKWMouseMessage>(new cKWMouseMessage, kKWIIDMouseMessage);
        std::vector<cKWRefPtr<cIKWMouseMessage>> live;
        const auto makeMore = [&maker, &live](int count)
        {
            for (int i = 0; i < count; ++i)
            {
                cIKWMouseMessage* made = nullptr;
                ASSERT_TRUE(maker->Create(kKWIIDMouseMessage, reinterpret_cast<void**>(&made)));
                live.emplace_back().Attach(made);
            }
        };
        // With the maker's own block, 128 live messages fill the first chunk.
        makeMore(127);
        EXPECT_EQ(pool.GetPool().GetChunkCount(), 1u);
        makeMore(1);
        // Message 129 no longer fits into the first 128 blocks, so a second chunk is added.
        EXPECT_EQ(pool.GetPool().GetChunkCount(), 2u);
        live.clear();
        // Every block of both chunks is free again.
        makeMore(255);
        // The maker and 255 more make 256 = 2 x 128, which fills both chunks exactly. A third
        // chunk would mean that freed blocks had been lost.
        EXPECT_EQ(pool.GetPool().GetChunkCount(), 2u);
        live.clear();

        void* refused = nullptr;
        EXPECT_FALSE(maker->Create(kKWIIDCanvasMessage, &refused));
        // Only the maker's block is out: whatever a refused Create allocated has gone back to the
        // pool.
        EXPECT_EQ(pool.GetBlocksOut(), 1u);
    }
    EXPECT_EQ(pool.GetBlocksOut(), 0u);
    EXPECT_TRUE(pool.SetSource(PXDefaultBlockSource()));
}

// Keyboard flushes, written as "d65" (key down of 'A'), "u65", "c" (a character).
TEST(InputMessages, AFlushDropsCharactersAndFinishedPresses)
{
    // Each row gives the queue, oldest first, and one letter per message: x for dropped, a dot for
    // kept. In d65 d66 u66 u65, the search back from u65 stops at u66 before it reaches d65, so
    // both messages of key 65 stay.
    const struct
    {
        std::vector<std::string> waiting;
        std::string dropped;
    } cases[] = {
        {{}, ""},
        {{"c", "c"}, "xx"},
        {{"d65", "u65"}, "xx"},
        // Still held: the key down stays, its character goes.
        {{"d65", "c"}, ".x"},
        // Its key down was handled before: the key up stays.
        {{"u65"}, "."},
        // The auto-repeats of a finished press go with it, none is left without its key up.
        {{"d65", "d65", "c", "d65", "u65"}, "xxxxx"},
        // A press reaches back only to the previous key up.
        {{"d65", "d66", "u66", "u65"}, ".xx."},
        {{"d65", "u65", "d65"}, "xx."},
        {{"d66", "u65"}, ".."},
    };
    for (const auto& c : cases)
    {
        std::vector<sPXQueuedKeyMessage> messages(c.waiting.size());
        for (std::size_t i = 0; i < c.waiting.size(); ++i)
        {
            const std::string& text = c.waiting[i];
            messages[i].type = text[0] == 'c'   ? kPXWindowMessageText
                               : text[0] == 'd' ? kPXWindowMessageKeyDown
                                                : kPXWindowMessageKeyUp;
            // The number after the letter is the key, so "d65" gives 65. Characters carry no key
            // and get 0.
            messages[i].key = text[0] == 'c' ? 0 : static_cast<Uint32>(std::stoi(text.substr(1)));
        }
        // The extra element keeps the array from being empty for the row without messages.
        const auto marks = std::make_unique<bool[]>(messages.size() + 1);
        const Uint32 count = KWMarkFinishedKeyPresses(
            messages.data(), static_cast<Uint32>(messages.size()), marks.get());
        std::string got;
        for (std::size_t i = 0; i < messages.size(); ++i)
            got += marks[i] ? 'x' : '.';
        EXPECT_EQ(got, c.dropped) << c.waiting.size();
        // The returned count must agree with the marks, as a caller may rely on either.
        EXPECT_EQ(count, static_cast<Uint32>(std::count(got.begin(), got.end(), 'x')));
    }
}
