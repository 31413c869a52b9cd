#pragma once

#include "util/cIKWUnknown.h"

class cIKWPropertyHolder;

constexpr Uint32 kVYROrdinanceIID = 0x8bd4fc74;

// One ordinance of the city, as the simulators read its effects.
class cIVYROrdinance : public cIKWUnknown
{
public:
    // Its own properties, falling back to its exemplar's; no reference added.
    virtual cIKWPropertyHolder* GetPropertyHolder() = 0;
};
