#pragma once

#include "util/PXTypes.h"

#include <cmath>

// Vector helpers of the airplane's flight model and autopilot, on plain (x, y, z) arrays.
using cVYRAirplaneVector = Float32[3];

inline Float32 VYRAirplaneDot(const cVYRAirplaneVector& a, const cVYRAirplaneVector& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline Float32 VYRAirplaneLength(const cVYRAirplaneVector& v)
{
    return std::sqrt(VYRAirplaneDot(v, v));
}

// out may be a or b.
inline void VYRAirplaneCross(const cVYRAirplaneVector& a, const cVYRAirplaneVector& b,
                             cVYRAirplaneVector& out)
{
    const Float32 x = a[1] * b[2] - a[2] * b[1];
    const Float32 y = a[2] * b[0] - a[0] * b[2];
    const Float32 z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// A zero vector stays zero.
inline void VYRAirplaneNormalise(cVYRAirplaneVector& v)
{
    const Float32 length = VYRAirplaneLength(v);
    if (length > 0.0f)
        for (Float32& c : v)
            c /= length;
}

// The horizontal part, normalised; a vertical or zero vector gives zero.
inline void VYRAirplaneFlat(const cVYRAirplaneVector& v, cVYRAirplaneVector& out)
{
    const Float32 length = std::hypot(v[0], v[2]);
    out[0] = length > 0.0f ? v[0] / length : 0.0f;
    out[1] = 0.0f;
    out[2] = length > 0.0f ? v[2] / length : 0.0f;
}

inline void VYRAirplaneSubtract(const cVYRAirplaneVector& a, const cVYRAirplaneVector& b,
                                cVYRAirplaneVector& out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}
