/*
 * Accepts an occupant when its interface query succeeds; the reference gained is dropped on
 * return.
 */
#include "networks/occupants/cVYRNetworkObjectFilter.h"

#include "city/cIVYROccupant.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "util/cKWRefPtr.h"

bool cVYRNetworkObjectFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    cKWRefPtr<cIKWUnknown> network;
    return occupant && occupant->QueryInterface(kVYRNetworkObjectIID, network.AsPPVoid());
}
