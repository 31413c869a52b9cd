/*
 * Narrows wide integers and doubles to 32 bits by testing the range before each cast, and moves
 * frequencies by semitones through SndSemitonePower.
 */
#include "audio/engine/SndTrackNumbers.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double kSndSemitone = 1.0594630943592953;

// q^n by repeated squaring, 1/q^-n for negative n.
double SndSemitonePower(Sint32 n)
{
    // Widening before the sign change lets the lowest Sint32 be negated without overflow. The bits
    // of left then pick the factors: n = 5 multiplies q by q^4.
    Uint64 left = n < 0 ? Uint64(-Sint64(n)) : Uint64(n);
    double result = 1.0;
    double square = kSndSemitone;
    for (; left != 0; left >>= 1)
    {
        if (left & 1)
            result *= square;
        square *= square;
    }
    return n < 0 ? 1.0 / result : result;
}
} // namespace

Sint32 SndTrackSaturate(Sint64 value)
{
    if (value > std::numeric_limits<Sint32>::max())
        return std::numeric_limits<Sint32>::max();
    if (value < std::numeric_limits<Sint32>::min())
        return std::numeric_limits<Sint32>::min();
    return static_cast<Sint32>(value);
}

Sint32 SndTrackWhole(double value)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    // Infinities are caught by those tests.
    if (std::isnan(value))
        return 0;
    const double whole = std::trunc(value);
    if (whole >= double(std::numeric_limits<Sint32>::max()))
        return std::numeric_limits<Sint32>::max();
    if (whole <= double(std::numeric_limits<Sint32>::min()))
        return std::numeric_limits<Sint32>::min();
    return static_cast<Sint32>(whole);
}

Uint32 SndTrackTranspose(Uint32 frequency, Sint32 semitones)
{
    // A very large shift makes the power infinite: frequency 0 then gives NaN and the answer 0,
    // while other frequencies give the maximum.
    const double moved = double(frequency) * SndSemitonePower(semitones);
    if (std::isnan(moved) || moved <= 0.0)
        return 0;
    const double whole = std::trunc(moved);
    if (whole >= double(std::numeric_limits<Uint32>::max()))
        return std::numeric_limits<Uint32>::max();
    return static_cast<Uint32>(whole);
}
