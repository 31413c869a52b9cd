/*
 * Drives the base window manager through whole scenarios: registration, posted messages, focus,
 * capture and hover, key filters, modal runs, cursors, drawing and restart. The windows write what
 * reaches them to one shared log as "name:event numbers"; a test empties it with TakeLog before
 * the step it measures and then compares the lines in order. For modal runs the test's modalLoop
 * function takes the place of the loop, so checks inside it see the state during the run, and what
 * it returns is the result DoModal should give. Geometry is chosen so that expected coordinates
 * follow by subtracting window origins.
 */
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "tests/ui/CursorStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/window/KWWinGen.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "ui/winmgr/cKWScopedCursor.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using Log = std::vector<std::string>;

TEST_F(WinMgrFixture, WindowsAreNumberedFromOneAndKnownByPointer)
{
    cIKWWin* main = manager->GetMainWindow();
    // Init has made main before any window of the test, so main holds 1 and the first window made
    // here gets 2.
    EXPECT_EQ(main->GetSerialNumber(), 1u);
    cHookWin* a = Make("a", 0, 0, 10, 10);
    EXPECT_EQ(a->GetSerialNumber(), 2u);
    EXPECT_TRUE(manager->IsWindow(a));
    EXPECT_FALSE(manager->IsWindow(nullptr));
    EXPECT_FALSE(manager->RegisterWindow(a)) << "registered twice";
    EXPECT_TRUE(manager->UnregisterWindow(a));
    EXPECT_FALSE(manager->UnregisterWindow(a));
    // The window object still exists, so the refusal comes from the manager's list and not from
    // the window. The log at the end has one line for the two sends.
    EXPECT_FALSE(manager->SendWinMsg(a, kKWWinMsgNotify, 1, 2, 0)) << "no longer known";
    EXPECT_TRUE(manager->RegisterWindow(a));
    EXPECT_EQ(a->GetSerialNumber(), 2u) << "a numbered window keeps its number";
    EXPECT_TRUE(manager->SendWinMsg(a, kKWWinMsgNotify, 1, 2, 0));
    EXPECT_EQ(TakeLog(), Log({"a:notify 1 2"}));
}

TEST_F(WinMgrFixture, APostToAWindowGoneBeforeThePassIsDropped)
{
    cHookWin* a = Make("a", 0, 0, 10, 10);
    cHookWin* b = Make("b", 20, 0, 30, 10);
    manager->PostWinMsg(a, kKWWinMsgNotify, 7, 0, 0);
    manager->PostWinMsg(b, kKWWinMsgNotify, 8, 0, 0);
    EXPECT_TRUE(TakeLog().empty()) << "nothing before the pass";
    EXPECT_TRUE(manager->DestroyWindow(a));
    // Drops the fixture's reference as well, so the manager cannot rely on asking the window when
    // it reaches the queued entry.
    std::erase_if(windows, [&](const cKWRefPtr<cHookWin>& w) { return w.get() == a; });
    // Throws away what the destruction itself logged.
    TakeLog();
    manager->ProcessPostedMessages();
    EXPECT_EQ(TakeLog(), Log({"b:notify 8 0"}));
}

TEST_F(WinMgrFixture, ABroadcastReachesEveryWindowOnceAndDestroysAfterwards)
{
    cHookWin* a = Make("a", 0, 0, 10, 10);
    cHookWin* b = Make("b", 20, 0, 30, 10);
    const cKWRefPtr<cIKWWin> holdB(b);
    // Whichever of the two hears it first destroys the other.
    a->onMsg = [&](const KWWinMsg& msg)
    {
        // The broadcast counts as a delivery, so this only queues the other window, which still
        // hears the message.
        if (msg.type == kKWWinMsgNotify)
            manager->DestroyWindow(b);
    };
    b->onMsg = [&](const KWWinMsg& msg)
    {
        if (msg.type == kKWWinMsgNotify)
        {
            manager->DestroyWindow(a);
            EXPECT_TRUE(manager->IsDestroyPending(a));
        }
    };
    // A null window makes the post a broadcast.
    manager->PostWinMsg(nullptr, kKWWinMsgNotify, 5, 0, 0);
    manager->ProcessPostedMessages();
    Log got = TakeLog();
    // Two notify lines, then two shutdown lines. The order inside each pair is not fixed, so each
    // half is searched by count instead of being compared as a list.
    ASSERT_EQ(got.size(), 4u) << ::testing::PrintToString(got);
    EXPECT_EQ(std::count(got.begin(), got.begin() + 2, "a:notify 5 0"), 1);
    EXPECT_EQ(std::count(got.begin(), got.begin() + 2, "b:notify 5 0"), 1);
    EXPECT_EQ(std::count(got.begin() + 2, got.end(), "a:shutdown"), 1) << "after the broadcast";
    EXPECT_EQ(std::count(got.begin() + 2, got.end(), "b:shutdown"), 1);
    EXPECT_FALSE(manager->IsDestroyPending(a));
}

TEST_F(WinMgrFixture, EntriesPostedDuringABatchWaitForTheNextPass)
{
    cHookWin* a = Make("a", 0, 0, 10, 10);
    a->onMsg = [&](const KWWinMsg& msg)
    {
        // Each delivery posts the next number until 3. If a pass also took what was posted during
        // it, the first pass would log 1, 2 and 3 together.
        if (msg.type == kKWWinMsgNotify && msg.word1 < 3)
            manager->PostWinMsg(a, kKWWinMsgNotify, msg.word1 + 1, 0, 0);
    };
    manager->PostWinMsg(a, kKWWinMsgNotify, 1, 0, 0);
    manager->ProcessPostedMessages();
    EXPECT_EQ(TakeLog(), Log({"a:notify 1 0"}));
    manager->ProcessPostedMessages();
    EXPECT_EQ(TakeLog(), Log({"a:notify 2 0"}));
    manager->ProcessPostedMessages();
    // A fourth pass finds nothing: the log taken after both still has the 3 just once.
    manager->ProcessPostedMessages();
    EXPECT_EQ(TakeLog(), Log({"a:notify 3 0"}));
}

TEST_F(WinMgrFixture, PostsFromAnotherThreadArriveInOrder)
{
    cHookWin* a = Make("a", 0, 0, 10, 10);
    std::vector<std::uintptr_t> got;
    // Runs inside ProcessPostedMessages on the test's own thread, so the vector needs no lock;
    // only the manager's queue is shared with the poster.
    a->onMsg = [&](const KWWinMsg& msg) { got.push_back(msg.word1); };
    std::thread poster(
        [&]
        {
            for (Uint32 i = 0; i < 500; ++i)
                manager->PostWinMsg(a, kKWWinMsgNotify, i, 0, 0);
        });
    // Delivering while the other thread posts.
    while (got.size() < 500)
    {
        // The loop ends only when 500 records have arrived, so a lost post would show as a test
        // that hangs, not as a failed check.
        manager->ProcessPostedMessages();
        std::this_thread::yield();
    }
    poster.join();
    for (Uint32 i = 0; i < 500; ++i)
        ASSERT_EQ(got[i], i);
}

// Two windows side by side under main: a at (100, 100)-(200, 200), b at (300, 300)-(400, 400).
class WinMgrMouse : public WinMgrFixture
{
protected:
    void SetUp() override
    {
        WinMgrFixture::SetUp();
        a = Make("a", 100, 100, 200, 200);
        b = Make("b", 300, 300, 400, 400);
        // Clears what making the two windows logged, so each test starts with an empty log.
        TakeLog();
    }
    cHookWin* a = nullptr;
    cHookWin* b = nullptr;
};

TEST_F(WinMgrMouse, CaptureTakesEveryRecordRelativeToItself)
{
    struct Case
    {
        const char* name;
        bool capture;
        bool captureEnabled;
        KWWinMsg record;
        Log expected;
        const char* hover;
    };
    // Expected numbers are the screen point less the origin of a, (100, 100): a press at (350,
    // 360) arrives as 250 260, and a release at (50, 40) as -50 -60. A captured window gets both
    // although the points lie outside it.
    const Case cases[] = {
        {"no capture: the window under the mouse",
         false,
         true,
         Mouse(kKWWinMsgLButtonDown, 150, 160),
         {"a:focus", "a:enter", "a:ldown 50 60"},
         "a"},
        {"a press outside the capture",
         true,
         true,
         Mouse(kKWWinMsgLButtonDown, 350, 360),
         {"a:focus", "a:enter", "a:ldown 250 260"},
         "a"},
        {"negative coordinates",
         true,
         true,
         Mouse(kKWWinMsgLButtonUp, 50, 40),
         {"a:enter", "a:lup -50 -60"},
         "a"},
        {"a disabled capture gets nothing, the hover follows",
         true,
         false,
         Mouse(kKWWinMsgLButtonDown, 350, 360),
         {"b:enter"},
         "b"},
        {"a move still reaches a disabled capture",
         true,
         false,
         Mouse(kKWWinMsgMouseMove, 350, 360, 0x10),
         {"a:enter", "a:move 250 260 16"},
         "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Focus and hover are cleared for each case; left over from the case before, they would
        // keep "a:focus" or "a:enter" from being sent.
        manager->SetFocus(nullptr);
        manager->SetHoverWindow(nullptr);
        // Set before the capture is given, so that the capture is already in place, with nothing
        // else changing, when the record arrives.
        a->SetFlag(kKWWinFlagEnabled, c.captureEnabled);
        manager->SetCapture(c.capture ? a : nullptr);
        TakeLog();
        // HandleMouseInput takes the record by reference and may turn it into window coordinates.
        // The copy leaves the case's own record unchanged for the cursor check below.
        KWWinMsg record = c.record;
        manager->HandleMouseInput(record);
        Log got = TakeLog();
        // Losing the focus is not what these cases are about, so such lines are removed before
        // comparing.
        std::erase(got, "a:focuslost");
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(manager->GetCapture() == a, c.capture);
        // The hover window shows in what the next change reports.
        manager->SetHoverWindow(nullptr);
        // There is no need to ask for the hover window: clearing it makes the one that had it log
        // a leave under its own name.
        EXPECT_EQ(TakeLog(), Log({std::string(c.hover) + ":leave"}));
        Sint32 x = 0, y = 0;
        manager->GetCursorPos(x, y);
        // The cursor position must still be the screen point, for example 350 and not the 250 that
        // the window was given.
        EXPECT_EQ(x, static_cast<Sint32>(c.record.word1));
        EXPECT_EQ(y, static_cast<Sint32>(c.record.word2)) << "stored before conversion";
    }
}

TEST_F(WinMgrMouse, FocusCaptureAndHoverSendTheirMessages)
{
    cHookWin* closed = Make("closed", 500, 0, 600, 100);
    // A window that refuses the focus, for the case where the old focus has to stay.
    closed->SetFlag(kKWWinFlagAcceptFocus, false);
    cHookWin* leaving = Make("leaving", 600, 0, 700, 100);
    struct Case
    {
        const char* name;
        std::function<void()> before;
        std::function<bool()> act;
        Log expected;
    };
    // The messages of before are thrown away and only those of act are compared. act returns
    // whether the manager's own answers were right, so each case checks both the return value and
    // the log.
    const Case cases[] = {
        {"focus to a window", [] {}, [&] { return manager->SetFocus(a) == a; }, {"a:focus"}},
        {"focus moves",
         [&] { manager->SetFocus(a); },
         [&] { return manager->SetFocus(b) == b; },
         {"a:focuslost", "b:focus"}},
        {"no winflag_acceptfocus: the old focus stays",
         [&] { manager->SetFocus(a); },
         [&] { return manager->SetFocus(closed) == a; },
         {}},
        {"nor one whose destruction waits",
         [&]
         {
             // Between BeginDispatch and EndDispatch the destruction only waits: the window still
             // exists, yet must already be refused. It is refused again after its shutdown. This
             // uses the window up, so no later case may count on it.
             manager->SetFocus(a);
             manager->BeginDispatch();
             manager->DestroyWindow(leaving);
         },
         [&]
         {
             const bool kept = manager->SetFocus(leaving) == a;
             manager->EndDispatch();
             return kept && manager->SetFocus(leaving) == a;
         },
         {"leaving:shutdown"}},
        {"SetFocus(null) clears it",
         [&] { manager->SetFocus(a); },
         [&] { return manager->SetFocus(nullptr) == nullptr && !manager->GetFocus(); },
         {"a:focuslost"}},
        {"focus to the focus window sends nothing",
         [&] { manager->SetFocus(a); },
         [&] { return manager->SetFocus(a) == a; },
         {}},
        {"capture taken over",
         [&] { manager->SetCapture(a); },
         [&] { return manager->SetCapture(b) && manager->GetCapture() == b; },
         {"a:capture", "b:capture"}},
        {"only the capture window releases it",
         [&] { manager->SetCapture(a); },
         [&] { return !manager->ReleaseCapture(b) && manager->GetCapture() == a; },
         {}},
        {"release",
         [&] { manager->SetCapture(a); },
         [&] { return manager->ReleaseCapture(a) && !manager->GetCapture(); },
         {"a:capture"}},
        {"hover moves",
         [&] { manager->SetHoverWindow(a); },
         [&] { return manager->SetHoverWindow(b); },
         {"a:leave", "b:enter"}},
        {"hover to the hover window",
         [&] { manager->SetHoverWindow(a); },
         [&] { return !manager->SetHoverWindow(a); },
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.before();
        TakeLog();
        EXPECT_TRUE(c.act());
        EXPECT_EQ(TakeLog(), c.expected);
        // Puts the shared state back for the next case. What these calls log is dropped by the
        // TakeLog after the next case's setup.
        manager->SetCapture(nullptr);
        manager->SetFocus(nullptr);
        manager->SetHoverWindow(nullptr);
    }
}

TEST_F(WinMgrMouse, ReleasingTheCaptureMovesTheMouseAgainWhereItIs)
{
    manager->SetCapture(a);
    KWWinMsg move = Mouse(kKWWinMsgMouseMove, 350, 360, kKWWinModShift);
    // The point lies over b, but the capture sends the move to a, so the hover is on a when the
    // capture is released.
    manager->HandleMouseInput(move);
    TakeLog();
    ASSERT_TRUE(manager->ReleaseCapture(a));
    EXPECT_EQ(TakeLog(), Log({"a:capture"}));
    // Nothing moved the mouse, so the manager has to post a move itself; otherwise b would not
    // learn of the mouse until the next real movement.
    ASSERT_EQ(manager->inputs.size(), 1u);
    const auto posted = manager->inputs[0];
    EXPECT_EQ(posted[0], kKWWinMsgMouseMove);
    EXPECT_EQ(posted[1], kKWWinModShift);
    // Both coordinates travel in one word, y in the upper 16 bits and x in the lower: (360 << 16)
    // | 350. The lines below take it apart again the same way.
    EXPECT_EQ(posted[2], (360u << 16) | 350u);
    // The move comes back from the canvas as an ordinary record.
    KWWinMsg back = Mouse(kKWWinMsgMouseMove, static_cast<Sint32>(posted[2] & 0xffff),
                          static_cast<Sint32>(posted[2] >> 16));
    manager->HandleMouseInput(back);
    // Without the capture the point belongs to b, whose origin is (300, 300), so the move arrives
    // as 50 60.
    EXPECT_EQ(TakeLog(), Log({"a:leave", "b:enter", "b:move 50 60"}));
}

// However a window stops holding the keys (hidden, disabled, destroyed or taken out of the tree)
// with the focus on it or inside it, the focus goes to its notify target, else to the focus home,
// else to main: each only when keys given to it reach a player.
TEST_F(WinMgrMouse, AWindowThatGoesHandsTheFocusToItsNotifyTargetElseTheFocusHome)
{
    cHookWin* home = Make("home", 0, 0, 800, 600);
    cHookWin* closed = Make("closed", 500, 0, 600, 100);
    closed->SetFlag(kKWWinFlagAcceptFocus, false);
    cHookWin* hidden = Make("hidden", 600, 0, 700, 100);
    hidden->Hide();
    cHookWin* shut = Make("shut", 10, 10, 20, 20, hidden);
    // A notify target destroyed and freed before the window goes: only its address is left.
    cHookWin* gone = Make("gone", 700, 0, 800, 100);
    EXPECT_TRUE(manager->DestroyWindow(gone));
    // Frees the object while the pointer stays in the case table. From here on it may only be
    // passed as an address, never used to call the window.
    std::erase_if(windows, [&](const cKWRefPtr<cHookWin>& w) { return w.get() == gone; });
    cIKWWin* loose = MakeLoose("loose", 0, 0, 10, 10);
    cIKWWin* main = manager->GetMainWindow();
    // Each way is run against each case, 4 times 11 runs, because the four go through different
    // calls but must agree on where the focus ends.
    const std::pair<const char*, std::function<void(cHookWin*)>> ways[] = {
        {"hidden", [](cHookWin* w) { w->Hide(); }},
        {"disabled", [](cHookWin* w) { w->SetFlag(kKWWinFlagEnabled, false); }},
        {"destroyed", [&](cHookWin* w) { manager->DestroyWindow(w); }},
        {"taken out", [&](cHookWin* w) { main->RemoveChild(w); }},
    };
    // How the home stands as the window goes: none, usable, hidden, or lying inside the leaving
    // window and so lost with it.
    enum eHome
    {
        kNoHome,
        kHome,
        kHomeHidden,
        kHomeInside
    };
    struct Case
    {
        const char* name;
        cIKWWin* notify;
        eHome home;
        cIKWWin* expected;
    };
    const Case cases[] = {
        {"to the notify target", b, kHome, b},
        {"to the home without one", nullptr, kHome, home},
        {"to the home when the notify target cannot take it", closed, kHome, home},
        {"to the home when the notify target is hidden", hidden, kHome, home},
        {"to the home when the notify target lies in a hidden window", shut, kHome, home},
        {"to the home when the notify target stands outside the tree", loose, kHome, home},
        {"to the home when the notify target was destroyed already", gone, kHome, home},
        {"to the home when the notify target is main", main, kHome, home},
        {"to main without a home", nullptr, kNoHome, main},
        {"to main when the home is hidden", nullptr, kHomeHidden, main},
        {"to main when the home goes too", nullptr, kHomeInside, main},
    };
    for (const auto& [way, leave] : ways)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(way) + ", " + c.name);
            cHookWin* leaving = Make("leaving", 100, 100, 200, 200);
            cHookWin* inner = Make("inner", 10, 10, 20, 20, leaving);
            cHookWin* innerHome = Make("inner home", 30, 30, 40, 40, leaving);
            // An earlier case may have hidden the home, so it is shown again before the setup.
            home->Show();
            manager->SetFocusHome(c.home == kNoHome       ? nullptr
                                  : c.home == kHomeInside ? innerHome
                                                          : home);
            // Hidden before the focus is set below, so that this cannot move the focus under test.
            if (c.home == kHomeHidden)
                home->Hide();
            leaving->SetNotifyTarget(c.notify);
            // Focus, capture and hover go to the inner window while the outer one leaves, so the
            // manager must notice that they lie inside it and not only compare pointers.
            manager->SetFocus(inner);
            manager->SetCapture(inner);
            manager->SetHoverWindow(inner);
            leave(leaving);
            EXPECT_EQ(manager->GetFocus(), c.expected);
            // Capture and hover are checked only for the two ways that take the window out of the
            // tree; hiding and disabling are tested here for the focus alone.
            if (std::string(way) == "destroyed" || std::string(way) == "taken out")
            {
                EXPECT_EQ(manager->GetCapture(), nullptr);
                TakeLog();
                // If the manager still held the old hover, this change would log "inner:leave"
                // before "b:enter".
                manager->SetHoverWindow(b);
                EXPECT_EQ(TakeLog(), Log({"b:enter"})) << "the hover was dropped without a message";
            }
            manager->SetCapture(nullptr);
            manager->SetHoverWindow(nullptr);
            // Clears the tree for the next round. The result is not checked, since in the
            // destroyed way the window has gone already; the fixture's reference keeps the pointer
            // valid.
            manager->DestroyWindow(leaving);
        }
    // The home is forgotten with its window.
    manager->SetFocusHome(home);
    // Destroyed by its parent this time, not through the manager, which must still stop offering
    // it as the home.
    main->DestroyChild(home);
    std::erase_if(windows, [&](const cKWRefPtr<cHookWin>& w) { return w.get() == home; });
    EXPECT_EQ(manager->GetFocusHome(), nullptr);
}

// A focused window whose destruction waits for the end of a delivery, and whose other references
// go as the focus leaves it: the manager still finishes with it, and afterwards knows nothing of
// it.
TEST_F(WinMgrMouse, AWindowFreedAsItsPendingDestructionTakesItsFocusLeavesTheManagerSound)
{
    cHookWin* dialog = Make("dialog", 500, 0, 600, 100);
    dialog->SetNotifyTarget(b);
    manager->SetFocus(dialog);
    manager->SetCapture(dialog);
    manager->SetHoverWindow(dialog);
    // Posted before the destruction, so that an entry for the dialog is waiting in the queue when
    // the dialog goes.
    manager->PostWinMsg(dialog, kKWWinMsgNotify, 1, 0, 0);
    dialog->onMsg = [&](const KWWinMsg& msg)
    {
        if (msg.type != kKWWinMsgKillFocus)
            return;
        // Runs when the focus is taken from the dialog, in the middle of its destruction. It takes
        // away the parent's and the fixture's references, so the dialog lives on only if the
        // manager holds one of its own until it has finished.
        manager->GetMainWindow()->RemoveChild(dialog);
        std::erase_if(windows, [&](const cKWRefPtr<cHookWin>& w) { return w.get() == dialog; });
    };
    // Opens a dispatch so that DestroyWindow only queues the dialog; EndDispatch then carries the
    // destruction out.
    manager->BeginDispatch();
    EXPECT_TRUE(manager->DestroyWindow(dialog));
    manager->EndDispatch();
    // The dialog is freed by now, so the checks from here on use its pointer only as an address to
    // look up.
    EXPECT_FALSE(manager->IsWindow(dialog)) << "freed once the manager let go of it";
    EXPECT_EQ(manager->GetFocus(), b);
    EXPECT_EQ(manager->GetCapture(), nullptr);
    EXPECT_FALSE(manager->IsDestroyPending(dialog));
    // Its posted message went with it, also for a window made after it in its place.
    Make("later", 500, 0, 600, 100);
    // Making the new window may log lines too; only what the pass delivers should count.
    TakeLog();
    manager->ProcessPostedMessages();
    EXPECT_EQ(TakeLog(), Log());
    manager->SetHoverWindow(a);
    EXPECT_EQ(TakeLog(), Log({"a:enter"})) << "the hover was dropped without a message";
}

TEST_F(WinMgrMouse, AModalWindowTakesTheMouseAndKeepsItsAncestorsFromKeys)
{
    cHookWin* inner = Make("inner", 10, 10, 50, 50, b);
    cNotingFilter mainFilter;
    cNotingFilter bFilter;
    manager->GetMainWindow()->AddMsgFilter(&mainFilter);
    b->AddMsgFilter(&bFilter);
    manager->modalLoop = [&](cIKWWin* key)
    {
        EXPECT_EQ(key, b);
        EXPECT_TRUE(b->GetFlag(kKWWinFlagModal));
        EXPECT_TRUE(manager->IsModalRunning());
        manager->SetHoverWindow(inner);
        TakeLog();
        // The point (150, 150) lies in a, outside the modal window b, so the press is dropped, and
        // no enter or leave is logged either.
        KWWinMsg outside = Mouse(kKWWinMsgLButtonDown, 150, 150);
        EXPECT_FALSE(manager->HandleMouseInput(outside));
        EXPECT_EQ(TakeLog(), Log()) << "dropped; the hover stays";
        KWWinMsg move = Mouse(kKWWinMsgMouseMove, 320, 330);
        manager->HandleMouseInput(move);
        // (320, 330) less the origin of b, (300, 300), and that of inner inside b, (10, 10), gives
        // 10 20.
        EXPECT_EQ(TakeLog(), Log({"inner:move 10 20"}));
        // Neither window may take the key; otherwise it would count as handled and the unhandled
        // message under test would not be sent.
        inner->consume = false;
        b->consume = false;
        manager->SetFocus(inner);
        mainFilter.seen.clear();
        bFilter.seen.clear();
        TakeLog();
        EXPECT_FALSE(manager->HandleKeyInput({kKWWinMsgKeyDown, 0x41, 0, 0}));
        // The filters on the way to the focus see the key first, main's included. Only the way
        // back, for the unhandled key, ends at the modal window.
        EXPECT_EQ(bFilter.seen, std::vector<Uint32>({kKWWinMsgPreKey, kKWWinMsgUnhandledKey}));
        EXPECT_EQ(mainFilter.seen, std::vector<Uint32>({kKWWinMsgPreKey}))
            << "the unhandled key stops at the modal window";
        return 3;
    };
    // The 3 returned by the loop function comes back as the result, and the modal flag and state
    // end with the run.
    EXPECT_EQ(manager->DoModal(b), 3);
    EXPECT_FALSE(b->GetFlag(kKWWinFlagModal));
    EXPECT_FALSE(manager->IsModalRunning());
    // The filters live on this function's stack, while the windows stay until the fixture's
    // TearDown, so both must be taken off here.
    manager->GetMainWindow()->RemoveMsgFilter(&mainFilter);
    b->RemoveMsgFilter(&bFilter);
}

TEST_F(WinMgrMouse, KeysGoToTheFocusOrMainThroughTheFilters)
{
    cKWKeyboardState* keys = manager->GetKeyboardState();
    cNotingFilter first;
    manager->AddInputFilter(&first);
    // Added a second time on purpose: the check below sees each message type once, so a filter
    // already in the list is not added again.
    manager->AddInputFilter(&first);
    // Lets the key go unhandled, so that the filter is offered it again after the window.
    a->consume = false;
    manager->SetFocus(a);
    TakeLog();
    EXPECT_FALSE(manager->HandleKeyInput({kKWWinMsgKeyDown, 0x41, 0, 0}));
    EXPECT_TRUE(keys->IsKeyDown(0x41));
    EXPECT_EQ(TakeLog(), Log({"a:keydown 65"}));
    EXPECT_EQ(first.seen, std::vector<Uint32>({kKWWinMsgPreKey, kKWWinMsgUnhandledKey}))
        << "first and last, once";

    first.seen.clear();
    // The filter now takes the key at its first stage, so the call reports it handled and a hears
    // nothing.
    first.consumeType = kKWWinMsgPreKey;
    EXPECT_TRUE(manager->HandleKeyInput({kKWWinMsgKeyUp, 0x41, 0, 0}));
    EXPECT_FALSE(keys->IsKeyDown(0x41)) << "marked up before the filters";
    EXPECT_EQ(TakeLog(), Log()) << "taken before any window";
    manager->RemoveInputFilter(&first);
    // The manager has given back the references it took, which also shows that the repeated add
    // left none behind.
    EXPECT_EQ(first.refCount, 0u);

    // With no focus the key goes to main, which does not take it, so the call answers false.
    manager->SetFocus(nullptr);
    TakeLog();
    EXPECT_FALSE(manager->HandleKeyInput({kKWWinMsgKeyDown, 0x42, 0, 0}));
    EXPECT_TRUE(TakeLog().empty()) << "main, a plain window, takes nothing";
    a->consume = true;
    manager->SetFocus(a);
    // Disabling the window that has the keys makes it unable to receive them; the empty log shows
    // that the key did not reach it.
    a->SetFlag(kKWWinFlagEnabled, false);
    TakeLog();
    manager->HandleKeyInput({kKWWinMsgKeyDown, 0x43, 0, 0});
    EXPECT_EQ(TakeLog(), Log()) << "a disabled focus passes to main";
}

TEST(KeyboardState, MarksKeysAndModifiers)
{
    cKWKeyboardState keys;
    keys.KeyDown(0x41);
    // A repeated press, as a held key sends, is not counted: the single release below is enough to
    // bring the key up.
    keys.KeyDown(0x41);
    keys.KeyUp(0x41);
    EXPECT_FALSE(keys.IsKeyDown(0x41));
    EXPECT_TRUE(keys.HeldKeys().empty());
    // Releasing a key that was never down must leave no trace in the list of held keys.
    keys.KeyUp(0x42);
    EXPECT_TRUE(keys.HeldKeys().empty());
    keys.KeyDown(0x10);
    keys.KeyDown(0x11);
    keys.KeyDown(0x41);
    // The modifiers must match exactly. With 0x10 and 0x11 both held the mask is 3, so asking for
    // 3 succeeds and asking for 1 fails although that bit is set.
    EXPECT_TRUE(keys.IsKeyComboDown(0x41, 3));
    EXPECT_FALSE(keys.IsKeyComboDown(0x41, 1));
    EXPECT_EQ(keys.GetModifiers(), 3u);
    // A key code beyond the range that is kept is ignored, neither stored nor reported as down.
    keys.KeyDown(300);
    EXPECT_FALSE(keys.IsKeyDown(300));
    for (Uint32 key : {0x10u, 0x11u, 0x12u})
        EXPECT_TRUE(keys.IsModifierKey(key));
    EXPECT_FALSE(keys.IsModifierKey(0x41));
    keys.Reset();
    EXPECT_TRUE(keys.HeldKeys().empty());
    EXPECT_FALSE(keys.IsKeyDown(0x10));
}

class WinMgrModal : public WinMgrFixture
{
protected:
    // Reduces the tick records to their types. The fixture subscribes the log to the begin and end
    // of modal runs only, so nothing else can appear.
    std::vector<std::uintptr_t> TickTypes()
    {
        std::vector<std::uintptr_t> types;
        for (const KWTickMessage& record : ticks.records)
            types.push_back(record.type);
        return types;
    }
};

TEST_F(WinMgrModal, ARunShowsAdoptsAndRestores)
{
    cHookWin* owner = Make("owner", 0, 0, 100, 100);
    cHookWin* dialog = MakeLoose("dialog", 200, 200, 300, 300);
    // The ID has to come back in data1 of the begin record below, next to the window's address in
    // data2.
    dialog->SetID(0x77);
    manager->SetFocus(owner);
    // Gives the owner the capture so that the run has one to take away; inside the loop it must be
    // gone.
    manager->SetCapture(owner);
    manager->modalLoop = [&](cIKWWin*)
    {
        // The dialog was made outside the tree; by the time the loop starts, main has adopted it,
        // shown it and given it the focus.
        EXPECT_EQ(dialog->GetParent(), manager->GetMainWindow());
        EXPECT_TRUE(dialog->IsVisible());
        EXPECT_EQ(manager->GetFocus(), dialog);
        EXPECT_EQ(manager->GetCapture(), nullptr);
        EXPECT_EQ(manager->GetModalDepth(), 1);
        return 42;
    };
    EXPECT_EQ(manager->DoModal(dialog), 42);
    // The adoption lasts only for the run. A dialog that had a parent before keeps it, which the
    // next test checks.
    EXPECT_EQ(dialog->GetParent(), nullptr) << "a parentless window is detached again";
    EXPECT_EQ(dialog->GetLeft(), 200) << "it stood inside main";
    EXPECT_EQ(manager->GetFocus(), owner);
    ASSERT_EQ(ticks.records.size(), 2u);
    EXPECT_EQ(ticks.records[0].type, kKWWinMsgModalBegin);
    EXPECT_EQ(ticks.records[0].data1, 0x77u);
    EXPECT_EQ(ticks.records[0].data2, Word(dialog));
    EXPECT_EQ(ticks.records[0].data3, 0u);
    EXPECT_EQ(ticks.records[1].type, kKWWinMsgModalEnd);

    // One that would stand off main's screen is brought inside it for its run.
    manager->SetFocus(nullptr);
    // The window is 200 wide and 100 high but starts at (700, 550), so it would reach 900 by 650
    // on a screen of 800 by 600. Moved just inside, its corner is at 800 - 200 = 600 and 600 - 100
    // = 500.
    cHookWin* off = MakeLoose("off", 700, 550, 900, 650);
    manager->modalLoop = [&](cIKWWin*)
    {
        EXPECT_EQ(off->GetLeft(), 600);
        EXPECT_EQ(off->GetTop(), 500);
        return 1;
    };
    EXPECT_EQ(manager->DoModal(off), 1);

    // A dialog built hidden passes the focus on until it is shown, which the run does.
    cHookWin* hidden = MakeLoose("hidden", 100, 100, 200, 200);
    hidden->Hide();
    // With this notify target the focus could stop at the owner if the run gave it away before
    // showing the dialog.
    hidden->SetNotifyTarget(owner);
    manager->modalLoop = [&](cIKWWin*)
    {
        EXPECT_EQ(manager->GetFocus(), hidden) << "the keys reach the dialog";
        return 1;
    };
    EXPECT_EQ(manager->DoModal(hidden), 1);
}

// A dialog built in the tree takes the focus before its run, so that the run remembers the
// dialog itself: afterwards the focus goes where it goes when the dialog leaves the tree.
TEST_F(WinMgrModal, ARunOfAWindowThatTookTheFocusAsItWasBuiltHandsItOn)
{
    cHookWin* owner = Make("owner", 0, 0, 100, 100);
    const struct
    {
        const char* name;
        cIKWWin* notify;
        cIKWWin* expected;
    } cases[] = {
        {"to its notify target", owner, owner},
        {"to main, its parent", nullptr, manager->GetMainWindow()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cHookWin* dialog = Make("dialog", 200, 200, 300, 300);
        if (c.notify)
            dialog->SetNotifyTarget(c.notify);
        // The focus is on the dialog when the run begins, so giving it back to the window that had
        // it would leave it on a dialog that has ended.
        manager->SetFocus(dialog);
        manager->modalLoop = [&](cIKWWin*) { return 1; };
        EXPECT_EQ(manager->DoModal(dialog), 1);
        // This dialog was in the tree before its run, so it is not detached afterwards.
        EXPECT_EQ(dialog->GetParent(), manager->GetMainWindow()) << "it keeps its parent";
        EXPECT_EQ(manager->GetFocus(), c.expected);
    }
}

// While a modal window runs, a window inside it that goes hands the keys to the modal window,
// not to the home behind it.
TEST_F(WinMgrModal, TheKeysStayInsideTheRunningModalWindow)
{
    cHookWin* home = Make("home", 0, 0, 800, 600);
    manager->SetFocusHome(home);
    cHookWin* dialog = Make("dialog", 200, 200, 400, 400);
    cHookWin* pane = Make("pane", 0, 0, 100, 100, dialog);
    cHookWin* box = Make("box", 0, 0, 10, 10, pane);
    manager->modalLoop = [&](cIKWWin*)
    {
        manager->SetFocus(box);
        // Hides the box's parent, not the box, so the focus is lost from inside the hidden window.
        // The dialog is the nearest window allowed to take it.
        pane->Hide();
        EXPECT_EQ(manager->GetFocus(), dialog);
        return 1;
    };
    EXPECT_EQ(manager->DoModal(dialog), 1);
}

// A dialog opened from another that would hide its middle stands beside it: the opener is the
// dialog whose run goes on, else the window the player pressed, else the one with the keys, and
// a screen opens nothing beside it. A dialog that leaves the opener's middle free stays.
TEST_F(WinMgrModal, ADialogOpenedFromAnotherStandsBesideIt)
{
    cHookWin* view = Make("view", 0, 0, 800, 600);
    cHookWin* panel = Make("panel", 100, 100, 300, 300, view);
    cHookWin* button = Make("button", 10, 10, 50, 30, panel);
    cHookWin* other = Make("other", 500, 300, 700, 500, view);
    enum eFrom
    {
        kFromModal,
        kFromPress,
        kFromKeys,
        kFromScreen
    };
    // The dialog measures 100 by 80 and is placed 8 away from its opener with their tops level.
    // Beside panel, which ends at 300, it starts at 308. Beside other, which spans 500 to 700, the
    // right side would end at 808, past 800, so it ends at 492 on the left. It moves only when it
    // covers the opener's middle: (200, 200) for panel, (600, 400) for other.
    const struct
    {
        const char* name;
        eFrom from;
        bool adopted;
        KWRect area;
        KWRect expected;
    } cases[] = {
        {"from the dialog whose run goes on",
         kFromModal,
         true,
         {550, 350, 650, 430},
         {392, 300, 492, 380}},
        {"from the window pressed", kFromPress, true, {150, 150, 250, 230}, {308, 100, 408, 180}},
        {"from the window with the keys",
         kFromKeys,
         true,
         {550, 350, 650, 430},
         {392, 300, 492, 380}},
        {"beside its opener already", kFromPress, true, {0, 0, 100, 80}, {0, 0, 100, 80}},
        {"over its opener", kFromPress, false, {150, 150, 250, 230}, {308, 100, 408, 180}},
        {"apart from its opener", kFromPress, false, {500, 50, 600, 130}, {500, 50, 600, 130}},
        {"over its opener's edge", kFromPress, false, {250, 50, 350, 130}, {250, 50, 350, 130}},
        {"from the screen", kFromScreen, true, {350, 250, 450, 330}, {350, 250, 450, 330}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A generic window, as most dialogs are; it takes the keys as it is built.
        cKWRefPtr<KWWinGen> dialog(new KWWinGen(manager.get(), manager->GetKeyboardState()));
        dialog->SetArea(c.area.left, c.area.top, c.area.right, c.area.bottom);
        // An adopted dialog is only initialised and joins main when its run starts; the others are
        // children of the view beforehand. Both must be placed alike.
        if (c.adopted)
            dialog->Init();
        else
            view->AddChild(dialog.get());
        // Set after the dialog is built, since building it takes the keys and would hide which
        // window had them.
        manager->SetFocus(c.from == kFromKeys ? other : c.from == kFromScreen ? view : nullptr);
        // The hover stands for the press. It is on the button, yet the dialog must be placed
        // beside the panel that holds the button.
        manager->SetHoverWindow(c.from == kFromPress ? button : nullptr);
        KWRect area{};
        manager->modalLoop = [&](cIKWWin*)
        {
            // Read while the run is on, because the dialog is placed for the run and may be
            // detached afterwards.
            dialog->GetArea(area);
            return 1;
        };
        if (c.from == kFromModal)
        {
            // Called twice, nested: first for other, which opens the dialog from inside its own
            // run, then for the dialog, which records its area.
            manager->modalLoop = [&](cIKWWin* key)
            {
                if (key == other)
                    manager->DoModal(dialog.get());
                else
                    dialog->GetArea(area);
                return 1;
            };
            manager->DoModal(other);
        }
        else
            manager->DoModal(dialog.get());
        EXPECT_EQ(area.left, c.expected.left);
        EXPECT_EQ(area.top, c.expected.top);
        EXPECT_EQ(area.right, c.expected.right);
        EXPECT_EQ(area.bottom, c.expected.bottom);
        // Removes the dialog so that it cannot be taken for an opener in the next case.
        manager->DestroyWindow(dialog.get());
    }
    // Any window is a dialog so, a generic one or not; a pop-up menu, which holds the mouse as
    // its run starts, stays at its pointer over its opener.
    manager->modalLoop = [&](cIKWWin*) { return 1; };
    for (const bool popup : {false, true})
    {
        SCOPED_TRACE(popup ? "a pop-up" : "a plain window");
        manager->SetHoverWindow(button);
        cHookWin* window = MakeLoose(popup ? "menu" : "plain", 150, 150, 250, 230);
        if (popup)
            manager->SetCapture(window);
        // The capture, set before the run, is all that tells the two windows apart here; their
        // size, place and opener are the same.
        manager->DoModal(window);
        // The plain window moves to (308, 100), as in the case of a pressed window above; the menu
        // stays at (150, 150) although it covers the panel's middle.
        EXPECT_EQ(window->GetLeft(), popup ? 150 : 308);
        EXPECT_EQ(window->GetTop(), popup ? 150 : 100);
        manager->DestroyWindow(window);
    }
}

// After a run the keys go back to the window that had them when it can still take them; keys
// that were at main, or at a window hidden meanwhile, go to the focus home.
TEST_F(WinMgrModal, AfterARunTheKeysGoBackOrHome)
{
    cHookWin* home = Make("home", 0, 0, 800, 600);
    cHookWin* owner = Make("owner", 0, 0, 100, 100);
    cIKWWin* main = manager->GetMainWindow();
    const struct
    {
        const char* name;
        cIKWWin* before;
        bool hideBefore;
        bool withHome;
        cIKWWin* expected;
    } cases[] = {
        {"to the window that had them", owner, false, true, owner},
        {"home from main", main, false, true, home},
        {"home from a window hidden meanwhile", owner, true, true, home},
        {"main without a home", main, false, false, main},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Undoes the hiding done by an earlier case, so that the owner can take the focus again.
        owner->Show();
        manager->SetFocusHome(c.withHome ? home : nullptr);
        manager->SetFocus(c.before);
        cHookWin* dialog = MakeLoose("dialog", 200, 200, 300, 300);
        manager->modalLoop = [&](cIKWWin*)
        {
            // Hidden during the run, so the manager has to test whether the remembered window can
            // still take the keys when the run ends, not when it starts.
            if (c.hideBefore)
                owner->Hide();
            return 1;
        };
        EXPECT_EQ(manager->DoModal(dialog), 1);
        EXPECT_EQ(manager->GetFocus(), c.expected);
    }
}

// A modal child of a window that keeps its place at the back (the city view's dialog) stands
// above a panel of the level above that covers part of it, for the run only; a panel beside it,
// or one the mouse passes through, keeps its place.
TEST_F(WinMgrModal, AModalChildOfABackWindowStandsAboveThePanelsOverIt)
{
    cHookWin* view = Make("view", 0, 0, 800, 600);
    cHookWin* tips = Make("tips", 100, 100, 400, 300);
    cHookWin* aside = Make("aside", 600, 0, 700, 100);
    cHookWin* overlay = Make("overlay", 0, 0, 800, 600);
    // Covers the whole screen but lets the mouse through, so WindowFromPoint finds it where
    // MouseWindowFromPoint does not.
    overlay->SetFlag(kKWWinFlagIgnoreMouse, true);
    // Keeps the view at its place in the order, so its dialog cannot come forward by raising the
    // view.
    view->SetFlag(kKWWinFlagSortable, false);
    cHookWin* dialog = Make("dialog", 200, 150, 500, 350, view);
    for (cHookWin* window : {view, tips, aside, overlay, dialog})
        window->Show();
    cIKWWin* main = manager->GetMainWindow();
    // The point (250, 200) lies in both tips and the dialog. As the view is at (0, 0), the
    // dialog's own coordinates are also main's.
    ASSERT_EQ(main->MouseWindowFromPoint(250, 200), tips) << "the panel covers the dialog";
    manager->modalLoop = [&](cIKWWin*)
    {
        EXPECT_EQ(main->MouseWindowFromPoint(250, 200), dialog) << "where the panel covered it";
        // A point of the dialog that tips does not reach, so it belongs to the dialog as well.
        EXPECT_EQ(main->MouseWindowFromPoint(450, 300), dialog);
        EXPECT_EQ(main->MouseWindowFromPoint(650, 50), aside) << "beside it";
        EXPECT_EQ(main->WindowFromPoint(650, 50), overlay) << "the mouse passes through it";
        return 7;
    };
    EXPECT_EQ(manager->DoModal(dialog), 7);
    // The change of order must end with the run: tips covers the dialog again, and the dialog is
    // still the view's child.
    EXPECT_EQ(main->MouseWindowFromPoint(250, 200), tips) << "in front again after the run";
    EXPECT_EQ(main->WindowFromPoint(650, 50), overlay);
    EXPECT_EQ(dialog->GetParent(), view);
}

TEST_F(WinMgrModal, RunsThatCannotStartFail)
{
    cHookWin* refusing = MakeLoose("refusing", 0, 0, 10, 10);
    // Shut down first, so that adoption has to initialise it again, and that is what failInit
    // makes fail.
    refusing->Shutdown();
    refusing->failInit = true;
    EXPECT_EQ(manager->DoModal(refusing), kKWModalResultFailed) << "main cannot adopt it";
    // The failed run still sends both records, so a listener that pairs each begin with an end
    // stays in step.
    EXPECT_EQ(TickTypes(), std::vector<std::uintptr_t>({kKWWinMsgModalBegin, kKWWinMsgModalEnd}));

    cHookWin* loose = MakeLoose("loose", 0, 0, 10, 10);
    manager->UnregisterWindow(loose);
    EXPECT_EQ(manager->DoModal(loose), kKWModalResultFailed) << "not registered";
    // Registered again so that the next failure can come only from the missing server.
    manager->RegisterWindow(loose);

    frameWork.RemoveSystemService(server.get());
    EXPECT_EQ(manager->DoModal(loose), kKWModalResultFailed) << "no tick message server";
    // Put back because the fixture's TearDown removes it.
    frameWork.AddSystemService(server.get());
}

TEST_F(WinMgrModal, ClosingTheOuterWindowInAnInnerLoopEndsItAfterwards)
{
    cHookWin* outer = MakeLoose("outer", 0, 0, 100, 100);
    cHookWin* inner = MakeLoose("inner", 10, 10, 50, 50);
    manager->modalLoop = [&](cIKWWin* key)
    {
        // Adds 100 to the inner result, so that 101 at the end shows that the inner run returned
        // its own 1 and not the 9 meant for the outer window.
        if (key == outer)
            return manager->DoModal(inner) + 100;
        // What the platform loop does with an end for a window that is not its own.
        manager->StoreModalResult(outer, 9);
        EXPECT_EQ(manager->GetModalDepth(), 2);
        return 1;
    };
    EXPECT_EQ(manager->DoModal(outer), 101);
    bool ended = false;
    // The 9 could not end the outer loop while the inner one ran. Once the inner run is over, the
    // manager posts it as an end message that names the outer window.
    for (const auto& input : manager->inputs)
        if (input[0] == kKWWinMsgEndModal && input[1] == Word(outer) && input[2] == 9)
            ended = true;
    EXPECT_TRUE(ended) << "the stored result ends the outer loop";
    Sint32 left = 0;
    // A result left behind could end a later run of the same window too early.
    EXPECT_FALSE(manager->TakeModalResult(outer, left)) << "and is erased";
}

// A message box class that ends its run with the style it was given.
class cTestMsgBox final : public cIKWWinMsgBox
{
public:
    // The window gets no log, so nothing it receives is noted.
    explicit cTestMsgBox(cIKWWinMgr* manager) : window(new cHookWin(manager, nullptr, "box")) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // The count starts at zero, so whoever creates the object must add a reference before handing
    // it out; the last release deletes it.
    Uint32 Release() override
    {
        if (--refs)
            return refs;
        delete this;
        return 0;
    }
    cIKWWin* GetWindow() override { return window.get(); }
    bool Setup(const cIKWString&, Uint32) override { return false; }
    bool Setup(const cIKWString& text, const cIKWString&, Uint32 set) override
    {
        style = set;
        // An empty text is refused, which gives the test a set-up that fails.
        return text.Strlen() != 0;
    }
    bool Shutdown() override { return window->Shutdown(); }
    void SetCaptionColor(Uint8, Uint8, Uint8) override {}
    void SetCaptionColorPixel(Uint32) override {}
    cIKWWinBtn* GetFirstButton() override { return nullptr; }
    cIKWWinBtn* GetLastButton() override { return nullptr; }
    cIKWWinText* GetCaptionText() override { return nullptr; }
    cIKWWinText* GetMessageText() override { return nullptr; }

    Uint32 refs = 0;
    Uint32 style = 0;
    cKWRefPtr<cHookWin> window;
};

// Carries its number, so that the notes can say which cursor was shown.
class cTestCursor final : public cCursorStandIn
{
public:
    explicit cTestCursor(Uint32 cursorId) : id(cursorId) {}
    Uint32 id;
};

// Knows cursors 1 and 15 and notes what it is asked.
class cTestCursorManager final : public cIKWCursorManager
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override
    {
        if (--refs)
            return refs;
        // Noted just before the object goes, so the test can see that the manager gave up its last
        // reference without touching a freed object.
        if (released)
            *released = true;
        delete this;
        return 0;
    }
    bool Init() override { return _Note("init"); }
    bool Shutdown() override { return _Note("shutdown"); }
    bool AddCursorFromFile(const cIKWString&, Uint32) override { return false; }
    bool AddCursor(cIKWCursor*, Uint32) override { return false; }
    bool RemoveCursor(Uint32) override { return false; }
    cIKWCursor* GetCurrentCursor() override { return nullptr; }
    cIKWCursor* FindCursor(Uint32 id) override
    {
        // Hands out the addresses of its own members, so the cursors live exactly as long as this
        // manager.
        return id == 1 ? &arrow : id == 15 ? &wait : nullptr;
    }
    bool SetCurrentCursor(cIKWCursor* cursor) override
    {
        // The cast holds because the test sets only cTestCursor objects: the two members here and
        // the one it gives to its window.
        return _Note("current " + std::to_string(static_cast<cTestCursor*>(cursor)->id));
    }
    bool SetCursorByID(Uint32) override { return false; }
    bool PushCursor(Uint32 id) override
    {
        // The attempt is noted even for an unknown number, but the answer is then false, so the
        // caller knows that there is nothing to pop.
        _Note("push " + std::to_string(id));
        return FindCursor(id) != nullptr;
    }
    bool PopCursor() override { return _Note("pop"); }
    void ShowSystemCursor() override {}
    void HideSystemCursor() override {}

    Uint32 refs = 0;
    Log* notes = nullptr;
    bool* released = nullptr;
    cTestCursor arrow{1};
    cTestCursor wait{15};

private:
    // Answers true so that the methods above can return it as their own success; without a list it
    // notes nothing.
    bool _Note(const std::string& text)
    {
        if (notes)
            notes->push_back(text);
        return true;
    }
};

// Makes the test classes by class number. It lives on a test's stack, so its reference counts are
// fixed and it never deletes itself.
class cMsgBoxCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        *out = nullptr;
        // Offered only when the test has set cursorNotes; otherwise the request falls through to
        // the message box test below and is refused.
        if (classId == kKWCursorManagerCID && iid == kKWCursorManagerIID && cursorNotes)
        {
            auto* cursors = new cTestCursorManager();
            cursors->notes = cursorNotes;
            cursors->released = cursorsReleased;
            // The new object starts at zero references; this one belongs to the caller, who has to
            // release it.
            cursors->AddRef();
            *out = static_cast<cIKWCursorManager*>(cursors);
            return true;
        }
        if (classId != kKWWinMsgBoxCID || iid != kKWWinMsgBoxIID)
            return false;
        auto* box = new cTestMsgBox(manager);
        box->AddRef();
        *out = static_cast<cIKWWinMsgBox*>(box);
        return true;
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
    cIKWWinMgr* manager = nullptr;
    Log* cursorNotes = nullptr;
    bool* cursorsReleased = nullptr;
};

TEST_F(WinMgrModal, AMessageBoxRunsThroughItsClass)
{
    const cPXString text("Quit?"), caption("Varnholt"), empty("");
    // Without a class registry the manager makes its own box, which shows the caption; the box
    // makes its texts and buttons with the program's manager.
    frameWork.AddSystemService(manager.get());
    manager->modalLoop = [&](cIKWWin* key)
    {
        EXPECT_EQ(key->GetID(), kKWWinMsgBoxWindowID);
        EXPECT_STREQ(key->GetCaption().ToChar(), "Varnholt");
        return 5;
    };
    EXPECT_EQ(manager->MessageBox(text, caption, 4), 5);
    frameWork.RemoveSystemService(manager.get());
    cMsgBoxCOM com;
    // Set before the registry is installed, as the box creates its window with this manager.
    com.manager = manager.get();
    KWSetCOM(&com);
    manager->modalLoop = [&](cIKWWin* key)
    {
        // The run shows the box's window itself, just as it does with other dialogs.
        EXPECT_TRUE(key->IsVisible());
        return 6;
    };
    EXPECT_EQ(manager->MessageBox(text, caption, 4), 6);
    // The refused set-up means there is no run, so the answer is -1 and not the loop's 6.
    EXPECT_EQ(manager->MessageBox(empty, caption, 4), -1) << "set-up refused";
    // The registry is a local object, so the global pointer to it must be cleared before the test
    // returns.
    KWSetCOM(nullptr);
}

TEST(WinMgrCursors, TheManagerMakesItsCursorManagerAndWindowsShowTheirCursors)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    Log notes;
    bool released = false;
    cMsgBoxCOM com;
    com.cursorNotes = &notes;
    com.cursorsReleased = &released;
    // Installed before the manager's Init, which asks the registry for a cursor manager.
    KWSetCOM(&com);
    {
        // The inner block releases the manager while the framework and registry are still set;
        // both are cleared only afterwards.
        cKWRefPtr<cTestBaseWinMgr> manager(new cTestBaseWinMgr());
        ASSERT_TRUE(frameWork.AddSystemService(manager.get()));
        manager->Init();
        ASSERT_NE(manager->GetCursorManager(), nullptr);
        cIKWWin* main = manager->GetMainWindow();
        main->SetArea(0, 0, 100, 100);
        // A plain window, since showing its own cursor is the behaviour under test.
        cKWRefPtr<KWWin> own(new KWWin(manager.get(), manager->GetKeyboardState()));
        own->SetArea(0, 0, 10, 10);
        main->AddChild(own.get());
        cTestCursor hand(7);
        own->SetCursor(&hand, false);
        EXPECT_EQ(notes, Log({"init"}));
        notes.clear();
        // At x = 5 the mouse is over the small window, which shows cursor 7; at x = 50 it is over
        // main, which has none of its own and shows cursor 1.
        for (Sint32 x : {5, 50})
        {
            KWWinMsg move{kKWWinMsgMouseMove, static_cast<Uint32>(x), 5, 0};
            manager->HandleMouseInput(move);
        }
        // A press over the small window, while cursor 1 is showing, adds no note: it does not set
        // the cursor again.
        KWWinMsg press{kKWWinMsgLButtonDown, 5, 5, 0};
        manager->HandleMouseInput(press);
        EXPECT_EQ(notes, Log({"current 7", "current 1"})) << "moves only; main shows the arrow";
        notes.clear();
        {
            const cKWScopedCursor busy(kKWCursorWait);
            // Ends first, as locals go in reverse order. Its push failed, so it must not pop, or
            // it would take away the wait cursor; the one pop comes from busy.
            const cKWScopedCursor unknown(99);
        }
        EXPECT_EQ(notes, Log({"push 15", "push 99", "pop"})) << "pops only what it pushed";
        notes.clear();
        manager->Shutdown();
        EXPECT_EQ(notes, Log({"shutdown"}));
        // Shutdown has also let go of the cursor manager, without waiting for the window manager
        // itself to be deleted.
        EXPECT_TRUE(released);
        frameWork.RemoveSystemService(manager.get());
    }
    KWSetCOM(nullptr);
    KWSetFrameWork(nullptr);
}

TEST_F(WinMgrFixture, DrawAllDrawsMainThenWhatWasDeferred)
{
    // A window with a redraw hook takes main's place, so that the test can see when main is drawn.
    cHookWin* main = MakeLoose("main", 0, 0, 800, 600);
    cHookWin* late = Make("late", 0, 0, 10, 10, main);
    std::vector<std::string> drawn;
    main->onRedraw = [&]
    {
        drawn.push_back("main");
        // The child asks to be deferred while main is still drawing. It must come after main, or
        // main would paint over it.
        EXPECT_TRUE(manager->DeferDraw(late));
    };
    late->onRedraw = [&] { drawn.push_back("late"); };
    // Refused outside a pass; a window accepted here would wait for a DrawAll that may not come.
    EXPECT_FALSE(manager->DeferDraw(late)) << "no pass runs";
    EXPECT_FALSE(manager->DrawDeferred());
    manager->SetMainWindow(main);
    manager->DrawAll();
    EXPECT_EQ(drawn, std::vector<std::string>({"main", "late"}));
    // The pass has to close itself, or later requests would be queued with nothing to draw them.
    EXPECT_FALSE(manager->DeferDraw(late)) << "the pass is over";
}

TEST(WinMgrLife, ShutsDownAndStartsAgain)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    {
        cKWRefPtr<cTestBaseWinMgr> manager(new cTestBaseWinMgr());
        EXPECT_EQ(manager->GetMainWindow(), nullptr);
        ASSERT_TRUE(manager->Init());
        cIKWWin* first = manager->GetMainWindow();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetWinMgrContext(), manager->GetKeyboardState());
        // Gives the manager a focus to forget: after Shutdown the pointer would belong to a window
        // that is gone.
        manager->SetFocus(first);
        ASSERT_TRUE(manager->Shutdown());
        EXPECT_EQ(manager->GetMainWindow(), nullptr);
        EXPECT_EQ(manager->GetFocus(), nullptr);
        ASSERT_TRUE(manager->Init());
        ASSERT_NE(manager->GetMainWindow(), nullptr);
        // The second main gets a new number instead of 1 again, so a number from before the
        // restart cannot match a window made after it.
        EXPECT_GT(manager->GetMainWindow()->GetSerialNumber(), 1u) << "numbers go on";
        manager->Shutdown();
    }
    KWSetFrameWork(nullptr);
}

} // namespace
