#pragma once

#include "util/cIKWUnknown.h"

class cIVYROccupant;

constexpr Uint32 kVYRBuildingOccupantIID = 0x87dda3a9;

// One building in the city, as lots ask it.
class cIVYRBuildingOccupant : public cIKWUnknown
{
public:
    // The same object's occupant interface, without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
};
