/*
 * Marks the sign or ground label under the pointer and removes it when the button is released.
 * OnMouseMove picks the prop and stores it in mpHovered, switching its look on; OnMouseUp does not
 * pick again but removes whatever mpHovered holds. Init has to create the filter first, as _Pick
 * finds nothing without it.
 */
#include "gameui/tools/cVYRDemolishSignsTool.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cIVYRSignpostOccupant.h"
#include "city/cIVYRTextDecalOccupant.h"
#include "city/cVYRTextDecalOccupant.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/tools/cVYRSignFilters.h"
#include "simulation/cIVYRPropDeveloper.h"

cVYRDemolishSignsTool::cVYRDemolishSignsTool()
{
    mControlId = kVYRDemolishSignsToolID;
    mCursorId = kCursorId;
}

cVYRDemolishSignsTool::~cVYRDemolishSignsTool() = default;

bool cVYRDemolishSignsTool::Init()
{
    if (IsInitialized())
        return true;
    mControlId = kVYRDemolishSignsToolID;
    mCursorId = kCursorId;
    mpFilter = new cVYRSignOrDecalFilter();
    if (auto* developer =
            VYRGetCachedCitySubsystemAs<cIVYRPropDeveloper>(kVYRSubsystemPropDeveloper))
        developer->SetSignsVisible(true);
    return cVYRViewInputControl::Init();
}

bool cVYRDemolishSignsTool::Shutdown()
{
    if (!IsInitialized())
        return true;
    mpHovered.Reset();
    mpFilter.Reset();
    return cVYRViewInputControl::Shutdown();
}

cKWRefPtr<cIVYRPropOccupant> cVYRDemolishSignsTool::_Pick(Sint32 x, Sint32 y) const
{
    cKWRefPtr<cIVYRPropOccupant> prop;
    cIVYRView3DWin* view = GetView();
    if (!view || !mpFilter)
        return prop;
    cKWRefPtr<cIVYROccupant> picked;
    if (view->PickOccupant(x, y, mpFilter.get(), picked.AsOutParam()) && picked)
        picked->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid());
    // A hit on a rendered object wins; only when that yields no prop is the ground point under the
    // pixel looked up with the same filter.
    if (prop)
        return prop;
    Float32 point[3] = {};
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (!occupants || !view->PickWorldPoint(x, y, point, 0))
        return prop;
    picked.Reset();
    if (occupants->GetOccupantAtPoint(picked.AsOutParam(), point[0], point[2], mpFilter.get()) &&
        picked)
        picked->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid());
    return prop;
}

// Labels are marked by their opacity and signposts by their highlight, told apart by the prop ID.
// A prop with another ID is left as it is.
void cVYRDemolishSignsTool::_SetHoverLook(cIVYRPropOccupant* prop, bool on)
{
    cIVYROccupant* occupant = prop->GetOccupant();
    if (prop->GetPropID() == cVYRTextDecalOccupant::kPropID)
    {
        cKWRefPtr<cIVYRTextDecalOccupant> decal;
        if (occupant->QueryInterface(kVYRTextDecalOccupantIID, decal.AsPPVoid()) && decal)
            decal->SetAlpha(on ? kHoverAlpha : kRestAlpha);
    }
    else if (prop->GetPropID() == kVYRSignpostOccupantCID)
    {
        cKWRefPtr<cIVYRSignpostOccupant> sign;
        if (occupant->QueryInterface(kVYRSignpostOccupantIID, sign.AsPPVoid()) && sign)
            sign->SetHighlight(on);
    }
}

void cVYRDemolishSignsTool::_SetHovered(cIVYRPropOccupant* prop)
{
    // The old look is undone before mpHovered changes, since that pointer is the only record of
    // which prop was marked. A null prop just ends the marking.
    if (mpHovered)
        _SetHoverLook(mpHovered.get(), false);
    if (prop != mpHovered.get())
        mpHovered = prop;
    if (mpHovered)
        _SetHoverLook(mpHovered.get(), true);
}

bool cVYRDemolishSignsTool::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    const cKWRefPtr<cIVYRPropOccupant> picked = _Pick(x, y);
    _SetHovered(picked.get());
    return true;
}

bool cVYRDemolishSignsTool::OnMouseUp(Sint32, Sint32, Uint32)
{
    if (!mpHovered)
        return true;
    // The local reference keeps the prop alive through its removal, while mpHovered is emptied
    // first so that a second release cannot remove it again.
    const cKWRefPtr<cIVYRPropOccupant> hovered(mpHovered);
    mpHovered.Reset();
    if (auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager))
        props->RemoveProp(hovered->GetOccupant());
    PlaySound(kSoundRemoved);
    return true;
}
