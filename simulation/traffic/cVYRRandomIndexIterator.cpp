/*
 * Walks the indices below a count with a prime stride, wrapping at the count; Reset must follow
 * SetCount because the stride is derived from it.
 */
#include "simulation/traffic/cVYRRandomIndexIterator.h"

#include "util/cPXMersenneTwister.h"

namespace
{

bool _IndexStepIsPrime(Uint32 value)
{
    if (value < 2)
        return false;
    for (Uint32 d = 2; d * d <= value; ++d)
        if (value % d == 0)
            return false;
    return true;
}

} // namespace

void cVYRRandomIndexIterator::Reset(cPXMersenneTwister* randomStart)
{
    mGiven = 0;
    mPosition = randomStart && mCount ? randomStart->Uniform(mCount) : 0;
    // A prime that does not divide the count visits every index before it comes back.
    mStep = 1;
    // For a count of 10 the stride becomes 3, and from position 0 the order is 3, 6, 9, 2 and so
    // on, with 0 last.
    while (mStep < mCount / 4 || (mCount && mCount % mStep == 0))
    {
        ++mStep;
        while (!_IndexStepIsPrime(mStep))
            ++mStep;
    }
}

bool cVYRRandomIndexIterator::Next(Uint32& index)
{
    if (mGiven >= mCount)
        return false;
    ++mGiven;
    mPosition = static_cast<Uint32>((static_cast<Uint64>(mPosition) + mStep) % mCount);
    index = mPosition;
    return true;
}
