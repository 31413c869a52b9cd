#pragma once

#include "city/cVYRNetworkOccupantFilter.h"

// Accepts the network occupants whose flags share a bit with the mask. The occupant type is
// tested first, so other occupants are turned away without an interface query. Stored as a
// network occupant filter.
class cVYRNetworkFlagsFilter : public cVYRNetworkOccupantFilter
{
public:
    // Without a mask the owner sets one right after creation.
    explicit cVYRNetworkFlagsFilter(Uint32 mask = 0) : cVYRNetworkOccupantFilter(mask) {}

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
};
