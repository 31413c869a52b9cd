#pragma once

#include "util/PXTypes.h"

class cPXMersenneTwister;

// Yields every index 0..n-1 once, in a scrambled order: a fixed stride that shares no factor
// with n, from a start that may be random.
class cVYRRandomIndexIterator
{
public:
    static constexpr Uint32 kMaxCount = 130444;

    void SetCount(Uint32 count) { mCount = count < kMaxCount ? count : kMaxCount; }
    // The start is drawn from the generator when one is given.
    void Reset(cPXMersenneTwister* randomStart);
    bool Next(Uint32& index);
    Uint32 GetStep() const { return mStep; }

private:
    Uint32 mCount = 0;
    Uint32 mStep = 1;
    Uint32 mPosition = 0;
    Uint32 mGiven = 0;
};
