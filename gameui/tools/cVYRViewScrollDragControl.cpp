/*
 * Turns the offset between the press point and the mouse into a scroll direction, a speed and a
 * cursor for the 3D view. Init reads the two radii and takes the mouse capture, BeginDrag stores
 * the press point and builds the indicator, and OnMouseMove passes the result of the static
 * Evaluate to the view. A release, a move that finds the button up, and Shutdown lead to
 * _EndScroll. The indicator window is not stored, so it is found again by its id among the
 * children of the cursor window.
 */
#include "gameui/tools/cVYRViewScrollDragControl.h"

#include "framework/KWServiceLookups.h"
#include "gameui/cIVYRView3DWin.h"
#include "gfx/2d/cIKWBitmap.h"
#include "platform/PXPlatformKeyboard.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <cmath>
#include <cstdlib>

namespace
{

constexpr Uint32 kTuningType = 0x6534284a;
constexpr Uint32 kTuningGroup = 0x690f693f;
constexpr Uint32 kTuningInstance = 0xe90f6c84;
constexpr Uint32 kDeadZoneProperty = 0xe90f5de4;
constexpr Uint32 kFullSpeedProperty = 0xa90f5dec;
constexpr Uint32 kIndicatorGroup = 0x46a006b0;
constexpr Uint32 kIndicatorInstance = 0x094ac89a;
constexpr Float32 kPi = 3.14159265f;
// The virtual keys of the mouse buttons.
constexpr Uint32 kLeftButtonKey = 1;
constexpr Uint32 kRightButtonKey = 2;

} // namespace

cVYRViewScrollDragControl::~cVYRViewScrollDragControl() = default;

// Requires fullSpeed above deadZone, which TakeRadii ensures for the members. With radii 12 and
// 80, a press at (100, 100) and the mouse at (200, 100) give hx = 50 and hy = 0: the right cursor,
// angle 0 and speed 50 / 68, about 0.74.
cVYRViewScrollDragControl::sScroll cVYRViewScrollDragControl::Evaluate(Sint32 pressX, Sint32 pressY,
                                                                       Sint32 x, Sint32 y,
                                                                       Uint32 deadZone,
                                                                       Uint32 fullSpeed)
{
    // Halves truncate towards zero, in 64 bits so far-off points cannot overflow.
    const Sint64 hx = -((Sint64{pressX} - x) / 2);
    const Sint64 hy = -((Sint64{pressY} - y) / 2);
    const Sint64 r = deadZone;
    sScroll result;
    // The dead zone is a square with its edge included: 12 on both axes rests, 13 on one scrolls.
    // The direction tests use >= r, so (13, 12) already gets the diagonal cursor.
    const bool inDeadZone = std::llabs(hx) <= r && std::llabs(hy) <= r;
    if (inDeadZone)
        result.cursorId = kCursorNeutral;
    else if (hy >= r)
        result.cursorId = hx >= r ? kCursorDownRight : hx <= -r ? kCursorDownLeft : kCursorDown;
    else if (hy <= -r)
        result.cursorId = hx >= r ? kCursorUpRight : hx <= -r ? kCursorUpLeft : kCursorUp;
    else
        result.cursorId = hx >= r ? kCursorRight : kCursorLeft;

    const Float32 distance = std::sqrt(static_cast<Float32>(hx) * static_cast<Float32>(hx) +
                                       static_cast<Float32>(hy) * static_cast<Float32>(hy));
    const Float32 q = distance / static_cast<Float32>(fullSpeed - deadZone);
    result.speed = q > 1.0f ? 1.0f : q;
    if (inDeadZone)
        return result;
    result.on = true;
    const Float32 fx = static_cast<Float32>(hx);
    const Float32 fy = static_cast<Float32>(hy);
    // atan covers only the half circle with positive hx, so a negative hx adds pi: (-20, 20) gives
    // -pi/4 + pi = 3pi/4. Screen y grows downwards, so pi/2 points down. An hx of 0 is split off
    // because it would be the divisor.
    if (hx > 0)
        result.angle = hy == 0 ? 0.0f : std::atan(fy / fx);
    else if (hx < 0)
        result.angle = hy == 0 ? kPi : std::atan(fy / fx) + kPi;
    else
        result.angle = hy < 0 ? 4.712389f : kPi / 2.0f;
    return result;
}

void cVYRViewScrollDragControl::_ReadTuning()
{
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!manager ||
        !manager->GetResource({kTuningType, kTuningGroup, kTuningInstance}, kKWExemplarIID,
                              exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    if (!set)
        return;
    // Starting from the defaults means a lookup that writes nothing leaves a usable value for the
    // comparison in TakeRadii.
    Uint32 deadZone = kDefaultDeadZone;
    Uint32 fullSpeed = kDefaultFullSpeed;
    GetPropertyUint32(set, kDeadZoneProperty, deadZone);
    GetPropertyUint32(set, kFullSpeedProperty, fullSpeed);
    TakeRadii(deadZone, fullSpeed, mDeadZone, mFullSpeed);
}

// The outputs are written as a pair or not at all: 90 with 80 leaves both as they were.
void cVYRViewScrollDragControl::TakeRadii(Uint32 deadZone, Uint32 fullSpeed, Uint32& outDeadZone,
                                          Uint32& outFullSpeed)
{
    // The speed divides by the difference: a full-speed radius not above the dead zone would
    // divide by zero or by a wrapped difference.
    if (fullSpeed <= deadZone)
        return;
    outDeadZone = deadZone;
    outFullSpeed = fullSpeed;
}

bool cVYRViewScrollDragControl::Init()
{
    if (IsInitialized())
        return true;
    SetId(kVYRViewScrollDragControlID);
    mCursorId = kCursorNeutral;
    _ReadTuning();
    cVYRViewInputControl::Init();
    // Remembered so that Shutdown releases only a capture that was taken here.
    mbCapturedAtStart = HasMouseCapture();
    if (!mbCapturedAtStart)
        CaptureMouse();
    return true;
}

bool cVYRViewScrollDragControl::Shutdown()
{
    if (!IsInitialized())
        return true;
    if (!mbCapturedAtStart)
        ReleaseMouse();
    _EndScroll();
    mpIndicatorImage.Reset();
    return cVYRViewInputControl::Shutdown();
}

// Can run twice, from Deactivate and again from Shutdown; when the child is already gone only the
// stop request to the view is repeated.
void cVYRViewScrollDragControl::_EndScroll()
{
    cIKWWin* window = GetCursorWin();
    cIKWWin* indicator = window ? window->GetChildByID(kVYRScrollDragIndicatorID) : nullptr;
    if (cIVYRView3DWin* view = GetView())
        view->BeginScrollStop();
    if (indicator)
        window->DestroyWindow(indicator);
}

void cVYRViewScrollDragControl::Deactivate()
{
    _EndScroll();
    cVYRViewInputControl::Deactivate();
}

bool cVYRViewScrollDragControl::OnRightMouseUp(Sint32, Sint32, Uint32)
{
    Deactivate();
    return true;
}

bool cVYRViewScrollDragControl::_IsDragButtonDown() const
{
    // The platform reports the buttons as the player uses them, already swapped where the
    // system swaps them: the right button is the one to watch.
    constexpr bool swapped = false;
    return PXPlatformIsKeyDown(swapped ? kLeftButtonKey : kRightButtonKey);
}

bool cVYRViewScrollDragControl::OnMouseMove(Sint32 x, Sint32 y, Uint32 flags)
{
    // A release the view never saw, outside its window, still ends the drag.
    if (!_IsDragButtonDown())
        return OnRightMouseUp(x, y, flags);
    const sScroll scroll = Evaluate(mPressX, mPressY, x, y, mDeadZone, mFullSpeed);
    if (scroll.cursorId != mCursorId)
        SetCursor(scroll.cursorId);
    // Sent from inside the dead zone too: a mouse that returns to the press point has to switch
    // the scroll off, or the last direction sent would stand.
    if (cIVYRView3DWin* view = GetView())
        view->SetScroll(scroll.on, scroll.on ? scroll.angle : 0.0f, scroll.speed);
    return false;
}

void cVYRViewScrollDragControl::BeginDrag(Sint32 x, Sint32 y)
{
    mPressX = x;
    mPressY = y;
    if (mpIndicatorImage)
        return;
    cKWRefPtr<cIKWBitmap> image;
    image.Attach(LoadLayoutImage(kIndicatorGroup, kIndicatorInstance));
    if (!image)
        return;
    // Stored before the window exists, so a failure further down is not tried again until Shutdown
    // drops the image.
    mpIndicatorImage = image;
    image->SetColorKey(image->MakeColor(255, 0, 255));
    KWRect bounds;
    image->GetBounds(bounds);
    const Sint32 halfWidth = (bounds.right - bounds.left) / 2;
    const Sint32 halfHeight = (bounds.bottom - bounds.top) / 2;
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cIKWWin* window = GetCursorWin();
    cKWRefPtr<cIKWWinBMP> picture;
    if (builder)
        picture.Attach(builder->CreateBMP(kVYRScrollDragIndicatorID, image.get(), true));
    cIKWWin* indicator = picture ? picture->GetWindow() : nullptr;
    if (!indicator)
        return;
    // Centres the picture on the press point: bounds of 0 to 32 on both axes and a press at (100,
    // 60) give an area from (84, 44) to (116, 76).
    indicator->SetArea(bounds.left + x - halfWidth, bounds.top + y - halfHeight,
                       bounds.right + x - halfWidth, bounds.bottom + y - halfHeight);
    indicator->SetFlag(kKWWinFlagEnabled, false);
    indicator->SetFlag(kKWWinFlagAlphaBlend, true);
    indicator->Show();
    if (!window || !window->AddChild(indicator))
    {
        // Without a parent the indicator is out of reach of _EndScroll, which searches the
        // children of the cursor window, so it is destroyed here.
        if (cIKWWinMgr* manager = indicator->GetWinMgr())
            manager->DestroyWindow(indicator);
        return;
    }
    window->BringChildToFront(indicator);
}
