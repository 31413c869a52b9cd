/*
 * Produces pseudo-random numbers from two separate states: integerState drives NextRaw and the
 * integer draws, floatState drives NextDouble and the draws built on it. Drawing from one
 * therefore does not advance the other. The state has no lock, so threads sharing a generator must
 * serialize their calls.
 */
#include "util/cPXRandom.h"

#include "util/PXClock.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <cmath>

void cPXRandom::Seed(Uint32 seed)
{
    if (seed == kSeedFromClock)
        seed = PXGetCurrentTime() ^ PXTickCount();
    // Resetting the whole state also discards the spare value of Gaussian, which would otherwise
    // leak into the new sequence.
    mState = sState{};
    mState.integerState = seed;
    mState.floatState = seed;
}

Uint32 cPXRandom::NextRaw()
{
    const Uint64 product = static_cast<Uint64>(mState.integerState) * 1103515245u + 12345u;
    mState.integerState = static_cast<Uint32>(product);
    // The result is bits 16 to 47 of the product, so its upper half comes from bits that the state
    // drops.
    return static_cast<Uint32>(product >> 16);
}

Uint32 cPXRandom::Uniform(Uint32 n)
{
    return static_cast<Uint32>((static_cast<Uint64>(NextRaw()) * n) >> 32);
}

Uint32 cPXRandom::Range(Uint32 lo, Uint32 hi)
{
    return lo + Uniform(hi - lo);
}

Sint32 cPXRandom::Range(Sint32 lo, Sint32 hi)
{
    return static_cast<Sint32>(Range(static_cast<Uint32>(lo), static_cast<Uint32>(hi)));
}

Float64 cPXRandom::NextDouble()
{
    // A multiplicative step never leaves 0, so a zero state is restarted from the tick count.
    if (mState.floatState == 0)
        mState.floatState = std::max<Uint32>(PXTickCount(), 1);
    mState.floatState *= 663608941u;
    return static_cast<Sint32>(mState.floatState) * (1.0 / 4294967296.0) + 0.5;
}

Float64 cPXRandom::RangeDouble(Float64 lo, Float64 hi)
{
    return lo + NextDouble() * (hi - lo);
}

Sint32 cPXRandom::RangeBell(Sint32 lo, Sint32 hi)
{
    Uint64 sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += NextRaw();
    // Adding 2 rounds the average to nearest; it still fits in 32 bits.
    const Sint64 average = static_cast<Sint64>((sum + 2) / 4);
    const Sint64 span = static_cast<Sint64>(hi) - lo;
    return static_cast<Sint32>(lo + ((average * span) >> 32));
}

Float64 cPXRandom::NextBellInRange(Float64 lo, Float64 hi)
{
    const Float64 average = (NextDouble() + NextDouble() + NextDouble()) / 3.0;
    return lo + average * (hi - lo);
}

Float64 cPXRandom::BellRangeDouble(Float64 lo, Float64 hi)
{
    // Maps -3 to 3 onto the range and gathers outliers at its ends; the cap keeps value below 1.
    const Float64 value = std::clamp(Gaussian() + 3.0, 0.0, 5.9999) / 6.0;
    return lo + value * (hi - lo);
}

Float64 cPXRandom::Gaussian()
{
    if (mState.hasSpare)
    {
        mState.hasSpare = 0;
        return mState.spare;
    }
    Float64 v1 = 0, v2 = 0, r = 0;
    // Points outside the unit circle are redrawn, and r = 0 is refused because the logarithm and
    // division need a positive r.
    do
    {
        v1 = 2.0 * NextDouble() - 1.0;
        v2 = 2.0 * NextDouble() - 1.0;
        r = v1 * v1 + v2 * v2;
    } while (r >= 1.0 || r == 0.0);
    const Float64 factor = std::sqrt(-2.0 * std::log(r) / r);
    // Each accepted point yields two normal values; this one waits for the next call.
    mState.spare = v1 * factor;
    mState.hasSpare = 1;
    return v2 * factor;
}

cPXRandom& PXGetRandom()
{
    static cPXRandom random(cPXRandom::kSeedFromClock);
    return random;
}
