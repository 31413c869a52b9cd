// The application window with the clock window of the data set's layout under the real window
// manager: the clock the player left open comes back with the window, its cheat code opens it,
// and the settings record follows what the player did with it.

#include "tests/web/DialogWindowsFixture.h"

#include "framework/cKWMessage.h"
#include "gameui/app/cVYRWinApp.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "web/dialogs/cVYRClockPanel.h"

#include <gtest/gtest.h>

namespace
{

// The window without its first screen, which these tests do not look at.
class cClockWinApp final : public cVYRWinApp
{
public:
    using cVYRWinApp::cVYRWinApp;

protected:
    ~cClockWinApp() override = default;
    cKWRefPtr<cIKWWin> _MakeScreen(Uint32) override { return {}; }
};

class WinAppClock : public DialogWindowsFixture
{
protected:
    void TearDown() override
    {
        Stop();
        if (cIKWWin* open = Clock())
            manager->DestroyWindow(open);
        DialogWindowsFixture::TearDown();
    }
    // As the game makes the window: a child of the root window, then shown.
    void Start()
    {
        win = new cClockWinApp(&app, manager.get(), manager->GetKeyboardState());
        manager->GetMainWindow()->AddChild(win.get());
        win->Show();
    }
    void Stop()
    {
        if (!win)
            return;
        win->Shutdown();
        manager->GetMainWindow()->RemoveChild(win.get());
        win.Reset();
    }
    cIKWWin* Clock() { return manager->GetMainWindow()->FindWindowByID(kVYRClockWindowID); }
    bool Cheat(Uint32 code)
    {
        cKWRefPtr<cIKWMessageTarget> target;
        EXPECT_TRUE(win->QueryInterface(kKWMessageTargetIID, target.AsPPVoid()));
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageCheatCode);
        message->SetData(1, code);
        return target && target->DoMessage(message);
    }
    Uint32 Clocks() { return MainWindowChildren(kVYRClockWindowID); }

    cKWRefPtr<cClockWinApp> win;
};

} // namespace

// Left open, the clock opens with the window; closed by its button, the record forgets it and
// the next start opens none.
TEST_F(WinAppClock, TheClockLeftOpenComesBackUntilThePlayerClosesIt)
{
    app.preferences.SetClockShown(true);
    Start();
    ASSERT_NE(Clock(), nullptr);
    EXPECT_TRUE(Clock()->GetFlag(kKWWinFlagVisible));
    EXPECT_TRUE(app.preferences.GetClockShown());

    Click(Clock(), kVYRClockCloseID);
    manager->ProcessPostedMessages();
    EXPECT_EQ(Clock(), nullptr);
    EXPECT_FALSE(app.preferences.GetClockShown());

    Stop();
    Start();
    EXPECT_EQ(Clock(), nullptr) << "closed at the last run";
}

// The window's cheat code opens the clock and notes it open; entered again it shows the one
// clock there is; another code opens nothing.
TEST_F(WinAppClock, ItsCheatCodeOpensTheClockOnceAndNotesItOpen)
{
    Start();
    ASSERT_EQ(Clock(), nullptr);
    EXPECT_TRUE(Cheat(0x1234));
    EXPECT_EQ(Clock(), nullptr);
    EXPECT_FALSE(app.preferences.GetClockShown());

    EXPECT_TRUE(Cheat(kVYRWinAppCheatCodeID));
    ASSERT_NE(Clock(), nullptr);
    EXPECT_TRUE(app.preferences.GetClockShown());
    Clock()->Hide();
    EXPECT_TRUE(Cheat(kVYRWinAppCheatCodeID));
    EXPECT_EQ(Clocks(), 1u);
    EXPECT_TRUE(Clock()->GetFlag(kKWWinFlagVisible));
}
