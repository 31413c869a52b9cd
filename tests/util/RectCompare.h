#pragma once

#include "util/KWRect.h"

#include <ostream>

// Equality and printing of rectangles for the tests' expectations; global, so that
// argument-dependent lookup finds them for the global KWRect.
inline bool operator==(const KWRect& a, const KWRect& b)
{
    return KWRectEquals(a, b);
}

inline std::ostream& operator<<(std::ostream& out, const KWRect& r)
{
    return out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
