#pragma once

#include "city/cVYROccupantFilter.h"
#include "util/cKWRefPtr.h"

// Accepts what the wrapped filter accepts, provided it is a network occupant filed in the city:
// a placement looks only at pieces that stand there. It keeps the base's class id and is never
// stored.
class cVYRNetworkPlacementFilter : public cVYROccupantFilter
{
public:
    explicit cVYRNetworkPlacementFilter(cIVYROccupantFilter* wrapped) : mpWrapped(wrapped) {}

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    bool IsPropertyHolderIncluded(const cIKWPropertyHolder* properties) override;

private:
    cKWRefPtr<cIVYROccupantFilter> mpWrapped;
};
