/*
 * Shows the local time in a small window that the window's own messages keep up to date. Show
 * loads the layout, makes a panel and installs it as the message handler; after that, notices and
 * drawing reach HandleMsg, which refreshes the caption through _Update and brings the window
 * forward. The close button and the window's shutdown message both lead to Close, which the open
 * flag lets run once.
 */
#include "web/dialogs/cVYRClockPanel.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "app/cVYRWindowPositionStore.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWLanguageManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"
#include "util/cPXTime.h"
#include "web/dialogs/VYRModalDialogs.h"

namespace
{

Uint32 PlatformClock()
{
    return PXGetCurrentTime();
}

cVYRWindowPositionStore* ClockPositions()
{
    cIVYRApp* app = VYRGetCachedApp();
    return app ? app->GetWindowPositionStore() : nullptr;
}

} // namespace

// The reference is to a static inside the function, so assigning through it changes the clock for
// every panel from then on.
cVYRClockPanel::tClockSource& cVYRClockPanel::ClockSource()
{
    static tClockSource source = PlatformClock;
    return source;
}

cVYRClockPanel::cVYRClockPanel()
{
    mStopwatch.Start();
    // A day's start is never the time now, so the first update writes.
    const Uint32 now = ClockSource()();
    // now % 86400 is the number of seconds into the day: 90000 % 86400 is 3600, so 90000 gives
    // 86400.
    mLastWritten = now - now % 86400;
}

cVYRClockPanel::~cVYRClockPanel() = default;

bool cVYRClockPanel::Show()
{
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    if (!main)
        return false;
    if (cIKWWin* open = main->FindWindowByID(kVYRClockWindowID))
    {
        open->Show();
        open->SetFlag(kKWWinFlagSortable, true);
        open->BringToFront();
        open->SetFlag(kKWWinFlagSortable, false);
        return false;
    }
    cKWRefPtr<cIKWWinGen> window;
    if (!LoadWindowFromLayout(cKWPersistResourceKey(0, kVYRDialogLayoutGroup, kVYRClockLayout), main,
                              kVYRClockWindowID, kKWWinGenIID, window.AsPPVoid()) ||
        !window || !window->GetWindow())
        return false;
    const cKWRefPtr<cVYRClockPanel> panel(new cVYRClockPanel());
    panel->mpWindow = window;
    cIKWWin* win = window->GetWindow();
    win->FindWindowByIDAs(kVYRClockTextID, kKWWinTextIID, panel->mpText.AsPPVoid());
    KWGetSystemService(kKWLanguageManagerSysServiceID, kKWLanguageManagerIID, panel->mpLanguages);
    if (cVYRWindowPositionStore* positions = ClockPositions())
        positions->RestorePosition(win, true);
    win->SetFlag(kKWWinFlagSortable, true);
    win->BringToFront();
    window->SetMsgHandler(panel.get());
    panel->_Update();
    return true;
}

bool cVYRClockPanel::Open()
{
    mbOpen = true;
    return true;
}

void cVYRClockPanel::_Update()
{
    const Uint32 now = ClockSource()();
    if (now == mLastWritten)
        return;
    mLastWritten = now;
    if (!mpText || !mpLanguages)
        return;
    const Uint32 local = cPXTime(now).GetLocalSeconds();
    // A local time of 45296 seconds gives 45296 / 3600 = 12 hours; 45296 % 3600 leaves 2096
    // seconds, which make 34 minutes.
    const auto hours = Sint32(local % 86400 / 3600);
    const auto minutes = Sint32(local % 3600 / 60);
    const cIKWLanguage* language = mpLanguages->GetLanguageSettings(0);
    cPXString text;
    if (language && language->FormatTime(hours, minutes, -1, text))
        mpText->SetCaption(text);
}

bool cVYRClockPanel::HandleMsg(cIKWWinGen* source, KWWinMsg* msg)
{
    // After Close the window pointer is empty, so a late message is turned down here.
    cIKWWin* window = mpWindow ? mpWindow->GetWindow() : nullptr;
    if (!source || !msg || !window || source->GetWindow() != window)
        return false;
    if (msg->type == kKWWinMsgNotify && Uint32(msg->word1) == kKWWinBtnMsgClicked &&
        Uint32(msg->word2) == kVYRClockCloseID)
    {
        EndWindow();
        return true;
    }
    if (msg->type == kKWWinMsgNotify || msg->type == kKWWinGenMsgPreDraw)
    {
        // The text changes at most once in two seconds of drawing.
        if (mStopwatch.GetElapsedTime() > 1)
        {
            mStopwatch.Start();
            _Update();
        }
        window->BringToFront();
        return false;
    }
    // A window that shuts down by another way than the close button still has to go through Close.
    if (msg->type == kKWWinGenMsgShutdown)
        Close();
    return false;
}

void cVYRClockPanel::EndWindow()
{
    // Close takes the panel off the window as its handler, which may drop the last other
    // reference; this one keeps the object alive to the end of the method.
    const cKWRefPtr<cVYRClockPanel> self(this);
    if (cIKWWin* window = mpWindow ? mpWindow->GetWindow() : nullptr)
        if (cIKWWinMgr* manager = window->GetWinMgr())
        {
            if (window->GetFlag(kKWWinFlagModal))
                manager->EndModal(window, 1);
            else
                manager->DestroyWindow(window);
        }
    // If destroying the window has already led to Close through the shutdown message, the cleared
    // flag makes this call return at once.
    Close();
}

void cVYRClockPanel::Close()
{
    if (!mbOpen)
        return;
    // Cleared before the other steps, so that a nested call returns at once.
    mbOpen = false;
    const cKWRefPtr<cVYRClockPanel> self(this);
    cIKWWin* window = mpWindow ? mpWindow->GetWindow() : nullptr;
    if (cVYRWindowPositionStore* positions = ClockPositions(); positions && window)
        positions->SavePosition(window);
    if (cIVYRApp* app = VYRGetCachedApp())
        if (cVYRPreferences* preferences = app->GetPreferences())
            preferences->SetClockShown(false);
    // Locals are destroyed in reverse order, so this window reference goes before self and the
    // panel outlives it.
    const cKWRefPtr<cIKWWinGen> held(mpWindow);
    if (held)
        held->SetMsgHandler(nullptr);
    mpWindow.Reset();
    mpText.Reset();
}
