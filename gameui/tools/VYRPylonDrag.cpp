/*
 * Supplies the picking, double-click timing and undo data for tools that carry pylons. The caller
 * owns the timer and the store: a press goes through VYRPylonTakeDoubleClick, and later moves ask
 * VYRPylonDoubleClickPending with the same timer.
 */
#include "gameui/tools/VYRPylonDrag.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPylonOccupant.h"
#include "gameui/cIVYRView3DWin.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXTimer.h"

bool VYRPylonTakeDoubleClick(cPXTimer& timer)
{
    // Stopping the timer on a match keeps a third press from pairing with the second: presses at
    // 0, 300 and 600 give false, true, false.
    if (timer.IsRunning() && timer.GetElapsedTime() < kVYRPylonDoubleClickTime)
    {
        timer.Reset();
        return true;
    }
    timer.Start();
    return false;
}

bool VYRPylonDoubleClickPending(cPXTimer& timer)
{
    if (!timer.IsRunning())
        return false;
    if (timer.GetElapsedTime() < kVYRPylonDoubleClickTime)
        return true;
    timer.Reset();
    return false;
}

bool VYRPylonGroundUnder(cIVYRView3DWin* view, Sint32 x, Sint32 y, Float32 (&point)[3])
{
    if (!view || !view->PickWorldPoint(x, y, point, 0))
        return false;
    const cIVYRCity* city = VYRGetCity();
    const auto* terrain = city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
    // Only the height is replaced; without a city or terrain the picked height stays.
    if (terrain)
        point[1] = terrain->GetAltitude(point[0], point[2]);
    return true;
}

bool VYRPickPylon(cIVYRView3DWin* view, Sint32 x, Sint32 y, cIVYROccupantFilter* filter,
                  cKWRefPtr<cIVYRPylonOccupant>& pylon)
{
    // Cleared first, so a failed pick cannot leave the previous pylon in the caller's hands.
    pylon.Reset();
    cKWRefPtr<cIVYROccupant> occupant;
    return view && view->PickOccupant(x, y, filter, occupant.AsOutParam()) && occupant &&
           occupant->QueryInterface(kVYRPylonOccupantIID, pylon.AsPPVoid()) && pylon;
}

void sVYRPylonStore::Save(cIVYRPylonOccupant* pylon)
{
    // Without a pylon the stored values stay as they were.
    if (!pylon)
        return;
    if (cIVYROccupant* occupant = pylon->GetOccupant())
        occupant->GetPosition(position);
    kind = pylon->GetKind();
}

void sVYRPylonStore::Restore(cIVYRPylonOccupant* pylon) const
{
    if (!pylon)
        return;
    if (cIVYROccupant* occupant = pylon->GetOccupant())
        occupant->SetPosition(position[0], position[1], position[2]);
    pylon->SetKind(kind);
}
