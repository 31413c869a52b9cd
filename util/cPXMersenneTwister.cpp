/*
 * Draws 32-bit outputs from an array of state words and builds the ranged, floating-point and
 * weighted draws on them. Next uses up one word per call and has _Regenerate renew the array once
 * it is spent; Seed marks it as spent, so the first draw renews it. No lock guards the state, so
 * threads that share a generator must serialize their calls.
 */
#include "util/cPXMersenneTwister.h"

#include "util/PXClock.h"
#include "util/cPXTime.h"

void cPXMersenneTwister::Seed(Uint32 seed)
{
    if (seed == kSeedFromClock)
        seed = PXGetCurrentTime() ^ PXTickCount();
    mState[0] = seed;
    for (int i = 1; i < kStateSize; ++i)
        mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + static_cast<Uint32>(i);
    mIndex = kStateSize;
}

void cPXMersenneTwister::_Regenerate()
{
    constexpr int kShift = 397;
    for (int i = 0; i < kStateSize; ++i)
    {
        // The renewal works in place and in order: from i = 227 the shifted index wraps to 0 and
        // reads words already renewed in this pass.
        const Uint32 y = (mState[i] & 0x80000000u) | (mState[(i + 1) % kStateSize] & 0x7FFFFFFFu);
        mState[i] = mState[(i + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
    }
    mIndex = 0;
}

Uint32 cPXMersenneTwister::Next()
{
    if (mIndex >= kStateSize)
        _Regenerate();
    Uint32 y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

Uint32 cPXMersenneTwister::Uniform(Uint32 n)
{
    return static_cast<Uint32>((static_cast<Uint64>(Next()) * n) >> 32);
}

Uint32 cPXMersenneTwister::Range(Uint32 lo, Uint32 hi)
{
    return lo + Uniform(hi - lo);
}

Sint32 cPXMersenneTwister::Range(Sint32 lo, Sint32 hi)
{
    // Unsigned wrap carries negative bounds: -5 to 5 has width 10, and a draw of 3 gives -2.
    return static_cast<Sint32>(Range(static_cast<Uint32>(lo), static_cast<Uint32>(hi)));
}

Float64 cPXMersenneTwister::NextDouble()
{
    return static_cast<Sint32>(Next()) * (1.0 / 4294967296.0) + 0.5;
}

Float64 cPXMersenneTwister::RangeDouble(Float64 lo, Float64 hi)
{
    return lo + NextDouble() * (hi - lo);
}

Uint32 cPXMersenneTwister::WeightedIndex(Uint32 n, const Float64* weights)
{
    if (n < 2)
        return 0;
    Float64 sum = 0;
    for (Uint32 i = 0; i < n; ++i)
        if (weights[i] > 0)
            sum += weights[i];
    if (sum == 0)
        return Uniform(n);
    Float64 r = RangeDouble(0, sum);
    for (Uint32 i = 0; i < n; ++i)
    {
        if (weights[i] <= 0)
            continue;
        if (weights[i] > r)
            return i;
        // With weights 1 and 3 and r = 2.5, index 0 leaves 1.5, which is below 3, so index 1 is
        // drawn.
        r -= weights[i];
    }
    return n - 1;
}

cPXMersenneTwister& PXGetMersenneTwister()
{
    static cPXMersenneTwister generator(cPXMersenneTwister::kSeedFromClock);
    return generator;
}
