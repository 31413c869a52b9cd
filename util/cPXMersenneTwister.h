#pragma once

#include "util/PXTypes.h"

// The MT19937 generator. The seed 0xFFFFFFFF mixes the clock and the tick count into the seed.
class cPXMersenneTwister
{
public:
    static constexpr Uint32 kSeedFromClock = 0xFFFFFFFFu;

    explicit cPXMersenneTwister(Uint32 seed = kSeedFromClock) { Seed(seed); }

    void Seed(Uint32 seed);

    // The next tempered output.
    Uint32 Next();
    // (Next * n) >> 32: a value in [0, n).
    Uint32 Uniform(Uint32 n);
    // lo + Uniform(hi - lo); signed and unsigned bounds give the same bits.
    Uint32 Range(Uint32 lo, Uint32 hi);
    Sint32 Range(Sint32 lo, Sint32 hi);
    // The next output taken as signed, times 2^-32, plus 0.5: a value in [0, 1).
    Float64 NextDouble();
    Float64 RangeDouble(Float64 lo, Float64 hi);
    // An index drawn with the given weights; entries that are not positive are never drawn.
    // 0 below two entries, Uniform(n) when no weight is positive.
    Uint32 WeightedIndex(Uint32 n, const Float64* weights);

private:
    static constexpr int kStateSize = 624;

    void _Regenerate();

    Uint32 mState[kStateSize] = {};
    int mIndex = kStateSize;
};

// The program-wide generator for code that keeps none of its own, seeded from the clock on first
// use.
cPXMersenneTwister& PXGetMersenneTwister();
