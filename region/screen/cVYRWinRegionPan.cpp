/*
 * Adds up three sources of speed, the scroll commands, a right-button drag and the pointer at the
 * window's edge, and turns them into scroll messages for the notify target. OnMouseDownR sets the
 * anchor and captures the mouse, OnMouseMove turns the distance from the anchor into a drag speed,
 * and OnMouseUpR clears that speed and gives the mouse back. OnDraw passes the sum and the elapsed
 * time to the motion object once a frame and sends on what it reports.
 */
#include "region/screen/cVYRWinRegionPan.h"

#include "app/VYRSystemHelpers.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "framework/KWServiceLookups.h"
#include "framework/cKWFrameWork.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXClock.h"

namespace
{

// The picture at the anchor of a right-button drag, and the window that shows it.
constexpr Uint32 kAnchorIconID = 0x48e945b4;
constexpr Uint32 kAnchorIconGroup = 0x46a006b0;
constexpr Uint32 kAnchorIconInstance = 0x094ac89a;

} // namespace

// mMotion is built from mTuning, so mTuning has to stay declared before it in the class.
cVYRWinRegionPan::cVYRWinRegionPan(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context), mMotion(mTuning)
{
}

bool cVYRWinRegionPan::Init()
{
    if (IsInitialized())
        return true;
    KWWin::Init();
    mCursorId = kVYRPanCentreCursor;
    SetFlag(kKWWinFlagPixelBuffer, false);
    SetFlag(kKWWinFlagAcceptFocus, false);
    return true;
}

void cVYRWinRegionPan::SetTuning(const sVYRPanTuning& tuning)
{
    mTuning = tuning;
    mMotion = cVYRPanMotion(tuning);
}

bool cVYRWinRegionPan::Shutdown()
{
    _RemoveAnchorIcon();
    mpAnchorImage.Reset();
    return KWWin::Shutdown();
}

// A second press without a release in between replaces the old anchor and its picture. The window
// must stop ignoring the mouse here, or the moves and the release of the drag would not be its
// own.
bool cVYRWinRegionPan::OnMouseDownR(Sint32 x, Sint32 y, Uint32)
{
    _RemoveAnchorIcon();
    SetFlag(kKWWinFlagIgnoreMouse, false);
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->SetCapture(this);
    mAnchor[0] = x;
    mAnchor[1] = y;
    mbDragging = true;
    _ShowAnchorIcon();
    return true;
}

// Shows the picture with magenta as its see-through colour. The image is loaded once and kept for
// later drags; a failure at any step only leaves the drag without a picture.
void cVYRWinRegionPan::_ShowAnchorIcon()
{
    if (!mpAnchorImage)
    {
        mpAnchorImage.Attach(LoadLayoutImage(kAnchorIconGroup, kAnchorIconInstance));
        if (!mpAnchorImage)
            return;
        mpAnchorImage->SetColorKey(mpAnchorImage->MakeColor(255, 0, 255));
    }
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cKWRefPtr<cIKWWinBMP> picture;
    if (builder)
        picture.Attach(builder->CreateBMP(kAnchorIconID, mpAnchorImage.get(), true));
    cIKWWin* icon = picture ? picture->GetWindow() : nullptr;
    if (!icon)
        return;
    KWRect bounds;
    mpAnchorImage->GetBounds(bounds);
    // Centres the picture on the anchor: 32 pixels wide at an anchor of 100, it runs from 84 to
    // 116.
    const Sint32 left = mAnchor[0] - (bounds.right - bounds.left) / 2;
    const Sint32 top = mAnchor[1] - (bounds.bottom - bounds.top) / 2;
    icon->SetArea(left, top, left + bounds.right - bounds.left, top + bounds.bottom - bounds.top);
    icon->SetFlag(kKWWinFlagEnabled, false);
    icon->SetFlag(kKWWinFlagIgnoreMouse, true);
    icon->SetFlag(kKWWinFlagAlphaBlend, true);
    icon->Show();
    // A window that was not added has no parent to destroy it later, so its manager does so here.
    if (!AddChild(icon))
        if (cIKWWinMgr* manager = icon->GetWinMgr())
            manager->DestroyWindow(icon);
}

void cVYRWinRegionPan::_RemoveAnchorIcon()
{
    if (cIKWWin* icon = GetChildByID(kAnchorIconID))
        DestroyChild(icon);
}

bool cVYRWinRegionPan::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (!mbDragging)
        return false;
    // The speed comes from the distance to the anchor, not from the last movement, so a pointer
    // held still keeps scrolling.
    mCursorId = VYRGetPanDragVelocity(x - mAnchor[0], y - mAnchor[1], mTuning, mDrag[0], mDrag[1]);
    // A cursor the set does not hold leaves the one shown.
    cIKWWinMgr* manager = GetWinMgr();
    cIKWCursorManager* cursors = manager ? manager->GetCursorManager() : nullptr;
    if (cIKWCursor* cursor = cursors ? cursors->FindCursor(mCursorId) : nullptr)
        SetCursor(cursor, true);
    return false;
}

// Clears only the drag's share of the speed; a scroll command still running goes on. Ignoring the
// mouse again lets clicks reach the windows below.
bool cVYRWinRegionPan::OnMouseUpR(Sint32, Sint32, Uint32)
{
    _RemoveAnchorIcon();
    mbDragging = false;
    mDrag[0] = mDrag[1] = 0.0f;
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->ReleaseCapture(this);
    SetFlag(kKWWinFlagIgnoreMouse, true);
    return true;
}

bool cVYRWinRegionPan::OnDraw()
{
    const Uint32 now = mClock ? mClock() : PXTickCount();
    // The first frame only starts the clock, as there is no elapsed time to scroll by yet.
    if (!mbTimerRunning)
    {
        mbTimerRunning = true;
        mLastFrameMs = now;
        return true;
    }
    const Uint32 elapsed = now - mLastFrameMs;
    mLastFrameMs = now;
    Float32 edge[2] = {0.0f, 0.0f};
    _EdgeVelocity(edge[0], edge[1]);
    // The sources simply add, so opposite ones cancel: a command of 200 and an edge of -200 give
    // 0.
    const sVYRPanStep step = mMotion.Advance(mCommanded[0] + mDrag[0] + edge[0],
                                             mCommanded[1] + mDrag[1] + edge[1], elapsed);
    cIKWWin* target = GetNotifyTarget();
    if (!target)
        return true;
    // The end goes out before the begin, so that if one advance reports both, the old scroll
    // closes before the new one opens; the step follows its begin.
    if (step.end)
        target->DoWinMsg({kVYRPanScrollEnd, 0, 0, 0});
    if (step.begin)
        target->DoWinMsg({kVYRPanScrollBegin, 0, 0, 0});
    // The signed steps travel in unsigned words: -3 is sent as 0xFFFFFFFD.
    if (step.step)
        target->DoWinMsg({kVYRPanScrollStep, static_cast<Uint32>(step.stepX),
                          static_cast<Uint32>(step.stepY), 0});
    return true;
}

// Adds to x and y instead of setting them, so the caller passes in zeros; each early return leaves
// them unchanged.
void cVYRWinRegionPan::_EdgeVelocity(Float32& x, Float32& y)
{
    cKWRefPtr<cIVYRApp> app;
    if (cIKWUnknown* application = KWGetApplication())
        application->QueryInterface(kVYRAppIID, app.AsPPVoid());
    const cVYRPreferences* preferences = app ? app->GetPreferences() : nullptr;
    if (!preferences || !preferences->GetEdgeScrolling())
        return;
    if (!(mActiveTest ? mActiveTest() : VYRAppIsForeground()))
        return;
    cIKWWinMgr* manager = GetWinMgr();
    if (!manager)
        return;
    Sint32 px = 0, py = 0;
    manager->GetCursorPosInWindow(this, px, py);
    const Sint32 right = static_cast<Sint32>(GetWidth());
    const Sint32 bottom = static_cast<Sint32>(GetHeight());
    // A pointer that left the game's window scrolls nothing, as in the city view.
    if (px < 0 || py < 0 || px >= right || py >= bottom)
        return;
    // In a window 800 wide, 0 and 1 scroll left and 799 scrolls right. The axes are tested apart,
    // so a corner scrolls diagonally.
    if (px <= 1)
        x -= mTuning.scrollSpeed;
    else if (px >= right - 1)
        x += mTuning.scrollSpeed;
    if (py <= 1)
        y -= mTuning.scrollSpeed;
    else if (py >= bottom - 1)
        y += mTuning.scrollSpeed;
}
