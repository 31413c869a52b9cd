#include "advisors/avatars/cVYRMyPellResidenceFilter.h"

#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYROccupant.h"
#include "util/cKWRefPtr.h"

bool cVYRMyPellResidenceFilter::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYROccupantFilterIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIVYROccupantFilter*>(this);
    AddRef();
    return true;
}

bool cVYRMyPellResidenceFilter::IsOccupantTypeIncluded(Uint32 type)
{
    return type == kVYROccupantTypeBuilding;
}

bool cVYRMyPellResidenceFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    cKWRefPtr<cIVYRBuildingOccupant> building;
    if (!occupant || !IsOccupantTypeIncluded(occupant->GetOccupantType()) ||
        !occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()))
        return false;
    // Waits for city/: the lot's distress (at most 3), the building's capacity (at least 1.0)
    // and, when a residence is required, its purpose 1.
    (void)mbRequireResidence;
    return true;
}
