/*
 * Turns mouse input in the 3D view into dispatch orders. The pylon in hand is the manager's
 * selected pylon, not a field of the tool, so handlers ask the manager for it; the tool itself
 * keeps the grab offset and the stored state that undoes a pick-up. A press picks a pylon up, sets
 * the held one down or sends a unit straight to the ground point, while a move drags the held
 * pylon or marks the one under the mouse. Dispatch messages refresh the tool tip's count, and a
 * change of input control cancels or resumes the tool.
 */
#include "gameui/tools/cVYRDispatchTool.h"

#include "advisors/cIVYRMyPell.h"
#include "automata/cIVYRAutomataManager.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPylonOccupant.h"
#include "framework/KWMessages.h"
#include "framework/cIKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "util/PXFormat.h"

#include <string>

namespace
{

// Init subscribes to this list and Shutdown unsubscribes from the same one. A type added here also
// needs a case in DoControlMessage, which otherwise returns false for it.
constexpr Uint32 kDispatchToolMessages[] = {
    kVYRMessageChangeInputControl, kMessageTypeDispatchBegin, kMessageTypeDispatchActive,
    kMessageTypeDispatchInactive,  kMessageTypeDispatchEnd,   kVYRMessageRemoveOccupant,
};

// The control a change message holds in the slot, or null; data words are never followed.
cKWRefPtr<cVYRViewInputControl> DispatchHeldControl(const cIKWMessage& message, Uint32 slot)
{
    cKWRefPtr<cVYRViewInputControl> control;
    if (!message.GetObject(slot, kVYRViewInputControlIID, control.AsPPVoid()))
        control.Reset();
    return control;
}

// Whether the world point lies on the occupant's cells, edges included.
bool DispatchOnCells(cIVYROccupant* occupant, const Float32 (&point)[3])
{
    const cIVYRCity* city = VYRGetCity();
    if (!occupant || !city)
        return false;
    // The cell rectangle is inclusive, so the far corner is taken from the next cell: cells 4,7 to
    // 5,7 span the world corners of 4,7 and 6,8. Height, point[1], plays no part.
    Sint32 rect[4] = {};
    occupant->GetCellRect(rect);
    Float32 x0 = 0.0f, z0 = 0.0f, x1 = 0.0f, z1 = 0.0f;
    city->CellToWorld(rect[0], rect[1], x0, z0);
    city->CellToWorld(rect[2] + 1, rect[3] + 1, x1, z1);
    return point[0] >= x0 && point[0] <= x1 && point[2] >= z0 && point[2] <= z1;
}

} // namespace

bool cVYRDispatchPylonFilter::IsOccupantTypeIncluded(Uint32 type)
{
    return type == kVYROccupantTypePylon;
}

bool cVYRDispatchPylonFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    cKWRefPtr<cIVYRPylonOccupant> pylon;
    // A dispatch's pylon stands for a unit of a home building; a fixed one does not move.
    if (!occupant || !IsOccupantTypeIncluded(occupant->GetOccupantType()) ||
        !occupant->QueryInterface(kVYRPylonOccupantIID, pylon.AsPPVoid()) || !pylon ||
        !pylon->GetTarget() || pylon->IsExcluded())
        return false;
    // A pylon without an owner is accepted; one whose owner answers to the My Pell interface is
    // left out.
    cIKWUnknown* owner = pylon->GetOwner();
    cKWRefPtr<cIKWUnknown> avatar;
    return !owner || !owner->QueryInterface(kVYRMyPellIID, avatar.AsPPVoid()) || !avatar;
}

cVYRDispatchTool::cVYRDispatchTool(Uint32 dispatchKind) : mKind(dispatchKind) {}

cVYRDispatchTool::~cVYRDispatchTool()
{
    if (IsInitialized())
        Shutdown();
}

bool cVYRDispatchTool::QueryInterface(Uint32 iid, void** out)
{
    // The message target is handed out for this interface, but the reference is counted on the
    // tool, which must outlive it.
    if (iid != kKWMessageTargetIID)
        return cVYRViewInputControl::QueryInterface(iid, out);
    *out = GetMessageTarget();
    AddRef();
    return true;
}

Uint32 cVYRDispatchTool::CursorForKind(Uint32 kind)
{
    switch (kind)
    {
        case 0:
        case 6:
            return kPoliceCursor;
        case 1:
        case 5:
            return kFireCursor;
        default:
            return kOtherCursor;
    }
}

cIVYRDispatchManager* cVYRDispatchTool::_Manager() const
{
    return VYRGetCachedCitySubsystemAs<cIVYRDispatchManager>(kVYRSubsystemDispatchManager);
}

cIVYRAutomataManager* cVYRDispatchTool::_Vehicles() const
{
    return VYRGetCachedCitySubsystemAs<cIVYRAutomataManager>(kVYRSubsystemVehicleManager);
}

// ---- Life cycle

bool cVYRDispatchTool::Init()
{
    if (IsInitialized())
        return true;
    mControlId = kVYRDispatchToolID;
    mCursorId = CursorForKind(mKind);
    // Kept apart from mCursorId so that OnMouseMove can go back to it after showing the pylon
    // cursor.
    mDispatchCursor = mCursorId;
    if (cIVYRDispatchManager* manager = _Manager())
        manager->ShowPylons(mKind);
    mClickTimer.SetUnit(cPXTimer::kMilliseconds);
    mClickTimer.Reset();
    if (!GetWindow())
        SetCursorWindow(VYRGetCachedView3DWin());
    if (!cVYRViewInputControl::Init())
        return false;
    // Subscribing waits for the base Init to succeed, so a failed Init leaves no notifications
    // behind.
    KWAddNotifications(kDispatchToolMessages, GetMessageTarget());
    mbActive = true;
    _RefreshToolTip();
    mpFilter = new cVYRDispatchPylonFilter();
    return true;
}

bool cVYRDispatchTool::Shutdown()
{
    if (!IsInitialized())
        return true;
    if (cIVYRView3DWin* view = GetView())
        view->RemoveToolTip(kToolTipId);
    KWRemoveNotifications(kDispatchToolMessages, GetMessageTarget());
    _EndHover();
    // A drag still under way is cancelled here: the pylon is restored and deselected before the
    // pylons are hidden, and no dispatch or recall is made.
    _PutBackHeldPylon();
    if (cIVYRDispatchManager* manager = _Manager())
        manager->HidePylons(mKind);
    mpFilter.Reset();
    return cVYRViewInputControl::Shutdown();
}

// ---- Helpers

void cVYRDispatchTool::_RefreshToolTip()
{
    cIVYRDispatchManager* manager = _Manager();
    const Uint32 free = manager ? manager->CountAvailableUnits(mKind) : 0;
    const cVYRLocalizedString format(kTextGroup, kFreeUnitsFormat, false);
    mToolTip = PXFillCount(format.ToChar(), free).c_str();
    mbRefusalShown = false;
    if (cIVYRView3DWin* view = GetView())
        view->SetToolTip(kToolTipId, 0, nullptr, &mToolTip, 0);
}

void cVYRDispatchTool::_ShowRefusal(Uint32 text)
{
    // Zero means the manager gave no reason, so the current tip stays.
    if (text == 0)
        return;
    cVYRLocalizedString::Load(mToolTip, kTextGroup, text, nullptr);
    mbRefusalShown = true;
    if (cIVYRView3DWin* view = GetView())
        view->SetToolTip(kToolTipId, 0, nullptr, &mToolTip, 0);
}

bool cVYRDispatchTool::_Send(const Float32 (&point)[3])
{
    cIVYRDispatchManager* manager = _Manager();
    if (mKind == kNoKind || !manager)
        return false;
    // Dispatch is tried only where CanDispatch agrees, and a zero result from it also counts as a
    // refusal. Either way the manager is then asked for the reason.
    const bool sent = manager->CanDispatch(mKind, point[0], point[2]) &&
                      manager->Dispatch(mKind, point[0], point[2]) != 0;
    if (!sent)
        _ShowRefusal(manager->GetRefusal());
    return sent;
}

void cVYRDispatchTool::_HoverPylon(cIVYRPylonOccupant* pylon)
{
    // Mouse moves over the same pylon stop here, so its state is not switched to normal and back
    // each time.
    if (pylon == mpHovered.get())
        return;
    _EndHover();
    mpHovered = pylon;
    if (pylon)
        pylon->SetState(kPylonHovered);
}

void cVYRDispatchTool::_EndHover()
{
    if (mpHovered)
        mpHovered->SetState(kPylonNormal);
    mpHovered.Reset();
}

void cVYRDispatchTool::_PutBackHeldPylon()
{
    cIVYRDispatchManager* manager = _Manager();
    cIVYRPylonOccupant* held = manager ? manager->GetSelectedPylon() : nullptr;
    if (!held)
        return;
    // Relies on OnMouseDown having saved this same pylon when it was selected.
    mStored.Restore(held);
    manager->SetSelectedPylon(nullptr);
}

bool cVYRDispatchTool::_DropHeldPylon()
{
    cIVYRDispatchManager* manager = _Manager();
    // The reference keeps the pylon usable after the manager's selection is cleared. False covers
    // three outcomes: nothing held, a recall, or a refused dispatch.
    const cKWRefPtr<cIVYRPylonOccupant> held(manager ? manager->GetSelectedPylon() : nullptr);
    if (!held)
        return false;
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    if (cIVYROccupant* occupant = held->GetOccupant())
        occupant->GetPosition(position);
    if (DispatchOnCells(held->GetTarget(), position))
    {
        manager->RecallPylon(held.get());
        manager->SetSelectedPylon(nullptr);
        return false;
    }
    // The dispatch goes out while the pylon is still held, so that its unit is the one sent.
    const bool sent = _Send(position);
    // The selection ends even when the dispatch was refused; _Send has then already put the reason
    // in the tool tip.
    manager->SetSelectedPylon(nullptr);
    return sent;
}

void cVYRDispatchTool::_Post(Uint32 type, cIVYRPylonOccupant* pylon) const
{
    SendGameMessage(type, 0, 0, 0, 0, pylon);
}

void cVYRDispatchTool::_Follow(cIVYRPylonOccupant* pylon)
{
    cIVYRDispatchManager* manager = _Manager();
    // With no pylon, or a pylon without a vehicle, neither the camera target nor the follow
    // message is touched.
    cIVYRAutomaton* vehicle = manager && pylon ? manager->GetAutomatonForPylon(pylon) : nullptr;
    auto* vehicles = _Vehicles();
    if (!vehicle || !vehicles)
        return;
    vehicles->SetFollowedAutomaton(vehicle);
    _Post(kVYRMessageTypeDispatchFollow, pylon);
}

// ---- Input

bool cVYRDispatchTool::OnKeyDown(Uint32 key, Uint32)
{
    // Tab would change the view's mode under the tool.
    return key == kKeyTab;
}

bool cVYRDispatchTool::OnMouseMove(Sint32 x, Sint32 y, Uint32 flags)
{
    cIVYRView3DWin* view = GetView();
    if (!view)
        return true;
    cIVYRDispatchManager* manager = _Manager();
    cIVYRPylonOccupant* held = manager ? manager->GetSelectedPylon() : nullptr;
    Sint32 px = x, py = y;
    if (held)
    {
        SetCursor(kPylonCursor);
        // While a second click could still make this a double click, the pylon stays put, so small
        // mouse movements between the clicks do not drag it.
        if (VYRPylonDoubleClickPending(mClickTimer))
            return true;
        // The ground is tested under the grabbed pylon, not under the mouse: with a grab offset of
        // (3, -8) and the mouse at (200, 150), the point used is (203, 142).
        px += mGrab[0];
        py += mGrab[1];
    }
    else
    {
        cKWRefPtr<cIVYRPylonOccupant> picked;
        if (VYRPickPylon(view, x, y, mpFilter.get(), picked) && picked->GetTarget())
        {
            _HoverPylon(picked.get());
            SetCursor(kPylonCursor);
        }
        else
        {
            SetCursor(mDispatchCursor);
            _EndHover();
        }
    }
    Float32 point[3] = {0.0f, 0.0f, 0.0f};
    if (!VYRPylonGroundUnder(view, px, py, point))
        return true;
    // Holding Control makes every spot count as invalid during the move.
    const bool valid =
        !(flags & kFlagControl) && manager && manager->CanDispatch(mKind, point[0], point[2]);
    if (valid && mbRefusalShown)
        _RefreshToolTip();
    if (!held)
        return true;
    // Only a valid spot moves the pylon. Over an invalid one it waits at its last position and
    // changes just its kind.
    if (valid)
    {
        if (cIVYROccupant* occupant = held->GetOccupant())
            occupant->SetPosition(point[0], point[1], point[2]);
        held->SetKind(kSpotValid);
    }
    else
        held->SetKind(kSpotInvalid);
    return true;
}

bool cVYRDispatchTool::OnMouseDown(Sint32 x, Sint32 y, Uint32 flags)
{
    cIVYRView3DWin* view = GetView();
    if (!view)
        return false;
    cIVYRDispatchManager* manager = _Manager();
    if (!manager)
        return false;
    if (VYRPylonTakeDoubleClick(mClickTimer))
    {
        // Dropping clears the manager's selection, so the pylon is remembered first for _Follow.
        // If none was held, _Follow gets null and does nothing.
        const cKWRefPtr<cIVYRPylonOccupant> was(manager->GetSelectedPylon());
        _DropHeldPylon();
        _Follow(was.get());
        return true;
    }
    cKWRefPtr<cIVYRPylonOccupant> picked;
    const cKWRefPtr<cIVYRPylonOccupant> held(manager->GetSelectedPylon());
    // A press on the held pylon itself does not count as a new pick; it falls through and sets the
    // pylon down.
    if (VYRPickPylon(view, x, y, mpFilter.get(), picked) && picked != held)
    {
        // The pylon held so far must be settled before SetSelectedPylon replaces it, since
        // _DropHeldPylon works on the manager's current selection.
        _DropHeldPylon();
        if (flags & kFlagShift)
        {
            _Follow(picked.get());
            return true;
        }
        manager->SetSelectedPylon(picked.get());
        // Save must come before GetPickOffset, which reads the stored position, and before any
        // move, so that _PutBackHeldPylon has the starting place.
        mStored.Save(picked.get());
        mGrab[0] = mGrab[1] = 0;
        view->GetPickOffset(mStored.position, x, y, mGrab);
        if (cIVYRAutomataManager* vehicles = _Vehicles())
            vehicles->SetFollowedAutomaton(nullptr);
        _Post(kVYRMessageTypeDispatchActivate, picked.get());
        return true;
    }
    Sint32 px = x, py = y;
    if (held)
    {
        px += mGrab[0];
        py += mGrab[1];
    }
    Float32 point[3] = {0.0f, 0.0f, 0.0f};
    // Without ground under the point nothing is sent, and a held pylon stays in hand.
    if (!VYRPylonGroundUnder(view, px, py, point))
    {
        _ShowRefusal(kVYRDispatchRefusedOffCity);
        return false;
    }
    if (held)
    {
        // _DropHeldPylon reads the place from the occupant, so the pylon must be moved first. No
        // validity test is made here: the drop itself decides between recall, dispatch and
        // refusal.
        if (cIVYROccupant* occupant = held->GetOccupant())
            occupant->SetPosition(point[0], point[1], point[2]);
        _DropHeldPylon();
        return false;
    }
    return _Send(point);
}

// ---- Messages

bool cVYRDispatchTool::DoControlMessage(cIKWMessage* message)
{
    if (!message)
        return false;
    // Held: a change of control may let go of the tool.
    const cKWRefPtr<cVYRDispatchTool> self(this);
    switch (message->GetType())
    {
        case kVYRMessageChangeInputControl:
        {
            // Only the references the view's record holds count: a message with bare data
            // words names no control.
            const cKWRefPtr<cVYRViewInputControl> leaving = DispatchHeldControl(*message, 2);
            const cKWRefPtr<cVYRViewInputControl> coming = DispatchHeldControl(*message, 3);
            // Being replaced by nothing or by another control ends the drag. The scroll drag
            // control is the exception: under it the tool stays active and keeps its held pylon.
            if (leaving.get() == this &&
                (!coming || (coming.get() != this && coming->GetId() != kScrollDragControlId)))
            {
                mbActive = false;
                if (cIVYRView3DWin* view = GetView())
                    view->RemoveToolTip(kToolTipId);
                _EndHover();
                _PutBackHeldPylon();
            }
            else if (coming.get() == this && leaving && leaving.get() != this)
            {
                // Runs when another control hands back to the tool, including after a scroll drag,
                // where mbActive was still true and only the tip is renewed.
                mbActive = true;
                _RefreshToolTip();
            }
            return true;
        }
        case kMessageTypeDispatchBegin:
        case kMessageTypeDispatchActive:
        case kMessageTypeDispatchInactive:
        case kMessageTypeDispatchEnd:
            if (mbActive)
                _RefreshToolTip();
            return true;
        case kVYRMessageRemoveOccupant:
            // The pointer is only compared, never followed. The hover is dropped without SetState,
            // because the pylon's occupant is going away.
            if (mpHovered &&
                message->GetDataPointer(1) == static_cast<const void*>(mpHovered->GetOccupant()))
                mpHovered.Reset();
            return true;
        default:
            return false;
    }
}
