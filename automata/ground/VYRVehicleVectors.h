#pragma once

#include "util/PXTypes.h"

#include <cmath>

// The small vector steps the road and rail vehicle kinds share, on three floats.

inline Float32 VYRVectorLength(const Float32* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

inline Float32 VYRVectorDistance(const Float32* a, const Float32* b)
{
    const Float32 d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return VYRVectorLength(d);
}

// Scaled to length 1; false, and left as it was, when shorter than 0.00001 or not finite.
inline bool VYRVectorNormalise(Float32* v)
{
    const Float32 length = VYRVectorLength(v);
    if (!(length > 0.00001f) || !std::isfinite(length))
        return false;
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
    return true;
}
