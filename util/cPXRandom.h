#pragma once

#include "util/PXTypes.h"

// The library's linear congruential generator: an integer state stepped as x * 1103515245 + 12345
// and a separate multiplicative state for doubles (x * 663608941), with the spare value of the
// normal-deviate pair. The seed 0xFFFFFFFF takes a seed from the clock and the tick count.
class cPXRandom
{
public:
    static constexpr Uint32 kSeedFromClock = 0xFFFFFFFFu;

    explicit cPXRandom(Uint32 seed = kSeedFromClock) { Seed(seed); }

    // Sets both states and forgets the spare value.
    void Seed(Uint32 seed);

    // One integer step: bits 16 to 47 of the 64-bit product.
    Uint32 NextRaw();
    // (NextRaw * n) >> 32: a value in [0, n), 0 for n = 0.
    Uint32 Uniform(Uint32 n);
    // lo + Uniform(hi - lo): a value in [lo, hi), lo when both are equal. Both forms give the
    // same bits, so signed and unsigned bounds may be used alike.
    Uint32 Range(Uint32 lo, Uint32 hi);
    Sint32 Range(Sint32 lo, Sint32 hi);
    // The next float state taken as signed, times 2^-32, plus 0.5: a value in [0, 1).
    Float64 NextDouble();
    Float64 RangeDouble(Float64 lo, Float64 hi);
    // A bell-shaped value in [lo, hi): the average of four raw draws scaled into the range.
    Sint32 RangeBell(Sint32 lo, Sint32 hi);
    // A bell-shaped value in [lo, hi]: the average of three uniform draws scaled into the range.
    Float64 NextBellInRange(Float64 lo, Float64 hi);
    // A Gaussian value plus 3, cut to [0, 5.9999], divided by 6 and scaled into [lo, hi).
    Float64 BellRangeDouble(Float64 lo, Float64 hi);
    // A standard normal deviate by the polar method; each computation yields two.
    Float64 Gaussian();

    // The four fields in their persisted order: u32, u32, s32, f64.
    struct sState
    {
        Uint32 integerState = 0;
        Uint32 floatState = 0;
        Sint32 hasSpare = 0;
        Float64 spare = 0;
    };
    const sState& GetState() const { return mState; }
    void SetState(const sState& state) { mState = state; }

private:
    sState mState;
};

// The program-wide generator for code that keeps none of its own, seeded from the clock on first
// use.
cPXRandom& PXGetRandom();
