/*
 * Follows the cursor, keeps the occupant under it highlighted and restarts the hover delay that
 * leads to the tip. Each move finds a pick, directly or through the lot under the ground point,
 * and compares it with mpPicked; only a change swaps the highlight. The move also leaves
 * mbHasTarget and mLastWorld behind for the tip's text. Moving, leaving the view and shutting down
 * all give up the old pick through _DropPick, which has to run while mpPicked is still set.
 */
#include "gameui/query/cVYRQueryTool.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "framework/KWSystemServices.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "gameui/query/cVYRQueryPickFilter.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "ui/window/cIKWWinGen.h"

#include <cmath>

namespace
{

// The property must both exist and be true; a null occupant counts as false.
bool HoverStandsForLot(cIVYROccupant* occupant)
{
    bool stands = false;
    return occupant && GetPropertyBool(occupant->GetPropertyHolder(), kVYRPropertyStandsForLot,
                                       stands) &&
           stands;
}

// A point counts as moved when some axis differs by 0.0001 or more, or is no number.
bool HoverMoved(const Float32 (&a)[3], const Float32 (&b)[3])
{
    // The test is negated so that a value that is no number counts as moved: a difference of
    // 0.00005 is still, 0.0002 is a move, and a comparison with NaN is false and so a move too.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) < 0.0001f))
            return true;
    return false;
}

} // namespace

// Works on the lot of mpPicked, so it must be called after a new pick is stored and before an old
// one is reset.
void cVYRQueryTool::HighlightLotParts(Uint8 value)
{
    cIVYRLot* lot = _LotOf(mpPicked.get());
    if (!lot)
        return;
    cVYROccupantRefList parts;
    lot->GetOccupants(parts);
    for (const cKWRefPtr<cIVYROccupant>& part : parts)
        if (HoverStandsForLot(part.get()))
            part->SetHighlight(value, false);
}

void cVYRQueryTool::_DropPick()
{
    if (!mpPicked)
        return;
    // The pick gets back the highlight it had before, while the lot's parts go to 0, as no earlier
    // value is kept for them.
    mpPicked->SetHighlight(mSavedHighlight, false);
    HighlightLotParts(0);
    mpPicked.Reset();
}

bool cVYRQueryTool::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    mbHasTarget = false;
    cIVYRView3DWin* view = GetView();
    if (!view)
        return true;
    const cKWRefPtr<cVYRQueryPickFilter> filter(new cVYRQueryPickFilter(
        mMode == 1 ? cVYRQueryPickFilter::kTraffic : cVYRQueryPickFilter::kQuery));
    cKWRefPtr<cIVYROccupant> pick;
    bool changed = false;
    if (PickOccupant(x, y, pick.AsOutParam(), filter.get()))
    {
        mbHasTarget = true;
        // A part that stands for its lot is exchanged for the building. Moving between the two
        // then keeps the same pick, and the highlight and tip do not flicker.
        if (HoverStandsForLot(pick.get()))
            if (cIVYRLot* lot = _LotOf(pick.get()))
                if (cIVYRBuildingOccupant* building = lot->GetBuilding())
                    pick = building->GetOccupant();
        if (mbUpdateWorldPosition)
        {
            Float32 point[3] = {};
            if (view->PickWorldPoint(x, y, point, 0))
                std::copy(std::begin(point), std::end(point), mLastWorld);
        }
    }
    else
    {
        // Off the terrain all three axes are no number, which HoverMoved takes as a move each
        // time, so an old tip does not linger there.
        const Float32 none = std::numeric_limits<Float32>::quiet_NaN();
        Float32 point[3] = {none, none, none};
        if (!view->PickWorldPoint(x, y, point, 0))
            point[0] = point[1] = point[2] = none;
        else
        {
            const cIVYRCity* city = VYRGetCity();
            auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
            Sint32 cx = 0, cz = 0;
            if (city)
                city->WorldToCell(point[0], point[2], cx, cz);
            cIVYRLot* lot = city && lots ? lots->GetLot(cx, cz, false) : nullptr;
            cIVYRBuildingOccupant* building = lot ? lot->GetBuilding() : nullptr;
            cIVYROccupant* occupant = building ? building->GetOccupant() : nullptr;
            if (mMode == 1)
            {
                // This building came from the lot and not from PickOccupant, so the filter has not
                // seen it yet and is asked here.
                if (occupant && filter->IsOccupantIncluded(occupant))
                {
                    pick = occupant;
                    mbHasTarget = true;
                }
            }
            else
            {
                // Outside mode 1 only buildings of this group are picked through their ground.
                // Other ground still counts as a target, which lets the tip describe the zone.
                if (occupant && occupant->IsInGroup(kGroundBuildingGroup))
                    pick = occupant;
                mbHasTarget = true;
            }
        }
        if (HoverMoved(point, mLastWorld))
        {
            std::copy(std::begin(point), std::end(point), mLastWorld);
            // Over bare ground the pick stays null from cell to cell, so the movement itself has
            // to hide the old tip.
            if (!pick)
                changed = true;
        }
    }
    if (pick.get() != mpPicked.get())
    {
        changed = true;
        // The order matters: the old pick gets its highlight back first, and the new one's is
        // saved before it is overwritten. Saved later, it would be kHoverHighlight, and the
        // occupant would stay lit.
        _DropPick();
        mpPicked = pick;
        if (mpPicked)
        {
            mSavedHighlight = mpPicked->GetHighlight();
            mpPicked->SetHighlight(kHoverHighlight, false);
            HighlightLotParts(kHoverHighlight);
        }
        else
            mSavedHighlight = 0;
    }
    if (changed)
        _HideTip();
    if (!mbHoverSuppressed)
    {
        // Each move starts the delay anew, so the tip waits until the cursor rests. After a click
        // that set mbHoverSuppressed no new delay begins.
        mHoverTimer.Stop();
        mbHoverArmed = true;
        mHoverTimer.StartOnce(mHoverDelay, this);
    }
    if (mpTip && mpTip->IsVisible())
        mpTip->SetAnchor({x, y});
    return true;
}

bool cVYRQueryTool::OnMouseLeave()
{
    mHoverTimer.Stop();
    _HideTip();
    _DropPick();
    mbHasTarget = false;
    return true;
}

bool cVYRQueryTool::Shutdown()
{
    // A second call ends here with success.
    if (!IsInitialized())
        return true;
    cIVYRView3DWin* view = GetView();
    cIKWWin* window = view ? view->GetWindow() : nullptr;
    if (view)
        view->RemoveToolTip(kVYRQueryOverlayTextID);
    if (mpTip)
    {
        if (window)
            window->DestroyWindow(mpTip.get());
        // The reference is dropped even when there was no view window to destroy the tip.
        mpTip.Reset();
    }
    for (cKWRefPtr<cIKWWin>* legend : {&mpRouteLegend, &mpCollapsedLegend})
    {
        if (!*legend)
            continue;
        cKWRefPtr<cIKWWinGen> generic;
        // The handler goes first, so the legend sends nothing to it while being destroyed.
        if ((*legend)->QueryInterface(kKWWinGenIID, generic.AsPPVoid()) && generic)
            generic->SetMsgHandler(nullptr);
        if (window)
            window->DestroyWindow(legend->get());
        legend->Reset();
    }
    _DropRouteOverlay();
    _DropPick();
    mSavedHighlight = 0;
    _RegisterMessages(false);
    if (mHoverTimer.IsRunning())
    {
        // With the flag down, a late timer message shows no text.
        mbHoverArmed = false;
        mHoverTimer.Stop();
    }
    return cVYRViewInputControl::Shutdown();
}
