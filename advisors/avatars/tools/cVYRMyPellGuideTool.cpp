/*
 * Lets the player carry an avatar's pylon with two clicks, using the pylon's excluded flag as the
 * state: while it is set, the pylon is being carried. The first click saves the pylon's position
 * and kind and sets the flag, mouse moves carry it over the ground, and the next click clears the
 * flag and activates it. Init registers the message target and makes the pick filter, and Shutdown
 * undoes both and puts a carried pylon back.
 */
#include "advisors/avatars/tools/cVYRMyPellGuideTool.h"

#include "advisors/avatars/dispatch/cIVYRMyPellDispatch.h"
#include "advisors/avatars/tools/cVYRMyPellGuideFilter.h"
#include "advisors/cIVYRMyPell.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPylonOccupant.h"
#include "framework/KWMessages.h"
#include "framework/cIKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/tools/VYRPylonDrag.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"

namespace
{
constexpr Uint32 kGuideMessages[] = {
    kVYRMessageChangeInputControl, kMessageTypeDispatchBegin, kMessageTypeDispatchActive,
    kMessageTypeDispatchInactive,  kMessageTypeDispatchEnd,   kVYRMessageMyPells_MyPellsChanged,
};

cKWRefPtr<cIVYRMyPell> _GuideAvatarOf(cIKWUnknown* object)
{
    cKWRefPtr<cIVYRMyPell> avatar;
    if (object)
        object->QueryInterface(kVYRMyPellIID, avatar.AsPPVoid());
    return avatar;
}
} // namespace

cVYRMyPellGuideTool::cVYRMyPellGuideTool(cIVYRMyPellSubject* avatar) : mpAvatar(avatar) {}

cVYRMyPellGuideTool::~cVYRMyPellGuideTool() = default;

bool cVYRMyPellGuideTool::QueryInterface(Uint32 iid, void** out)
{
    // The message target is a member that shares the tool's reference count, so the reference
    // added here keeps the whole tool alive.
    if (iid != kKWMessageTargetIID)
        return cVYRViewInputControl::QueryInterface(iid, out);
    *out = AsTarget();
    AddRef();
    return true;
}

// ---- Life cycle

bool cVYRMyPellGuideTool::Init()
{
    if (IsInitialized())
        return true;
    mControlId = kToolId;
    mCursorId = kIdleCursor;
    mIdleCursor = kIdleCursor;
    mClickTimer.SetUnit(cPXTimer::kMilliseconds);
    if (!GetWindow())
        SetCursorWindow(VYRGetCachedView3DWin());
    // The base set-up comes before the registration, so that a failure leaves no target
    // registered.
    if (!cVYRViewInputControl::Init())
        return false;
    KWAddNotifications(kGuideMessages, AsTarget());
    mpFilter = new cVYRMyPellGuideFilter();
    return true;
}

bool cVYRMyPellGuideTool::Shutdown()
{
    if (!IsInitialized())
        return true;
    if (cIVYRView3DWin* view = GetView())
        view->SetViewCursor(kViewCursor);
    KWRemoveNotifications(kGuideMessages, AsTarget());
    if (mpHighlighted)
        mpHighlighted->SetState(kPylonNormal);
    mpHighlighted.Reset();
    // This must come before the flag is cleared below, since _PutBack does nothing for a pylon
    // that is not excluded.
    _PutBack();
    if (mpAvatar)
    {
        mpAvatar->CheckPylon();
        // Asked for after CheckPylon, so that no pointer from before that call is used.
        if (cIVYRPylonOccupant* pylon = _Pylon())
            pylon->SetExcluded(false);
    }
    mpFilter.Reset();
    return cVYRViewInputControl::Shutdown();
}

bool cVYRMyPellGuideTool::SetAvatar(cIVYRMyPellSubject* avatar)
{
    // Selecting the same avatar again changes nothing and does not check its pylon.
    if (avatar != mpAvatar.get())
    {
        if (mpAvatar)
            mpAvatar->CheckPylon();
        mpAvatar = avatar;
    }
    return true;
}

// ---- Helpers

cIVYRPylonOccupant* cVYRMyPellGuideTool::_Pylon() const
{
    return mpAvatar ? mpAvatar->GetPylon() : nullptr;
}

bool cVYRMyPellGuideTool::_TakeClick()
{
    return VYRPylonTakeDoubleClick(mClickTimer);
}

bool cVYRMyPellGuideTool::_GroundUnder(Sint32 x, Sint32 y, Float32 (&point)[3]) const
{
    return VYRPylonGroundUnder(GetView(), x, y, point);
}

bool cVYRMyPellGuideTool::_PickPylon(Sint32 x, Sint32 y, cKWRefPtr<cIVYRPylonOccupant>& pylon,
                                     cKWRefPtr<cIVYRMyPellSubject>& owner)
{
    if (!VYRPickPylon(GetView(), x, y, mpFilter.get(), pylon))
        return false;
    cIKWUnknown* holder = pylon->GetOwner();
    // The owner has to answer as an avatar and as a subject. On false the pylon may already be
    // filled in, so callers use both results only after true.
    return holder && _GuideAvatarOf(holder) &&
           holder->QueryInterface(kVYRMyPellSubjectIID, owner.AsPPVoid()) && owner;
}

void cVYRMyPellGuideTool::_ClearHighlight()
{
    if (mpHighlighted)
        mpHighlighted->SetState(kPylonNormal);
    mpHighlighted.Reset();
}

void cVYRMyPellGuideTool::_PutBack()
{
    cIVYRPylonOccupant* pylon = _Pylon();
    if (!pylon || !pylon->IsExcluded())
        return;
    // The excluded flag is not touched here; Shutdown clears it itself after this call.
    if (cIVYROccupant* occupant = pylon->GetOccupant())
        occupant->SetPosition(mStoredPosition[0], mStoredPosition[1], mStoredPosition[2]);
    pylon->SetKind(mStoredMode);
}

void cVYRMyPellGuideTool::_PostFollow(bool follow) const
{
    const cKWRefPtr<cIVYRMyPell> avatar = _GuideAvatarOf(mpAvatar.get());
    SendGameMessage(kVYRMessageMyPell_FollowWithCamera, follow ? 1 : 0, 0, 0, 0, avatar.get());
}

// ---- Mouse

bool cVYRMyPellGuideTool::OnMouseDown(Sint32 x, Sint32 y, Uint32)
{
    cIVYRView3DWin* view = GetView();
    if (!view || !mpAvatar)
        return false;
    // Taken before the cases part, so that each click that gets this far counts for the
    // double-click timing.
    const bool doubleClick = _TakeClick();
    cIVYRPylonOccupant* own = _Pylon();
    cKWRefPtr<cIVYRPylonOccupant> picked;
    cKWRefPtr<cIVYRMyPellSubject> owner;
    // An avatar without a pylon gets one at the clicked ground, unless the click hits another
    // avatar's pylon, which goes on to the selection below.
    if (!own)
    {
        if (!_PickPylon(x, y, picked, owner))
        {
            own = mpAvatar->GetOrCreatePylon();
            Float32 point[3];
            cIVYROccupant* occupant = own ? own->GetOccupant() : nullptr;
            // Off land the new pylon is neither placed nor activated, though the click still
            // counts as handled. Elements 0 and 2 are the ground plane, element 1 the height.
            if (occupant && _GroundUnder(x, y, point) && mpAvatar->IsLandAt(point[0], point[2]))
            {
                occupant->SetPosition(point[0], point[1], point[2]);
                mpAvatar->SetPylonActive(true);
            }
            return true;
        }
    }
    else if (own->IsExcluded())
    {
        Float32 point[3];
        cIVYROccupant* occupant = own->GetOccupant();
        // The first click of the pair picked the pylon up and moves were ignored since, so it is
        // released where it stood and the camera follows instead.
        if (doubleClick)
            _PostFollow(true);
        else if (occupant && _GroundUnder(x + mPickOffset[0], y + mPickOffset[1], point))
            occupant->SetPosition(point[0], point[1], point[2]);
        own->SetExcluded(false);
        mpAvatar->SetPylonActive(true);
        return true;
    }
    else if (!_PickPylon(x, y, picked, owner))
        return false;

    // Reached only with a picked pylon, the tool's own or another avatar's, so this is where a
    // click changes the guided avatar.
    SetAvatar(owner.get());
    // A single click makes the pylon inactive and excluded, which starts the carrying; a double
    // click leaves it active in place. The follow message goes out both times, and a single click
    // turns following off.
    mpAvatar->SetPylonActive(doubleClick);
    picked->SetExcluded(!doubleClick);
    _PostFollow(doubleClick);
    if (!doubleClick)
    {
        Float32 position[3] = {0.0f, 0.0f, 0.0f};
        if (cIVYROccupant* occupant = picked->GetOccupant())
            occupant->GetPosition(position);
        // The offset is added to later mouse points, so the pylon keeps its place relative to the
        // cursor. With an offset of (5, -8), a cursor at (100, 200) tests the ground under (105,
        // 192).
        view->GetPickOffset(position, x, y, mPickOffset);
        for (int i = 0; i < 3; ++i)
            mStoredPosition[i] = position[i];
        // Saved along with the position because moves change the kind, and _PutBack needs both.
        mStoredMode = picked->GetKind();
    }
    return true;
}

bool cVYRMyPellGuideTool::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    cIVYRView3DWin* view = GetView();
    cIVYRPylonOccupant* own = _Pylon();
    if (!view || !own)
        return false;
    if (own->IsExcluded())
    {
        SetCursor(kPylonCursor);
        // While a second click may still come, the pylon stays put, so a slight movement within a
        // double click does not shift it.
        if (VYRPylonDoubleClickPending(mClickTimer))
            return true;
        Float32 point[3];
        if (!_GroundUnder(x + mPickOffset[0], y + mPickOffset[1], point))
            return true;
        cIVYROccupant* occupant = own->GetOccupant();
        // Off land the pylon waits at its last land point and only its kind changes to blocked.
        if (occupant && mpAvatar->IsLandAt(point[0], point[2]))
        {
            occupant->SetPosition(point[0], point[1], point[2]);
            own->SetKind(kPylonModeOnLand);
        }
        else
            own->SetKind(kPylonModeBlocked);
        return true;
    }
    cKWRefPtr<cIVYRPylonOccupant> picked;
    cKWRefPtr<cIVYRMyPellSubject> owner;
    if (_PickPylon(x, y, picked, owner) && picked->GetState() != kVYRPylonStateInactive)
    {
        // The earlier pylon goes back to normal first, so the tool highlights one at a time;
        // staying on the same pylon skips this.
        if (mpHighlighted && mpHighlighted != picked)
            mpHighlighted->SetState(kPylonNormal);
        picked->SetState(kPylonHighlighted);
        mpHighlighted = picked;
        SetCursor(kPylonCursor);
    }
    else
    {
        _ClearHighlight();
        SetCursor(mIdleCursor);
    }
    return true;
}

// ---- Messages

bool cVYRMyPellGuideTool::DoMessage(cIKWMessage* message)
{
    if (!message)
        return false;
    // Held: emptying the view's stack may let go of the tool.
    const cKWRefPtr<cVYRMyPellGuideTool> self(this);
    switch (message->GetType())
    {
        case kVYRMessageChangeInputControl:
        {
            const auto* leaving = message->GetDataAs<cVYRViewInputControl>(1);
            const auto* coming = message->GetDataAs<cVYRViewInputControl>(2);
            // Only this tool giving way to another control counts. A null coming control counts
            // too, while the one with the excepted id leaves highlight and pylon as they are.
            if (leaving != this || coming == this ||
                (coming && coming->GetId() == kKeepsStateControlId))
                return true;
            if (cIVYRView3DWin* view = GetView())
                view->SetViewCursor(kViewCursor);
            _ClearHighlight();
            _PutBack();
            return true;
        }
        case kVYRMessageMyPells_MyPellsChanged:
        {
            const cKWRefPtr<cIVYRMyPell> avatar = _GuideAvatarOf(mpAvatar.get());
            cIVYRView3DWin* view = GetView();
            // An owner that no longer answers as an avatar is treated like an inactive one. The
            // whole stack is emptied, along with any control above this tool.
            if ((!avatar || !avatar->IsActive()) && view)
                view->PopAllInputControls(false);
            return false;
        }
        case kMessageTypeDispatchBegin:
        case kMessageTypeDispatchActive:
        case kMessageTypeDispatchInactive:
        case kMessageTypeDispatchEnd:
            return true;
        default:
            return false;
    }
}
