/*
 * Runs the tooltip manager and its window under the real window manager and message server, with
 * the tooltip timer on a fake clock. Request sends a record in which the manager writes the new
 * tip's id, and Deliver then makes the timer calls that are due and empties the queues. Tests of
 * timing and hiding go through these messages and read the window's visibility and the shown and
 * hidden notes in tipLog. Tests of text, colour and placement mostly hand a request straight to
 * the window and call Layout, which involves neither an id nor the timer.
 */
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/ui/FontSamples.h"
#include "tests/ui/WinMgrSupport.h"
#include "tests/util/FakeClock.h"

#include "framework/cIKWCallbackServer.h"
#include "framework/cKWSystemService.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/fonts/cKWFont.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "ui/winmgr/KWToolTipRequest.h"
#include "ui/winmgr/cKWToolTipManager.h"
#include "ui/winmgr/cKWToolTipWin.h"
#include "util/PXClock.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

// A callback server whose calls fall due by the program clock, made when the test says so.
class cClockCallbackServer final : public cKWSystemService, public cIKWCallbackServer
{
public:
    cClockCallbackServer() : cKWSystemService(kKWCallbackSysServiceID, 0) {}

    // Answers its own interface with a counted pointer that the caller must release, and leaves
    // other ids to the base class.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWCallbackServerIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWCallbackServer*>(this);
        AddRef();
        return true;
    }
    // Both base interfaces share the one count kept by cKWSystemService, so a reference taken
    // through either keeps the object alive.
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    // Timers are keyed by target, so registering a target again replaces its timer and starts a
    // whole new period. The ull factor makes the product 64 bits wide: 10000 ms is 10,000,000,000
    // ns, more than 32 bits hold.
    bool Register(cIKWCallbackTarget* target, Uint32 periodMs, bool repeat, bool) override
    {
        timers[target] = {_Now() + periodMs * 1000000ull, periodMs, repeat};
        return true;
    }
    bool Unregister(cIKWCallbackTarget* target) override
    {
        timers.erase(target);
        return true;
    }
    void RunMainThreadCalls() override {}
    bool SetTimerResolution(Uint32) override { return true; }
    Uint32 GetTimerResolution() const override { return 1; }

    // Makes at most one call per timer, however far the clock has moved. The due targets are
    // gathered first because a call may register or unregister a timer and so change the map
    // during the walk.
    void RunDue()
    {
        const Uint64 now = _Now();
        std::vector<cIKWCallbackTarget*> due;
        for (auto& [target, timer] : timers)
            if (timer.due <= now)
                due.push_back(target);
        for (cIKWCallbackTarget* target : due)
        {
            sTimer& timer = timers[target];
            // The timer is moved on or erased before the call, so that a change the target makes
            // to it from inside OnCallbackDue stands. The next due time counts from the last one,
            // not from now: a 750 ms timer run late at 800 is due again at 1500.
            if (timer.repeat)
                timer.due += timer.period * 1000000ull;
            else
                timers.erase(target);
            target->OnCallbackDue();
        }
    }

    struct sTimer
    {
        // Nanoseconds on the program clock, whereas period is in milliseconds.
        Uint64 due = 0;
        Uint64 period = 0;
        bool repeat = false;
    };
    std::map<cIKWCallbackTarget*, sTimer> timers;

private:
    static Uint64 _Now() { return PXGetClockSource().GetMonotonicNanoseconds(); }
};

// Packs display colours as 0xRRGGBB, so a request's colour can be compared directly with the low
// 24 bits of a surface pixel.
class cTipScreenSystem final : public cGraphicSystemStandIn
{
public:
    cTipScreenSystem() { format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8); }
    Uint32 MakeDisplayColor(Uint8 red, Uint8 green, Uint8 blue) override
    {
        return (Uint32(red) << 16) | (Uint32(green) << 8) | blue;
    }
};

// The tooltip manager made through the window module's registry under the real window manager,
// tick message server and window builder, with the tooltip timer on the test's clock and the
// tip in DejaVu Sans 12.
class ToolTips : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        frameWork.AddSystemService(system.get());
        frameWork.AddSystemService(callbacks.get());
        server->AddTarget(&tipLog, kMsgTypeToolTipShown);
        server->AddTarget(&tipLog, kMsgTypeToolTipHidden);
        font->AddRef();
        font->SetFilePath(cPXString(FontSamples::kDejaVuSans));
        font->SetSize(12);
        font->SetEncoding(8);
        ASSERT_TRUE(font->Open());
        font->SetRenderMode(3);
        // Made as the window module makes it, with a count of 0.
        tips = static_cast<cIKWToolTipManager*>(cKWToolTipManager::Create());
        ASSERT_TRUE(tips->Init(font, 3, 2));
        // The manager adds its window to the main window during Init, and the tests find it there
        // by id. The window member is an uncounted pointer, of use only until the manager's
        // Shutdown takes the window away.
        cIKWWin* child = manager->GetMainWindow()->GetChildByID(kKWToolTipWinID);
        window = dynamic_cast<cKWToolTipWin*>(child);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // The manager goes first, while the font, the timers and the message server are still
        // there. The pointer is null after the window module's test, which drops the fixture's
        // manager itself.
        if (tips)
            tips->Shutdown();
        tips.Reset();
        font->Release();
        server->RemoveTarget(&tipLog, kMsgTypeToolTipShown);
        server->RemoveTarget(&tipLog, kMsgTypeToolTipHidden);
        frameWork.RemoveSystemService(callbacks.get());
        frameWork.RemoveSystemService(system.get());
        WinMgrServiceFixture::TearDown();
    }
    cKWToolTipManager* Manager() { return static_cast<cKWToolTipManager*>(tips.get()); }
    // Sends a request as a control does and answers the tip's id.
    Uint32 Request(const char* text, Uint32 flags = 0, KWRect anchor = {100, 100, 140, 120})
    {
        // Caption and request live on the stack, and the message carries only the request's
        // address. That works because Send delivers at once: the id is already in the request when
        // Send returns.
        cPXString caption(text);
        KWToolTipRequest request;
        request.flags = flags;
        request.text = text ? &caption : nullptr;
        request.left = anchor.left;
        request.top = anchor.top;
        request.right = anchor.right;
        request.bottom = anchor.bottom;
        KWTickMessage message{kMsgTypeToolTipShow, reinterpret_cast<std::uintptr_t>(&request), 0,
                              0};
        server->Send(&message);
        Deliver();
        return request.tipID;
    }
    void Send(Uint32 type, std::uintptr_t data1)
    {
        KWTickMessage message{type, data1, 0, 0};
        server->Send(&message);
        Deliver();
    }
    // What the framework's frame does: the due timer calls, then the queues.
    void Deliver()
    {
        // Timer calls come before the queues so that a tick they post is handled within the same
        // Deliver.
        callbacks->RunDue();
        // What a delivery posts comes on the next pass.
        for (int pass = 0; pass < 4; ++pass)
        {
            server->ProcessQueue(100);
            manager->ProcessPostedMessages();
        }
    }
    // Brings at most one tick, whatever the length, so a test that needs several ticks advances
    // one period at a time.
    void Advance(Uint32 milliseconds)
    {
        clock.AdvanceMilliseconds(milliseconds);
        Deliver();
    }
    bool Shown() { return window->IsVisible(); }
    // Empties the log as it reads, so each check sees just the notes since the one before.
    std::vector<std::pair<Uint32, Uint32>> TakeNotes()
    {
        std::vector<std::pair<Uint32, Uint32>> notes;
        for (const KWTickMessage& record : tipLog.records)
            notes.push_back({record.type, Uint32(record.data1)});
        tipLog.records.clear();
        return notes;
    }

    // Declared ahead of the members below, so it is constructed before them and destroyed after
    // them.
    cFakeClock clock;
    cKWRefPtr<cTipScreenSystem> system{new cTipScreenSystem};
    cKWRefPtr<cClockCallbackServer> callbacks{new cClockCallbackServer};
    cWinMgrTickLog tipLog;
    cKWFont* font = new cKWFont;
    cKWRefPtr<cIKWToolTipManager> tips;
    cKWToolTipWin* window = nullptr;
};

using tNotes = std::vector<std::pair<Uint32, Uint32>>;

// With a period of 750 ms, the tip appears at 750, stays through the second tick at 1500 and goes
// at 2250, when the timer stops as well.
TEST_F(ToolTips, ATipShowsOnTheFirstTickAndGoesOnTheThird)
{
    const Uint32 id = Request("Bulldoze");
    EXPECT_EQ(id, 1u);
    EXPECT_FALSE(Shown());
    Advance(749);
    EXPECT_FALSE(Shown());
    Advance(1);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(TakeNotes(), (tNotes{{kMsgTypeToolTipShown, id}}));
    Advance(750);
    EXPECT_TRUE(Shown());
    Advance(750);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(TakeNotes(), (tNotes{{kMsgTypeToolTipHidden, id}}));
    EXPECT_FALSE(Manager()->IsTimerRunning());
    EXPECT_EQ(Request("Zone"), 2u);
}

// Without the delay the tip is up at time 0, but the ticks still count, so it goes at 2250 as
// usual. Without the time-out it also shows at once, and no timer runs, so only a hide message
// ends it.
TEST_F(ToolTips, TheFlagsShowAtOnceAndKeepTheTipUntilHidden)
{
    const Uint32 now = Request("Roads", kKWToolTipNoDelay);
    EXPECT_TRUE(Shown());
    Advance(750);
    Advance(750);
    EXPECT_TRUE(Shown());
    Advance(750);
    EXPECT_FALSE(Shown()) << "the timer still hides it on the third tick";
    const Uint32 kept = Request("Rails", kKWToolTipNoTimeOut);
    EXPECT_NE(kept, now);
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(Manager()->IsTimerRunning());
    Advance(10000);
    EXPECT_TRUE(Shown());
    Send(kMsgTypeToolTipHide, kept);
    EXPECT_FALSE(Shown());
}

// The second request comes at 750 + 700 = 1450 ms. The old timer would have ticked at 1500; the
// restarted one ticks at 2200, so the tip is still hidden at 2199.
TEST_F(ToolTips, ASecondRequestHidesTheFirstAndRestartsTheTimer)
{
    const Uint32 first = Request("Power");
    Advance(750);
    ASSERT_TRUE(Shown());
    Advance(700);
    const Uint32 second = Request("Water");
    EXPECT_FALSE(Shown());
    // The first id hides nothing any more.
    Send(kMsgTypeToolTipHide, first);
    Advance(749);
    EXPECT_FALSE(Shown()) << "a whole period after the second request";
    Advance(1);
    EXPECT_TRUE(Shown());
    Send(kMsgTypeToolTipHide, first);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Manager()->GetCurrentID(), second);
    Send(kMsgTypeToolTipHide, second);
    EXPECT_FALSE(Shown());
}

TEST_F(ToolTips, HideAnyAndHideAllHideWhateverIsCurrent)
{
    for (Uint32 type : {kMsgTypeToolTipHide, kMsgTypeToolTipHideAll})
    {
        SCOPED_TRACE(type);
        Request("Query", kKWToolTipNoTimeOut);
        ASSERT_TRUE(Shown());
        // The hide message names the current tip by a special value, while 77 is no tip's id and
        // shows that hide-all ignores data1. The message is kept in a local because the manager
        // writes its answer back into data1.
        KWTickMessage message{type, type == kMsgTypeToolTipHide ? kKWToolTipCurrent : 77, 0, 0};
        server->Send(&message);
        Deliver();
        EXPECT_FALSE(Shown());
        EXPECT_EQ(message.data1, kKWToolTipCurrent);
        EXPECT_EQ(Manager()->GetCurrentID(), cKWToolTipManager::kNoTip);
    }
}

TEST_F(ToolTips, RequestsWithoutARecordOrTextShowNothing)
{
    // A data1 of 0 is a null request pointer, which the manager must not follow.
    Send(kMsgTypeToolTipShow, 0);
    EXPECT_EQ(Manager()->GetCurrentID(), cKWToolTipManager::kNoTip);
    Request(nullptr, kKWToolTipNoDelay);
    EXPECT_FALSE(Shown()) << "an empty caption is not laid out";
    // A tick left in the queue after a hide shows nothing again.
    Request("Tax", kKWToolTipNoDelay);
    Send(kMsgTypeToolTipHideAll, 0);
    Send(kMsgTypeToolTipTick, 0);
    EXPECT_FALSE(Shown());
}

// The two limits act at different times: SetContent shortens the text until it fits in 256 pixels,
// ellipsis included, and Layout cuts the height to 64.
TEST_F(ToolTips, ALongTextEndsInTheEllipsisAndATallTipIsCut)
{
    cIKWToolTipWin* tip = window->GetToolTipInterface();
    KWToolTipRequest request;
    cPXString fits("Fits well");
    request.text = &fits;
    tip->SetContent(request);
    EXPECT_STREQ(window->GetCaption().ToChar(), "Fits well");
    const std::string longText(80, 'M');
    cPXString wide(longText.c_str());
    request.text = &wide;
    tip->SetContent(request);
    const std::string caption = window->GetCaption().ToChar();
    ASSERT_GT(caption.size(), 3u);
    EXPECT_EQ(caption.substr(caption.size() - 3), "...");
    EXPECT_LT(caption.size(), longText.size());
    EXPECT_LE(font->GetTextWidth(caption.data(), Uint32(caption.size())), 256u);
    ASSERT_TRUE(window->Layout());
    EXPECT_LE(window->GetTextRect().right, 256);
    // Ten lines are taller than the picture.
    cPXString tall("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    request.text = &tall;
    tip->SetContent(request);
    ASSERT_TRUE(window->Layout());
    EXPECT_EQ(window->GetTextRect().bottom, 64);
    EXPECT_EQ(window->GetHeight(), 64);
}

TEST_F(ToolTips, TheTipIsDrawnBoxedInItsColours)
{
    cIKWToolTipWin* tip = window->GetToolTipInterface();
    KWToolTipRequest request;
    cPXString text("Fire");
    request.text = &text;
    request.colors[0] = 0x000000;
    request.colors[1] = 0xffffe0;
    request.colors[2] = 0xff0000;
    tip->SetContent(request);
    ASSERT_TRUE(window->Layout());
    cIKWBitmap* surface = window->GetSurface();
    const KWRect& rect = window->GetTextRect();
    // The text has three pixels of space on either side, hence the 6. The search for ink below
    // keeps to the same margins so that it does not hit the frame.
    EXPECT_EQ(rect.right, Sint32(font->GetTextWidth("Fire", 4)) + 6);
    EXPECT_EQ(surface->GetPixel(0, 0) & 0xffffff, 0xff0000u);
    EXPECT_EQ(surface->GetPixel(Uint32(rect.right - 1), Uint32(rect.bottom - 1)) & 0xffffff,
              0xff0000u);
    EXPECT_EQ(surface->GetPixel(1, 1) & 0xffffff, 0xffffe0u);
    bool ink = false;
    // Looks for any pixel that differs from the back colour, without asking for the exact text
    // colour.
    for (Uint32 y = 2; y < Uint32(rect.bottom - 2); ++y)
        for (Uint32 x = 3; x < Uint32(rect.right - 3); ++x)
            ink = ink || (surface->GetPixel(x, y) & 0xffffff) != 0xffffe0u;
    EXPECT_TRUE(ink);
    // The colour messages reach the window for the current tip only, data1 as the colour.
    const Uint32 id = Request("Fire", kKWToolTipNoTimeOut);
    // The id in data1 serves as the colour too. With id + 1 the message is not for the current tip
    // and the fill stays; with the right id, here 1, the fill becomes 0x000001.
    Send(kMsgTypeToolTipBackColor, id + 1);
    EXPECT_EQ(surface->GetPixel(1, 1) & 0xffffff, 0xffffe0u);
    Send(kMsgTypeToolTipBackColor, id);
    EXPECT_EQ(surface->GetPixel(1, 1) & 0xffffff, id & 0xffffff);
}

TEST_F(ToolTips, PlacementFollowsTheTableAndKeepsTwoPixelsInsideTheMainWindow)
{
    cIKWToolTipWin* tip = window->GetToolTipInterface();
    cPXString text("Park");
    KWToolTipRequest request;
    request.text = &text;
    request.left = 100;
    request.top = 100;
    request.right = 140;
    request.bottom = 120;
    tip->SetContent(request);
    ASSERT_TRUE(window->Layout());
    // The size depends on the font, so it is measured once and the expected positions are worked
    // out from it.
    const Sint32 w = window->GetWidth();
    const Sint32 h = window->GetHeight();
    struct Case
    {
        Uint32 flags;
        KWRect anchor;
        Sint32 x, y;
    };
    // The anchor is 40 by 20 and the gap is 2 pixels. With no flag the tip is centred below: the
    // top is 120 + 2 = 122, and a width of 30 would give a left of 100 + (40 - 30) / 2 = 105. In
    // the last row the tip would start at 0 - w - 2, off the window, and is pushed back to 2.
    const Case cases[] = {
        {0, {100, 100, 140, 120}, 100 + (40 - w) / 2, 122},
        {0x10000, {100, 100, 140, 120}, 100, 100},
        {0x40000, {100, 100, 140, 120}, 100 - w - 2, 100 + (20 - h) / 2},
        {0x400000, {100, 100, 140, 120}, 142, 120 - h},
        {0x2000000, {100, 100, 140, 120}, 140 - w, 100 - h - 2},
        {0x10000000, {100, 100, 140, 120}, 140 - w, 122},
        // The first flag in the table's order decides.
        {0x10000000 | 0x20000, {100, 100, 140, 120}, 100 - w - 2, 100},
        // Near the edges of the 800 x 600 main window.
        {0x100000, {780, 590, 798, 599}, 800 - 2 - w, 600 - 2 - h},
        {0x20000, {0, 0, 5, 5}, 2, 2},
    };
    for (const Case& c : cases)
    {
        request.flags = c.flags;
        request.left = c.anchor.left;
        request.top = c.anchor.top;
        request.right = c.anchor.right;
        request.bottom = c.anchor.bottom;
        tip->SetContent(request);
        ASSERT_TRUE(window->Layout());
        EXPECT_EQ(window->GetLeft(), c.x) << std::hex << c.flags;
        EXPECT_EQ(window->GetTop(), c.y) << std::hex << c.flags;
        EXPECT_EQ(window->GetWidth(), w);
    }
}

TEST_F(ToolTips, TheTipTakesNoClicksAndNoInput)
{
    // This window covers the whole main window, so a point inside the tip must find it instead of
    // the tip above.
    cHookWin* below = Make("below", 0, 0, 800, 600);
    Request("Over", kKWToolTipNoTimeOut, {100, 100, 140, 120});
    ASSERT_TRUE(Shown());
    EXPECT_EQ(
        manager->GetMainWindow()->WindowFromPoint(window->GetLeft() + 2, window->GetTop() + 2),
        below);
    EXPECT_FALSE(window->DoWinMsg({kKWWinMsgLButtonDown, 2, 2, 0}));
    EXPECT_FALSE(window->DoWinMsg({kKWWinMsgKeyDown, 65, 0, 0}));
}

TEST_F(ToolTips, AButtonsTipShowsAfterTheDelay)
{
    cKWRefPtr<KWWinBtn> button(new KWWinBtn(manager.get(), manager->GetKeyboardState()));
    button->SetArea(300, 200, 380, 230);
    manager->GetMainWindow()->AddChild(button.get());
    button->SetTipText(cPXString("Demolish"));
    // Entering the button makes it send its tip request, which then waits out the same delay as
    // any other.
    button->DoWinMsg({kKWWinMsgMouseEnter, 0, 0, 0});
    Deliver();
    Advance(750);
    EXPECT_TRUE(Shown());
    EXPECT_STREQ(window->GetCaption().ToChar(), "Demolish");
    // Below the button, centred.
    EXPECT_EQ(window->GetTop(), 232);
    button->DoWinMsg({kKWWinMsgMouseLeave, 0, 0, 0});
    Deliver();
    EXPECT_FALSE(Shown());
    // The main window outlives this test, so the button is taken out of it before the local
    // reference goes.
    manager->GetMainWindow()->RemoveChild(button.get());
}

TEST_F(ToolTips, ShutdownTakesTheWindowAndTheRegistrationsAway)
{
    ASSERT_TRUE(tips->Shutdown());
    EXPECT_EQ(manager->GetMainWindow()->GetChildByID(kKWToolTipWinID), nullptr);
    KWTickMessage message{kMsgTypeToolTipHideAll, 5, 0, 0};
    server->Send(&message);
    // A registered manager would have overwritten data1 with its answer, so the untouched 5 shows
    // that its registration is gone.
    EXPECT_EQ(message.data1, 5u) << "no longer answered";
    // Without a main window Init does nothing and succeeds.
    cKWRefPtr<cIKWToolTipManager> other(
        static_cast<cIKWToolTipManager*>(cKWToolTipManager::Create()));
    manager->SetMainWindow(nullptr);
    // Success alone does not mean that the manager is ready; IsInitialized tells the two cases
    // apart.
    EXPECT_TRUE(other->Init(font, 3, 2));
    EXPECT_FALSE(static_cast<cKWToolTipManager*>(other.get())->IsInitialized());
}

} // namespace

namespace
{

using ToolTipsOfTheWindowModule = ToolTips;

TEST_F(ToolTipsOfTheWindowModule, TheModuleStartsTheManagerOnceTheFrameworkRunsAndStopsIt)
{
    // The fixture's own manager steps aside.
    tips->Shutdown();
    // Two managers would both answer a request and both use the same window id, so the fixture's
    // manager has to go before the module makes its own.
    tips.Reset();
    cKWWinModuleDirector* director = GetWinModuleDirector();
    ASSERT_TRUE(director->PostFrameWorkInit());
    cIKWWin* made = manager->GetMainWindow()->GetChildByID(kKWToolTipWinID);
    ASSERT_NE(made, nullptr);
    // The old pointer belonged to the window that has just been taken away.
    window = dynamic_cast<cKWToolTipWin*>(made);
    ASSERT_NE(window, nullptr);
    // A button's request is answered by the module's manager.
    cPXString text("Query");
    KWToolTipRequest request;
    request.text = &text;
    KWTickMessage message{kKWToolTipMsgShow, reinterpret_cast<std::uintptr_t>(&request), 0, 0};
    server->Send(&message);
    // A new manager numbers its tips from 1 again. The id is read without Deliver because the
    // answer comes during Send.
    EXPECT_EQ(request.tipID, 1u);
    ASSERT_TRUE(director->PreFrameWorkShutdown());
    EXPECT_EQ(manager->GetMainWindow()->GetChildByID(kKWToolTipWinID), nullptr);
    // Cleared so that an answer to the second Send would show; the 1 left from the first would
    // hide the difference.
    request.tipID = 0;
    server->Send(&message);
    EXPECT_EQ(request.tipID, 0u);
}

} // namespace
