/*
 * Checks the window manager while it is bound to a running canvas, from canvas messages and raw
 * window input through to modal loops and the cursor. The fixture starts the graphic system and
 * canvas first, then the manager, and adds one child window whose events go into a shared list of
 * notes. Tests push input or messages in at the canvas or queue end and compare the notes, window
 * state or queued messages that come out. Teardown releases the windows before the manager shuts
 * down and empties the message queue last.
 */
#include "framework/cKWTickMessageServer.h"
#include "gfx/platform/cKWCanvasMessage.h"
#include "platform/PXPlatformCursor.h"
#include "platform/PXPlatformInputState.h"
#include "tests/gfx/GraphicDriverStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "tests/ui/WindowTestSupport.h"
#include "ui/winmgr/cKWWinMgrDirector.h"
#include "ui/winmgr/cKWWinMgrW32.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using BindingLog = std::vector<std::string>;

// Runs a script step on every idle pass of the framework, as work inside a modal loop would.
class cIdleScript final : public cKWSystemService
{
public:
    cIdleScript() : cKWSystemService(0x7e57a11e, 1) {}
    bool OnIdle(Uint32) override
    {
        // Runs at most one step per pass. The index moves on before the step is called, so a step
        // that starts a nested modal loop lets that loop's idle pass run the next step instead of
        // entering itself again.
        if (step < steps.size())
            steps[step++]();
        return true;
    }
    std::vector<std::function<void()>> steps;
    size_t step = 0;
};

// The manager bound to a canvas started on a software driver in an 800 x 600 window, with
// input injected through the canvas's window procedure.
class WinMgrBinding : public cGraphicSystemFixture
{
protected:
    void SetUp() override
    {
        cGraphicSystemFixture::SetUp();
        // The desktop and the driver's mode list must be in place before StartSystem. The single
        // 800 x 600 x 32 mode matches the default mode requested below.
        display.desktop = {1024, 768, 32, 60};
        com.drivers[kKWGDriverSoftwareID].modes = {_Mode(800, 600, 32)};
        system = new cSurfaceGraphicSystem;
        system->SetStartWindowed(true);
        system->SetDefaultMode(KWDisplayMode{800, 600, 32});
        ASSERT_TRUE(StartSystem());
        ASSERT_TRUE(StartCanvas());
        window = canvas->GetWindowHandle();
        ASSERT_NE(window, nullptr);
        frameWork.AddSystemService(ticks.get());
        manager = new cKWWinMgrW32();
        ASSERT_TRUE(manager->Init());
        // Covers 100 to 200 on both axes, so a canvas point becomes a point in this window by
        // taking 100 from each coordinate.
        a = Make("a", 100, 100, 200, 200);
        // Delivers what start-up left pending, then drops both logs, so a test sees just the
        // events it causes.
        Pump();
        TakeLog();
        notes.clear();
    }
    void TearDown() override
    {
        frameWork.RemoveIdleService(script.get());
        windows.clear();
        // Teardown also runs when an assertion in SetUp failed, and the manager may not have been
        // made by then.
        if (manager)
            manager->Shutdown();
        manager.Reset();
        frameWork.RemoveSystemService(ticks.get());
        // Whatever a test left in the queue goes before the next one.
        PXMessage message;
        while (PXPeekMessage(message))
        {
        }
        cGraphicSystemFixture::TearDown();
    }

    // Makes a window that writes to the shared notes. An attached one becomes a child of the main
    // window; an unattached one is initialised directly, for use as a dialog or a new main window.
    // The returned pointer is borrowed and stays good until TearDown clears the list that holds
    // the reference.
    cHookWin* Make(const char* name, Sint32 left, Sint32 top, Sint32 right, Sint32 bottom,
                   bool attach = true)
    {
        cKWRefPtr<cHookWin> made(new cHookWin(manager.get(), &notes, name));
        made->SetArea(left, top, right, bottom);
        if (attach)
            manager->GetMainWindow()->AddChild(made.get());
        else
            made->Init();
        windows.push_back(made);
        return made.get();
    }
    void SendCanvas(Uint32 code)
    {
        const cKWRefPtr<cKWCanvasMessage> message(new cKWCanvasMessage());
        message->SetCode(code);
        messages->Send(message.get());
    }
    // Swapping with an empty list also clears the notes, so each comparison covers the events
    // since the previous call.
    BindingLog TakeNotes()
    {
        BindingLog taken;
        taken.swap(notes);
        return taken;
    }
    static sPXWindowMessage MouseAt(std::uint32_t type, std::int32_t x, std::int32_t y,
                                    std::uint32_t keyState)
    {
        sPXWindowMessage message;
        message.type = type;
        message.x = x;
        message.y = y;
        message.keyState = keyState;
        return message;
    }

    sPXWindow* window = nullptr;
    cKWRefPtr<cKWTickMessageServer> ticks{new cKWTickMessageServer()};
    cKWRefPtr<cKWWinMgrW32> manager;
    // Must be emptied in TearDown: the windows were given a pointer to the notes, and the notes,
    // declared later, are destroyed before this list.
    std::vector<cKWRefPtr<cHookWin>> windows;
    BindingLog notes;
    cHookWin* a = nullptr;
    cKWRefPtr<cIdleScript> script{new cIdleScript()};
};

TEST_F(WinMgrBinding, AManagerStartedAfterTheCanvasTakesItsSize)
{
    // The fixture's canvas was running before the manager began.
    KWRect area;
    manager->GetMainWindow()->GetArea(area);
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, 800);
    EXPECT_EQ(area.bottom, 600);
}

TEST_F(WinMgrBinding, CanvasMessagesSizeActivateAndPaint)
{
    cIKWWin* main = manager->GetMainWindow();
    for (Uint32 code : {kKWCanvasCodeStarted, kKWCanvasCodeSizeMoveDone, kKWCanvasCodeResumed})
    {
        // Spoils the area before each code, so a pass can't succeed on the size left by the one
        // before.
        main->SetArea(5, 5, 10, 10);
        SendCanvas(code);
        KWRect area;
        main->GetArea(area);
        EXPECT_EQ(area.left, 0);
        EXPECT_EQ(area.right, 800) << code;
        EXPECT_EQ(area.bottom, 600);
    }

    std::vector<std::string> order;
    a->onMsg = [&](const KWWinMsg& msg)
    {
        if (msg.type == kKWWinMsgCaptureChanged)
            order.push_back("capture");
        if (msg.type == kMessageTypeAppGainLoseFocus)
            order.push_back("focus " + std::to_string(msg.word1));
    };
    manager->SetCapture(a);
    // Drops anything recorded while the capture was being set, leaving just the effects of the
    // canvas messages.
    order.clear();
    SendCanvas(kKWCanvasCodeDeactivated);
    EXPECT_EQ(manager->GetCapture(), nullptr);
    // The capture is already gone before this call. The posted messages are handled after each
    // canvas message, so focus 0 is recorded before focus 1.
    manager->ProcessPostedMessages();
    SendCanvas(kKWCanvasCodeActivated);
    manager->ProcessPostedMessages();
    EXPECT_EQ(order, std::vector<std::string>({"capture", "focus 0", "focus 1"}));

    cHookWin* painted = Make("painted", 0, 0, 800, 600, false);
    manager->SetMainWindow(painted);
    SendCanvas(kKWCanvasCodePaint);
    EXPECT_EQ(painted->redraws, 1);
    // The count stays at 1 from the paint message, which shows that a close request doesn't
    // redraw.
    SendCanvas(kKWCanvasCodeCloseRequest);
    EXPECT_EQ(painted->redraws, 1) << "other kinds do nothing";
}

TEST_F(WinMgrBinding, InputThroughTheCanvasReachesTheWindows)
{
    // The window's corner is at 100, 100, so 150, 160 arrives as 50, 60. The press also gives the
    // window focus, which is why the key sent further down reaches it.
    cKWCanvasW32::WindowProcedure(window, MouseAt(0x201, 150, 160, kPXMouseKeyLeft));
    cKWCanvasW32::WindowProcedure(window, MouseAt(0x202, 150, 160, 0));
    EXPECT_EQ(TakeNotes(), BindingLog({"a:focus", "a:enter", "a:ldown 50 60 16", "a:lup 50 60"}));

    // The window now declines messages, and the manager's keyboard state must still record the key
    // as down.
    a->consume = false;
    sPXWindowMessage key;
    key.type = 0x100;
    key.key = 0x41;
    key.repeatCount = 1;
    cKWCanvasW32::WindowProcedure(window, key);
    EXPECT_EQ(TakeNotes(), BindingLog({"a:keydown 65"}));
    EXPECT_TRUE(manager->GetKeyboardState()->IsKeyDown(0x41));
}

TEST_F(WinMgrBinding, CoalescingDropsTheKeysPressedAndReleasedWhileTheInputWaited)
{
    const Uint32 id = CanvasWindowId("Coalesced");
    ASSERT_NE(id, 0u);
    // Queues a raw SDL key event. The window id ties it to the canvas's window, and the remaining
    // fields are zeroed so no stray values go along.
    const auto pushKey = [id](Uint32 type, SDL_Scancode scancode)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        event.key.windowID = id;
        event.key.keysym.scancode = scancode;
        SDL_PushEvent(&event);
    };
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    pushKey(SDL_KEYUP, SDL_SCANCODE_A);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_B);
    // Of A down, A up and B down, the first two form a finished pair and are removed. B has no
    // release yet, so the second call finds nothing to drop and the event stays for Pump to
    // deliver.
    EXPECT_EQ(manager->CoalescePendingInput(), 2u) << "the press and release of A";
    EXPECT_EQ(manager->CoalescePendingInput(), 0u) << "B is still held";
    Pump();
    const cKWRefPtr<cKWWinMgrW32> unbound(new cKWWinMgrW32());
    EXPECT_EQ(unbound->CoalescePendingInput(), 0u) << "without a canvas";
}

TEST_F(WinMgrBinding, SyntheticInputBecomesPlatformMessages)
{
    // The first two fields go into PostInputEvent; the last two are the message type and first
    // parameter expected in the queue.
    struct Case
    {
        Uint32 type;
        Uint32 flags;
        Uint32 message;
        Uint32 first;
    };
    // Key flags pass through unchanged, while mouse flags are translated: 0x2 becomes 0x8, 0x20
    // becomes 0x2 and 0x40 becomes 0x10. The 0x4 flag has no counterpart, so the wheel row expects
    // 0. An unknown type such as 99 gives message 0 and keeps its flags.
    const Case cases[] = {
        {kKWWinMsgKeyDown, 0x3, 0x100, 0x3},
        {kKWWinMsgKeyUp, 0x40000001, 0x101, 0x40000001},
        {kKWWinMsgLButtonDown, 0x1 | 0x2 | 0x4 | 0x10, 0x201, 0x4 | 0x8 | 0x1},
        {kKWWinMsgRButtonDown, 0x20, 0x204, 0x2},
        {kKWWinMsgLButtonUp, 0x40, 0x202, 0x10},
        {kKWWinMsgRButtonUp, 0, 0x205, 0},
        {kKWWinMsgMouseMove, 0x2 | 0x20, 0x200, 0x8 | 0x2},
        {kKWWinMsgMouseWheel, 0x4, 0x20a, 0},
        {kMessageTypeAppGainLoseFocus, 1, 0x1c, 1},
        {99, 5, 0, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // The position packs y in the high half and x in the low: 0x00640032 is y 100, x 50. It
        // must arrive untouched.
        ASSERT_TRUE(manager->PostInputEvent(c.type, c.flags, 0x00640032));
        PXMessage message;
        ASSERT_TRUE(PXPeekMessage(message));
        Uint32 type = 0;
        std::uintptr_t first = 0, second = 0;
        ASSERT_TRUE(PXReadPostedWindowMessage(message, type, first, second));
        EXPECT_EQ(type, c.message);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, 0x00640032u);
    }
    // In 16 bits, -2 is 0xfffe. Without cutting x to its low half, its sign bits would overwrite
    // the 7 held above it.
    ASSERT_TRUE(manager->PostMouseEvent(kKWWinMsgMouseMove, -2, 7, 0));
    PXMessage message;
    ASSERT_TRUE(PXPeekMessage(message));
    Uint32 type = 0;
    std::uintptr_t first = 0, second = 0;
    ASSERT_TRUE(PXReadPostedWindowMessage(message, type, first, second));
    EXPECT_EQ(second, (7u << 16) | 0xfffeu) << "y high, the low half of x low";
}

TEST_F(WinMgrBinding, ANewMainWindowIsSizedStartedAndFocused)
{
    manager->SetCapture(a);
    // Neither sized nor initialised by the test, so the size and initialised state checked below
    // must come from SetMainWindow.
    cHookWin* next = new cHookWin(manager.get(), &notes, "next");
    windows.emplace_back(next);
    TakeNotes();
    EXPECT_TRUE(manager->SetMainWindow(next));
    EXPECT_EQ(manager->GetMainWindow(), next);
    EXPECT_EQ(manager->GetCapture(), nullptr);
    EXPECT_EQ(manager->GetFocus(), next);
    EXPECT_TRUE(next->IsInitialized());
    EXPECT_EQ(next->GetWidth(), 800);
    EXPECT_EQ(next->GetHeight(), 600);
    EXPECT_TRUE(manager->SetMainWindow(next)) << "already the main window";
}

TEST_F(WinMgrBinding, TheModalLoopEndsOnItsOwnEndAndOnQuit)
{
    cHookWin* dialog = Make("dialog", 10, 10, 50, 50, false);
    // The end is requested before the loop starts. It has to be remembered, so that DoModal
    // returns 5 instead of waiting.
    ASSERT_TRUE(manager->EndModal(dialog, 5));
    EXPECT_EQ(manager->DoModal(dialog), 5);

    ASSERT_TRUE(PXPostQuitMessage(3));
    EXPECT_EQ(manager->DoModal(dialog), kKWModalResultQuit);
    PXMessage message;
    // The loop took the quit message to end itself, so it must put back one with the same value,
    // 3, or the outer program loop would never see it.
    ASSERT_TRUE(PXPeekMessage(message));
    EXPECT_EQ(message.type, kPXMessageQuit) << "posted again for the program's own loop";
    EXPECT_EQ(message.param, 3);
}

TEST_F(WinMgrBinding, AnOuterEndDuringAnInnerLoopEndsTheOuterLoopAfterwards)
{
    cHookWin* outer = Make("outer", 10, 10, 300, 300, false);
    cHookWin* inner = Make("inner", 20, 20, 100, 100, false);
    Sint32 innerResult = 0;
    // The outer loop's first idle pass runs the first step, which opens the inner loop; that
    // loop's idle pass runs the second step at depth 2. The outer end, 9, has to wait until the
    // inner loop has returned 1.
    script->steps = {
        [&] { innerResult = manager->DoModal(inner); },
        [&]
        {
            EXPECT_EQ(manager->GetModalDepth(), 2);
            manager->EndModal(outer, 9);
            manager->EndModal(inner, 1);
        },
    };
    frameWork.AddIdleService(script.get());
    EXPECT_EQ(manager->DoModal(outer), 9);
    EXPECT_EQ(innerResult, 1);
    EXPECT_EQ(manager->GetModalDepth(), 0);
}

TEST_F(WinMgrBinding, CursorVisibilityAndPosition)
{
    manager->ShowCursor(false);
    EXPECT_FALSE(PXIsSystemCursorShown());
    // Two hides need two shows: the first show leaves one hide outstanding, and the second brings
    // the cursor back.
    manager->ShowCursor(false);
    manager->ShowCursor(true);
    EXPECT_FALSE(PXIsSystemCursorShown()) << "hides count";
    manager->ShowCursor(true);
    EXPECT_TRUE(PXIsSystemCursorShown());
    manager->SetCursorPos(30, 40);
    Sint32 x = 0, y = 0;
    manager->GetCursorPos(x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    // Relative to the window's corner at 100, 100, the point 30, 40 is -70, -60; positions outside
    // the window come back negative, not clamped.
    manager->GetCursorPosInWindow(a, x, y);
    EXPECT_EQ(x, -70);
    EXPECT_EQ(y, -60);
}

// Needs no fixture, since making the manager through the director requires neither a canvas nor a
// graphic system.
TEST(WinMgrDirector, MakesTheManagerByClass)
{
    cKWRefPtr<cIKWWinMgr> made;
    ASSERT_TRUE(
        KWGetWinMgrDirector()->GetClassObject(kKWWinMgrW32CID, kKWWinMgrIID, made.AsPPVoid()));
    EXPECT_NE(made.get(), nullptr);
    EXPECT_EQ(KWGetWinMgrDirector()->GetDirectorID(), 0x041740bau);
}

} // namespace
