/*
 * Narrows a wrapped filter to network occupants that report themselves inserted; without a wrapped
 * filter that test alone decides.
 */
#include "networks/placement/cVYRNetworkPlacementFilter.h"

#include "city/cIVYROccupant.h"
#include "networks/cIVYRNetworkOccupant.h"

bool cVYRNetworkPlacementFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    if (!occupant || (mpWrapped && !mpWrapped->IsOccupantIncluded(occupant)))
        return false;
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    cIVYRNetworkOccupant* network = nullptr;
    if (!occupant->QueryInterface(kVYRNetworkOccupantIID, reinterpret_cast<void**>(&network)))
        return false;
    // Attach takes over the reference QueryInterface gave, so it is released on return.
    piece.Attach(network);
    return piece->IsInserted();
}

bool cVYRNetworkPlacementFilter::IsPropertyHolderIncluded(const cIKWPropertyHolder* properties)
{
    return mpWrapped ? mpWrapped->IsPropertyHolderIncluded(properties) : true;
}
