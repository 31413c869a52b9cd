#include "advisors/avatars/cVYRMyPellBalloonView.h"
#include "advisors/cIVYRMyPell.h"
#include "advisors/cIVYRMyPellBalloonAdvice.h"
#include "audio/cISndEventService.h"
#include "framework/cKWSystemService.h"
#include "gfx/2d/cKWBitmap.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/MyPellDefaults.h"
#include "tests/effects/SoundCommandsStandIn.h"
#include "tests/util/FakeClock.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>
#include <vector>

namespace
{
// Two different ids, so that a logged play command shows which voice GetSound was asked for.
constexpr Uint32 kBalloonMale = 0x51;
constexpr Uint32 kBalloonFemale = 0x52;

// A bitmap that notes where it was drawn to.
class cRecordingBitmap final : public cKWBitmap
{
public:
    cRecordingBitmap(Uint32 width, Uint32 height)
    {
        Create(width, height, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    }
    bool Blit(cIKWBitmap* source, const KWRect* sourceArea, const KWRect* destinationArea,
              const KWRect* clip) override
    {
        // Noted before the base call, so a rectangle counts even if the base blit fails. The
        // destination must not be null here.
        targets.push_back(*destinationArea);
        return cKWBitmap::Blit(source, sourceArea, destinationArea, clip);
    }
    std::vector<KWRect> targets;
};

cKWRefPtr<cKWBitmap> Icon(Uint32 width, Uint32 height)
{
    cKWRefPtr<cKWBitmap> icon(new cKWBitmap);
    icon->Create(width, height, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    return icon;
}

// A generic window whose pixel buffer is the test's bitmap.
class cBalloonTestWindow final : public KWWinGen
{
public:
    explicit cBalloonTestWindow(cIKWBitmap* buffer) : mpBuffer(buffer) {}
    // Ignores the flag and gives the window the shared bitmap as its buffer, which lets a test
    // read back the blits made into it.
    bool EnablePixelBuffer(bool) override
    {
        AdoptPixelBuffer(mpBuffer.get());
        return true;
    }

private:
    cKWRefPtr<cIKWBitmap> mpBuffer;
};

class cBalloonTestCOM final : public cAdvisorTestCOM
{
public:
    // Answers requests for the generic window class itself and leaves other class ids to the base.
    // With makesWindows off the request fails and out is not written.
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        if (classId != kKWWinGenCID)
            return cAdvisorTestCOM::GetClassObject(classId, iid, out);
        if (!makesWindows)
            return false;
        // The local reference ends on return, so the window lives on only through the one
        // QueryInterface gives the caller.
        cKWRefPtr<cIKWWin> window(new cBalloonTestWindow(buffer.get()));
        return window->QueryInterface(iid, out);
    }
    bool makesWindows = true;
    // One bitmap backs each window made here, so its targets add up over the views of a test.
    cKWRefPtr<cRecordingBitmap> buffer{new cRecordingBitmap(100, 100)};
};

class cTestBalloon final : public cIVYRMyPellBalloonAdvice
{
public:
    explicit cTestBalloon(std::vector<cKWRefPtr<cKWBitmap>> icons = {Icon(40, 40)},
                          Sint32 chance = 0)
        : icons(std::move(icons)), chance(chance)
    {
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRMyPellBalloonAdviceIID)
            return false;
        *out = static_cast<cIVYRMyPellBalloonAdvice*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    // Only counts and never deletes, because the fixture's vector owns the balloons.
    Uint32 Release() override { return --refs; }
    cIVYRAdvice* GetAdvice() override { return nullptr; }
    cIVYRAdvice* GetAdviceRecord() override { return nullptr; }
    cVYRLocalizedString* GetBalloonMessage() override { return nullptr; }
    Uint32 GetReserved() const override { return 0; }
    Sint32 GetIconCount() const override { return static_cast<Sint32>(icons.size()); }
    cIKWUnknown* GetIcon(Sint32 index) const override
    {
        return index >= 0 && index < GetIconCount() ? static_cast<cIKWBitmap*>(icons[index].get())
                                                    : nullptr;
    }
    Uint32 GetIconInstance(Sint32) const override { return 0; }
    Uint32 GetSound(bool male) const override { return male ? kBalloonMale : kBalloonFemale; }
    Sint32 GetSoundChance() const override { return chance; }
    bool IsTriggerTrue() override { return true; }
    void SetBalloonFlags(Uint32 mask, bool on) override
    {
        // Touches just the bits of the mask: mask 4 turned on over flags 1 gives 5, and turned off
        // again gives 1.
        flags = on ? flags | mask : flags & ~mask;
    }
    // One matching bit is enough, so a mask of several flags does not ask whether all of them are
    // set.
    bool TestBalloonFlags(Uint32 mask) const override { return (flags & mask) != 0; }

    std::vector<cKWRefPtr<cKWBitmap>> icons;
    Sint32 chance;
    Uint32 flags = kBalloonQueued;
    Uint32 refs = 0;
};

// An avatar that hands out the balloons of its two queues that are not done yet.
class cBalloonTestPell final : public cMyPellDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    cIVYRAdvisor* GetAdviceSubject() override { return nullptr; }
    bool IsActive() const override { return active; }
    bool IsMale() const override { return male; }
    bool PassBalloonThrottle() override { return throttle; }
    // Writes the anchor even when it answers false, so a caller has to go by the result and not by
    // the values. The positioning test uses this: 200, 300 is written, yet the window must not go
    // there.
    bool GetMarkerAnchor(Sint32& x, Sint32& y) override
    {
        x = anchor[0];
        y = anchor[1];
        return hasAnchor;
    }
    bool GetWorldPosition(Float32 (&out)[3]) const override
    {
        for (int i = 0; i < 3; ++i)
            out[i] = position[i];
        return hasPosition;
    }
    cIKWUnknown* NextQueued1() override { return Next(queue1); }
    cIKWUnknown* NextQueued2() override { return Next(queue2); }
    // Drops done balloons from the front, then returns the next one without removing it, so the
    // same balloon comes back until its done flag is set. A done balloon behind an unfinished one
    // waits until it reaches the front. An empty queue gives null.
    static cIKWUnknown* Next(std::deque<cTestBalloon*>& queue)
    {
        while (!queue.empty() && queue.front()->TestBalloonFlags(kBalloonDone))
            queue.pop_front();
        return queue.empty() ? nullptr : queue.front();
    }

    bool active = true;
    bool male = true;
    bool throttle = true;
    bool hasAnchor = true;
    Sint32 anchor[2] = {200, 300};
    bool hasPosition = true;
    // The fractions tell cutting from rounding and flooring: the sound test expects 160, 12 and
    // -48, where rounding would give 161 and a floor -49.
    Float32 position[3] = {160.7f, 12.2f, -48.9f};
    // Plain pointers: the fixture owns the balloons, and the queues only set their order.
    std::deque<cTestBalloon*> queue1;
    std::deque<cTestBalloon*> queue2;
    Uint32 refs = 0;
};

class MyPellBalloonViewTest : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        windows.log = &log;
        // Has to happen before a test calls Start, because Init is where the view asks for its
        // window.
        KWSetCOM(&windows);
        MakeSystem();
        frameWork.AddSystemService(sounds);
    }
    void TearDown() override
    {
        // The view goes first, while the sound service and the avatar are still there. Some tests
        // have shut it down already, so Shutdown must bear a second call.
        if (view)
            view->Shutdown();
        frameWork.RemoveSystemService(sounds);
        cAdvisorFixture::TearDown();
    }
    // A balloon that outlives the view: the view may still hold the one it shows when a test
    // ends, and lets go of it only in TearDown.
    cTestBalloon& Balloon(std::vector<cKWRefPtr<cKWBitmap>> icons = {Icon(40, 40)},
                          Sint32 chance = 0)
    {
        // Held by pointer, so references handed out earlier stay valid when the vector grows.
        balloons.push_back(std::make_unique<cTestBalloon>(std::move(icons), chance));
        return *balloons.back();
    }
    cVYRMyPellBalloonView& Start()
    {
        // Replaces the view of an earlier Start, which the caller should have shut down first.
        view = new cVYRMyPellBalloonView(&pell);
        EXPECT_TRUE(view->Init());
        return *view;
    }
    // The tick of a frame, the given time after the last one.
    Uint32 Tick(Uint64 ms)
    {
        // The clock moves before the message is handed over, so the view sees the new time in this
        // very tick. Calling DoMessage directly leaves the tick that Init queued alone.
        clock.AdvanceMilliseconds(ms);
        EXPECT_TRUE(view->DoMessage(KWCreateMessage(kMyPellBalloonTick).get()));
        return view->GetState();
    }
    // Needs a view whose Init got a window, so it is of no use after Shutdown or with makesWindows
    // off.
    cIKWWin* Win() { return view->GetWindow()->GetWindow(); }
    // Ticks until the first balloon has faded in and shows.
    void ShowFirst()
    {
        // The first tick leaves the inactive state, 301 ms outlast the pause of 300, and another
        // 301 outlast the fade-in of 300.
        Tick(0);
        Tick(301);
        Tick(301);
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(view->GetState(), cVYRMyPellBalloonView::kStateShowing);
    }
    bool Draw()
    {
        KWWinMsg drawn{kKWWinGenMsgDrawn, 0, 0, 0};
        return view->HandleMsg(view->GetWindow(), &drawn);
    }

    cFakeClock clock;
    cBalloonTestCOM windows;
    cKWRefPtr<cSoundCommandsStandIn> sounds{new cSoundCommandsStandIn()};
    cBalloonTestPell pell;
    std::vector<std::unique_ptr<cTestBalloon>> balloons;
    // Declared last and so destroyed first, before the avatar, balloons and services it may still
    // point to.
    cKWRefPtr<cVYRMyPellBalloonView> view;
};

TEST_F(MyPellBalloonViewTest, InitMakesAHiddenBorderlessWindowAndStartsTheTick)
{
    Start();
    ASSERT_TRUE(view->GetWindow());
    cIKWWin* win = Win();
    EXPECT_FALSE(win->IsVisible());
    EXPECT_EQ(win->GetWidth(), 100);
    EXPECT_EQ(win->GetHeight(), 100);
    EXPECT_EQ(win->GetID(), kMyPellBalloonWindowID);
    EXPECT_FALSE(win->GetFlag(kKWWinFlagAcceptFocus));
    for (const Uint32 flag : {kKWWinFlagIgnoreMouse, kKWWinFlagPixelBufferTransparent,
                              kKWWinFlagPixelBufferErase, kKWWinFlagAlphaBlend, kKWWinFlagFade})
        EXPECT_TRUE(win->GetFlag(flag)) << flag;
    Sint32 fadeIn = 0;
    Sint32 fadeOut = 0;
    win->GetFadeTimes(fadeIn, fadeOut);
    EXPECT_EQ(fadeIn, 300);
    EXPECT_EQ(fadeOut, 300);
    EXPECT_EQ(view->GetState(), cVYRMyPellBalloonView::kStateInactive);
    EXPECT_TRUE(view->GetWindow()->GetMsgHandler() == view.get());
    // Init has queued the first tick but not handled it, which is why the state above is still
    // inactive.
    ASSERT_EQ(messages->GetQueueLength(), 1u);
    // The tick comes back on every frame.
    messages->ProcessQueue(1);
    EXPECT_EQ(view->GetState(), cVYRMyPellBalloonView::kStateWaiting);
    // Handling the tick queued its successor, so the length is one again and neither falls to zero
    // nor grows.
    EXPECT_EQ(messages->GetQueueLength(), 1u);
}

TEST_F(MyPellBalloonViewTest, BalloonsFadeInStayFadeOutAndWaitInTurn)
{
    cTestBalloon& first = Balloon();
    cTestBalloon& second = Balloon();
    pell.queue2 = {&first, &second};
    Start();
    using V = cVYRMyPellBalloonView;
    // Each limit is tried from both sides. The times are counted from the row before, so 300 and
    // then 1 make 301: exactly 300 ms do not end a pause or fade, and 301 do. Showing ends in the
    // same way after 2501 ms, not 2500.
    const struct
    {
        Uint64 ms;
        Uint32 state;
        // A finished balloon stays the current one through the pause after it, until the next one
        // takes its place.
        cTestBalloon* current;
        // Turns false when the fade-out starts, not when it ends.
        bool visible;
    } steps[] = {
        {0, V::kStateWaiting, nullptr, false},  {300, V::kStateWaiting, nullptr, false},
        {1, V::kStateFadingIn, &first, true},   {300, V::kStateFadingIn, &first, true},
        {1, V::kStateShowing, &first, true},    {2500, V::kStateShowing, &first, true},
        {1, V::kStateFadingOut, &first, false}, {300, V::kStateFadingOut, &first, false},
        {1, V::kStateWaiting, &first, false},   {300, V::kStateWaiting, &first, false},
        {1, V::kStateFadingIn, &second, true},
    };
    int step = 0;
    for (const auto& test : steps)
    {
        EXPECT_EQ(Tick(test.ms), test.state) << step;
        EXPECT_EQ(view->GetCurrentBalloon(), test.current) << step;
        EXPECT_EQ(Win()->IsVisible(), test.visible) << step;
        ++step;
    }
    EXPECT_EQ(first.flags & (kBalloonDone | kBalloonShowing), kBalloonDone);
    EXPECT_TRUE(second.TestBalloonFlags(kBalloonShowing));
}

TEST_F(MyPellBalloonViewTest, TheDurationsComeFromTheSetters)
{
    cTestBalloon& first = Balloon();
    pell.queue2 = {&first};
    Start();
    view->SetPauseTime(10);
    view->SetFadeTime(20);
    view->SetDisplayTime(30);
    Tick(0);
    EXPECT_EQ(Tick(11), cVYRMyPellBalloonView::kStateFadingIn);
    EXPECT_EQ(Tick(21), cVYRMyPellBalloonView::kStateShowing);
    // 30 ms only reach the display time, and the next tick makes it 31 and ends it.
    EXPECT_EQ(Tick(30), cVYRMyPellBalloonView::kStateShowing);
    EXPECT_EQ(Tick(1), cVYRMyPellBalloonView::kStateFadingOut);
    // The window keeps the fade times of Init.
    Sint32 fadeIn = 0;
    Sint32 fadeOut = 0;
    Win()->GetFadeTimes(fadeIn, fadeOut);
    EXPECT_EQ(fadeIn, 300);
}

TEST_F(MyPellBalloonViewTest, AnAvatarGoneMidBalloonHidesItAndTheNextComesOnReturn)
{
    cTestBalloon& first = Balloon();
    cTestBalloon& second = Balloon();
    pell.queue1 = {&first};
    pell.queue2 = {&second};
    Start();
    ShowFirst();
    EXPECT_EQ(view->GetCurrentBalloon(), &first);
    pell.active = false;
    EXPECT_EQ(Tick(1), cVYRMyPellBalloonView::kStateInactive);
    EXPECT_FALSE(Win()->IsVisible());
    EXPECT_EQ(view->GetCurrentBalloon(), &first);
    // Going inactive hides the balloon but does not finish it: it stays current and keeps its
    // showing flag for as long as the avatar is away.
    EXPECT_TRUE(first.TestBalloonFlags(kBalloonShowing));
    EXPECT_EQ(Tick(5000), cVYRMyPellBalloonView::kStateInactive);
    pell.active = true;
    // The 5000 ms spent inactive do not count towards the pause. It starts afresh here, and only
    // the next 301 ms end it.
    EXPECT_EQ(Tick(0), cVYRMyPellBalloonView::kStateWaiting);
    EXPECT_EQ(Tick(301), cVYRMyPellBalloonView::kStateFadingIn);
    EXPECT_EQ(view->GetCurrentBalloon(), &second);
    // The interrupted balloon is now done and is not shown a second time, which gives the second
    // one its turn.
    EXPECT_EQ(first.flags & (kBalloonDone | kBalloonShowing), kBalloonDone);
}

TEST_F(MyPellBalloonViewTest, AFirstQueueBalloonWithoutIconsIsDoneAndTheSecondQueueShows)
{
    cTestBalloon& empty = Balloon({});
    cTestBalloon& second = Balloon();
    pell.queue1 = {&empty};
    pell.queue2 = {&second};
    Start();
    Tick(0);
    // One tick both finishes the balloon without icons and takes the next, so no pause is spent on
    // it.
    EXPECT_EQ(Tick(301), cVYRMyPellBalloonView::kStateFadingIn);
    EXPECT_TRUE(empty.TestBalloonFlags(kBalloonDone));
    EXPECT_EQ(view->GetCurrentBalloon(), &second);
}

TEST_F(MyPellBalloonViewTest, TheWindowSitsCentredEightPixelsAboveTheAnchor)
{
    Start();
    // With a window of 100 by 100, an anchor at 200, 300 gives left 200 - 50 = 150 and top 300 -
    // 100 - 8 = 192. Negative results are kept as they are, as in -7 - 50 = -57. Without an anchor
    // the window lies wholly to the left of and above the origin.
    const struct
    {
        bool hasAnchor;
        Sint32 x;
        Sint32 y;
        Sint32 left;
        Sint32 top;
    } cases[] = {
        {true, 200, 300, 150, 192},
        {true, -7, 20, -57, -88},
        {false, 200, 300, -100, -100},
    };
    for (const auto& test : cases)
    {
        pell.hasAnchor = test.hasAnchor;
        pell.anchor[0] = test.x;
        pell.anchor[1] = test.y;
        Tick(1);
        EXPECT_EQ(Win()->GetLeft(), test.left) << test.x;
        EXPECT_EQ(Win()->GetTop(), test.top) << test.x;
    }
}

TEST_F(MyPellBalloonViewTest, IconsAreCentredOnTheBaseAtTheBottomOfTheWindow)
{
    cTestBalloon& balloon = Balloon({Icon(40, 40), Icon(20, 10)});
    pell.queue1 = {&balloon};
    Start();
    Tick(0);
    Tick(301);
    EXPECT_TRUE(Draw());
    const std::vector<KWRect>& targets = windows.buffer->targets;
    ASSERT_EQ(targets.size(), 2u);
    // The base icon is centred across and stands on the bottom edge: (100 - 40) / 2 = 30 and 100 -
    // 40 = 60. Its centre is 50, 80, so the 20 by 10 icon spans 40 to 60 and 75 to 85.
    EXPECT_EQ(targets[0].left, 30);
    EXPECT_EQ(targets[0].top, 60);
    EXPECT_EQ(targets[0].right, 70);
    EXPECT_EQ(targets[0].bottom, 100);
    EXPECT_EQ(targets[1].left, 40);
    EXPECT_EQ(targets[1].top, 75);
    EXPECT_EQ(targets[1].right, 60);
    EXPECT_EQ(targets[1].bottom, 85);
    // Painted once per balloon.
    EXPECT_TRUE(Draw());
    EXPECT_EQ(targets.size(), 2u);
    // Painting must release its lock on the buffer, or it would stay locked after the drawing
    // message.
    EXPECT_FALSE(windows.buffer->IsLocked());
}

TEST_F(MyPellBalloonViewTest, OnlyItsOwnWindowsDrawingNotificationsAreTaken)
{
    Start();
    KWWinMsg msg{kKWWinGenMsgPreDraw, 0, 0, 0};
    EXPECT_TRUE(view->HandleMsg(view->GetWindow(), &msg));
    msg.type = kKWWinGenMsgDrawnLate;
    EXPECT_TRUE(view->HandleMsg(view->GetWindow(), &msg));
    msg.type = kKWWinGenMsgLayout;
    EXPECT_FALSE(view->HandleMsg(view->GetWindow(), &msg));
    cKWRefPtr<KWWinGen> other(new KWWinGen());
    msg.type = kKWWinGenMsgPreDraw;
    // The type is one the view accepts, so only the foreign sender can be the reason for the
    // refusal.
    EXPECT_FALSE(view->HandleMsg(other->GetGenInterface(), &msg));
    // This form takes nothing, even for the window and type that HandleMsg accepts.
    EXPECT_FALSE(view->HandleMsgFields(view->GetWindow(), kKWWinGenMsgPreDraw, 0, 0, 0));
    EXPECT_FALSE(view->DoMessage(KWCreateMessage(kMyPellBalloonTick + 1).get()));
}

TEST_F(MyPellBalloonViewTest, TheWindowGrowsToTheLargestIconAndNeverShrinks)
{
    cTestBalloon& wide = Balloon({Icon(120, 30), Icon(10, 110)});
    cTestBalloon& small = Balloon({Icon(10, 10)});
    pell.queue2 = {&wide, &small};
    Start();
    Tick(0);
    Tick(301);
    // Width and height grow separately: 120 comes from the first icon and 110 from the second.
    EXPECT_EQ(Win()->GetWidth(), 120);
    EXPECT_EQ(Win()->GetHeight(), 110);
    // These end the fade-in, the display, the fade-out and the pause in turn, so the last tick
    // brings up the small balloon.
    for (const Uint64 ms : {301u, 2501u, 301u, 301u})
        Tick(ms);
    ASSERT_EQ(view->GetCurrentBalloon(), &small);
    EXPECT_EQ(Win()->GetWidth(), 120);
    EXPECT_EQ(Win()->GetHeight(), 110);
}

TEST_F(MyPellBalloonViewTest, TheSoundPlaysByChanceAtTheAvatarAndStopsAfterTheFade)
{
    // The sound commands know the avatar by the low 32 bits of its address. The cast to the
    // interface comes first because a base can lie at another address than the whole object.
    const Uint32 owner =
        static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(static_cast<cIVYRMyPell*>(&pell)));
    using tCommands = std::vector<std::array<Uint32, 5>>;
    // A logged command is five words. The position travels as whole numbers in unsigned words, so
    // -48 is compared as 4294967248.
    const tCommands played = {{1, kBalloonMale, owner, 0, 0},
                              {0xca45190f, owner, 160, 12, static_cast<Uint32>(-48)}};
    const tCommands stopped = {{2, owner, 0, 0, 0}};
    // Chance 0 or a refusing throttle keeps the balloon silent from start to finish. Without a
    // position the play command goes out alone, and no stop follows the fade.
    const struct
    {
        Sint32 chance;
        bool throttle;
        bool male;
        bool hasPosition;
        tCommands shown;
        tCommands faded;
    } cases[] = {
        {0, true, true, true, {}, {}},
        {100, true, true, true, played, stopped},
        {100, false, true, true, {}, {}},
        {100, true, false, false, {{1, kBalloonFemale, owner, 0, 0}}, {}},
    };
    for (const auto& test : cases)
    {
        cTestBalloon& balloon = Balloon({Icon(4, 4)}, test.chance);
        pell.queue2 = {&balloon};
        pell.throttle = test.throttle;
        pell.male = test.male;
        pell.hasPosition = test.hasPosition;
        sounds->commands.clear();
        Start();
        ShowFirst();
        EXPECT_EQ(sounds->commands, test.shown) << test.chance << test.throttle << test.male;
        // Emptied so that the next comparison sees only what the end of the balloon causes.
        sounds->commands.clear();
        Tick(2501);
        Tick(301);
        EXPECT_EQ(view->GetState(), cVYRMyPellBalloonView::kStateWaiting);
        EXPECT_EQ(sounds->commands, test.faded) << test.chance << test.throttle << test.male;
        view->Shutdown();
    }
}

TEST_F(MyPellBalloonViewTest, WithoutAWindowTheBalloonsStillTakeTheirTurns)
{
    windows.makesWindows = false;
    cTestBalloon& first = Balloon();
    pell.queue2 = {&first};
    Start();
    // Start has already expected Init to succeed, so a missing window is no failure.
    EXPECT_FALSE(view->GetWindow());
    Tick(0);
    EXPECT_EQ(Tick(301), cVYRMyPellBalloonView::kStateFadingIn);
    EXPECT_EQ(view->GetCurrentBalloon(), &first);
}

TEST_F(MyPellBalloonViewTest, ShutdownLetsGoOfTheAvatarAndTheTickDoesNothingMore)
{
    cTestBalloon& first = Balloon();
    pell.queue2 = {&first};
    Start();
    EXPECT_EQ(pell.refs, 1u);
    EXPECT_TRUE(view->Shutdown());
    EXPECT_EQ(pell.refs, 0u);
    EXPECT_FALSE(view->GetWindow());
    // Tick also expects DoMessage to answer true, so a late tick is still accepted although it
    // changes nothing.
    EXPECT_EQ(Tick(1000), cVYRMyPellBalloonView::kStateInactive);
    EXPECT_EQ(view->GetCurrentBalloon(), nullptr);
}
} // namespace
