#pragma once

#include "city/cVYROccupantFilter.h"

// Accepts the occupants that aircraft must fly around: those whose boolean property 0x6a95e503
// is present and true.
class cVYRAircraftOccupantFilter : public cVYROccupantFilter
{
public:
    bool IsOccupantIncluded(cIVYROccupant* occupant) override;

protected:
    ~cVYRAircraftOccupantFilter() override = default;
};
