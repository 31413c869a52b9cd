#pragma once

#include "city/cIVYROccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "util/PXTypes.h"

#include <cmath>
#include <limits>

// The power simulator's reads of occupant properties, each giving the fallback when the
// occupant, its properties or the property are missing, and its conversions that stay in range
// whatever a plug-in's property holds.

template <typename T, bool (*tGet)(const cIKWPropertyHolder*, Uint32, T&)>
T VYRPowerProperty(cIVYROccupant* occupant, Uint32 id, T fallback)
{
    T value = fallback;
    if (occupant)
        tGet(occupant->GetPropertyHolder(), id, value);
    return value;
}

inline Uint32 VYRPowerUint32(cIVYROccupant* occupant, Uint32 id, Uint32 fallback = 0)
{
    return VYRPowerProperty<Uint32, GetPropertyUint32>(occupant, id, fallback);
}

inline Sint32 VYRPowerSint32(cIVYROccupant* occupant, Uint32 id, Sint32 fallback = 0)
{
    return VYRPowerProperty<Sint32, GetPropertySint32>(occupant, id, fallback);
}

inline Sint64 VYRPowerSint64(cIVYROccupant* occupant, Uint32 id, Sint64 fallback = 0)
{
    return VYRPowerProperty<Sint64, GetPropertySint64>(occupant, id, fallback);
}

inline Float32 VYRPowerFloat32(cIVYROccupant* occupant, Uint32 id, Float32 fallback = 0.0f)
{
    return VYRPowerProperty<Float32, GetPropertyFloat32>(occupant, id, fallback);
}

inline bool VYRPowerHasProperty(cIVYROccupant* occupant, Uint32 id)
{
    const cIKWPropertyHolder* properties = occupant ? occupant->GetPropertyHolder() : nullptr;
    return properties && properties->HasProperty(id);
}

// Sums of amounts stop at the ends of the Sint32 range.
inline Sint32 VYRPowerSaturate(Sint64 value)
{
    if (value > std::numeric_limits<Sint32>::max())
        return std::numeric_limits<Sint32>::max();
    if (value < std::numeric_limits<Sint32>::min())
        return std::numeric_limits<Sint32>::min();
    return static_cast<Sint32>(value);
}

inline Sint32 VYRPowerAdd(Sint32 a, Sint64 b)
{
    return VYRPowerSaturate(Sint64{a} + b);
}

// Toward zero, saturated to the Sint32 range; NaN gives 0.
inline Sint32 VYRPowerTruncate(Float64 value)
{
    return VYRPowerSaturate(VYRBudgetTruncate(value));
}

// Toward zero, saturated to the Uint32 range; NaN and negative values give 0.
inline Uint32 VYRPowerTruncateUnsigned(Float64 value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return std::numeric_limits<Uint32>::max();
    return static_cast<Uint32>(value);
}
