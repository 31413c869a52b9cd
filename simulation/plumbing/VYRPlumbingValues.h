#pragma once

#include "city/cIVYROccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/power/VYRPowerValues.h"
#include "util/PXTypes.h"

#include <algorithm>
#include <limits>

// The plumbing simulator's reads of counts, capacities, consumptions and percentages from
// tuning and buildings: a plug-in's negative value counts 0 and a value past the Uint32 range
// stops at its end. The other property reads are the power simulator's.

// False, and out unchanged, when the property is absent.
inline bool VYRPlumbingReadCount(const cIKWPropertyHolder* properties, Uint32 id, Uint32& out)
{
    Sint64 value = 0;
    if (!properties || !GetPropertySint64(properties, id, value))
        return false;
    out = static_cast<Uint32>(
        std::clamp<Sint64>(value, 0, Sint64{std::numeric_limits<Uint32>::max()}));
    return true;
}

// 0 when the occupant or the property is missing.
inline Uint32 VYRPlumbingCount(cIVYROccupant* occupant, Uint32 id)
{
    Uint32 value = 0;
    if (occupant)
        VYRPlumbingReadCount(occupant->GetPropertyHolder(), id, value);
    return value;
}
