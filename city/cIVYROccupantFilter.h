#pragma once

#include "util/cIKWUnknown.h"

class cIKWPropertyHolder;
class cIVYROccupant;

constexpr Uint32 kVYROccupantFilterIID = 0x46a80026;

// A predicate over occupants, taken by every occupant query; a null filter accepts everything.
class cIVYROccupantFilter : public cIKWUnknown
{
public:
    virtual bool IsOccupantIncluded(cIVYROccupant* occupant) = 0;
    virtual bool IsOccupantTypeIncluded(Uint32 type) = 0;
    virtual bool IsPropertyHolderIncluded(const cIKWPropertyHolder* properties) = 0;
};
