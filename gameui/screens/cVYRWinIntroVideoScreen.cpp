/*
 * Drives the intro from two directions: the movie window reports the end of a clip through
 * DoWinMsg, and OnDraw watches the clock while a logo is up. Init queues the first clip, whose end
 * message makes both logos and shows the first. OnDraw retires that logo and posts the message for
 * the second clip, whose end shows the second logo. When its time is over, OnDraw posts the
 * message that leads to _ReplaceWith. A missing clip or logo posts the message of the next step
 * itself, so the chain does not stall. After mbReplaced is set, DoWinMsg leaves everything to the
 * base window.
 */
#include "gameui/screens/cVYRWinIntroVideoScreen.h"

#include "gameui/app/cVYRWinApp.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/KWGraphicDriverHostAccess.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/services/cKWMovieWindow.h"
#include "ui/window/KWWinMsg.h"

#include <algorithm>

namespace
{

constexpr Uint32 kIntroKeyEscape = 0x1b;
constexpr Uint64 kIntroLogo1HideMs = 5000;
// The 1000 ms after the hide equal the fade-out time DoWinMsg gives the first logo; a shorter gap
// would destroy the window in the middle of its fade.
constexpr Uint64 kIntroLogo1GoneMs = 6000;
// Matches the second logo's 2000 ms fade-in; it has no fade-out, so the intro ends once it is
// fully visible.
constexpr Uint64 kIntroLogo2DoneMs = 2000;

} // namespace

cVYRWinIntroVideoScreen::cVYRWinIntroVideoScreen()
{
    SetFlag(kKWWinFlagPixelBuffer, false);
}

cVYRWinIntroVideoScreen::cVYRWinIntroVideoScreen(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    SetFlag(kKWWinFlagPixelBuffer, false);
}

cVYRWinIntroVideoScreen::~cVYRWinIntroVideoScreen()
{
    Shutdown();
}

cIKWUnknown* cVYRWinIntroVideoScreen::Create()
{
    auto* screen = new cVYRWinIntroVideoScreen();
    return static_cast<cIKWWin*>(screen);
}

bool cVYRWinIntroVideoScreen::QueryInterface(Uint32 iid, void** out)
{
    // The pointer handed out is a cIKWWin pointer, so a caller must cast the void pointer back to
    // cIKWWin and not directly to this class.
    if (out && iid == kVYRWinIntroVideoScreenClassID)
    {
        *out = static_cast<cIKWWin*>(this);
        AddRef();
        return true;
    }
    return KWWin::QueryInterface(iid, out);
}

bool cVYRWinIntroVideoScreen::Init()
{
    if (IsInitialized())
        return true;
    KWWin::Init();
    // The area has to be set before the video is placed, because the centring below reads GetWidth
    // and GetHeight. In a 1024 by 768 window the video lands at (128, 192).
    if (cIKWWin* parent = GetParent())
        SetArea(0, 0, parent->GetWidth(), parent->GetHeight());
    mpVideo = new cKWMovieWindow(GetWinMgr(), GetWinMgrContext());
    mpVideo->SetSize(kVYRIntroVideoWidth, kVYRIntroVideoHeight);
    mpVideo->MoveTo((GetWidth() - kVYRIntroVideoWidth) / 2,
                    (GetHeight() - kVYRIntroVideoHeight) / 2);
    // The settings keep no intro-sound switch, so the clips play with their sound.
    AddChild(mpVideo.get());
    mpVideo->Show();
    // Scaled up to the window; both clips can be skipped.
    _PlayClip(kVYRIntroClip1Instance, cKWMovieWindow::kClipScaleUp, kVYRWinMsgIntroVideo1Done);
    return true;
}

bool cVYRWinIntroVideoScreen::Shutdown()
{
    if (!IsInitialized())
        return true;
    for (cKWRefPtr<cIKWWin>* logo : {&mpLogo1, &mpLogo2})
        if (*logo)
        {
            // The member is emptied before the child is destroyed, so nothing called from
            // DestroyChild finds a dying logo in it, while the local reference keeps the window
            // alive through the call.
            const cKWRefPtr<cIKWWin> window = std::move(*logo);
            DestroyChild(window.get());
        }
    if (mpVideo)
    {
        const cKWRefPtr<cKWMovieWindow> video = std::move(mpVideo);
        // Cut off first, so the movie window cannot report a clip's end to a screen that is
        // shutting down.
        video->SetNotifyTarget(nullptr, 0);
        DestroyChild(video.get());
    }
    KWWin::Shutdown();
    return true;
}

void cVYRWinIntroVideoScreen::_PlayClip(Uint32 instance, Uint32 flags, Uint32 doneMessage)
{
    // A data set without the clip goes on as if it had played, rather than stop on black.
    if (!mpVideo ||
        !_QueueClip(cKWPersistResourceKey(kVYRIntroClipType, kVYRIntroClipGroup, instance), flags))
    {
        _SendSelf(doneMessage);
        return;
    }
    // Both clips share one movie window, so each start replaces the message that the previous clip
    // was to report.
    mpVideo->SetNotifyTarget(this, doneMessage);
}

bool cVYRWinIntroVideoScreen::_QueueClip(const cKWPersistResourceKey& key, Uint32 flags)
{
    // Relies on the caller having checked mpVideo, as _PlayClip does.
    return mpVideo->QueueClip(key, flags);
}

void cVYRWinIntroVideoScreen::_SendSelf(Uint32 type)
{
    PostWinMsgFields(this, type, 0, 0, 0);
}

void cVYRWinIntroVideoScreen::_RestartLogoClock()
{
    mStopwatch.Reset();
    mStopwatch.Resume();
}

cKWRefPtr<cIKWWin> cVYRWinIntroVideoScreen::_MakeLogo(Uint32 instance, Sint32 fadeInMs,
                                                      Sint32 fadeOutMs)
{
    cKWRefPtr<cIKWWin> logo;
    logo.Attach(CreateWindowFromLayout(cKWPersistResourceKey(0, kVYRIntroLogoGroup, instance), this,
                                       kVYRIntroLogoWindowID));
    if (!logo)
        return logo;
    // A logo larger than the screen is held at 0 instead of a negative offset: 1000 wide in a
    // window of 800 gives -100, which becomes 0.
    logo->MoveTo(std::max<Sint32>((GetWidth() - logo->GetWidth()) / 2, 0),
                 std::max<Sint32>((GetHeight() - logo->GetHeight()) / 2, 0));
    logo->SendToBack();
    // Hidden before the fade flag goes on, so that the fade times apply to the later Show and Hide
    // and not to this one.
    logo->Hide();
    logo->SetFlag(kKWWinFlagFade, true);
    logo->SetFadeTimes(fadeInMs, fadeOutMs);
    return logo;
}

bool cVYRWinIntroVideoScreen::DoWinMsg(const KWWinMsg& msg)
{
    if (mbReplaced)
        return KWWin::DoWinMsg(msg);
    switch (msg.type)
    {
        case kVYRWinMsgIntroVideo1Done:
            // Both logos are made here, but the second stays hidden until the second clip is over.
            // The test keeps a repeated message from making them again.
            if (!mpLogo1 && !mpLogo2)
            {
                mpLogo1 = _MakeLogo(kVYRIntroLogo1Instance, 1000, 1000);
                mpLogo2 = _MakeLogo(kVYRIntroLogo2Instance, 2000, 0);
            }
            // The clip's last frame stays in the video window, which would cover the logo.
            if (mpVideo)
                mpVideo->Hide();
            if (mpLogo1)
                mpLogo1->Show();
            else
                // Without the first logo the second clip follows at once.
                _SendSelf(kVYRWinMsgIntroPlayVideo2);
            _RestartLogoClock();
            // The logo's clock is only read in OnDraw, so a redraw has to be requested to get the
            // sequence moving.
            MarkDirty();
            return true;
        case kVYRWinMsgIntroPlayVideo2:
            if (mpVideo)
                mpVideo->Show();
            _PlayClip(kVYRIntroClip2Instance, 0, kVYRWinMsgIntroVideo2Done);
            return true;
        case kVYRWinMsgIntroVideo2Done:
            if (mpVideo)
                mpVideo->Hide();
            if (mpLogo2)
            {
                SendChildToBack(mpLogo2.get());
                mpLogo2->Show();
            }
            else
                _SendSelf(kVYRWinMsgIntroDone);
            // The second logo is timed from here; without the restart it would inherit the time
            // already run since the first logo.
            _RestartLogoClock();
            MarkDirty();
            return KWWin::DoWinMsg(msg);
        case kVYRWinMsgIntroDone:
            _ReplaceWith(false);
            return true;
        case kVYRWinMsgIntroSkipped:
            _ReplaceWith(true);
            return true;
        default:
            return KWWin::DoWinMsg(msg);
    }
}

void cVYRWinIntroVideoScreen::_ReplaceWith(bool splash)
{
    // Logo 2 sends its done on every draw, and a skip may cross the end of a clip: only the
    // first that finds this screen still shown acts.
    cVYRWinApp* app = VYRGetCachedWinApp();
    if (mbReplaced || !app || app->GetScreen() != static_cast<cIKWWin*>(this))
        return;
    // Set before HideScreen, so that messages arriving during the change or still queued behind it
    // do not start another one.
    mbReplaced = true;
    // HideScreen may drop the application's reference to this screen while this method is still
    // running.
    const cKWRefPtr<cIKWWin> keep(this);
    app->HideScreen();
    // The region screen also serves as the fallback when the splash cannot be shown.
    if (!splash || !app->ShowSplashScreen())
        app->ShowRegionScreen();
}

void cVYRWinIntroVideoScreen::_Skip()
{
    // While the first logo exists a click or Escape does nothing; skipping works again once OnDraw
    // has destroyed it.
    if (mpLogo1 || !mpVideo || mbReplaced)
        return;
    if (!mpVideo->StopIfSkippable())
        return;
    // The stopped clip would otherwise report its end as well.
    mpVideo->SetNotifyTarget(nullptr, 0);
    _SendSelf(kVYRWinMsgIntroSkipped);
}

bool cVYRWinIntroVideoScreen::OnMouseDownL(Sint32, Sint32, Uint32)
{
    _Skip();
    return false;
}

bool cVYRWinIntroVideoScreen::OnKeyDown(Uint32 key, Uint32)
{
    if (key == kIntroKeyEscape)
        _Skip();
    return false;
}

bool cVYRWinIntroVideoScreen::OnDraw()
{
    if (mRedrawCountdown == 0)
        mRedrawCountdown = 2;
    if (cIKWGDriver* driver = KWGetCurrentGraphicDriver())
    {
        driver->ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        driver->Clear(kKWGDriverClearColor);
    }
    if (mpLogo1)
    {
        // The two limits are tested separately, so a late draw still works: at 5200 ms the logo is
        // only hidden, while a first look at 6500 ms hides and destroys it in the same draw.
        const Uint64 elapsed = _LogoMilliseconds();
        if (mpLogo1->IsVisible() && elapsed > kIntroLogo1HideMs)
            mpLogo1->Hide();
        if (elapsed > kIntroLogo1GoneMs)
        {
            // Emptying mpLogo1 also ends this branch, so the second clip is requested only once.
            const cKWRefPtr<cIKWWin> logo = std::move(mpLogo1);
            DestroyChild(logo.get());
            _SendSelf(kVYRWinMsgIntroPlayVideo2);
        }
        // Keeps the countdown from running out while the first logo is up, so each draw asks for
        // another and the clock goes on being checked.
        mRedrawCountdown = 2;
    }
    // The visibility test matters: the second logo already exists while the first one's clock runs
    // past 2000 ms, and would otherwise end the intro early.
    if (mpLogo2 && mpLogo2->IsVisible() && _LogoMilliseconds() > kIntroLogo2DoneMs)
    {
        _SendSelf(kVYRWinMsgIntroDone);
        mRedrawCountdown = 2;
    }
    // From 2 the first draw counts down to 1 and asks for another; that one reaches 0 and stops.
    if (--mRedrawCountdown != 0)
        MarkDirty();
    return true;
}
