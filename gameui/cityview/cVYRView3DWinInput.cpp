/*
 * Offers the city view's key and mouse events to its input controls and turns edge and key
 * directions into camera scrolling. The control stack and the secondary controls are both walked
 * from the newest back, but which goes first, and whether a taker ends the walk, differs by event.
 * A running tutorial can refuse left button events and moves before a control sees them. Edge and
 * key directions meet in _EvaluateScroll, which drives the scroll through SetScroll or lets it
 * wind down through BeginScrollStop.
 */
#include "advisors/cIVYRTutorialSystem.h"
#include "app/VYRServiceCache.h"
#include "app/cVYRPreferences.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/cVYRViewInputControl.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gameui/tools/cVYRViewScrollDragControl.h"
#include "render/cIVYR3DRender.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/models/cIVYRModelDrawable.h"
#include "terrain/cITRNTerrain.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace
{

constexpr Uint32 kView3DModifierBits = 0x7;
// Compared strictly on each axis: from an anchor of 100, x = 103 still counts as a click and 104
// as a drag.
constexpr Sint32 kView3DDragThreshold = 3;
constexpr Uint32 kView3DEscapeKey = 27;

} // namespace

// Walks

template <class F>
bool cVYRView3DWin::_WalkStack(F call)
{
    // A copy, each control held: a handler may change the stack it is called from.
    const std::vector<cKWRefPtr<cVYRViewInputControl>> controls = mInputControls;
    // The top of the stack is the back of the vector, so a lower control hears only what those
    // above it refused.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if (call(**it))
            return true;
    return false;
}

// With all false the first taker ends the walk; with all true the rest still hear the event, and
// the result tells whether one of them took it.
template <class F>
bool cVYRView3DWin::_WalkSecondary(F call, bool all)
{
    const std::vector<cKWRefPtr<cVYRViewInputControl>> controls = mSecondaryInputControls;
    bool taken = false;
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
    {
        if (call(**it))
        {
            taken = true;
            if (!all)
                return true;
        }
    }
    return taken;
}

// True lets the caller go on, with x and y as the filter left them. The code is -1 for a press, 0
// for a move and 1 for a release. edgeScroll is written only while a tutorial runs, so the caller
// must set it beforehand.
bool cVYRView3DWin::_TutorialAllows(Sint32& x, Sint32& y, Sint32 code, bool* edgeScroll)
{
    auto* tutorial = VYRGetCachedCitySubsystemAs<cIVYRTutorialSystem>(kVYRSubsystemTutorialSystem);
    if (!tutorial || !tutorial->IsTutorialRunning())
        return true;
    if (edgeScroll)
        *edgeScroll = tutorial->IsEdgeScrollAllowed();
    return tutorial->FilterCityPointer(x, y, code);
}

bool cVYRView3DWin::_EdgeScrollAllowed()
{
    const cVYRPreferences* preferences = VYRGetCachedPreferences();
    return !preferences || preferences->GetEdgeScrolling();
}

// Keys and characters

bool cVYRView3DWin::OnChar(Uint8 ch)
{
    // A character taken on the stack never reaches the secondary controls, whereas a key goes to
    // both groups.
    if (_WalkStack([ch](cVYRViewInputControl& c) { return c.OnChar(ch); }))
        return true;
    return _WalkSecondary([ch](cVYRViewInputControl& c) { return c.OnChar(ch); }, true);
}

bool cVYRView3DWin::OnKeyDown(Uint32 key, Uint32 modifiers)
{
    mMouseFlags = modifiers;
    // Escape takes an open item menu down first, as a click elsewhere would.
    if (key == kView3DEscapeKey && GetSecondModalPanel())
    {
        CloseSecondModalPanel();
        return true;
    }
    // Both walks run before the answers are joined: a direct || would skip the secondary controls
    // once the stack took the key.
    const bool stack =
        _WalkStack([&](cVYRViewInputControl& c) { return c.OnKeyDown(key, modifiers); });
    const bool secondary =
        _WalkSecondary([&](cVYRViewInputControl& c) { return c.OnKeyDown(key, modifiers); }, true);
    return stack || secondary;
}

bool cVYRView3DWin::OnKeyUp(Uint32 key, Uint32 modifiers)
{
    mMouseFlags = modifiers;
    const bool stack =
        _WalkStack([&](cVYRViewInputControl& c) { return c.OnKeyUp(key, modifiers); });
    const bool secondary =
        _WalkSecondary([&](cVYRViewInputControl& c) { return c.OnKeyUp(key, modifiers); }, true);
    return stack || secondary;
}

// Buttons

bool cVYRView3DWin::OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags)
{
    mMouseFlags = flags;
    if (!_TutorialAllows(x, y, -1, nullptr))
        return true;
    auto call = [&](cVYRViewInputControl& c) { return c.OnMouseDown(x, y, flags); };
    // Buttons go to the secondary controls first, and one taker there keeps the press from the
    // stack.
    if (!_WalkSecondary(call, false))
        _WalkStack(call);
    return true;
}

bool cVYRView3DWin::OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags)
{
    mMouseFlags = flags;
    // Taken before the walks, so the capture is held whichever control handles the press;
    // OnMouseUpR gives it back.
    CaptureMouse();
    auto call = [&](cVYRViewInputControl& c) { return c.OnRightMouseDown(x, y, flags); };
    if (_WalkSecondary(call, false) || _WalkStack(call))
        return true;
    mRightButtonAnchor[0] = x;
    mRightButtonAnchor[1] = y;
    mDragged = false;
    const cKWRefPtr<cVYRViewScrollDragControl> drag(new cVYRViewScrollDragControl());
    PushInputControl(drag.get(), 0);
    // PushInputControl answers true even when Init fails, so only the top of the stack tells
    // whether the drag control got in.
    if (GetCurrentInputControl() == drag.get())
        drag->BeginDrag(x, y);
    return true;
}

bool cVYRView3DWin::OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags)
{
    mMouseFlags = flags;
    // With edge scrolling on, the edge direction is already used up here, so this evaluation winds
    // the scroll down unless a key direction is held. It comes before the tutorial test, so a
    // refused release stops the scroll too.
    if (HasMouseCapture())
        if (cVYRViewInputControl* current = GetCurrentInputControl();
            current && !current->SuppressesEdgeScroll() && current->WantsEdgeScroll())
            _EvaluateScroll();
    if (!_TutorialAllows(x, y, 1, nullptr))
        return true;
    auto call = [&](cVYRViewInputControl& c) { return c.OnMouseUp(x, y, flags); };
    if (!_WalkSecondary(call, false))
        _WalkStack(call);
    return true;
}

bool cVYRView3DWin::OnMouseUpR(Sint32 x, Sint32 y, Uint32 flags)
{
    mMouseFlags = flags;
    if (HasMouseCapture())
        ReleaseMouseCapture();
    // Only a right click that stayed within the threshold and has none of the low three flag bits
    // set moves the camera.
    if (!mDragged && (flags & kView3DModifierBits) == 0)
        _CentreOnCursor(x, y);
    auto call = [&](cVYRViewInputControl& c) { return c.OnRightMouseUp(x, y, flags); };
    if (!_WalkSecondary(call, false))
        _WalkStack(call);
    return true;
}

void cVYRView3DWin::_CentreOnCursor(Sint32 x, Sint32 y)
{
    if (!mRenderer || !mCameraControl)
        return;
    // An object under the cursor is centred at the ground height under it, so the camera does
    // not aim at its roof; otherwise the ground point under the cursor.
    cKWRefPtr<cIVYRModelDrawable> object;
    if (mRenderer->PickObjectAtScreen(x, y, mViewFilter.get(), object) && object)
    {
        cVYRModelTransform transform;
        object->GetTransform(transform);
        Vec3 target{transform.translation[0], transform.translation[1], transform.translation[2]};
        // Without a terrain the object's own height stays in the target.
        if (const cITRNTerrain* terrain =
                VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain))
            target.y = terrain->GetAltitude(target.x, target.z);
        mCameraControl->SetTarget(target);
        return;
    }
    Float32 point[3] = {0.0f, 0.0f, 0.0f};
    if (PickWorldPoint(x, y, point, 0))
        mCameraControl->SetTarget(Vec3{point[0], point[1], point[2]});
}

// Moves and the wheel

bool cVYRView3DWin::OnMouseMove(Sint32 x, Sint32 y, Uint32 flags)
{
    mMouseFlags = flags;
    bool tutorialEdgeScroll = true;
    if (!_TutorialAllows(x, y, 0, &tutorialEdgeScroll))
        return true;
    // The flag stays set until a right press clears it, so returning to the anchor does not turn a
    // drag back into a click.
    if (std::abs(x - mRightButtonAnchor[0]) > kView3DDragThreshold ||
        std::abs(y - mRightButtonAnchor[1]) > kView3DDragThreshold)
        mDragged = true;
    // Stored before the next two calls, which place the tip and the label from mCursor.
    mCursor[0] = x;
    mCursor[1] = y;
    _MoveToolTip();
    _PlaceCostLabel();
    auto call = [&](cVYRViewInputControl& c) { return c.OnMouseMove(x, y, flags); };
    _WalkSecondary(call, true);
    _WalkStack(call);

    if (!tutorialEdgeScroll || !_EdgeScrollAllowed())
    {
        mEdgeScroll[0] = mEdgeScroll[1] = 0;
        _EvaluateScroll();
        return true;
    }
    // Read after the walks, since a handler may have changed the stack.
    cVYRViewInputControl* current = GetCurrentInputControl();
    const bool modeTest = _GraphicsModeAllowsEdgeScroll();
    if ((!current || !current->SuppressesEdgeScroll()) &&
        (modeTest || !current || current->WantsEdgeScroll()))
    {
        const Sint32 width = GetWidth();
        const Sint32 height = GetHeight();
        // In a view 800 wide, x of 0 or 1 gives -1, 799 and beyond gives 1, and 2 to 798 gives 0.
        // A corner sets both axes and scrolls diagonally.
        mEdgeScroll[0] = x <= 1 ? -1 : (x >= width - 1 ? 1 : 0);
        mEdgeScroll[1] = y <= 1 ? -1 : (y >= height - 1 ? 1 : 0);
        _EvaluateScroll();
    }
    else if (!modeTest && (mEdgeScroll[0] != 0 || mEdgeScroll[1] != 0))
    {
        mEdgeScroll[0] = mEdgeScroll[1] = 0;
        _EvaluateScroll();
    }
    return true;
}

bool cVYRView3DWin::OnMouseWheel(Sint32 x, Sint32 y, Uint32 flags, Sint32 delta)
{
    mMouseFlags = flags;
    auto call = [&](cVYRViewInputControl& c) { return c.OnMouseWheel(x, y, flags, delta); };
    if (_WalkStack(call))
        return true;
    // The answer is dropped: a secondary control hears the wheel but cannot hold back the zoom.
    _WalkSecondary(call, true);
    if (delta < 1)
        ZoomOut();
    else
        ZoomIn();
    return true;
}

bool cVYRView3DWin::OnMouseLeave(cIKWWin*)
{
    OnMouseExitView();
    return true;
}

void cVYRView3DWin::OnMouseExitView()
{
    mEdgeScroll[0] = mEdgeScroll[1] = 0;
    _EvaluateScroll();
    mCursor[0] = -10000;
    mCursor[1] = -10000;
    // Nothing is hidden: the tip and the label go with the cursor, out of sight.
    _MoveToolTip();
    _PlaceCostLabel();
    // Of the stack only the top control is told, while the secondary controls are all told.
    if (cVYRViewInputControl* current = GetCurrentInputControl())
        current->OnMouseLeave();
    _WalkSecondary([](cVYRViewInputControl& c) { return c.OnMouseLeave(); }, true);
}

// Scrolling

void cVYRView3DWin::SetKeyScroll(Sint32 x, Sint32 y)
{
    // A key direction lasts until it is set again or stopped, unlike the edge direction, which
    // _EvaluateScroll uses up.
    mKeyScroll[0] = x;
    mKeyScroll[1] = y;
    _EvaluateScroll();
}

void cVYRView3DWin::SetScrollSpeeds(Float32 mouse, Float32 key)
{
    mMouseScrollSpeed = mouse;
    mKeyScrollSpeed = key;
}

void cVYRView3DWin::StopKeyScroll()
{
    mKeyScroll[0] = mKeyScroll[1] = 0;
    _EvaluateScroll();
}

void cVYRView3DWin::_EvaluateScroll()
{
    Sint32 direction[2] = {mEdgeScroll[0], mEdgeScroll[1]};
    // An edge direction serves one evaluation; the next move at the edge sets it again.
    if (_EdgeScrollAllowed())
        mEdgeScroll[0] = mEdgeScroll[1] = 0;
    // A key on one axis sets the speed for both. Edge (1, 0) with key (0, -1) scrolls towards (1,
    // -1) at the key speed.
    const bool keys = mKeyScroll[0] != 0 || mKeyScroll[1] != 0;
    for (int axis = 0; axis < 2; ++axis)
        if (mKeyScroll[axis] != 0)
            direction[axis] = mKeyScroll[axis];
    if (direction[0] == 0 && direction[1] == 0)
    {
        // A stop under way is left alone, so its step is not worked out again.
        if (!mScrollStopping)
            BeginScrollStop();
        return;
    }
    // Each zoom level adds a fifth: at zoom 3 the factor is 1.728, so a speed of 100 becomes
    // 172.8.
    const Float32 speed = (keys ? mKeyScrollSpeed : mMouseScrollSpeed) *
                          std::pow(1.2f, static_cast<Float32>(GetZoom()));
    Float32 angle =
        std::atan2(static_cast<Float32>(direction[1]), static_cast<Float32>(direction[0]));
    // atan2 answers from -pi to pi; direction (0, -1) gives about -1.57, which becomes 4.71.
    if (angle < 0.0f)
        angle += 2.0f * std::numbers::pi_v<Float32>;
    SetScroll(true, angle, speed);
}

Sint32 cVYRView3DWin::SetScroll(bool on, Float32 angle, Float32 speed)
{
    // The messages go out only when the state flips, so a change of direction or speed in
    // mid-scroll sends none.
    if (!mScrolling && on)
        _ScrollBegin();
    else if (mScrolling && !on)
        _ScrollEnd();
    mScrolling = on;
    mScrollAngle = angle;
    mScrollSpeed = speed;
    mScrollStopping = false;
    // Whole radians; an angle that is no number answers 0 rather than an undefined figure.
    return std::isfinite(angle) && std::fabs(angle) < 2147483520.0f ? static_cast<Sint32>(angle)
                                                                    : 0;
}

bool cVYRView3DWin::BeginScrollStop()
{
    if (!mScrolling)
        return true;
    // mScrolling stays true while the scroll winds down; the end message waits for
    // SetScroll(false).
    mScrollStopping = true;
    // A scaled stop follows the current speed: a factor of 0.5 at speed 172.8 gives a step of
    // 86.4, an unscaled one 0.5.
    mScrollStopStep = mScrollScaled ? mScrollSpeedFactor * mScrollSpeed : mScrollSpeedFactor;
    return true;
}

void cVYRView3DWin::_ScrollBegin()
{
    // With no server or message the scroll starts all the same, unannounced.
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        if (cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageMouseScrollBegin))
            server->Send(message.get());
    // No render setting is lowered while scrolling: nothing gives the switch or a scroll mode.
}

void cVYRView3DWin::_ScrollEnd()
{
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        if (cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageMouseScrollEnd))
            server->Send(message.get());
}
