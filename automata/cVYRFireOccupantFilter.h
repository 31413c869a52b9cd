#pragma once

#include "city/cVYROccupantFilter.h"

// Accepts the fire occupants that still burn on something: those whose fire interface names a
// target. Water bombers, fire trucks and fire crews search for fires through it.
class cVYRFireOccupantFilter : public cVYROccupantFilter
{
public:
    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    bool IsOccupantTypeIncluded(Uint32) override { return true; }
    bool IsPropertyHolderIncluded(const cIKWPropertyHolder*) override { return true; }

protected:
    ~cVYRFireOccupantFilter() override = default;
};
