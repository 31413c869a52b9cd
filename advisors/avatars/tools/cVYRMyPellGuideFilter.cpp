/*
 * Narrows a pick to active pylons owned by an avatar, with the cheap type test made before any
 * interface is asked for.
 */
#include "advisors/avatars/tools/cVYRMyPellGuideFilter.h"

#include "advisors/cIVYRMyPell.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPylonOccupant.h"
#include "util/cKWRefPtr.h"

bool cVYRMyPellGuideFilter::IsOccupantTypeIncluded(Uint32 type)
{
    return type == kVYROccupantTypePylon;
}

bool cVYRMyPellGuideFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    cKWRefPtr<cIVYRPylonOccupant> pylon;
    // The guide tool marks the pylon it carries as excluded, so its picks pass over that one.
    if (!occupant || !IsOccupantTypeIncluded(occupant->GetOccupantType()) ||
        !occupant->QueryInterface(kVYRPylonOccupantIID, pylon.AsPPVoid()) || !pylon ||
        pylon->GetState() == kVYRPylonStateInactive || pylon->IsExcluded())
        return false;
    // Pylons with no owner, or an owner of another kind, end here as not included.
    cIKWUnknown* owner = pylon->GetOwner();
    cKWRefPtr<cIVYRMyPell> avatar;
    return owner && owner->QueryInterface(kVYRMyPellIID, avatar.AsPPVoid()) && avatar;
}
