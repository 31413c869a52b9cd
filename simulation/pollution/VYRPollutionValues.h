#pragma once

#include "city/cIVYROccupant.h"
#include "city/cVYRLinearCurve.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "util/PXTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The pollution simulator's conversions, which stay in range whatever a plug-in's property or a
// damaged save holds, and its reads of occupant properties.

inline cIKWPropertyHolder* VYRPollutionProperties(cIVYROccupant* occupant)
{
    return occupant ? occupant->GetPropertyHolder() : nullptr;
}

inline bool VYRPollutionHas(cIVYROccupant* occupant, Uint32 id)
{
    const cIKWPropertyHolder* properties = VYRPollutionProperties(occupant);
    return properties && properties->HasProperty(id);
}

// A curve without points gives the factor 1.
inline Float32 VYRPollutionEvaluate(const cVYRPiecewiseLinearCurve& curve, Float32 x)
{
    return curve.GetSegments().empty() ? 1.0f : curve.Evaluate(x);
}

template <typename T>
T VYRPollutionClamp(Sint64 value)
{
    return static_cast<T>(
        std::clamp<Sint64>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Toward zero into the range of T; NaN gives 0.
template <typename T>
T VYRPollutionTruncate(Float64 value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<Float64>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (value >= static_cast<Float64>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// To the nearest whole number, halves to the even one, into the range of T; NaN gives 0.
template <typename T>
T VYRPollutionRound(Float64 value)
{
    return VYRPollutionTruncate<T>(std::nearbyint(value));
}
