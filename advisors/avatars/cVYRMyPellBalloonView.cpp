/*
 * Shows an avatar's queued balloons one after another in a small window above its marker. Init
 * makes the window and posts a tick that DoMessage keeps posting again; each tick moves the window
 * and advances a cycle of waiting, fading in, showing and fading out, timed by one stopwatch.
 * Leaving the waiting state, _ChooseNextBalloon takes a balloon and its icons from the avatar's
 * queues, and HandleMsg later draws those icons when the window paints. The sound starts once the
 * fade-in is over and is stopped after the fade-out.
 */
#include "advisors/avatars/cVYRMyPellBalloonView.h"

#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/cIVYRMyPell.h"
#include "advisors/cIVYRMyPellBalloonAdvice.h"
#include "audio/cISndEventService.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "gfx/2d/cIKWBitmap.h"
#include "resdb/cIKWBuffer.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr Uint32 kBalloonViewOption = 0x1000;
constexpr Sint32 kBalloonViewSize = 100;
constexpr Sint32 kBalloonLift = 8;
constexpr Uint32 kBalloonSoundPlay = 1;
constexpr Uint32 kBalloonSoundStop = 2;
constexpr Uint32 kBalloonSoundPosition = 0xca45190f;

// An icon as a bitmap: the image itself, or the bitmap of an image buffer.
cKWRefPtr<cIKWBitmap> _BalloonBitmap(cIKWUnknown* image)
{
    cKWRefPtr<cIKWBitmap> bitmap;
    if (image && !image->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid()))
    {
        cKWRefPtr<cIKWBuffer> buffer;
        if (image->QueryInterface(kKWBufferIID, buffer.AsPPVoid()))
            bitmap.Attach(buffer->GetBitmap());
    }
    return bitmap;
}

cKWRefPtr<cIVYRMyPellBalloonAdvice> _BalloonOf(cIKWUnknown* object)
{
    cKWRefPtr<cIVYRMyPellBalloonAdvice> balloon;
    if (object)
        object->QueryInterface(kVYRMyPellBalloonAdviceIID, balloon.AsPPVoid());
    return balloon;
}

// The sound system tells owners apart by this word alone.
Uint32 _BalloonOwner(const cIVYRMyPell* avatar)
{
    // On a 64-bit platform only the low half of the address is kept. The word is never turned back
    // into a pointer; it only has to be the same for starting, placing and stopping a sound.
    return static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(avatar));
}

Uint32 _BalloonCoordinate(Float32 value)
{
    // Written as a negated range test so that a NaN, which fails every comparison, also ends up as
    // 0. Converting a value outside the range of Sint32 would be undefined.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    // Goes through the signed type to keep negative coordinates: -12.7 becomes -12 and is sent as
    // the word 4294967284.
    return static_cast<Uint32>(static_cast<Sint32>(value));
}

cKWRefPtr<cISndEventService> _BalloonSounds()
{
    cKWRefPtr<cISndEventService> sounds;
    KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, sounds);
    return sounds;
}
} // namespace

cVYRMyPellBalloonView::cVYRMyPellBalloonView(cIVYRMyPell* avatar) : mpAvatar(avatar) {}

cVYRMyPellBalloonView::~cVYRMyPellBalloonView() = default;

bool cVYRMyPellBalloonView::QueryInterface(Uint32 iid, void** out)
{
    // Both ids lead to the handler base, so the unknown interface has one fixed pointer. The other
    // base is reached only by its own id.
    if (iid == kKWWinGenHandlerIID || iid == kKWUnknownIID)
        *out = static_cast<cIKWWinGenHandler*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRMyPellBalloonView::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

cIKWWin* cVYRMyPellBalloonView::_Win() const
{
    return mpWindow ? mpWindow->GetWindow() : nullptr;
}

// ---- Life

bool cVYRMyPellBalloonView::Init()
{
    // A second Init keeps the window that is already there.
    if (!mbWindowCreated)
    {
        mpWindow = nullptr;
        cIKWCOM* com = KWGetCOM();
        if (com && com->GetClassObject(kKWWinGenCID, kKWWinGenIID, mpWindow.AsPPVoid()) && mpWindow)
        {
            cIKWWin* win = mpWindow->GetWindow();
            // The window becomes a child of the 3D view's window when there is one. Otherwise it
            // has no parent, which Shutdown allows for.
            if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
                if (cIKWWin* main = view->GetWindow())
                    main->AddChild(win);
            win->EnablePixelBuffer(true);
            // With fading on, Show and Hide run over mFadeTime. The states of DoMessage wait for
            // the same time, so the two have to stay equal.
            win->SetFlag(kKWWinFlagFade, true);
            win->SetFadeTimes(static_cast<Sint32>(mFadeTime), static_cast<Sint32>(mFadeTime));
            win->SetArea(0, 0, kBalloonViewSize, kBalloonViewSize);
            mpWindow->SetMsgHandler(this);
            mpWindow->SetGenFlag(kBalloonViewOption, true);
            // Stays hidden until DoMessage has a balloon to show.
            win->Hide();
            win->SetFlag(kKWWinFlagAcceptFocus, false);
            for (const Uint32 flag : {kKWWinFlagIgnoreMouse, kKWWinFlagPixelBufferTransparent,
                                      kKWWinFlagPixelBufferErase, kKWWinFlagAlphaBlend})
                win->SetFlag(flag, true);
            win->BringToFront();
            win->SetID(kMyPellBalloonWindowID);
        }
        else
            mpWindow = nullptr;
        // Also without a window, which then is never placed, shown or painted.
        mbWindowCreated = true;
    }
    mStopwatch.Start();
    // The first tick. From here on DoMessage posts the message again each time it receives it.
    _PostTick(KWCreateMessage(kMyPellBalloonTick).get());
    return true;
}

bool cVYRMyPellBalloonView::Shutdown()
{
    if (!mbWindowCreated)
        return true;
    // Dropping the current balloon leaves its flags as they are; only _ChooseNextBalloon marks
    // balloons done.
    mpCurrent = nullptr;
    mpAvatar = nullptr;
    if (mpWindow)
    {
        // The handler is taken away first, so that nothing the window does while closing calls
        // back into this view.
        mpWindow->SetMsgHandler(nullptr);
        cIKWWin* win = mpWindow->GetWindow();
        win->Shutdown();
        // The parent is asked for its child's removal before mpWindow is released, because win is
        // a plain pointer that depends on that reference.
        if (cIKWWin* parent = win->GetParent())
            parent->RemoveChild(win);
        mpWindow = nullptr;
    }
    mbWindowCreated = false;
    return true;
}

void cVYRMyPellBalloonView::_PostTick(cIKWMessage* message)
{
    if (cIKWMessageServer* server = KWGetCachedMessageServer(); server && message)
        server->PostToTarget(message, static_cast<cIKWMessageTarget*>(this));
}

// ---- Tick

bool cVYRMyPellBalloonView::DoMessage(cIKWMessage* message)
{
    if (!message || message->GetType() != kMyPellBalloonTick)
        return false;
    // Posted again before anything else, so that the early return for an inactive avatar does not
    // end the ticking. The same message object is used over and over.
    _PostTick(message);
    if (!_UpdateActive())
        return true;
    // Done on every active tick, in whatever state, so the window follows the avatar while the
    // camera or the avatar moves.
    _PlaceWindow();
    const Uint32 t = mStopwatch.GetElapsedTime();
    cIKWWin* win = _Win();
    switch (mState)
    {
        case kStateFadingIn:
            // The window was already shown on entering this state; here the view only waits until
            // the fade is over. The comparison is strict, so a time equal to mFadeTime still
            // waits.
            if (t > mFadeTime)
            {
                _PlayBalloonSound();
                mState = kStateShowing;
                _RestartStopwatch();
            }
            break;
        case kStateShowing:
            if (t > mShowTime)
            {
                // Starts the fade-out, whose duration the next state waits for.
                if (win)
                    win->Hide();
                mState = kStateFadingOut;
                _RestartStopwatch();
            }
            break;
        case kStateFadingOut:
            if (t > mFadeTime)
            {
                _StopSound(false);
                mState = kStateWaiting;
                _RestartStopwatch();
            }
            break;
        case kStateWaiting:
            // The queues are asked only after the pause. When nothing comes of it the stopwatch is
            // not restarted, so the next tick asks again at once and does not wait for another
            // pause.
            if (t > mPauseTime && _ChooseNextBalloon())
            {
                // Usually has no effect, as the fade-out has stopped the sound already; it catches
                // one that could not be stopped then.
                _StopSound(false);
                if (win)
                {
                    win->Show();
                    win->Invalidate();
                }
                mState = kStateFadingIn;
                _RestartStopwatch();
                // Lets _DrawIcons fill the pixel buffer once for the new balloon.
                mbRedraw = true;
            }
            break;
        default:
            break;
    }
    return true;
}

// Tells DoMessage whether to go on with this tick, and moves the view into and out of the inactive
// state as the avatar changes. An avatar that becomes active starts in the waiting state, so its
// first balloon is chosen in the usual way.
bool cVYRMyPellBalloonView::_UpdateActive()
{
    if (!mbWindowCreated)
        return false;
    if (!mpAvatar)
        return mState != kStateInactive;
    if (mpAvatar->IsActive())
    {
        if (mState == kStateInactive)
        {
            mState = kStateWaiting;
            mStopwatch.Start();
        }
        return mState != kStateInactive;
    }
    // The change is made once: window hidden, stopwatch stopped. Later ticks find the state
    // inactive already and do nothing more. A balloon cut off here stays current until the next
    // choice marks it done.
    if (mState != kStateInactive)
    {
        if (cIKWWin* win = _Win(); win && win->IsVisible())
            win->Hide();
        mState = kStateInactive;
        mStopwatch.Stop();
    }
    return false;
}

void cVYRMyPellBalloonView::_PlaceWindow()
{
    cIKWWin* win = _Win();
    if (!win)
        return;
    const Sint32 w = win->GetWidth();
    const Sint32 h = win->GetHeight();
    // Off screen to the upper left while the avatar has no place on the screen.
    Sint32 x = -w;
    // Stays in force when GetMarkerAnchor fails, and puts the whole window just outside the
    // corner, whatever its size.
    Sint32 y = -h;
    Sint32 anchorX = 0;
    Sint32 anchorY = 0;
    if (mpAvatar && mpAvatar->GetMarkerAnchor(anchorX, anchorY))
    {
        // Centred over the anchor, with the bottom edge kBalloonLift above it. For an anchor at
        // 400, 300 and a window of 100 by 100 this gives x = 350 and y = 192.
        x = anchorX - w / 2;
        y = anchorY - kBalloonLift - h;
    }
    win->MoveTo(x, y);
}

// ---- Balloons

bool cVYRMyPellBalloonView::_TakeIcons(cIVYRMyPellBalloonAdvice* balloon)
{
    // Replaces the icons of the previous balloon. False means that nothing can be drawn for this
    // one.
    mIcons.clear();
    // Only the icons there are, so that the first is always the base.
    for (Sint32 i = 0; i < balloon->GetIconCount(); ++i)
        if (cKWRefPtr<cIKWBitmap> icon = _BalloonBitmap(balloon->GetIcon(i)))
            mIcons.push_back(icon);
    return !mIcons.empty();
}

// Finishes the current balloon, then takes the next one from the first queue or, failing that,
// from the second. True means that there are icons to draw; with false DoMessage stays in the
// waiting state and asks again.
bool cVYRMyPellBalloonView::_ChooseNextBalloon()
{
    if (mpCurrent)
    {
        // Marked done before the showing flag goes, so there is no moment at which the balloon is
        // neither and could be taken for a fresh one.
        mpCurrent->SetBalloonFlags(kBalloonDone, true);
        mpCurrent->SetBalloonFlags(kBalloonShowing, false);
        mpCurrent = nullptr;
        mIcons.clear();
    }
    if (!mpAvatar)
        return false;
    if (const cKWRefPtr<cIVYRMyPellBalloonAdvice> first = _BalloonOf(mpAvatar->NextQueued1()))
    {
        // A balloon without a usable icon is marked done at once, so it does not hold up the first
        // queue.
        if (_TakeIcons(first.get()))
        {
            mpCurrent = first;
            mpCurrent->SetBalloonFlags(kBalloonShowing, true);
        }
        else
            first->SetBalloonFlags(kBalloonDone, true);
    }
    // Asked every time, as the queue drops its stale fronts when asked.
    const cKWRefPtr<cIVYRMyPellBalloonAdvice> second = _BalloonOf(mpAvatar->NextQueued2());
    // Used only when the first queue gave nothing. This balloon becomes current even without
    // icons; the call then returns false, and the next one marks it done.
    if (!mpCurrent && second)
    {
        _TakeIcons(second.get());
        mpCurrent = second;
        mpCurrent->SetBalloonFlags(kBalloonShowing, true);
    }
    Uint32 width = 0;
    Uint32 height = 0;
    // The window has to hold the largest width and the largest height, which may come from
    // different icons.
    for (const cKWRefPtr<cIKWBitmap>& icon : mIcons)
    {
        width = std::max(width, icon->GetWidth());
        height = std::max(height, icon->GetHeight());
    }
    cIKWWin* win = _Win();
    // Capped so that a large unsigned size cannot turn negative in the signed comparison below.
    const auto wide = static_cast<Sint32>(std::min<Uint32>(width, 0x7fffffff));
    const auto tall = static_cast<Sint32>(std::min<Uint32>(height, 0x7fffffff));
    // The window only ever grows: at 100 by 100, an icon of 120 by 80 makes it 120 by 100. It is
    // not made smaller for later balloons, and the next tick centres it again with its new width.
    if (win && (win->GetWidth() < wide || win->GetHeight() < tall))
        win->SetSize(std::max(win->GetWidth(), wide), std::max(win->GetHeight(), tall));
    return !mIcons.empty();
}

// Answers only for its own window, which after Shutdown is none. The drawing happens on the drawn
// message; the other two are reported as handled with nothing done.
bool cVYRMyPellBalloonView::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    if (!window || window != mpWindow.get() || !msg)
        return false;
    switch (msg->type)
    {
        case kKWWinGenMsgPreDraw:
        case kKWWinGenMsgDrawnLate:
            return true;
        case kKWWinGenMsgDrawn:
            _DrawIcons();
            return true;
        default:
            return false;
    }
}

void cVYRMyPellBalloonView::_DrawIcons()
{
    cIKWWin* win = _Win();
    cIKWBitmap* buffer = win ? win->GetPixelBuffer() : nullptr;
    // Without a pixel buffer mbRedraw stays set, so a later paint can still draw the icons. Once
    // they are drawn, further paints leave the buffer alone.
    if (!mbRedraw || !buffer)
        return;
    // Every path from here reaches the Unlock below, which has to name the same lock context.
    buffer->Lock(kKWBitmapLockContext);
    if (!mIcons.empty())
    {
        cIKWBitmap* base = mIcons.front().get();
        const Uint32 baseWidth = base->GetWidth();
        const Uint32 baseHeight = base->GetHeight();
        // Centred on the bottom edge; unsigned halves, as an icon wider than the window never
        // comes, the window having grown to it.
        const Uint32 dx = (buffer->GetWidth() - baseWidth) >> 1;
        // The base rests on the bottom edge. In a buffer of 100 by 100, a base of 40 by 60 gives
        // dx = 30 and dy = 40.
        const Uint32 dy = buffer->GetHeight() - baseHeight;
        for (const cKWRefPtr<cIKWBitmap>& icon : mIcons)
        {
            const Uint32 w = icon->GetWidth();
            const Uint32 h = icon->GetHeight();
            // Each icon is centred on the base and drawn over the ones before it, so the list
            // order is the stacking order. With the base above, an icon of 20 by 20 lands at 40,
            // 60; the base itself gets no extra offset.
            const auto ox = static_cast<Sint32>(dx + ((baseWidth - w) >> 1));
            const auto oy = static_cast<Sint32>(dy + ((baseHeight - h) >> 1));
            const KWRect source{0, 0, static_cast<Sint32>(w), static_cast<Sint32>(h)};
            const KWRect target{ox, oy, ox + source.right, oy + source.bottom};
            buffer->Blit(icon.get(), &source, &target, nullptr);
        }
    }
    buffer->Unlock(kKWBitmapLockContext);
    mbRedraw = false;
}

// ---- Sound

void cVYRMyPellBalloonView::_PlayBalloonSound()
{
    const cKWRefPtr<cISndEventService> sounds = _BalloonSounds();
    if (!sounds || !mpCurrent || !mpAvatar)
        return;
    // The avatar's sex picks the sound, and 0 stands for no sound at all.
    const Uint32 sound = mpCurrent->GetSound(mpAvatar->IsMale());
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    cPXRandom* random = system ? system->GetRandom() : nullptr;
    // Without a random source r is 0, so any chance above 0 passes.
    const Float64 r = random ? random->RangeDouble(0.0, 100.0) : 0.0;
    // The chance is a percentage: 25 passes for r = 10 but not for r = 60, and 0 never passes. The
    // throttle stands last because || stops at the first true part, so the avatar is asked only
    // when a sound would really play.
    if (!(static_cast<Float64>(mpCurrent->GetSoundChance()) > r) || sound == 0 ||
        !mpAvatar->PassBalloonThrottle())
        return;
    const Uint32 owner = _BalloonOwner(mpAvatar.get());
    sounds->PostEventData(kBalloonSoundPlay, sound, owner, 0, 0);
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    if (!mpAvatar->GetWorldPosition(position))
        return;
    // Sent after the play event and tied to it by the owner word, as the sound system cannot match
    // the two in any other way.
    sounds->PostEventData(kBalloonSoundPosition, owner, _BalloonCoordinate(position[0]),
                          _BalloonCoordinate(position[1]), _BalloonCoordinate(position[2]));
    mbSoundPlaying = true;
}

void cVYRMyPellBalloonView::_StopSound(bool fade)
{
    if (!mbSoundPlaying)
        return;
    const cKWRefPtr<cISndEventService> sounds = _BalloonSounds();
    // Without the sound service the flag stays set, so the next call tries again.
    if (!sounds)
        return;
    // The owner word has to be built from the same avatar as in _PlayBalloonSound, or the event
    // would not match the sound that is playing.
    sounds->PostEventData(kBalloonSoundStop, _BalloonOwner(mpAvatar.get()), fade ? 1 : 0, 0, 0);
    mbSoundPlaying = false;
}
