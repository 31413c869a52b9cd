/*
 * Tests the way of a message through windows: which handler a type reaches, how filters and the
 * key accelerator take part, and how mouse input finds its window in a tree. The windows write a
 * line for each handler call into the world's log, and the tests compare those lines. Keys go
 * through the filters first, then the handler, then the accelerator. The later tests cover
 * sending, posting, focus and mouse capture, with the test manager holding the focus, the hover
 * window and the posted records.
 */
#include "tests/ui/WindowTestSupport.h"

#include "ui/winmgr/cIPXWinKeyAccelerator.h"

#include <gtest/gtest.h>

namespace
{

// Counts its references without deleting itself, so it can live on a test's stack. Of the key
// calls only Dispatch does something: it notes the message type and answers with bound.
class cCountingAccelerator final : public cIPXWinKeyAccelerator
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refCount; }
    Uint32 Release() override { return --refCount; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool AddBinding(Uint32, const KWTickMessage&) override { return true; }
    bool AddCommand(Uint32, Uint32) override { return true; }
    bool RemoveBinding(Uint32) override { return false; }
    bool IsKeyBound(Uint32, bool, bool) override { return false; }
    bool Lookup(Uint32, Uint32, bool, KWTickMessage*) override { return false; }
    bool LookupType(Uint32, Uint32, bool, Uint32*) override { return false; }
    bool Translate(const KWWinMsg*, KWTickMessage*) override { return false; }
    bool TranslateType(const KWWinMsg*, Uint32*) override { return false; }
    Uint32 FindKeysForType(Uint32, Uint32*, Uint32*) override { return 0; }
    bool Dispatch(const KWWinMsg* msg) override
    {
        dispatched.push_back(msg->type);
        return bound;
    }

    Uint32 refCount = 0;
    bool bound = true;
    std::vector<Uint32> dispatched;
};

// Window pointers travel in messages as plain integer words, which is how the focus, capture,
// enter and leave rows carry the other window.
std::uintptr_t WinWord(cIKWWin* window)
{
    return reinterpret_cast<std::uintptr_t>(window);
}

// Only the lines of the handlers named, in order.
std::vector<std::string> Lines(const std::vector<std::string>& log,
                               std::initializer_list<const char*> handlers)
{
    std::vector<std::string> kept;
    for (const std::string& line : log)
        for (const char* handler : handlers)
            if (line.find(std::string(":") + handler) != std::string::npos)
                kept.push_back(line);
    return kept;
}

} // namespace

TEST(WindowMessages, DispatchByType)
{
    struct sCase
    {
        Uint32 type;
        KWWinMsg msg;
        const char* note;
    };
    cWindowWorld world;
    cNotingWin* window = world.Add(world.root.get(), "w", 0, 0, 10, 10);
    const std::uintptr_t other = WinWord(world.root.get());
    // Mouse words: x and y are their low 16 bits sign-extended, flags the high half of word 3.
    const sCase cases[] = {
        {3, {3, 0x287259f6, 12, 5}, "w:notify 678582774 12"},
        {4, {4, 0x141, 0, 0}, "w:char 65"},
        {5, {5, 0x41, 0x1, 0}, "w:keydown 65"},
        {6, {6, 0x42, 0, 0}, "w:keyup 66"},
        {7, {7, 0x1fffe, 0x8000, 0x00030000}, "w:ldown -2 -32768 3"},
        {8, {8, 4, 5, 0}, "w:rdown 4 5"},
        {10, {10, 4, 5, 0x00100000}, "w:lup 4 5 16"},
        {11, {11, 4, 5, 0}, "w:rup 4 5"},
        {13, {13, 0xffff, 1, 0}, "w:move -1 1"},
        {14, {14, 0x12345, 7, 0x0001ff88}, "w:wheel 74565 7 1 -120"},
        {16, {16, other, 0, 0}, "w:focuslost"},
        {17, {17, other, 0, 0}, "w:focus"},
        {18, {18, other, 0, 0}, "w:capture"},
        {19, {19, other, 0, 0}, "w:enter"},
        {20, {20, other, 0, 0}, "w:leave"},
    };
    for (const sCase& test : cases)
    {
        // Cleared for each row, so the whole log must equal the one expected line.
        world.log.clear();
        window->DoWinMsg(test.msg);
        EXPECT_EQ(world.log, std::vector<std::string>({test.note})) << test.type;
    }
    // Types without a handler reach nothing and answer false, even with consuming handlers.
    for (const Uint32 type : {0u, 2u, 9u, 12u, 15u, 21u, 22u, 23u, 24u, 25u, 26u, 27u, 28u, 99u})
    {
        world.log.clear();
        EXPECT_FALSE(window->DoWinMsg({type, 1, 2, 3})) << type;
        EXPECT_TRUE(world.log.empty()) << type;
    }
    // A destroy request with no window answers false.
    EXPECT_FALSE(window->DoWinMsg({kKWWinMsgDestroyWindow, 0, 0, 0}));
}

TEST(WindowMessages, FiltersComeFirstAndTheAcceleratorAfterAnUnconsumedKey)
{
    cWindowWorld world;
    cNotingWin* window = world.Add(world.root.get(), "w", 0, 0, 10, 10);
    cCountingAccelerator accelerator;
    window->SetKeyAccelerator(&accelerator);
    // Setting the same accelerator again must not take a second reference.
    window->SetKeyAccelerator(&accelerator);
    EXPECT_EQ(accelerator.refCount, 1u);
    EXPECT_EQ(window->GetKeyAccelerator(), &accelerator);

    // Consumed by the handler: the accelerator is not asked.
    EXPECT_TRUE(window->DoWinMsg({kKWWinMsgKeyDown, 0x41, 0, 0}));
    EXPECT_TRUE(accelerator.dispatched.empty());

    // Not consumed: the accelerator's answer is the result.
    window->consume = false;
    EXPECT_TRUE(window->DoWinMsg({kKWWinMsgKeyUp, 0x41, 0, 0}));
    accelerator.bound = false;
    EXPECT_FALSE(window->DoWinMsg({kKWWinMsgKeyDown, 0x41, 0, 0}));
    EXPECT_EQ(accelerator.dispatched, std::vector<Uint32>({kKWWinMsgKeyUp, kKWWinMsgKeyDown}));

    // A filter that takes the key stops it before the handler and the accelerator.
    cNotingFilter filter;
    filter.consumeType = kKWWinMsgKeyDown;
    EXPECT_TRUE(window->AddMsgFilter(&filter));
    world.log.clear();
    EXPECT_TRUE(window->DoWinMsg({kKWWinMsgKeyDown, 0x41, 0, 0}));
    EXPECT_TRUE(world.log.empty());
    // Still the two calls from before, so the filtered key did not reach the accelerator.
    EXPECT_EQ(accelerator.dispatched.size(), 2u);

    // Without an accelerator an unconsumed key answers false.
    window->SetKeyAccelerator(nullptr);
    EXPECT_EQ(accelerator.refCount, 0u);
    EXPECT_FALSE(window->DoWinMsg({kKWWinMsgKeyUp, 0x41, 0, 0}));
    EXPECT_FALSE(window->ProcessKeyAccelerator({kKWWinMsgKeyUp, 0x41, 0, 0}));

    // The filter lives on the stack and is destroyed before the world, so the window gives up its
    // reference here, while the filter still exists.
    window->Shutdown();
    EXPECT_EQ(filter.refCount, 0u);
}

TEST(WindowMessages, AFilterRemovedDuringItsWalkStaysUntilLater)
{
    cWindowWorld world;
    cNotingWin* window = world.Add(world.root.get(), "w", 0, 0, 10, 10);
    cNotingFilter first;
    cNotingFilter second;
    window->AddMsgFilter(&first);
    window->AddMsgFilter(&second);
    first.onFilter = [&first](cIKWWin* w)
    {
        // The removal is accepted at once, but the filter stays in the window's list while the
        // walk is under way.
        EXPECT_TRUE(w->RemoveMsgFilter(&first));
        first.onFilter = nullptr;
    };
    window->DoWinMsg({kKWWinMsgNotify, 1, 2, 0});
    window->DoWinMsg({kKWWinMsgNotify, 1, 2, 0});
    // Both filters see both messages: the removal asked for during the first one has not taken
    // effect by the second.
    EXPECT_EQ(first.seen.size(), 2u);
    EXPECT_EQ(second.seen.size(), 2u);

    // Outside a walk a removal is at once; an absent filter is refused.
    EXPECT_TRUE(window->RemoveMsgFilter(&second));
    EXPECT_FALSE(window->RemoveMsgFilter(&second));
    window->DoWinMsg({kKWWinMsgNotify, 1, 2, 0});
    // The third message no longer reaches this filter, so its count stays at 2.
    EXPECT_EQ(second.seen.size(), 2u);
    window->Shutdown();
    // Shutdown leaves no reference on the filter that was removed during its walk.
    EXPECT_EQ(first.refCount, 0u);
}

TEST(WindowMessages, RouteMouseMsgThroughTrees)
{
    // The root (800 x 600) holds p at (100, 100)-(400, 400); p holds a at (10, 10)-(110, 110)
    // and, in front of it, b at (50, 50)-(150, 150): on screen a spans 110-210 and b 150-250.
    struct sCase
    {
        const char* what;
        std::function<void(cNotingWin* p, cNotingWin* a, cNotingWin* b)> setUp;
        Uint32 type;
        Sint32 x, y;
        // The answer expected from the delivery, followed by the one handler line expected, or
        // null when no handler may run.
        bool taken;
        const char* note;
    };
    const auto none = [](cNotingWin*, cNotingWin*, cNotingWin*) {};
    // The notes hold coordinates relative to the window that takes the message. A click at 120
    // gives a 120 - 110 = 10; a click at 160 gives b 160 - 150 = 10, but a 160 - 110 = 50 once b
    // is passed over. At x = 250 the click is just outside b, whose right edge is exclusive, and
    // lands on p at 150.
    const sCase cases[] = {
        {"a alone", none, kKWWinMsgLButtonDown, 120, 120, true, "a:ldown 10 10"},
        {"b in front", none, kKWWinMsgLButtonDown, 160, 160, true, "b:ldown 10 10"},
        {"p itself", none, kKWWinMsgLButtonDown, 300, 300, true, "p:ldown 200 200"},
        {"root", none, kKWWinMsgLButtonDown, 50, 50, true, "root:ldown 50 50"},
        {"right edge is outside", none, kKWWinMsgLButtonDown, 250, 200, true, "p:ldown 150 100"},
        {"disabled b passes a click on",
         [](cNotingWin*, cNotingWin*, cNotingWin* b) { b->SetFlag(kKWWinFlagEnabled, false); },
         kKWWinMsgLButtonDown, 160, 160, true, "a:ldown 50 50"},
        {"disabled b still gets moves",
         [](cNotingWin*, cNotingWin*, cNotingWin* b) { b->SetFlag(kKWWinFlagEnabled, false); },
         kKWWinMsgMouseMove, 160, 160, true, "b:move 10 10"},
        {"hidden b",
         [](cNotingWin*, cNotingWin*, cNotingWin* b) { b->SetFlag(kKWWinFlagVisible, false); },
         kKWWinMsgLButtonUp, 160, 160, true, "a:lup 50 50"},
        {"ignoremouse b",
         [](cNotingWin*, cNotingWin*, cNotingWin* b) { b->SetFlag(kKWWinFlagIgnoreMouse, true); },
         kKWWinMsgLButtonDown, 160, 160, true, "a:ldown 50 50"},
        {"ignoremouse p skips its subtree",
         [](cNotingWin* p, cNotingWin*, cNotingWin*) { p->SetFlag(kKWWinFlagIgnoreMouse, true); },
         kKWWinMsgLButtonDown, 120, 120, true, "root:ldown 120 120"},
        {"disabled p keeps clicks from its subtree",
         [](cNotingWin* p, cNotingWin*, cNotingWin*) { p->SetFlag(kKWWinFlagEnabled, false); },
         kKWWinMsgRButtonDown, 120, 120, true, "root:rdown 120 120"},
        {"a hidden root takes nothing itself",
         [](cNotingWin* p, cNotingWin*, cNotingWin*)
         { p->GetParent()->SetFlag(kKWWinFlagVisible, false); },
         kKWWinMsgLButtonDown, 50, 50, false, nullptr},
        {"a disabled root takes no click",
         [](cNotingWin* p, cNotingWin*, cNotingWin*)
         { p->GetParent()->SetFlag(kKWWinFlagEnabled, false); },
         kKWWinMsgLButtonDown, 50, 50, false, nullptr},
    };
    for (const sCase& test : cases)
    {
        // A new tree for every row, since the set-up changes flags and a button press can change
        // the order of the children.
        cWindowWorld world;
        cNotingWin* p = world.Add(world.root.get(), "p", 100, 100, 400, 400);
        cNotingWin* a = world.Add(p, "a", 10, 10, 110, 110);
        cNotingWin* b = world.Add(p, "b", 50, 50, 150, 150);
        test.setUp(p, a, b);
        // Cleared after the set-up, so only lines from the delivery count.
        world.log.clear();
        KWWinMsg msg{test.type, static_cast<Uint32>(test.x), static_cast<Uint32>(test.y), 0};
        EXPECT_EQ(world.manager.DeliverMouse(world.root.get(), msg), test.taken) << test.what;
        // A press also logs focus and enter lines; only the button and move lines are compared
        // here.
        const std::vector<std::string> notes = Lines(world.log, {"ldown", "lup", "rdown", "move"});
        if (test.note)
            EXPECT_EQ(notes, std::vector<std::string>({test.note})) << test.what;
        else
            EXPECT_TRUE(notes.empty()) << test.what;
    }
}

TEST(WindowMessages, AButtonDownRaisesAndFocusesBeforeTheHandler)
{
    cWindowWorld world;
    // Without a raise, q would stay in front of p and b in front of a, as the later child is added
    // in front.
    cNotingWin* p = world.Add(world.root.get(), "p", 100, 100, 400, 400, 1);
    world.Add(world.root.get(), "q", 500, 0, 600, 100, 2);
    cNotingWin* a = world.Add(p, "a", 10, 10, 110, 110, 3);
    world.Add(p, "b", 200, 200, 250, 250, 4);

    KWWinMsg msg{kKWWinMsgLButtonDown, 130, 140, 0};
    EXPECT_TRUE(world.manager.DeliverMouse(world.root.get(), msg));
    // The caller's record now holds a's coordinates.
    EXPECT_EQ(msg.word1, 20u);
    EXPECT_EQ(msg.word2, 30u);
    EXPECT_EQ(world.manager.focus, a);
    EXPECT_EQ(world.manager.hover, a);
    EXPECT_EQ(Lines(world.log, {"focus", "enter", "ldown"}),
              std::vector<std::string>({"a:focus", "a:enter", "a:ldown 20 30"}));

    // The front window of each parent is now the one that was clicked.
    std::vector<cIKWWin*> fronts;
    for (cIKWWin* parent : {static_cast<cIKWWin*>(world.root.get()), static_cast<cIKWWin*>(p)})
        parent->EnumChildren(
            kKWWinIID,
            [](cIKWWin*, Uint32, void* child, void* context)
            {
                auto* list = static_cast<std::vector<cIKWWin*>*>(context);
                list->push_back(static_cast<cIKWWin*>(child));
                return true;
            },
            &fronts);
    // The list holds the root's two children and then p's two, each front to back, so entries 0
    // and 2 are the two front windows.
    EXPECT_EQ(fronts[0], p);
    EXPECT_EQ(fronts[2], a);

    // A move over a disabled child reaches it and makes it the hover window, without a raise.
    cNotingWin* b = static_cast<cNotingWin*>(p->GetChildByID(4));
    // Disabled windows take no clicks but still get moves, so b can become the hover window.
    b->SetFlag(kKWWinFlagEnabled, false);
    world.log.clear();
    // The window b starts on screen at 100 + 200 = 300, so the move arrives as 10, 10. The old
    // hover window is told to leave before the new one is entered.
    KWWinMsg move{kKWWinMsgMouseMove, 310, 310, 0};
    world.manager.DeliverMouse(world.root.get(), move);
    EXPECT_EQ(world.manager.hover, b);
    EXPECT_EQ(Lines(world.log, {"leave", "enter", "move"}),
              std::vector<std::string>({"a:leave", "b:enter", "b:move 10 10"}));
}

TEST(WindowMessages, AHandlerThatDestroysItsOwnWindowDuringRouting)
{
    cWindowWorld world;
    cNotingWin* p = world.Add(world.root.get(), "p", 0, 0, 100, 100);
    cNotingWin* a = world.Add(p, "a", 0, 0, 50, 50);
    // The handler destroys the window it runs in, so the delivery has to finish and still answer
    // true with its target gone. The pointer a must not be used afterwards.
    a->onMouseDown = [p] { p->DestroyAllChildren(); };
    KWWinMsg msg{kKWWinMsgLButtonDown, 10, 10, 0};
    EXPECT_TRUE(world.manager.DeliverMouse(world.root.get(), msg));
    EXPECT_EQ(p->GetChildCount(), 0u);
    // The root and p are the two windows left alive.
    EXPECT_EQ(world.manager.live.size(), 2u);
}

TEST(WindowMessages, SendPostAndNotify)
{
    cWindowWorld world;
    cNotingWin* sender = world.Add(world.root.get(), "s", 0, 0, 10, 10);
    cNotingWin* target = world.Add(world.root.get(), "t", 0, 0, 10, 10);
    EXPECT_TRUE(sender->SendWinMsgFields(target, kKWWinMsgNotify, 0x287259f6, 4, 0));
    // Sending runs the handler before the call returns, so its line is already in the log;
    // 0x287259f6 is 678582774.
    EXPECT_EQ(world.log.back(), "t:notify 678582774 4");

    // A window the manager does not know gets nothing.
    cKWRefPtr<cNotingWin> stranger(new cNotingWin(nullptr, &world.log, "x"));
    world.log.clear();
    EXPECT_FALSE(sender->SendWinMsg(stranger.get(), {kKWWinMsgNotify, 1, 2, 0}));
    EXPECT_FALSE(sender->SendWinMsg(nullptr, {kKWWinMsgNotify, 1, 2, 0}));
    EXPECT_TRUE(world.log.empty());

    EXPECT_TRUE(sender->PostWinMsgFields(target, kKWWinMsgNotify, 7, 8, 9));
    // Posting only puts the target and the record into the manager's list. All three words are
    // kept, and no handler runs.
    ASSERT_EQ(world.manager.posted.size(), 1u);
    EXPECT_EQ(world.manager.posted[0].first, target);
    EXPECT_EQ(world.manager.posted[0].second.word3, 9u);
    EXPECT_TRUE(world.log.empty());

    // Without a manager nothing could deliver a posted record.
    EXPECT_FALSE(stranger->PostWinMsg(target, {kKWWinMsgNotify, 1, 2, 0}));
}

TEST(WindowMessages, AHiddenWindowPassesTheFocusOn)
{
    cWindowWorld world;
    cNotingWin* panel = world.Add(world.root.get(), "p", 0, 0, 10, 10);
    cNotingWin* child = world.Add(panel, "c", 0, 0, 10, 10);
    child->SetFlag(kKWWinFlagVisible, false);
    // SetFocus answers with the window that holds the focus after the call: here the visible
    // parent in place of the hidden child.
    EXPECT_EQ(child->SetFocus(), panel);
    EXPECT_EQ(child->GetFocusWindow(), panel);

    // The focus is refused to a window that does not accept it.
    cNotingWin* other = world.Add(world.root.get(), "o", 0, 0, 10, 10);
    other->SetFlag(kKWWinFlagAcceptFocus, false);
    // The refusal leaves the focus where it was, so the answer is still the panel.
    EXPECT_EQ(other->SetFocus(), panel);

    // Capture does not depend on accepting the focus. Only the holder can release it: the panel's
    // try is refused and leaves the capture in place, so the holder's own release still succeeds.
    EXPECT_TRUE(other->CaptureMouse());
    EXPECT_TRUE(other->HasMouseCapture());
    EXPECT_FALSE(panel->ReleaseMouseCapture());
    EXPECT_TRUE(other->ReleaseMouseCapture());
    EXPECT_FALSE(other->HasMouseCapture());
}
