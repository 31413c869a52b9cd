/*
 * Selects signs among occupants for picking and searching: two filters accept a prop by the
 * interface it answers, and the third by its prop id, and all three refuse null and anything that
 * is not a prop.
 */
#include "gameui/tools/cVYRSignFilters.h"

#include "city/cIVYROccupant.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cIVYRSignpostOccupant.h"
#include "city/cIVYRTextDecalOccupant.h"
#include "city/cVYRTextDecalOccupant.h"
#include "util/cKWRefPtr.h"

namespace
{

bool SignFilterPropAnswers(cIVYROccupant* occupant, Uint32 iid)
{
    if (!occupant || occupant->GetOccupantType() != kVYROccupantTypeProp)
        return false;
    cKWRefPtr<cIKWUnknown> answer;
    // The query hands out a reference, which answer gives back on return.
    return occupant->QueryInterface(iid, answer.AsPPVoid()) && answer;
}

} // namespace

bool cVYRSignpostFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    return SignFilterPropAnswers(occupant, kVYRSignpostOccupantIID);
}

bool cVYRTextDecalFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    return SignFilterPropAnswers(occupant, kVYRTextDecalOccupantIID);
}

bool cVYRSignOrDecalFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    if (!occupant || occupant->GetOccupantType() != kVYROccupantTypeProp)
        return false;
    cKWRefPtr<cIVYRPropOccupant> prop;
    if (!occupant->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()) || !prop)
        return false;
    // Needs the prop interface only to read the id.
    const Uint32 id = prop->GetPropID();
    return id == kVYRSignpostOccupantCID || id == cVYRTextDecalOccupant::kPropID;
}
