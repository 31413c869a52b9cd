/*
 * Asks the occupant about each listed group in turn and accepts at the first match; null is
 * refused.
 */
#include "city/cVYROccupantGroupFilter.h"

#include "city/cIVYROccupant.h"

bool cVYROccupantGroupFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    if (!occupant)
        return false;
    for (Uint32 group : mGroups)
        if (occupant->IsInGroup(group))
            return true;
    return false;
}

void cVYROccupantGroupFilter::AddGroup(Uint32 group)
{
    if (group != 0)
        mGroups.push_back(group);
}
