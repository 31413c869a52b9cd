/*
 * Carries out the city view's camera, filter and level changes, keeps its input controls, and
 * shows its tool tips, cost label and view tags. Camera changes go through the renderer, and a
 * successful one engages the camera hold. Filter and level changes are framed by a message before
 * and one after. Controls are initialised before they are activated and deactivated before they
 * are shut down, with a reference held meanwhile. The tip and the cost label share the cursor
 * position and the cost state, so a change of price or label mode can also redraw the tip.
 */
#include "app/VYRServiceCache.h"
#include "app/cVYRPreferences.h"
#include "city/VYRCityGlobals.h"
#include "city/VYROccupantRules.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantFilter.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRViewCamera.h"
#include "gameui/cVYRViewInputControl.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "gfx/2d/cIKWBitmapTint.h"
#include "networks/cIVYRNetworkManager.h"
#include "render/cIVYR3DRender.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/models/cIVYRModelDrawable.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cIKWLanguage.h"

#include <algorithm>
#include <cmath>

// The camera

bool cVYRView3DWin::SetZoom(Sint32 level)
{
    // std::clamp is undefined when its upper bound lies below the lower one, so the upper bound is
    // raised: with a range of 3 to 2 each level becomes 3.
    level = std::clamp(level, mMinZoom, std::max(mMinZoom, mMaxZoom));
    if (!mRenderer || !mRenderer->SetZoom(level))
        return false;
    _EngageCameraHold();
    return true;
}

bool cVYRView3DWin::ZoomIn()
{
    // The view's own range is tested first, so mMaxZoom holds whatever the renderer would accept.
    if (!CanZoomIn() || !mRenderer || !mRenderer->ZoomIn())
        return false;
    _EngageCameraHold();
    return true;
}

bool cVYRView3DWin::ZoomOut()
{
    if (!CanZoomOut() || !mRenderer || !mRenderer->ZoomOut())
        return false;
    _EngageCameraHold();
    return true;
}

bool cVYRView3DWin::_ClosestZoomAllowed()
{
    const cVYRPreferences* preferences = VYRGetCachedPreferences();
    // Without preferences the closest zoom counts as allowed.
    return !preferences || preferences->GetClosestZoom();
}

bool cVYRView3DWin::SetZoomRange(Sint32 minimum, Sint32 maximum)
{
    // A maximum of 5 or more becomes 5, or 4 when the preference rules out the closest zoom; 3
    // passes unchanged. The preference is read here, at the time of the call.
    if (maximum >= 5)
        maximum = _ClosestZoomAllowed() ? 5 : 4;
    mMinZoom = minimum;
    mMaxZoom = maximum;
    // The new limits are stored before this point because SetZoom clamps to them. At zoom 5, a new
    // range of 1 to 4 moves the camera to 4.
    const Sint32 current = static_cast<Sint32>(GetZoom());
    if (mCameraControl && current < mMinZoom)
        SetZoom(mMinZoom);
    else if (mCameraControl && current > mMaxZoom)
        SetZoom(mMaxZoom);
    return true;
}

Uint32 cVYRView3DWin::GetZoom() const
{
    // A negative zoom is raised to 0 before the cast, since -1 would turn into 4294967295.
    return mCameraControl ? static_cast<Uint32>(std::max(mCameraControl->GetZoom(), 0)) : 0;
}

bool cVYRView3DWin::CanZoomIn() const
{
    // Compared as signed values: against an unsigned zoom, a negative limit would turn into a huge
    // number.
    return static_cast<Sint32>(GetZoom()) < mMaxZoom;
}

bool cVYRView3DWin::CanZoomOut() const
{
    return static_cast<Sint32>(GetZoom()) > mMinZoom;
}

Uint32 cVYRView3DWin::GetCameraRotation() const
{
    // Only the low two bits count, so the answer lies in 0 to 3; a stored 5 reads as 1.
    return mCameraControl ? static_cast<Uint32>(mCameraControl->rotation & 3) : 0;
}

bool cVYRView3DWin::SetRotation(Sint32 rotation)
{
    if (!mRenderer || !mRenderer->SetRotation(rotation))
        return false;
    _EngageCameraHold();
    return true;
}

bool cVYRView3DWin::RotateNext()
{
    if (!mRenderer || !mRenderer->RotateNext())
        return false;
    _EngageCameraHold();
    return true;
}

bool cVYRView3DWin::RotatePrevious()
{
    if (!mRenderer || !mRenderer->RotatePrevious())
        return false;
    _EngageCameraHold();
    return true;
}

bool cVYRView3DWin::SetZoomAndRotation(Sint32 level, Sint32 rotation)
{
    // The level is clamped as in SetZoom, while the rotation goes to the renderer as given.
    level = std::clamp(level, mMinZoom, std::max(mMinZoom, mMaxZoom));
    if (!mRenderer || !mRenderer->SetZoomAndRotation(level, rotation))
        return false;
    _EngageCameraHold();
    return true;
}

// Filter and level

void cVYRView3DWin::_SendViewMessage(Uint32 type, const void* word1, const void* word2,
                                     cIKWUnknown* object1, cIKWUnknown* object2)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message = server ? KWCreateMessage(type) : nullptr;
    if (!message)
        return;
    // The data words are addresses of the caller's local variables, so a receiver must copy the
    // values it wants to keep.
    message->SetDataPointer(1, word1);
    message->SetDataPointer(2, word2);
    message->SetObject(1, object1);
    message->SetObject(2, object2);
    server->Send(message.get());
}

bool cVYRView3DWin::SetViewFilter(const cKWRefPtr<cIVYROccupantFilter>& filter)
{
    // Both filters are held in locals until the second message is out. The argument may refer to a
    // member that a receiver changes meanwhile, and the old filter may have no other holder once
    // mViewFilter is replaced.
    const cKWRefPtr<cIVYROccupantFilter> old = mViewFilter;
    const cKWRefPtr<cIVYROccupantFilter> next = filter;
    // The receivers take the filters from the object slots, which the message holds.
    _SendViewMessage(kVYRMessagePreViewFilterChange, &old, &next, old.get(), next.get());
    // The first message goes out while mViewFilter is still the old one, and both are sent even
    // when the filter stays the same.
    if (next.get() != mViewFilter.get())
        mViewFilter = next;
    _SendViewMessage(kVYRMessagePostViewFilterChange, &old, &next, old.get(), next.get());
    return true;
}

void cVYRView3DWin::SetViewLevel(const Uint32& level)
{
    if (level == mViewLevel)
        return;
    // Both values are copied before the member changes, because level may be a reference to
    // mViewLevel itself.
    const Uint32 old = mViewLevel;
    const Uint32 next = level;
    // Receivers of either message already see the new level.
    mViewLevel = next;
    _SendViewMessage(kVYRMessagePreViewLevelChange, &old, &next);
    // Done between the two messages, so a receiver of the second finds the ground and the filter
    // already switched. The filter's own pair of messages falls in between.
    _ShowPlumbingLevel(next == kVYRViewLevelPlumbing);
    _SendViewMessage(kVYRMessagePostViewLevelChange, &old, &next);
}

void cVYRView3DWin::_ShowPlumbingLevel(bool shown)
{
    // The ground shows the water service and the pipes' cells; the water surface goes.
    if (auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain))
        terrain->SetUndergroundView(shown);
    // A set mpSurfaceViewFilter marks that the pipe filter is in place, so a repeated call does
    // not store the pipe filter over the surface one.
    if (shown && !mpSurfaceViewFilter)
    {
        auto* networks =
            VYRGetCachedCitySubsystemAs<cIVYRNetworkManager>(kVYRSubsystemNetworkManager);
        const cKWRefPtr<cIVYROccupantFilter> pipes(networks ? networks->CreatePipeFilter()
                                                            : nullptr);
        if (pipes)
        {
            // The filter of the surface comes back when the view leaves the pipes.
            mpSurfaceViewFilter = mViewFilter ? mViewFilter : pipes;
            SetViewFilter(pipes);
        }
    }
    else if (!shown && mpSurfaceViewFilter)
    {
        // Moved to a local and cleared before the filter changes, so code run by the filter
        // messages finds the pipes already left.
        const cKWRefPtr<cIVYROccupantFilter> surface = mpSurfaceViewFilter;
        mpSurfaceViewFilter.Reset();
        if (surface != mViewFilter)
            SetViewFilter(surface);
    }
    if (mRenderer)
        mRenderer->RedrawAll();
}

void cVYRView3DWin::SetViewLevelValue(Uint32 level)
{
    if (level != mViewLevel)
        SetViewLevel(level);
}

// Both numbers must match: the first kind with a different subKind still answers the surface
// level.
Uint32 cVYRView3DWin::ViewLevelWantedBy(Uint32 kind, Uint32 subKind)
{
    if (kind == 0x4a2b2467 && subKind == 0x299237bf)
        return kVYRViewLevelSubway;
    if (kind == 0x4a2b2467 && subKind == 0x2992f72c)
        return kVYRViewLevelPlumbing;
    return kVYRViewLevelSurface;
}

bool cVYRView3DWin::ToolWantsOtherViewLevel(Uint32 kind, Uint32 subKind) const
{
    // Also true for a surface tool while the view is on the subway or plumbing level.
    return ViewLevelWantedBy(kind, subKind) != mViewLevel;
}

// The input-control stack

cVYRViewInputControl* cVYRView3DWin::GetCurrentInputControl() const
{
    // The pointer carries no reference of its own; code that goes on using it after the stack may
    // have changed must hold one, as PushInputControl does.
    return mInputControls.empty() ? nullptr : mInputControls.back().get();
}

namespace
{

// The change message holds both controls for as long as it lives.
class cChangeInputControlMessage final : public cKWMessage
{
public:
    cChangeInputControlMessage(cVYRViewInputControl* previous, cVYRViewInputControl* next)
        : cKWMessage(kVYRMessageChangeInputControl), mNext(next)
    {
        // The slots are numbered differently: the previous control is data word 1 but object 2,
        // the next one data word 2 but object 3.
        SetDataPointer(1, previous);
        SetDataPointer(2, next);
        SetObject(2, previous);
        SetObject(3, next);
    }

private:
    cKWRefPtr<cVYRViewInputControl> mNext;
};

} // namespace

void cVYRView3DWin::_PostChangeInputControl(cVYRViewInputControl* previous,
                                            cVYRViewInputControl* next)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    const cKWRefPtr<cKWMessage> message(new cChangeInputControlMessage(previous, next));
    // Posted, where the other messages here are sent; the control it names may have left the stack
    // before the message is let go.
    server->Post(message.get(), false);
}

void cVYRView3DWin::_ShowControlCursor(cVYRViewInputControl* control)
{
    cIKWCursorManager* cursors = GetWinMgr() ? GetWinMgr()->GetCursorManager() : nullptr;
    if (!control)
    {
        // With no control left the view shows its own cursor; without one in the set the
        // window falls back to the arrow.
        SetCursor(cursors ? cursors->FindCursor(mViewCursorId) : nullptr, true);
        return;
    }
    // The control's object is first asked for the cursor interface, then compared with the set's
    // cursor of the same id. If neither fits, face stays null and the window is given no cursor.
    cIKWCursor* face = nullptr;
    if (cIKWUnknown* object = control->GetCursorObject())
    {
        cKWRefPtr<cIKWCursor> queried;
        if (KWQuery(object, kKWCursorIID, queried.AsOutParam()))
            face = queried.get();
        // A cursor of the set may answer no interface: it is known by the control's id.
        else if (cursors && control->GetCursorID() != 0 &&
                 static_cast<cIKWUnknown*>(cursors->FindCursor(control->GetCursorID())) == object)
            face = cursors->FindCursor(control->GetCursorID());
    }
    SetCursor(face, true);
}

bool cVYRView3DWin::PushInputControl(cVYRViewInputControl* control, Uint32 mode)
{
    // Held before the pops below, since the control being pushed may be the very one they take off
    // the stack.
    const cKWRefPtr<cVYRViewInputControl> held(control);
    if (control)
        control->SetCursorWindow(this);
    const cKWRefPtr<cVYRViewInputControl> current(GetCurrentInputControl());
    _PostChangeInputControl(current.get(), control);
    // Mode 1 replaces the top control, mode 2 replaces the whole stack, and with other values the
    // new control covers the present top.
    if (mode == 1)
        PopInputControl(false);
    else if (mode == 2)
        PopAllInputControls(false);
    // Whichever control is on top after the pops is told that the mouse left and that it is
    // inactive, before the new one starts.
    if (cVYRViewInputControl* top = GetCurrentInputControl())
    {
        top->OnMouseLeave();
        top->OnDeactivate();
    }
    // A null control, or one whose Init fails, is not pushed, but the pops above stand: null with
    // mode 2 just empties the stack.
    if (control && control->Init())
    {
        mInputControls.push_back(held);
        // Activated after the push, so the control already is the current one when its own code
        // runs.
        control->OnActivate();
        if (control->GetCursorObject())
            _ShowControlCursor(control);
    }
    return true;
}

bool cVYRView3DWin::PopInputControl(bool quiet)
{
    if (mInputControls.empty())
        return false;
    // The capture is given up with the control, so the next one does not inherit a drag it never
    // began.
    if (HasMouseCapture())
        ReleaseMouseCapture();
    // The stack may hold the last reference, so this one keeps the control alive through the two
    // calls after the removal.
    const cKWRefPtr<cVYRViewInputControl> popped = mInputControls.back();
    mInputControls.pop_back();
    popped->OnDeactivate();
    popped->Shutdown();
    // A quiet pop leaves the cursor as it is and posts nothing. Otherwise the cursor is updated
    // even for an empty stack, but a message is posted only if a control remains.
    if (!quiet)
    {
        cVYRViewInputControl* top = GetCurrentInputControl();
        _ShowControlCursor(top);
        if (top)
            _PostChangeInputControl(popped.get(), top);
    }
    return true;
}

void cVYRView3DWin::PopAllInputControls(bool quiet)
{
    // Ends when a pop finds the stack empty, so a control pushed by a closing one is popped too.
    // Popping three controls aloud posts two messages, as the last uncovers nothing.
    while (PopInputControl(quiet))
    {
    }
}

bool cVYRView3DWin::AddSecondaryInputControl(cVYRViewInputControl* control)
{
    const cKWRefPtr<cVYRViewInputControl> held(control);
    if (control)
        control->SetCursorWindow(this);
    // A secondary control covers nothing: no other control is deactivated, no change message is
    // posted and the cursor stays.
    if (control && control->Init())
    {
        mSecondaryInputControls.push_back(held);
        control->OnActivate();
    }
    return true;
}

bool cVYRView3DWin::RemoveSecondaryInputControl(cVYRViewInputControl* control)
{
    bool found = false;
    // The search goes on after a match, because adding does not check for duplicates and one
    // control may be listed more than once.
    for (auto it = mSecondaryInputControls.begin(); it != mSecondaryInputControls.end();)
    {
        if (it->get() != control)
        {
            ++it;
            continue;
        }
        const cKWRefPtr<cVYRViewInputControl> held = *it;
        it = mSecondaryInputControls.erase(it);
        held->OnDeactivate();
        held->Shutdown();
        found = true;
    }
    return found;
}

bool cVYRView3DWin::RemoveAllSecondaryInputControls()
{
    while (!mSecondaryInputControls.empty())
    {
        // The last entry is read afresh on each turn, so a control that alters the list while it
        // closes does not upset the loop.
        const cKWRefPtr<cVYRViewInputControl> held = mSecondaryInputControls.back();
        mSecondaryInputControls.pop_back();
        held->OnDeactivate();
        held->Shutdown();
    }
    return true;
}

void cVYRView3DWin::_ResetInputControls()
{
    // Waiting messages are dropped before the controls close, and the stack is popped quietly,
    // with no cursor change or message for each control.
    mDeferredMessages.clear();
    PopAllInputControls(true);
    RemoveAllSecondaryInputControls();
}

// Picks

bool cVYRView3DWin::PickWorldPoint(Sint32 x, Sint32 y, Float32 (&point)[3], Uint32 flags)
{
    // Cleared first, so the point is defined even when there is no renderer to ask.
    point[0] = point[1] = point[2] = 0.0f;
    return mRenderer &&
           mRenderer->PickTerrainAtScreen(x, y, point, true, static_cast<Sint32>(flags));
}

bool cVYRView3DWin::PickAtHeight(Sint32 x, Sint32 y, Float32 height, Float32 (&point)[3])
{
    point[0] = point[1] = point[2] = 0.0f;
    if (!mRenderer || !mRenderer->PickGroundAtScreen(x, y, point, 0))
        return false;
    // Only the height is replaced; x and z stay those of the ground under the cursor. A hit at
    // (120, 30, 80) with height 50 gives (120, 50, 80).
    point[1] = height;
    return true;
}

bool cVYRView3DWin::PickOccupant(Sint32 x, Sint32 y, cIVYROccupantFilter* filter,
                                 cIVYROccupant** out)
{
    if (!out)
        return false;
    *out = nullptr;
    cKWRefPtr<cIVYRModelDrawable> hit;
    if (!mRenderer || !mRenderer->PickObjectAtScreen(x, y, filter, hit) || !hit)
        return false;
    // A model drawn for an occupant stands for it through its associated object; an occupant
    // that draws itself answers for itself.
    cIKWUnknown* owner = hit->GetAssociatedObject();
    // The query's answer and the pointer are both tested, so a return of true comes with an
    // occupant in *out.
    if (owner && owner->QueryInterface(kVYROccupantIID, reinterpret_cast<void**>(out)) && *out)
        return true;
    *out = nullptr;
    return hit->QueryInterface(kVYROccupantIID, reinterpret_cast<void**>(out)) && *out;
}

// Tool tips

void cVYRView3DWin::SetToolTip(Uint32 id, Uint32 priority, const cIKWString* title,
                               const cIKWString* body, Uint32 mode)
{
    const auto empty = [](const cIKWString* text) { return !text || text->Strlen() == 0; };
    // Setting a tip with neither title nor body removes it; null and zero length count alike.
    if (empty(title) && empty(body))
    {
        RemoveToolTip(id);
        return;
    }
    // Both texts are emptied first, so a null title or body clears the old one instead of leaving
    // it.
    const auto setTexts = [title, body, mode](sToolTip& tip) {
        tip.title.FromChar("");
        tip.body.FromChar("");
        if (title)
            tip.title.Copy(*title);
        if (body)
            tip.body.Copy(*body);
        tip.mode = mode;
    };
    // A known id keeps its priority and its place.
    auto known = std::find_if(mToolTips.begin(), mToolTips.end(),
                              [id](const sToolTip& tip) { return tip.id == id; });
    if (known != mToolTips.end())
        setTexts(*known);
    else
    {
        sToolTip tip;
        tip.id = id;
        tip.priority = priority;
        setTexts(tip);
        // Before the first entry of the same or a lower priority: the newest of equals leads.
        auto at =
            std::find_if(mToolTips.begin(), mToolTips.end(),
                         [priority](const sToolTip& other) { return other.priority <= priority; });
        // With priorities 9, 5, 5, 2 in the list, a new 5 goes in right after the 9, and a new 1
        // goes to the end. The front entry therefore has the highest priority, and it is the one
        // shown.
        mToolTips.insert(at, std::move(tip));
    }
    _RefreshToolTip();
}

void cVYRView3DWin::RemoveToolTip(Uint32 id)
{
    mToolTips.remove_if([id](const sToolTip& tip) { return tip.id == id; });
    // If the front tip was removed, the next one takes its place; with none left the window hides.
    _RefreshToolTip();
}

void cVYRView3DWin::_RefreshToolTip()
{
    if (!mCommonWindow)
        return;
    if (mToolTips.empty())
    {
        mCommonWindow->Hide();
        return;
    }
    const sToolTip& tip = mToolTips.front();
    mCommonWindow->SetTitle(tip.title);
    // The price goes under the tip's own text while the cost label shows it: a path refused
    // has none, and the amount another tool left behind is not this one's.
    if (tip.mode == 1 && mCostMode != 0)
    {
        cPXString amount;
        _FormatCostAmount(amount);
        cPXString body(tip.body);
        // The line break goes in only between two texts, so a tip without a body shows the amount
        // alone.
        if (body.Strlen() != 0)
            body.Append("\n");
        body.Append(amount);
        mCommonWindow->SetText(body);
    }
    else
        mCommonWindow->SetText(tip.body);
    // A window already on screen keeps its place; _MoveToolTip moves it with the cursor.
    if (mCommonWindow->IsVisible())
        return;
    // The last known cursor position serves when there is no window manager to ask for the present
    // one.
    Sint32 x = mCursor[0];
    Sint32 y = mCursor[1];
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->GetCursorPosInWindow(this, x, y);
    mCommonWindow->SetAnchor({x, y});
    mCommonWindow->Show();
    // The window is sortable only while it is raised; the flag is cleared again straight after.
    mCommonWindow->SetFlag(kKWWinFlagSortable, true);
    mCommonWindow->BringToFront();
    mCommonWindow->SetFlag(kKWWinFlagSortable, false);
}

void cVYRView3DWin::_FormatCostAmount(cPXString& out) const
{
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    const cIKWLanguage* language =
        languages ? languages->GetLanguageSettings(languages->GetCurrentLanguage()) : nullptr;
    // Without a language, or if it cannot format the sum, the bare number follows the sign: 1250
    // becomes §1250.
    if (!language || !language->FormatMoney(Sint64(mCostAmount), out, cPXString("\u00a7")))
        out.Sprintf("\u00a7%u", mCostAmount);
}

void cVYRView3DWin::_MoveToolTip()
{
    if (mCommonWindow && mCommonWindow->IsVisible())
        mCommonWindow->SetAnchor({mCursor[0], mCursor[1]});
}

// Cost label

void cVYRView3DWin::ShowCostLabel(Uint32 amount, Uint32 cost)
{
    // amount is the figure shown, while cost is what the funds are tested against. With no budget
    // the funds count as 0, so a positive cost is beyond them. With funds of 500, a cost of 500
    // can be paid and 501 cannot.
    const auto* budget =
        VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    const Sint64 funds = budget ? budget->GetTotalFunds() : 0;
    // Nothing is beyond the funds that costs nothing, even in debt.
    const bool beyondFunds = cost > 0 && (funds < 0 || static_cast<Sint64>(cost) > funds);
    const Uint32 colourState = beyondFunds ? 1 : 0;
    mCostRemainingMs = 0.0f;
    // A label already showing this amount in this colour state needs no redraw.
    if (mCostMode == 1 && mCostColourState == colourState && mCostAmount == amount)
        return;
    // Worked out before mCostMode and mCostAmount are overwritten. Coming from a frozen label with
    // the same amount, the tip already shows the right price and is left alone.
    const bool priceChanged = mCostMode == 0 || mCostAmount != amount;
    // Mode 0 means no label, 1 a label that follows the cursor, 2 a frozen one that rises and
    // fades.
    mCostMode = 1;
    mCostColourState = colourState;
    mCostAmount = amount;
    mCost = cost;
    _DrawCostLabel();
    if (priceChanged)
        _RefreshToolTip();
    if (!mOverlaySurface || !mOverlayPicture)
        return;
    // A price the city can pay shows half see-through, one beyond the funds solid.
    cKWRefPtr<cIKWBitmapTint> tint;
    if (mOverlaySurface->QueryInterface(kKWBitmapTintIID, tint.AsPPVoid()) && tint)
        tint->SetTint(255, 255, 255, beyondFunds ? 255 : 150);
    // Undoes the fade a frozen label may have left on the picture. The label is then placed before
    // it is shown, so it does not appear at its old spot.
    mOverlayPicture->SetAlpha(true, 1.0f);
    _PlaceCostLabel();
    mOverlayPicture->GetWindow()->Show();
}

void cVYRView3DWin::FreezeCostLabel(bool on)
{
    if (on)
    {
        mCostMode = 2;
        mCostColourState = 2;
        // The rise starts from the label's last place; from here on the cursor no longer moves it.
        mCostFrozenPosition[0] = mCostPosition[0];
        mCostFrozenPosition[1] = mCostPosition[1];
        mCostRemainingMs = 1500.0f;
        _DrawCostLabel();
        return;
    }
    mCostRemainingMs = 0.0f;
    // Noted before the mode is cleared: a tip that carried the price must be drawn again without
    // it, and with no label before there is nothing to take out.
    const bool wasShown = mCostMode != 0;
    mCostMode = 0;
    if (mOverlayPicture)
        mOverlayPicture->GetWindow()->Hide();
    if (wasShown)
        _RefreshToolTip();
}

void cVYRView3DWin::MoveToolTipToWorldPoint(const Float32 (&point)[3])
{
    const cIVYRViewCamera* camera = GetCamera();
    Float32 screen[2] = {0.0f, 0.0f};
    if (!camera || !camera->ProjectToScreen(point, screen))
        return;
    // Rounded to the nearest pixel, so 99.6 becomes 100. Both places are written, so the point
    // holds for a following label and a frozen one alike.
    mCostPosition[0] = mCostFrozenPosition[0] = static_cast<Sint32>(std::lround(screen[0]));
    mCostPosition[1] = mCostFrozenPosition[1] = static_cast<Sint32>(std::lround(screen[1]));
    // The place stands for the cursor: the tip points at it too.
    mCursor[0] = mCostPosition[0];
    mCursor[1] = mCostPosition[1];
    _MoveToolTip();
    // A frozen label goes through _PlaceCostLabel, which adds the rise and fade for the time left;
    // a following one is put straight at the point.
    if (mCostMode == 2)
        _PlaceCostLabel();
    else if (mCostMode == 1 && mOverlayPicture)
        _SetCostLabelArea(mCostPosition[0], mCostPosition[1]);
}

void cVYRView3DWin::_UpdateCostLabel(Float32 dt)
{
    if (mCostMode == 2)
    {
        // dt is in seconds and the remainder in milliseconds: a step of 0.016 takes off 16 of the
        // 1500.
        mCostRemainingMs -= dt * 1000.0f;
        if (mCostRemainingMs <= 0.0f)
        {
            FreezeCostLabel(false);
            return;
        }
    }
    _PlaceCostLabel();
}

void cVYRView3DWin::_PlaceCostLabel()
{
    if (mCostMode == 0 || !mOverlayPicture)
        return;
    Sint32 x = mCostPosition[0];
    Sint32 y = mCostPosition[1];
    if (mCostMode == 1)
    {
        // The cursor position is also kept as the label's, which is where FreezeCostLabel starts
        // the rise.
        x = mCostPosition[0] = mCursor[0];
        y = mCostPosition[1] = mCursor[1];
    }
    else
    {
        // A frozen label rises from where it froze as it fades.
        x = mCostFrozenPosition[0];
        // The rise is 0.1333 pixels for each millisecond passed: 100 pixels with 750 ms left, 200
        // at the end.
        y = mCostFrozenPosition[1] -
            static_cast<Sint32>((1500.0f - mCostRemainingMs) * 0.13333334f);
        // The fade runs from 255 at 1500 ms down to 0: with 750 ms left it is 127, an alpha of
        // about 0.5. The clamp keeps it within a byte's range.
        const auto alpha = static_cast<Sint32>(mCostRemainingMs * 0.17f);
        mOverlayPicture->SetAlpha(true, static_cast<Float32>(std::clamp(alpha, 0, 255)) / 255.0f);
    }
    _SetCostLabelArea(x, y);
}

void cVYRView3DWin::_SetCostLabelArea(Sint32 x, Sint32 y)
{
    // The caller must have tested mOverlayPicture. The label's right edge lies 15 pixels left of
    // the point and its top 15 above it: for a 60 by 20 text at (400, 300) the area runs from
    // (325, 285) to (385, 305).
    const Sint32 width = mCostTextArea.right - mCostTextArea.left;
    const Sint32 height = mCostTextArea.bottom - mCostTextArea.top;
    const Sint32 right = x - 15;
    const Sint32 top = y - 15;
    mOverlayPicture->GetWindow()->SetArea(right - width, top, right, top + height);
}

// View tags

bool cVYRView3DWin::HasViewTag(Uint32 tag) const
{
    return mViewTags.count(tag) != 0;
}

void cVYRView3DWin::AddViewTag(Uint32 tag)
{
    // The map counts how often a tag was added, with a new entry starting at 0, so only the first
    // addition is announced.
    if (++mViewTags[tag] != 1)
        return;
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message =
        server ? KWCreateMessage(kVYRMessageViewConditionChanged) : nullptr;
    if (!message)
        return;
    // Word 1 carries the tag, word 2 is 1 when the tag appears and 0 when it goes.
    message->SetData(1, tag);
    message->SetData(2, 1);
    server->Send(message.get());
}

void cVYRView3DWin::RemoveViewTag(Uint32 tag)
{
    const auto it = mViewTags.find(tag);
    if (it == mViewTags.end())
        return;
    // Each addition needs its own removal: a tag added twice stays after the first removal and
    // goes, with a message, at the second.
    if (it->second > 1)
    {
        --it->second;
        return;
    }
    // Erased before the message is sent, so a receiver that calls HasViewTag already gets false.
    mViewTags.erase(it);
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message =
        server ? KWCreateMessage(kVYRMessageViewConditionChanged) : nullptr;
    if (!message)
        return;
    message->SetData(1, tag);
    message->SetData(2, 0);
    server->Send(message.get());
}

void cVYRView3DWin::SetOptionalValueA(Uint32 value)
{
    mOptionalValueA = value;
    // The flag tells a value set to 0 from one never set.
    mOptionalValueASet = true;
}

void cVYRView3DWin::SetOptionalValueB(Uint32 value)
{
    mOptionalValueB = value;
    mOptionalValueBSet = true;
}
