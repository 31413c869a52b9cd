/*
 * Tells whether an occupant is a fire that still has a target, by a type check first and then by
 * its fire interface.
 */
#include "automata/cVYRFireOccupantFilter.h"

#include "city/cIVYRFireOccupant.h"
#include "city/cIVYROccupant.h"
#include "util/cKWRefPtr.h"

bool cVYRFireOccupantFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    if (!occupant || occupant->GetOccupantType() != kVYROccupantTypeFire)
        return false;
    cKWRefPtr<cIVYRFireOccupant> fire;
    if (!occupant->QueryInterface(kVYRFireOccupantIID, fire.AsPPVoid()) || !fire)
        return false;
    return fire->GetTarget() != nullptr;
}
