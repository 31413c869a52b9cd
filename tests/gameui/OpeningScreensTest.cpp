// The screens the game opens with, shown by the application window: the intro with its clips
// played by the movie window and its logos, and the splash screen with its hand-over timer.

#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "gameui/app/cVYRWinApp.h"
#include "gameui/screens/cVYRWinIntroVideoScreen.h"
#include "gameui/screens/cVYRWinSplashScreen.h"
#include "region/screen/cVYRWinRegionScreen.h"
#include "tests/city/FakeApp.h"
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/ui/ClockCallbackServer.h"
#include "tests/ui/LayoutServiceStandIn.h"
#include "tests/ui/MovieClips.h"
#include "tests/ui/WinMgrSupport.h"
#include "tests/util/FakeClock.h"
#include "ui/services/cKWMovieWindow.h"
#include "util/cPXCommandLine.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"
#include "web/cIKWMovieFrameDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace MovieClips;

class cOpeningFrameWork final : public cKWFrameWork
{
public:
    cPXCommandLine* GetCommandLine() const override { return line.get(); }
    std::unique_ptr<cPXCommandLine> line;
};

// Frames decode to nothing in particular: only their timing matters here.
class cBlankDecoder final : public cIKWMovieFrameDecoder
{
public:
    void StartFrame(const Uint8*, Uint32, Uint32, Uint32) override {}
    void DecodeMacroblock(const Uint8*, Uint8*, Uint32) override {}
};

// The intro with the test's clip file for each clip (or none: the data set has no clips) and
// the logo clock under the test's hand.
class cProbeIntro final : public cVYRWinIntroVideoScreen
{
public:
    cProbeIntro(cIKWWinMgr* manager, const std::filesystem::path& clip)
        : cVYRWinIntroVideoScreen(manager, manager->GetKeyboardState()), mClip(clip)
    {
    }
    Uint64 logoMs = 0;
    std::vector<Uint32> clipsAsked;

protected:
    Uint64 _LogoMilliseconds() override { return logoMs; }
    void _RestartLogoClock() override { logoMs = 0; }
    bool _QueueClip(const cKWPersistResourceKey& key, Uint32 flags) override
    {
        clipsAsked.push_back(key.instance);
        clipsAsked.push_back(flags);
        if (mClip.empty())
            return false;
        cKWRefPtr<cIPXFile> file(cPXFile::Create());
        file->SetPath(cPXString(mClip.string()));
        return file->Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead) &&
               GetVideo()->QueueStream(file.get(), flags);
    }

private:
    std::filesystem::path mClip;
};

// The application window making the real intro and splash; the region screen is a window that
// notes it was made.
class cOpeningWinApp final : public cVYRWinApp
{
public:
    cOpeningWinApp(cIVYRApp* app, cIKWWinMgr* manager, const std::filesystem::path& clip)
        : cVYRWinApp(app, manager, manager->GetKeyboardState()), mClip(clip)
    {
    }
    std::vector<Uint32> asked;

protected:
    cKWRefPtr<cIKWWin> _MakeScreen(Uint32 classId) override
    {
        asked.push_back(classId);
        cKWRefPtr<cIKWWin> screen;
        if (classId == kVYRWinIntroVideoScreenClassID)
            screen = new cProbeIntro(GetWinMgr(), mClip);
        else if (classId == kVYRWinSplashScreenClassID)
            screen = new cVYRWinSplashScreen(GetWinMgr(), GetWinMgr()->GetKeyboardState());
        else if (classId == kVYRWinRegionScreenCID)
        {
            screen = new cHookWin(GetWinMgr(), nullptr, "region");
            screen->SetID(kVYRWinRegionScreenCID);
        }
        return screen;
    }

private:
    std::filesystem::path mClip;
};

class OpeningScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(ticks.get());
        frameWork.AddSystemService(messages.get());
        frameWork.AddSystemService(callbacks.get());
        frameWork.AddSystemService(layouts.get());
        graphics->format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8);
        frameWork.AddSystemService(graphics.get());
        messages->Init();
        KWMovieFrameDecoder() = &decoder;
        manager = new cTestBaseWinMgr();
        manager->Init();
        manager->GetMainWindow()->SetArea(0, 0, 800, 600);
        folder = std::filesystem::path(::testing::TempDir()) / "opening-screens-test";
        std::filesystem::create_directories(folder);
        // Two frames of 40 ms.
        const Bytes bytes =
            JoinChunks({VideoChunk("MADk", 32, 16, 1), VideoChunk("MADm", 32, 16, 2)});
        std::ofstream(folder / "clip.mad", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void TearDown() override
    {
        if (window)
        {
            window->Shutdown();
            manager->GetMainWindow()->RemoveChild(window.get());
            window.Reset();
        }
        manager->ProcessPostedMessages();
        layouts->windows.clear();
        manager->Shutdown();
        manager.Reset();
        KWMovieFrameDecoder() = nullptr;
        messages->Shutdown();
        for (cKWSystemService* service : std::initializer_list<cKWSystemService*>{
                 graphics.get(), layouts.get(), callbacks.get(), messages.get(), ticks.get()})
            frameWork.RemoveSystemService(service);
        KWSetFrameWork(nullptr);
        std::filesystem::remove_all(folder);
    }
    // A layout window of the size, handed out for the instance under the logo id.
    cHookWin* Layout(Uint32 instance, Sint32 width, Sint32 height)
    {
        cKWRefPtr<cHookWin> made(new cHookWin(manager.get(), nullptr, "layout"));
        made->SetArea(0, 0, width, height);
        made->SetID(kVYRIntroLogoWindowID);
        layouts->windows[{instance, kVYRIntroLogoWindowID}] = cKWRefPtr<cIKWWin>(made.get());
        return made.get();
    }
    cOpeningWinApp& Start(const char* commandLine, bool withClips = true)
    {
        if (commandLine)
        {
            const char* words[] = {"game", commandLine};
            frameWork.line = std::make_unique<cPXCommandLine>(2, words);
        }
        window = new cOpeningWinApp(&app, manager.get(),
                                    withClips ? folder / "clip.mad" : std::filesystem::path());
        manager->GetMainWindow()->AddChild(window.get());
        window->Show();
        return *window;
    }
    cProbeIntro* Intro() { return dynamic_cast<cProbeIntro*>(window->GetScreen()); }
    cVYRWinSplashScreen* Splash()
    {
        return dynamic_cast<cVYRWinSplashScreen*>(window->GetScreen());
    }
    // One frame of the intro and its video window, then the rounds of both queues.
    void Frame()
    {
        if (cProbeIntro* intro = Intro())
        {
            intro->OnDraw();
            if (cKWMovieWindow* video = intro->GetVideo())
                video->OnDraw();
        }
        Rounds();
    }
    void Rounds()
    {
        for (int i = 0; i < 3; ++i)
        {
            manager->ProcessPostedMessages();
            messages->ProcessQueue(100);
        }
    }
    // Draws until the current clip has played out and its end has arrived.
    void PlayOutClip()
    {
        Frame();
        clock.AdvanceMilliseconds(1000);
        Frame();
        Frame();
    }
    size_t Asked(Uint32 classId) const
    {
        return static_cast<size_t>(std::count(window->asked.begin(), window->asked.end(), classId));
    }
    // The class of the current screen.
    Uint32 ScreenID()
    {
        if (Intro())
            return kVYRWinIntroVideoScreenClassID;
        if (Splash())
            return kVYRWinSplashScreenClassID;
        return window->GetScreen() ? window->GetScreen()->GetID() : 0;
    }

    cFakeClock clock;
    cOpeningFrameWork frameWork;
    cKWRefPtr<cKWTickMessageServer> ticks{new cKWTickMessageServer()};
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cClockCallbackServer> callbacks{new cClockCallbackServer()};
    cKWRefPtr<cLayoutServiceStandIn> layouts{new cLayoutServiceStandIn()};
    cKWRefPtr<cGraphicSystemWithHost> graphics{new cGraphicSystemWithHost()};
    cBlankDecoder decoder;
    cKWRefPtr<cTestBaseWinMgr> manager;
    cFakeAppBase app;
    cKWRefPtr<cOpeningWinApp> window;
    std::filesystem::path folder;
};

} // namespace

// Clip 2 scaled up, logo 1 in and out, clip 1, logo 2, and then the region screen, once, however
// often the last logo says it is done.
TEST_F(OpeningScreens, TheIntroPlaysItsClipsAndLogosAndOpensTheRegionScreen)
{
    cHookWin* logo1 = Layout(kVYRIntroLogo1Instance, 300, 100);
    cHookWin* logo2 = Layout(kVYRIntroLogo2Instance, 1000, 700);
    Start(nullptr);
    cProbeIntro* intro = Intro();
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->GetWidth(), 800);
    cKWMovieWindow* video = intro->GetVideo();
    ASSERT_NE(video, nullptr);
    KWRect area;
    video->GetArea(area);
    EXPECT_EQ(area.left, 16);
    EXPECT_EQ(area.top, 108);
    EXPECT_EQ(intro->clipsAsked, (std::vector<Uint32>{2, cKWMovieWindow::kClipScaleUp}));

    Frame();
    EXPECT_TRUE(video->IsPlaying());
    PlayOutClip();
    ASSERT_EQ(intro->GetLogo1(), logo1);
    ASSERT_EQ(intro->GetLogo2(), logo2);
    EXPECT_TRUE(logo1->IsVisible());
    EXPECT_FALSE(logo2->IsVisible());
    EXPECT_FALSE(video->IsVisible()) << "the clip's last frame would cover the logo";
    // Centred, and never above or left of the screen.
    EXPECT_EQ(logo1->GetLeft(), 250);
    EXPECT_EQ(logo1->GetTop(), 250);
    EXPECT_EQ(logo2->GetLeft(), 0);
    EXPECT_EQ(logo2->GetTop(), 0);
    for (auto [logo, fadeIn, fadeOut] : {std::tuple{logo1, 1000, 1000}, {logo2, 2000, 0}})
    {
        Sint32 in = -1, out = -1;
        logo->GetFadeTimes(in, out);
        EXPECT_EQ(in, fadeIn);
        EXPECT_EQ(out, fadeOut);
        EXPECT_TRUE(logo->GetFlag(kKWWinFlagFade));
    }

    intro->logoMs = 5000;
    Frame();
    EXPECT_TRUE(logo1->IsVisible()) << "shown for five seconds";
    intro->logoMs = 5001;
    Frame();
    EXPECT_FALSE(logo1->IsVisible());
    EXPECT_EQ(intro->GetLogo1(), logo1) << "fading out until six seconds";
    intro->logoMs = 6001;
    Frame();
    EXPECT_EQ(intro->GetLogo1(), nullptr);
    EXPECT_TRUE(video->IsVisible());
    EXPECT_EQ(intro->clipsAsked, (std::vector<Uint32>{2, cKWMovieWindow::kClipScaleUp, 1, 0}));
    EXPECT_EQ(ScreenID(), kVYRWinIntroVideoScreenClassID);

    Frame();
    EXPECT_TRUE(video->IsPlaying());
    PlayOutClip();
    EXPECT_TRUE(logo2->IsVisible());
    EXPECT_EQ(ScreenID(), kVYRWinIntroVideoScreenClassID);
    intro->logoMs = 2000;
    Frame();
    EXPECT_EQ(ScreenID(), kVYRWinIntroVideoScreenClassID) << "logo 2 fades in for two seconds";
    // Done on every draw past two seconds: the region screen comes once.
    intro->logoMs = 2001;
    intro->OnDraw();
    intro->OnDraw();
    Rounds();
    EXPECT_EQ(ScreenID(), kVYRWinRegionScreenCID);
    EXPECT_EQ(Asked(kVYRWinRegionScreenCID), 1u);
    EXPECT_EQ(Asked(kVYRWinSplashScreenClassID), 0u);
}

// Without clips or logos in the data set the intro still goes through to the region screen
// rather than stopping on black.
TEST_F(OpeningScreens, AnIntroWithoutClipsOrLogosStillReachesTheRegionScreen)
{
    Start(nullptr, false);
    ASSERT_NE(Intro(), nullptr);
    for (int i = 0; i < 4 && ScreenID() == kVYRWinIntroVideoScreenClassID; ++i)
        Frame();
    EXPECT_EQ(ScreenID(), kVYRWinRegionScreenCID);
    EXPECT_EQ(Asked(kVYRWinRegionScreenCID), 1u);
}

// A click or Escape during either clip skips to the splash; other keys, and a click while the
// first logo is up, do nothing.
TEST_F(OpeningScreens, AClickOrEscapeDuringAClipOpensTheSplash)
{
    enum class ePhase
    {
        kClip1,
        kLogo1,
        kClip2,
    };
    struct sCase
    {
        const char* name;
        ePhase phase;
        bool click;
        Uint32 key;
        bool skips;
    };
    const sCase cases[] = {
        {"click in clip 1", ePhase::kClip1, true, 0, true},
        {"Escape in clip 1", ePhase::kClip1, false, 0x1b, true},
        {"Space in clip 1", ePhase::kClip1, false, ' ', false},
        {"click on logo 1", ePhase::kLogo1, true, 0, false},
        {"Escape on logo 1", ePhase::kLogo1, false, 0x1b, false},
        {"Escape in clip 2", ePhase::kClip2, false, 0x1b, true},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Layout(kVYRIntroLogo1Instance, 300, 100);
        Layout(kVYRIntroLogo2Instance, 300, 100);
        Start(nullptr);
        cProbeIntro* intro = Intro();
        ASSERT_NE(intro, nullptr);
        Frame();
        if (c.phase != ePhase::kClip1)
            PlayOutClip();
        if (c.phase == ePhase::kClip2)
        {
            intro->logoMs = 6001;
            Frame();
            Frame();
        }
        ASSERT_EQ(intro->GetLogo1() != nullptr, c.phase == ePhase::kLogo1);
        // Input reaches the screen as not handled, so that it goes on as it would.
        // A second press finds no running clip and changes nothing.
        for (int press = 0; press < 2; ++press)
            EXPECT_FALSE(c.click ? intro->OnMouseDownL(10, 10, 0) : intro->OnKeyDown(c.key, 0));
        Rounds();
        EXPECT_EQ(ScreenID(),
                  c.skips ? kVYRWinSplashScreenClassID : kVYRWinIntroVideoScreenClassID);
        EXPECT_EQ(Asked(kVYRWinSplashScreenClassID), c.skips ? 1u : 0u);
        EXPECT_EQ(Asked(kVYRWinRegionScreenCID), 0u);
        window->Shutdown();
        manager->GetMainWindow()->RemoveChild(window.get());
        window.Reset();
        manager->ProcessPostedMessages();
        layouts->windows.clear();
    }
}

// The splash covers the screen with its picture centred (never off the top left) and hands over
// to the region screen three seconds after its first draw, on the next round of the message
// server.
TEST_F(OpeningScreens, TheSplashHandsOverThreeSecondsAfterItsFirstDraw)
{
    struct sCase
    {
        Sint32 width, height, left, top;
    };
    for (const sCase c : {sCase{200, 100, 300, 250}, {1000, 700, 0, 0}, {801, 100, 0, 250}})
    {
        SCOPED_TRACE(c.width);
        cHookWin* picture = Layout(kVYRSplashLayoutInstance, c.width, c.height);
        Start("-intro:off");
        cVYRWinSplashScreen* splash = Splash();
        ASSERT_NE(splash, nullptr);
        EXPECT_EQ(splash->GetWidth(), 800);
        EXPECT_EQ(splash->GetHeight(), 600);
        EXPECT_EQ(picture->GetLeft(), c.left);
        EXPECT_EQ(picture->GetTop(), c.top);
        EXPECT_FALSE(picture->GetFlag(kKWWinFlagSortable));

        clock.AdvanceMilliseconds(5000);
        callbacks->RunDue();
        Rounds();
        EXPECT_FALSE(splash->IsTimerStarted()) << "the wait starts with the first draw";
        splash->OnDraw();
        splash->OnDraw();
        clock.AdvanceMilliseconds(2999);
        callbacks->RunDue();
        Rounds();
        EXPECT_EQ(ScreenID(), kVYRWinSplashScreenClassID);
        clock.AdvanceMilliseconds(2);
        callbacks->RunDue();
        EXPECT_EQ(ScreenID(), kVYRWinSplashScreenClassID) << "delivered on the next round";
        Rounds();
        EXPECT_EQ(ScreenID(), kVYRWinRegionScreenCID);
        EXPECT_EQ(Asked(kVYRWinRegionScreenCID), 1u);
        window->Shutdown();
        manager->GetMainWindow()->RemoveChild(window.get());
        window.Reset();
        manager->ProcessPostedMessages();
        layouts->windows.clear();
    }
}

// A left click hands over at once and stops the timer; more clicks and a late timer do nothing
// more. Keys go to the notify target as they came.
TEST_F(OpeningScreens, AClickEndsTheSplashOnceAndKeysGoToItsTarget)
{
    Start("-intro:off");
    cVYRWinSplashScreen* splash = Splash();
    ASSERT_NE(splash, nullptr);
    std::vector<KWWinMsg> keys;
    cKWRefPtr<cHookWin> target(new cHookWin(manager.get(), nullptr, "target"));
    target->onMsg = [&](const KWWinMsg& msg) { keys.push_back(msg); };
    manager->GetMainWindow()->AddChild(target.get());
    splash->SetNotifyTarget(target.get());
    EXPECT_TRUE(splash->OnKeyDown('A', kKWWinModShift));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].type, kKWWinMsgKeyDown);
    EXPECT_EQ(keys[0].word1, Uint32('A'));
    EXPECT_EQ(keys[0].word2, kKWWinModShift);

    splash->OnDraw();
    EXPECT_TRUE(splash->IsHandOverTimerRunning());
    const cKWRefPtr<cVYRWinSplashScreen> kept(splash);
    EXPECT_FALSE(splash->OnMouseDownL(5, 5, 0)) << "the press is not taken as handled";
    EXPECT_FALSE(splash->IsHandOverTimerRunning());
    splash->OnMouseDownL(5, 5, 0);
    cVYRWinSplashScreen::HandOver(splash);
    EXPECT_EQ(ScreenID(), kVYRWinSplashScreenClassID);
    Rounds();
    EXPECT_EQ(ScreenID(), kVYRWinRegionScreenCID);
    clock.AdvanceMilliseconds(4000);
    callbacks->RunDue();
    Rounds();
    EXPECT_EQ(Asked(kVYRWinRegionScreenCID), 1u);
    manager->GetMainWindow()->RemoveChild(target.get());
}
