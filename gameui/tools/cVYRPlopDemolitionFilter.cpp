/*
 * Decides by occupant type alone, refusing just power poles and power lines.
 */
#include "gameui/tools/cVYRPlopDemolitionFilter.h"

#include "city/cIVYROccupant.h"

bool cVYRPlopDemolitionFilter::IsOccupantTypeIncluded(Uint32 type)
{
    return type != kVYROccupantTypePowerPole && type != kVYROccupantTypePowerLine;
}
