#pragma once

#include "city/cVYROccupantFilter.h"

// Accepts every network object: whatever answers the id that all of them answer. Stored as a
// plain filter.
class cVYRNetworkObjectFilter : public cVYROccupantFilter
{
public:
    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
};
