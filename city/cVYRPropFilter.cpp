/*
 * Decides whether an occupant is a prop that the current query wants: first by its type, then by
 * its placement kind, and for attached props by the host's list. Mode 0 stops after the type, and
 * a null occupant is refused.
 */
#include "city/cVYRPropFilter.h"

#include "city/cIVYROccupant.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cVYRAttachedPropList.h"
#include "util/cKWRefPtr.h"

bool cVYRPropFilter::IsOccupantTypeIncluded(Uint32 type)
{
    return type == kVYROccupantTypeProp;
}

bool cVYRPropFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    if (!occupant || occupant->GetOccupantType() != kVYROccupantTypeProp)
        return false;
    if (mMode == 0)
        return true;
    cKWRefPtr<cIVYRPropOccupant> prop;
    if (!occupant->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()) ||
        prop->GetPlacementKind() != mMode)
        return false;
    if (mMode != kVYRPropPlacementAttached || !mpHost)
        return true;
    const cVYRAttachedPropList* list = cVYRAttachedPropList::Find(mpHost);
    return list && list->Contains(occupant);
}
