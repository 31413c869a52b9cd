/*
 * Tracks two marker ids, the hovered and the pressed one, with 0 for none, and turns mouse events
 * into state changes on the markers of the dispatch manager. Hover works at any view level, while
 * presses and releases act only when the view level value is 1. A press records the marker, and a
 * release over the same id hands its object to the situation manager. Init takes both managers
 * from the city and registers for the view messages; such a message clears both ids.
 */
#include "gameui/tools/cVYRViewMarkerControl.h"

#include "automata/cIVYRCitySituationManager.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRCity.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/markers/cVYRMarkerManager.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"

namespace
{

// Init and Shutdown walk this list, so an id added here is registered and removed alike.
// DoControlMessage tests the ids by name and has to be extended with it.
constexpr Uint32 kViewChanges[] = {kVYRMessageViewZRChange3, kVYRMessageViewTChange3,
                                   kVYRMessagePostViewFilterChange};

} // namespace

cVYRViewMarkerControl::cVYRViewMarkerControl()
{
    SetId(kVYRViewMarkerControlID);
    mCursorId = kCursorId;
}

cVYRViewMarkerControl::~cVYRViewMarkerControl() = default;

bool cVYRViewMarkerControl::Init()
{
    if (IsInitialized())
        return true;
    cVYRViewInputControl::Init();
    if (cIVYRCity* city = VYRGetCity())
    {
        mpSituations = static_cast<cIVYRCitySituationManager*>(city->GetCitySituationManager());
        mpDispatch = static_cast<cIVYRDispatchManager*>(city->GetDispatchManager());
    }
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (const Uint32 id : kViewChanges)
            server->AddTarget(GetMessageTarget(), id);
    return true;
}

bool cVYRViewMarkerControl::Shutdown()
{
    if (!IsInitialized())
        return true;
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (const Uint32 id : kViewChanges)
            server->RemoveTarget(GetMessageTarget(), id);
    mpSituations.Reset();
    mpDispatch.Reset();
    return cVYRViewInputControl::Shutdown();
}

cVYRMarkerManager* cVYRViewMarkerControl::_Markers() const
{
    // Asked on every use: the dispatch manager may make or drop its markers at any time.
    return mpDispatch ? mpDispatch->GetMarkerManager() : nullptr;
}

bool cVYRViewMarkerControl::_AtMarkerLevel()
{
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    return view && view->GetViewLevelValue() == 1;
}

bool cVYRViewMarkerControl::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    cVYRMarkerManager* markers = _Markers();
    if (!markers)
        return false;
    const Uint32 found = markers->FindMarkerAt(x, y);
    if (mHovered != 0)
    {
        if (mHovered != found)
        {
            // The new marker lights up on the next move.
            markers->SetMarkerFrozen(mHovered, false);
            mHovered = 0;
        }
        return false;
    }
    markers->SetMarkerFrozen(found, true);
    markers->SelectMarker(found, kStateHovered);
    mHovered = found;
    return false;
}

bool cVYRViewMarkerControl::OnMouseDown(Sint32 x, Sint32 y, Uint32)
{
    if (!_AtMarkerLevel())
        return false;
    // Cleared before the lookup, so a press beside the markers cannot leave an earlier id for the
    // release to match.
    mPressed = 0;
    cVYRMarkerManager* markers = _Markers();
    const Uint32 found = markers ? markers->FindMarkerAt(x, y) : 0;
    if (found == 0)
        return false;
    markers->SelectMarker(found, kStatePressed);
    mPressed = found;
    return true;
}

bool cVYRViewMarkerControl::OnMouseUp(Sint32 x, Sint32 y, Uint32)
{
    if (!_AtMarkerLevel())
    {
        mPressed = 0;
        return false;
    }
    cVYRMarkerManager* markers = _Markers();
    if (markers && mpSituations)
    {
        const Uint32 found = markers->FindMarkerAt(x, y);
        if (found != 0)
        {
            markers->SelectMarker(found, kStateNormal);
            // A press on marker 5 and a release on marker 7 sets 7 to normal and starts nothing.
            // The object is read from the manager's selection, so SelectMarker has to run first.
            cIVYROccupant* object =
                found == mPressed ? markers->GetSelectedMarkerObject() : nullptr;
            if (object)
            {
                mpSituations->SelectOfferedSituation(object, nullptr);
                return true;
            }
        }
    }
    mPressed = 0;
    return false;
}

bool cVYRViewMarkerControl::DoControlMessage(cIKWMessage* message)
{
    const Uint32 type = message ? message->GetType() : 0;
    if (type != kVYRMessageViewZRChange3 && type != kVYRMessageViewTChange3 &&
        type != kVYRMessagePostViewFilterChange)
        return true;
    // The marker is thawed while its id is still known; once mHovered is 0, OnMouseMove no longer
    // has an id to thaw.
    if (cVYRMarkerManager* markers = _Markers(); markers && mHovered != 0)
    {
        markers->SetMarkerFrozen(mHovered, false);
        markers->SelectMarker(0, kStateNormal);
    }
    mHovered = 0;
    mPressed = 0;
    return true;
}
