// The clock window built from the data set's layout under the real window manager, with the
// framework's language manager formatting the time and the time of day set by the test.

#include "tests/web/DialogWindowsFixture.h"

#include "framework/cPXLanguageManager.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/window/KWWinGen.h"
#include "util/cPXString.h"
#include "util/cPXTime.h"
#include "web/dialogs/cVYRClockPanel.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

Uint32 sClockNow = 0;

class ClockPanelTest : public DialogWindowsFixture
{
protected:
    void SetUp() override
    {
        DialogWindowsFixture::SetUp();
        frameWork.AddSystemService(languages.get());
        biasBefore = cPXTime::GetTimeZoneBias();
        savingBefore = cPXTime::GetDaylightSavingCorrection();
        cPXTime::SetDaylightSavingCorrection(false);
        sourceBefore = cVYRClockPanel::ClockSource();
        cVYRClockPanel::ClockSource() = [] { return sClockNow; };
    }
    void TearDown() override
    {
        if (cIKWWin* open = Window())
            manager->DestroyWindow(open);
        cVYRClockPanel::ClockSource() = sourceBefore;
        cPXTime::SetTimeZoneBias(biasBefore);
        cPXTime::SetDaylightSavingCorrection(savingBefore);
        frameWork.RemoveSystemService(languages.get());
        DialogWindowsFixture::TearDown();
    }
    cIKWWin* Window() { return manager->GetMainWindow()->FindWindowByID(kVYRClockWindowID); }
    std::string Shown()
    {
        cIKWWin* window = Window();
        cIKWWin* text = window ? window->FindWindowByID(kVYRClockTextID) : nullptr;
        return text ? text->GetCaption().ToChar() : "(none)";
    }
    std::string Formatted(Sint32 hours, Sint32 minutes)
    {
        cPXString text;
        languages->GetLanguageSettings(0)->FormatTime(hours, minutes, -1, text);
        return text.ToChar();
    }
    Uint32 ClockWindows() { return MainWindowChildren(kVYRClockWindowID); }

    // The main window's first child is its front one.
    cIKWWin* Front()
    {
        cIKWWin* front = nullptr;
        manager->GetMainWindow()->EnumChildren(
            kKWWinIID,
            [](cIKWWin*, Uint32, void* child, void* context)
            {
                auto* first = static_cast<cIKWWin**>(context);
                if (!*first)
                    *first = static_cast<cIKWWin*>(child);
                return true;
            },
            &front);
        return front;
    }

    cKWRefPtr<cPXLanguageManager> languages{new cPXLanguageManager()};
    Sint32 biasBefore = 0;
    bool savingBefore = true;
    cVYRClockPanel::tClockSource sourceBefore = nullptr;
};

} // namespace

// Hours and minutes of the local time of day, in the language's format.
TEST_F(ClockPanelTest, TheClockShowsTheLocalHoursAndMinutes)
{
    const struct
    {
        const char* name;
        Sint32 bias;
        Uint32 now;
        Sint32 hours, minutes;
    } cases[] = {
        {"an hour east of UTC, the next day", -3600, 86399, 0, 59},
        {"at UTC", 0, 86399, 23, 59},
        {"five hours west", 5 * 3600, 3 * 86400 + 7 * 3600 + 5 * 60 + 30, 2, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cPXTime::SetTimeZoneBias(c.bias);
        sClockNow = c.now;
        ASSERT_TRUE(cVYRClockPanel::Show());
        EXPECT_EQ(Shown(), Formatted(c.hours, c.minutes));
        manager->DestroyWindow(Window());
    }
}

// Showing it again brings the open window to the front and makes no second one.
TEST_F(ClockPanelTest, ASecondShowFrontsTheOpenWindow)
{
    sClockNow = 1000;
    ASSERT_TRUE(cVYRClockPanel::Show());
    cIKWWin* clock = Window();
    cHookWin* other = Make("other", 0, 0, 100, 100);
    other->SetFlag(kKWWinFlagSortable, true);
    other->BringToFront();
    ASSERT_EQ(Front(), other);
    clock->Hide();
    EXPECT_FALSE(cVYRClockPanel::Show());
    EXPECT_EQ(ClockWindows(), 1u);
    EXPECT_TRUE(clock->GetFlag(kKWWinFlagVisible));
    EXPECT_FALSE(clock->GetFlag(kKWWinFlagSortable)) << "it is sorted only to come to the front";
    EXPECT_EQ(Front(), clock);
}

// The close button clears the preference and keeps the place, where the next clock opens.
TEST_F(ClockPanelTest, ClosingForgetsTheClockAndKeepsItsPlace)
{
    sClockNow = 5000;
    app.preferences.SetClockShown(true);
    ASSERT_TRUE(cVYRClockPanel::Show());
    Window()->MoveTo(120, 210);
    Click(Window(), kVYRClockCloseID);
    manager->ProcessPostedMessages();
    EXPECT_EQ(Window(), nullptr);
    EXPECT_FALSE(app.preferences.GetClockShown());

    ASSERT_TRUE(cVYRClockPanel::Show());
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->GetLeft(), 120);
    EXPECT_EQ(Window()->GetTop(), 210);
}

// The text follows the time while the window is drawn, once the stopwatch has moved on; a
// second close does nothing.
TEST_F(ClockPanelTest, TheTextFollowsTheTimeAndASecondCloseDoesNothing)
{
    cPXTime::SetTimeZoneBias(0);
    sClockNow = 3600;
    ASSERT_TRUE(cVYRClockPanel::Show());
    EXPECT_EQ(Shown(), Formatted(1, 0));
    cKWRefPtr<cIKWWinGen> gen;
    ASSERT_TRUE(Window()->QueryInterface(kKWWinGenIID, gen.AsPPVoid()));
    cKWRefPtr<cIKWWinGenHandler> handler;
    ASSERT_TRUE(gen->QueryMsgHandler(kKWWinGenHandlerIID, handler.AsPPVoid()));
    auto* panel = static_cast<cVYRClockPanel*>(handler.get());
    sClockNow = 3600 + 120;
    KWWinMsg draw{kKWWinGenMsgPreDraw, 0, 0, 0};
    EXPECT_FALSE(panel->HandleMsg(gen.get(), &draw)) << "the window goes on drawing";
    EXPECT_EQ(Shown(), Formatted(1, 0)) << "not within the first second";
    app.preferences.SetClockShown(true);
    panel->Close();
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_FALSE(app.preferences.GetClockShown());
    app.preferences.SetClockShown(true);
    panel->Close();
    EXPECT_TRUE(app.preferences.GetClockShown()) << "the second close changed nothing";
}

// Only ids 1 and the handler's are answered, each with a reference; any other leaves the out
// pointer and the count alone.
TEST_F(ClockPanelTest, AnswersOnlyItsOwnInterfaces)
{
    ASSERT_TRUE(cVYRClockPanel::Show());
    cKWRefPtr<cIKWWinGen> gen;
    ASSERT_TRUE(Window()->QueryInterface(kKWWinGenIID, gen.AsPPVoid()));
    cKWRefPtr<cIKWWinGenHandler> handler;
    ASSERT_TRUE(gen->QueryMsgHandler(kKWWinGenHandlerIID, handler.AsPPVoid()));
    cIKWWinGenHandler* panel = handler.get();
    const Uint32 count = panel->AddRef() - 1;
    panel->Release();
    void* out = &out;
    EXPECT_FALSE(panel->QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, &out);
    EXPECT_EQ(panel->AddRef(), count + 1) << "no reference added";
    panel->Release();
    for (Uint32 iid : {1u, kKWWinGenHandlerIID})
    {
        ASSERT_TRUE(panel->QueryInterface(iid, &out)) << iid;
        EXPECT_EQ(out, panel);
        EXPECT_EQ(panel->AddRef(), count + 2) << iid;
        panel->Release();
        panel->Release();
    }
}

// The close button in a modal run ends the run with 1 and closes; the window's shutdown that
// follows closes nothing more, so the place kept is the one the window had at the click.
TEST_F(ClockPanelTest, TheButtonEndsAModalRunAndTheShutdownAfterItClosesNothingMore)
{
    sClockNow = 5000;
    app.preferences.SetClockShown(true);
    ASSERT_TRUE(cVYRClockPanel::Show());
    const cKWRefPtr<cIKWWin> window(Window());
    window->MoveTo(40, 30);
    onFrame = [](cIKWWin* running, int frame)
    {
        if (frame == 0)
            Click(running, kVYRClockCloseID);
    };
    EXPECT_EQ(manager->DoModal(window.get()), 1);
    EXPECT_FALSE(app.preferences.GetClockShown());
    ASSERT_EQ(Window(), window.get()) << "the run's owner destroys the window";
    window->MoveTo(200, 150);
    app.preferences.SetClockShown(true);
    manager->DestroyWindow(window.get());
    manager->ProcessPostedMessages();
    EXPECT_EQ(Window(), nullptr);
    EXPECT_TRUE(app.preferences.GetClockShown()) << "the shutdown closed nothing more";
    ASSERT_TRUE(cVYRClockPanel::Show());
    EXPECT_EQ(Window()->GetLeft(), 40);
    EXPECT_EQ(Window()->GetTop(), 30);
}
