/*
 * Narrows the base filter to network occupants by a cheap type test made first.
 */
#include "networks/occupants/cVYRNetworkFlagsFilter.h"

bool cVYRNetworkFlagsFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    return occupant && occupant->GetOccupantType() == kVYROccupantTypeNetwork &&
           cVYRNetworkOccupantFilter::IsOccupantIncluded(occupant);
}
