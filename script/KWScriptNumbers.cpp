/*
 * Turns doubles into 32-bit integers by way of a signed 64-bit value, after a range check that
 * keeps the cast defined.
 */
#include "script/KWScriptNumbers.h"

#include <cmath>

namespace
{

constexpr double kTwoTo63 = 9223372036854775808.0;

bool _Fits64(double value)
{
    return std::isfinite(value) && value < kTwoTo63 && value >= -kTwoTo63;
}

} // namespace

Uint32 KWTruncateToLow32(double value)
{
    if (!_Fits64(value))
        return 0;
    // Only the low half is kept: -1.0 gives 0xFFFFFFFF and 4294967297.0 gives 1.
    return static_cast<Uint32>(static_cast<Uint64>(static_cast<Sint64>(value)));
}

Uint32 KWRoundToLow32(double value)
{
    const double rounded = std::nearbyint(value);
    if (!_Fits64(rounded))
        return 0;
    return static_cast<Uint32>(static_cast<Uint64>(static_cast<Sint64>(rounded)));
}
