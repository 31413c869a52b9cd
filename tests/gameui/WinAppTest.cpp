/*
 * Runs the application window under a test window manager with real message servers and checks its
 * whole life: start, screens, focus, keys, frame rate, cheat codes and shutdown. Start builds the
 * window as a child of the root and shows it, which leads the window to ask _MakeScreen for its
 * first screen by class id. The probe window answers from a set the test controls, so a missing
 * class can be played out. Focus notices from the application and from listeners go into one
 * shared log, which makes their order visible.
 */
#include "framework/KWFrameWorkIDs.h"
#include "framework/cIKWMessage.h"
#include "framework/cKWCommandMessage.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "gameui/app/cVYRWinApp.h"
#include "gameui/commands/cVYRDebugCommands.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "tests/app/CheatCodeManagerStandIn.h"
#include "region/screen/cVYRWinRegionScreen.h"
#include "tests/city/FakeApp.h"
#include "tests/ui/WinMgrSupport.h"
#include "util/cPXCommandLine.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

// A framework with a command line of the test's choosing.
class cWinAppLineFrameWork final : public cKWFrameWork
{
public:
    cPXCommandLine* GetCommandLine() const override { return line.get(); }
    // Stays null until a test supplies words, which stands for a game started without options.
    std::unique_ptr<cPXCommandLine> line;
};

// The application as the window tells it of the focus: into the shared log.
class cFocusApp final : public cFakeAppBase
{
public:
    explicit cFocusApp(std::vector<std::string>& log) : mLog(log) {}
    void OnFocusChange(bool on) override
    {
        mLog.push_back(on ? "app gained" : "app lost");
        // The base class still gets the call, since it keeps the state that HasFocus reports.
        cFakeAppBase::OnFocusChange(on);
    }

private:
    std::vector<std::string>& mLog;
};

// Hears the focus notices the window sends to the game.
class cFocusListener final : public cIKWMessageTarget
{
public:
    explicit cFocusListener(std::vector<std::string>& log) : mLog(log) {}
    // The listener lives on the test's stack, so the counts are constants and Release never
    // reports 0. Nothing may delete it through its count.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // The first data value is 1 for focus gained and 0 for focus lost, so the log reads
        // "listener 1" or "listener 0".
        mLog.push_back("listener " + std::to_string(message->GetData1()));
        return true;
    }

private:
    std::vector<std::string>& mLog;
};

// The window with the screens it can make and the frame time under the test's hand.
class cProbeWinApp final : public cVYRWinApp
{
public:
    cProbeWinApp(cIVYRApp* app, cIKWWinMgr* manager, std::vector<std::string>* log)
        : cVYRWinApp(app, manager, manager->GetKeyboardState()), mpLog(log)
    {
    }
    // Records failed requests as well as successful ones, in order, which shows the fallbacks the
    // window tried.
    std::vector<Uint32> asked;
    // Only the region screen can be made by default. The set is read at each request, so a test
    // may add a class while the window runs.
    std::set<Uint32> registered{kVYRWinRegionScreenCID};
    // In microseconds: 20000 is a 20 ms frame, or 50 frames a second.
    Uint64 frameTime = 20000;

protected:
    cKWRefPtr<cIKWWin> _MakeScreen(Uint32 classId) override
    {
        asked.push_back(classId);
        cKWRefPtr<cIKWWin> screen;
        if (registered.count(classId))
        {
            screen = new cHookWin(GetWinMgr(), mpLog, "screen");
            // The screen carries its class id as window id, which is how the tests tell which
            // screen is up.
            screen->SetID(classId);
        }
        // Empty for an unregistered class, and the window has to carry on from that.
        return screen;
    }
    Uint64 _FrameMicroseconds() override { return frameTime; }

private:
    std::vector<std::string>* mpLog;
};

// Notes the codes and targets the window registers.
class cCheatCodes final : public cCheatCodeManagerStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool RegisterCheatCode(Uint32 codeId, const cIKWString& word) override
    {
        codes[codeId] = word.ToChar();
        return true;
    }
    // Answers true only if the code was registered, so a second removal is told apart from the
    // first.
    bool UnregisterCheatCode(Uint32 codeId) override { return codes.erase(codeId) != 0; }
    bool AddNotificationTarget(cIKWMessageTarget* target, Uint32 codeId) override
    {
        targets.insert({target, codeId});
        return true;
    }
    bool RemoveNotificationTarget(cIKWMessageTarget* target, Uint32 codeId) override
    {
        return targets.erase({target, codeId}) != 0;
    }
    std::map<Uint32, std::string> codes;
    // Target and code are stored as a pair, because one target may register for several codes and
    // each registration is removed separately.
    std::set<std::pair<cIKWMessageTarget*, Uint32>> targets;
};

// At namespace scope because the dialog maker is a lambda without captures and can reach only
// globals and statics.
cIKWWin* gDialog = nullptr;

class WinApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The framework comes first, since the services are added to it and the window started
        // later depends on them.
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(ticks.get());
        frameWork.AddSystemService(messages.get());
        messages->Init();
        manager = new cTestBaseWinMgr();
        manager->Init();
        // The size the window is expected to take over when it starts.
        manager->GetMainWindow()->SetArea(0, 0, 800, 600);
    }
    void TearDown() override
    {
        // A test may have shut the window down already, so Shutdown can run twice on it. It leaves
        // the root before the manager is shut down.
        if (window)
        {
            window->Shutdown();
            manager->GetMainWindow()->RemoveChild(window.get());
            window.Reset();
        }
        VYRSetCheatCodeDialogMaker(nullptr);
        manager->Shutdown();
        manager.Reset();
        messages->Shutdown();
        // Services leave in the reverse of the order they were added, and the framework pointer is
        // cleared last.
        frameWork.RemoveSystemService(messages.get());
        frameWork.RemoveSystemService(ticks.get());
        KWSetFrameWork(nullptr);
    }
    // The window made as the game makes it: a child of the root window, then shown.
    cProbeWinApp& Start(const char* commandLine, std::set<Uint32> registered = {})
    {
        // A null command line leaves the framework's line as it is, so a loop over several starts
        // has to reset it itself.
        if (commandLine)
        {
            // The first word takes the program's place, and the option under test follows it.
            const char* words[] = {"game", commandLine};
            frameWork.line = std::make_unique<cPXCommandLine>(2, words);
        }
        window = new cProbeWinApp(&app, manager.get(), &log);
        // Extra classes are added to the default one, and before the window is attached and shown,
        // because the first screen is requested during those steps.
        window->registered.insert(registered.begin(), registered.end());
        manager->GetMainWindow()->AddChild(window.get());
        window->Show();
        return *window;
    }

    cWinAppLineFrameWork frameWork;
    cKWRefPtr<cKWTickMessageServer> ticks{new cKWTickMessageServer()};
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cTestBaseWinMgr> manager;
    std::vector<std::string> log;
    // Writes to the log above, which is declared earlier and therefore built before the
    // application and destroyed after it.
    cFocusApp app{log};
    cKWRefPtr<cProbeWinApp> window;
};

TEST_F(WinApp, InitCoversTheRootAndNamesTheWindow)
{
    cProbeWinApp& win = Start(nullptr);
    EXPECT_TRUE(win.IsInitialized());
    EXPECT_STREQ(win.GetCaption().ToChar(), "WinVYRApp");
    EXPECT_EQ(win.GetID(), kVYRWinAppID);
    EXPECT_FALSE(win.GetFlag(kKWWinFlagSortable));
    EXPECT_EQ(win.GetWidth(), 800);
    EXPECT_EQ(win.GetHeight(), 600);
    EXPECT_EQ(VYRGetCachedWinApp(), &win);
    // Before the first drawn frame there is nothing to measure, and the rate reads 1.
    EXPECT_FLOAT_EQ(win.GetFrameRate(), 1.0f);
    // Shutdown, not destruction, clears the cached pointer: the fixture still holds the window
    // here.
    win.Shutdown();
    EXPECT_EQ(VYRGetCachedWinApp(), nullptr);
}

TEST_F(WinApp, OnlyTheIntroOptionOffExactlySkipsTheIntro)
{
    struct sCase
    {
        const char* line;
        Uint32 shown;
    };
    // "Off" with a capital counts as no match, so the comparison is case sensitive and the intro
    // plays.
    const sCase cases[] = {
        {"-intro:off", kVYRWinSplashScreenCID},
        {"-intro:Off", kVYRWinIntroVideoScreenCID},
        {"-intro:on", kVYRWinIntroVideoScreenCID},
        {nullptr, kVYRWinIntroVideoScreenCID},
    };
    for (const sCase& c : cases)
    {
        // The framework outlives the passes, so the last pass would otherwise still see
        // "-intro:on" and not a missing line.
        frameWork.line.reset();
        cProbeWinApp& win = Start(c.line, {kVYRWinSplashScreenCID, kVYRWinIntroVideoScreenCID});
        ASSERT_NE(win.GetScreen(), nullptr) << (c.line ? c.line : "none");
        EXPECT_EQ(win.GetScreen()->GetID(), c.shown) << (c.line ? c.line : "none");
        EXPECT_EQ(win.asked, std::vector<Uint32>{c.shown}) << (c.line ? c.line : "none");
        // Each case needs a fresh window and manager. SetUp runs again at the end of the pass so
        // that the fixture's own TearDown finds everything in place.
        TearDown();
        SetUp();
    }
}

TEST_F(WinApp, WithoutTheIntroClassesTheGameStartsOnTheRegionScreen)
{
    cProbeWinApp& win = Start("-intro:off");
    // The splash screen was asked for first and came back empty. The region screen was the second
    // request.
    EXPECT_EQ(win.asked, (std::vector<Uint32>{kVYRWinSplashScreenCID, kVYRWinRegionScreenCID}));
    ASSERT_NE(win.GetScreen(), nullptr);
    EXPECT_EQ(win.GetScreen()->GetID(), kVYRWinRegionScreenCID);
    EXPECT_EQ(win.GetScreen()->GetParent(), &win);
    EXPECT_TRUE(win.GetScreen()->IsVisible());
    EXPECT_EQ(manager->GetFocus(), win.GetScreen()) << "the new screen has the keyboard";
}

TEST_F(WinApp, OneScreenAtATime)
{
    cProbeWinApp& win = Start(nullptr);
    cIKWWin* region = win.GetScreen();
    ASSERT_NE(region, nullptr);
    // The refusal comes from the screen already standing, as the region class can be made: the
    // same call succeeds at the end of this test, once the screen is hidden.
    EXPECT_FALSE(win.ShowRegionScreen()) << "a second screen is refused";
    EXPECT_FALSE(win.ShowSplashScreen());
    EXPECT_EQ(win.GetScreen(), region);

    // Without the city view's class the region screen stays.
    EXPECT_FALSE(win.ReplaceScreenWithCityView());
    EXPECT_EQ(win.GetScreen(), region);

    win.registered.insert(kVYRView3DWinCID);
    EXPECT_TRUE(win.ReplaceScreenWithCityView());
    ASSERT_NE(win.GetCityView(), nullptr);
    EXPECT_EQ(win.GetScreen()->GetID(), kVYRView3DWinCID);
    EXPECT_FALSE(win.IsChild(region)) << "the region screen went with the switch";
    // A count of 1 shows that the old screen was removed from the window and not just covered.
    EXPECT_EQ(win.GetChildCount(), 1u);

    EXPECT_TRUE(win.HideScreen());
    EXPECT_EQ(win.GetScreen(), nullptr);
    EXPECT_EQ(win.GetCityView(), nullptr);
    EXPECT_FALSE(win.HideScreen()) << "nothing left to hide";
    EXPECT_TRUE(win.ShowRegionScreen());
}

TEST_F(WinApp, HidingWhileADispatchRunsDestroysTheScreenAfterIt)
{
    cProbeWinApp& win = Start(nullptr);
    cIKWWin* region = win.GetScreen();
    // Marks a dispatch as running, so that destroying a window has to wait. A screen may be hidden
    // from within its own message handler, and it must survive until that handler returns.
    manager->BeginDispatch();
    EXPECT_TRUE(win.HideScreen());
    EXPECT_TRUE(win.IsChild(region)) << "still there while the dispatch runs";
    // For a moment the window has two region screens as children: the one waiting to be destroyed
    // and the new one. Ending the dispatch brings the count back to 1.
    EXPECT_TRUE(win.ShowRegionScreen()) << "yet the window is free for the next screen";
    manager->EndDispatch();
    EXPECT_FALSE(win.IsChild(region));
    EXPECT_EQ(win.GetChildCount(), 1u);
}

TEST_F(WinApp, FocusReachesTheApplicationFirstThenEveryListenerAtOnce)
{
    cProbeWinApp& win = Start(nullptr);
    cFocusListener listener(log);
    messages->AddTarget(&listener, kMessageTypeAppGainLoseFocus);
    // Starting the window may have logged entries of its own, and only the two notices below are
    // to be compared.
    log.clear();
    win.DoWinMsg({kMessageTypeAppGainLoseFocus, 1, 0, 0});
    win.DoWinMsg({kMessageTypeAppGainLoseFocus, 0, 0, 0});
    // The log is read without pumping any queue, so the listeners must have been called inside
    // DoWinMsg. Each change reaches the application before the listener.
    EXPECT_EQ(log,
              (std::vector<std::string>{"app gained", "listener 1", "app lost", "listener 0"}));
    EXPECT_FALSE(app.HasFocus());
    // The server outlives this test body, and the listener does not, so it has to be removed here.
    messages->RemoveTarget(&listener, kMessageTypeAppGainLoseFocus);
}

TEST_F(WinApp, AKeyNoCommandTakesIsNotTakenAndGetsNoDefaultHandling)
{
    cProbeWinApp& win = Start(nullptr);
    // The unhandled key notice carries the original key message by address in its last field, so
    // this object must live through both calls.
    const KWWinMsg key{kKWWinMsgKeyDown, 'Q', 0, 0};
    for (const Uint32 sub : {kKWWinMsgKeyDown, kKWWinMsgKeyUp})
        EXPECT_FALSE(
            win.DoWinMsg({kKWWinMsgUnhandledKey, 0, sub, reinterpret_cast<std::uintptr_t>(&key)}));
}

TEST_F(WinApp, TheFrameRateFollowsTheLastFrameAndSurvivesAZeroFrame)
{
    cProbeWinApp& win = Start(nullptr);
    win.Draw();
    // One million microseconds divided by 20000 gives 50.
    EXPECT_FLOAT_EQ(win.GetFrameRate(), 50.0f) << "a 20 ms frame";
    // A length of 0 would divide by zero, so the old rate stays. The frame is still counted, which
    // is why three draws give a count of 3 below.
    win.frameTime = 0;
    win.Draw();
    EXPECT_FLOAT_EQ(win.GetFrameRate(), 50.0f) << "a frame too short to measure keeps the rate";
    win.frameTime = 40000;
    win.Draw();
    EXPECT_FLOAT_EQ(win.GetFrameRate(), 25.0f);
    EXPECT_EQ(win.GetFrameCount(), 3u);

    // Scripts read both through the debug commands.
    cKWRefPtr<cVYRDebugCommands> commands(new cVYRDebugCommands());
    // The first id returns the frame count, 3, and the second the frame rate, 25. Both come back
    // as a Float64 in the first output value.
    for (const Uint32 id : {0x2bac2385u, 0x0bbef8a5u})
    {
        cKWRefPtr<cKWCommandParameters> input(new cKWCommandParameters());
        cKWRefPtr<cKWCommandParameters> output(new cKWCommandParameters());
        cKWRefPtr<cKWCommandMessage> message(new cKWCommandMessage(id, input, output));
        EXPECT_TRUE(commands->DoMessage(message));
        Float64 value = 0;
        EXPECT_TRUE(output->GetValue(0).GetFloat64(value));
        EXPECT_EQ(value, id == 0x2bac2385u ? 3.0 : 25.0);
    }
}

TEST_F(WinApp, TheCheatCodeCommandRunsTheDialogModallyAndDestroysIt)
{
    cProbeWinApp& win = Start(nullptr);
    // Statics let the lambda below reach the log and the manager without captures. They are
    // assigned in separate statements because a static's initializer runs only once, while each
    // run of the test has a new fixture.
    static std::vector<std::string>* dialogLog = nullptr;
    dialogLog = &log;
    static cIKWWinMgr* dialogManager = nullptr;
    dialogManager = manager.get();
    VYRSetCheatCodeDialogMaker(
        []() -> cIKWWin*
        {
            cHookWin* dialog = new cHookWin(dialogManager, dialogLog, "cheat dialog");
            // A plain pointer adds no count, so the dialog is handed over with one already on it.
            dialog->AddRef();
            gDialog = dialog;
            return dialog;
        });
    cIKWWin* ranModally = nullptr;
    // Takes the place of the modal loop and returns at once, since no user will close the dialog.
    // It refers to a local variable, so it may run only during this test body.
    manager->modalLoop = [&](cIKWWin* modal)
    {
        ranModally = modal;
        return 1;
    };
    cKWRefPtr<cKWMessage> command = KWCreateMessage(kCommandID_OpenCheatCodeDialog);
    // Sent through the message server and not called directly, which also proves that the window
    // listens for this command.
    messages->Send(command);
    ASSERT_NE(gDialog, nullptr);
    EXPECT_EQ(ranModally, gDialog);
    EXPECT_FALSE(manager->IsWindow(gDialog)) << "destroyed after the modal run";
    // This call runs the dialog again through the maker and still returns false, so the result
    // says nothing about whether a dialog was shown.
    EXPECT_FALSE(win.OpenCheatCodeDialog(kCommandID_OpenCheatCodeDialog)) << "always false";
    gDialog = nullptr;
}

TEST_F(WinApp, ItsCheatCodeOpensTheHiddenPanelAndLeavesWithTheWindow)
{
    cCheatCodes cheats;
    // Set before Start, because the window registers its code and target while it starts.
    VYRSetCachedCheatCodeManager(&cheats);
    cProbeWinApp& win = Start(nullptr);
    cKWRefPtr<cIKWMessageTarget> target;
    ASSERT_TRUE(win.QueryInterface(kKWMessageTargetIID, target.AsPPVoid()));
    EXPECT_EQ(cheats.codes, (std::map<Uint32, std::string>{{kVYRWinAppCheatCodeID, "OpenDoor"}}));
    // Registered under code 0, which stands for every code, so the window must pick out its own
    // when a message arrives.
    EXPECT_EQ(cheats.targets.count({target.get(), 0u}), 1u) << "every code reaches the window";

    // This reference keeps the panel alive up to the end of the test, whatever the windows around
    // it do.
    cKWRefPtr<cHookWin> held(new cHookWin(manager.get(), &log, "hidden panel"));
    cHookWin* panel = held.get();
    panel->SetID(kVYRHiddenPanelID);
    manager->GetMainWindow()->AddChild(panel);
    panel->Hide();
    cKWRefPtr<cKWMessage> code = KWCreateMessage(kVYRMessageCheatCode);
    // Data value 1 holds the id of the code that was entered.
    code->SetData(1, kVYRWinAppCheatCodeID);
    EXPECT_TRUE(target->DoMessage(code));
    EXPECT_TRUE(panel->IsVisible());
    cKWRefPtr<cKWMessage> other = KWCreateMessage(kVYRMessageCheatCode);
    other->SetData(1, 0x1234);
    // Hidden again first, or the panel left open by the right code would hide the answer to the
    // wrong one.
    panel->Hide();
    target->DoMessage(other);
    EXPECT_FALSE(panel->IsVisible()) << "another code opens nothing";

    win.Shutdown();
    EXPECT_TRUE(cheats.codes.empty());
    EXPECT_TRUE(cheats.targets.empty());
    VYRSetCachedCheatCodeManager(nullptr);
    manager->GetMainWindow()->RemoveChild(panel);
}

} // namespace
