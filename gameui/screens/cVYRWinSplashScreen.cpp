/*
 * Shows the splash picture and leaves it through a single posted message, whichever of the timer
 * or a click comes first. Init builds the picture and prepares the timer, the first OnDraw starts
 * it, and both the timer and OnMouseDownL go through HandOver. HandOver posts to mMessageTarget,
 * which forwards to DoMessage, where the screens are changed. mbHandedOver makes that change
 * happen once, however many messages were posted.
 */
#include "gameui/screens/cVYRWinSplashScreen.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/app/cVYRWinApp.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <algorithm>

cVYRWinSplashScreen::cVYRWinSplashScreen()
{
    // Drawn straight to the screen.
    SetFlag(kKWWinFlagPixelBuffer, false);
}

cVYRWinSplashScreen::cVYRWinSplashScreen(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    SetFlag(kKWWinFlagPixelBuffer, false);
}

cVYRWinSplashScreen::~cVYRWinSplashScreen()
{
    Shutdown();
}

cIKWUnknown* cVYRWinSplashScreen::Create()
{
    auto* splash = new cVYRWinSplashScreen();
    return static_cast<cIKWWin*>(splash);
}

bool cVYRWinSplashScreen::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The message target passes AddRef and Release on to the window, so both kinds of pointer
    // share one reference count.
    if (iid == kKWUnknownIID || iid == kKWMessageTargetIID)
    {
        *out = static_cast<cIKWMessageTarget*>(&mMessageTarget);
        AddRef();
        return true;
    }
    if (iid == kVYRWinSplashScreenClassID || iid == kKWWinIID || iid == kVYRWinSplashScreenIID)
    {
        *out = static_cast<cIKWWin*>(this);
        AddRef();
        return true;
    }
    // Ids not listed here are refused without asking KWWin.
    return false;
}

bool cVYRWinSplashScreen::Init()
{
    if (IsInitialized())
        return true;
    KWWin::Init();
    cIKWWinMgr* manager = GetWinMgr();
    // Sized before the picture is made, since the centring below uses this window's width and
    // height. Without a main window the area stays as it was.
    if (cIKWWin* main = manager ? manager->GetMainWindow() : nullptr)
        SetArea(0, 0, main->GetWidth(), main->GetHeight());

    cKWRefPtr<cIKWWin> picture;
    picture.Attach(CreateWindowFromLayout(
        cKWPersistResourceKey(0, kVYRSplashLayoutGroup, kVYRSplashLayoutInstance), this,
        kVYRSplashWindowID));
    if (picture)
    {
        // A picture larger than the screen keeps its top left corner on it.
        const Sint32 x = std::max<Sint32>((GetWidth() - picture->GetWidth()) / 2, 0);
        const Sint32 y = std::max<Sint32>((GetHeight() - picture->GetHeight()) / 2, 0);
        picture->MoveTo(x, y);
        picture->BringToFront();
        picture->SetFlag(kKWWinFlagSortable, false);
    }

    KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicSystemIID, mpGraphicSystem);
    // The driver host is reached through the graphic system; if either is missing, OnDraw leaves
    // out the clear.
    if (mpGraphicSystem)
        mpGraphicSystem->QueryInterface(kKWGraphicDriverHostIID, mpDriverHost.AsPPVoid());
    mHandOverTimer.SetCallback(&cVYRWinSplashScreen::HandOver, this);
    return true;
}

bool cVYRWinSplashScreen::Shutdown()
{
    if (!IsInitialized())
        return true;
    // The timer holds a plain pointer to this window as its context, so it has to stop before
    // anything is taken apart.
    mHandOverTimer.Stop();
    DestroyAllChildren();
    mpDriverHost.Reset();
    mpGraphicSystem.Reset();
    KWWin::Shutdown();
    return true;
}

bool cVYRWinSplashScreen::OnDraw()
{
    // The flag is not set back, so later draws cannot restart the three seconds.
    if (!mbTimerStarted)
    {
        // The three seconds count from the first picture on the screen, not from the start.
        mbTimerStarted = true;
        mHandOverTimer.StartOnce(kVYRSplashHandOverMs, &mMessageTarget);
    }
    if (cIKWGDriver* driver = mpDriverHost ? mpDriverHost->GetDriver() : nullptr)
    {
        driver->ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        driver->ClearDepth(1.0);
        driver->Clear(kKWGDriverClearColor);
    }
    // Every redraw that starts the count is followed by one more.
    if (mRedrawCountdown == 0)
        mRedrawCountdown = 2;
    if (--mRedrawCountdown != 0)
        MarkDirty();
    return true;
}

void cVYRWinSplashScreen::HandOver(void* context)
{
    auto* splash = static_cast<cVYRWinSplashScreen*>(context);
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!splash || !server)
        return;
    const cKWRefPtr<cKWMessage> message = KWCreateMessage(kSplashScreenDoneMessage);
    // Posting rather than changing screens here lets the timer callback or mouse handler return
    // before the splash is taken down.
    if (message)
        server->PostToTarget(message.get(), &splash->mMessageTarget);
}

bool cVYRWinSplashScreen::DoMessage(cIKWMessage* message)
{
    // Other messages are answered with false; a second done message is still accepted with true
    // but has no effect.
    if (!message || message->GetType() != kSplashScreenDoneMessage)
        return false;
    // A click and the timer may both have posted; only the first goes on, and only while the
    // splash is still the application's screen.
    cVYRWinApp* app = VYRGetCachedWinApp();
    if (mbHandedOver || !app || app->GetScreen() != static_cast<cIKWWin*>(this))
        return true;
    // Marked before HideScreen, so a message handled during the change finds the hand-over already
    // made.
    mbHandedOver = true;
    // Keeps the window alive until this method returns, even if HideScreen releases the
    // application's reference.
    const cKWRefPtr<cIKWWin> keep(this);
    app->HideScreen();
    app->ShowRegionScreen();
    return true;
}

bool cVYRWinSplashScreen::OnMouseDownL(Sint32, Sint32, Uint32)
{
    // The flag changes only in DoMessage, so two quick clicks can both post; DoMessage drops the
    // second.
    if (!mbHandedOver)
    {
        mHandOverTimer.Stop();
        HandOver(this);
    }
    return false;
}

bool cVYRWinSplashScreen::OnKeyDown(Uint32 key, Uint32 flags)
{
    // Keys do not end the splash; they are passed to the notify target, and without one they count
    // as not handled.
    cIKWWin* target = GetNotifyTarget();
    if (!target)
        return false;
    SendWinMsgFields(target, kKWWinMsgKeyDown, key, flags, 0);
    return true;
}
