#pragma once

#include "util/PXTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Index and size arithmetic of the grid: indexes and sums are worked out in 64 bits and kept
// within 32, whatever a script or a save gave.
constexpr Sint64 kGridMaxIndex = std::numeric_limits<Sint32>::max();
constexpr Sint64 kGridMinIndex = -kGridMaxIndex;

inline Sint32 GridClamp32(Sint64 value)
{
    return Sint32(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(), kGridMaxIndex));
}

// The whole part of a count of lines; 0 for a value that is not a number.
inline Sint32 GridTrunc32(double value)
{
    if (!(value == value))
        return 0;
    return Sint32(std::clamp<double>(std::trunc(value), -2147483647.0, 2147483647.0));
}

inline Uint32 GridTruncU32(double value)
{
    if (!(value == value))
        return 0;
    return Uint32(std::clamp<double>(std::trunc(value), 0.0, 4294967295.0));
}

inline bool GridInRange(Sint64 index)
{
    return index >= kGridMinIndex && index <= kGridMaxIndex;
}
