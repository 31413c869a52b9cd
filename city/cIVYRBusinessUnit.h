#pragma once

#include "city/cIVYRLot.h"

constexpr Uint32 kVYRBusinessUnitCID = 0x4a232da8;
constexpr Uint32 kVYRBusinessUnitIID = 0x6a233069;

// The lots of one business that spreads over several; each member points back at its unit.
class cIVYRBusinessUnit : public cIKWUnknown
{
public:
    // Appends the lot once, and sets its link to this unit either way.
    virtual void AddLot(cIVYRLot* lot) = 0;
    // Removes every entry of the lot, and clears its unit and owner lot either way.
    virtual void RemoveLot(cIVYRLot* lot) = 0;
    // In the order of joining; an entry read from a save may be null.
    virtual const cVYRLotRefList& GetLots() const = 0;
};
