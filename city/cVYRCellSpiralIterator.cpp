/*
 * Walks the cells of a rectangle along a square spiral, one cell per Next call. Start places the
 * walk and resets its counters, Next steps along the current leg, and _Turn picks the following
 * leg through _NextLeg whenever a leg ends. SetBounds belongs before Start, which tests the start
 * cell against the bounds and takes its first direction from mbPositiveFirst.
 */
#include "city/cVYRCellSpiralIterator.h"

#include <algorithm>

void cVYRCellSpiralIterator::SetBounds(Sint32 xMin, Sint32 zMin, Sint32 xMax, Sint32 zMax)
{
    mXMin = xMin;
    mZMin = zMin;
    mXMax = xMax;
    mZMax = zMax;
}

void cVYRCellSpiralIterator::Start(Sint32 x, Sint32 z)
{
    mX = x;
    mZ = z;
    mRings = 0;
    mbAlongX = true;
    mLegEndZ = z;
    mStep = mbPositiveFirst ? 1 : -1;
    mLegEndX = mX + mStep;
    mSidesOut = 0;
    mState = kStateStart;
    if (x < mXMin || x > mXMax || z < mZMin || z > mZMax)
    {
        mState = kStateDone;
        mSidesOut = kSidesAllOut;
    }
}

bool cVYRCellSpiralIterator::Next(Sint32& x, Sint32& z)
{
    if (mState == kStateDone)
        return false;
    if (mState == kStateStart)
        mState = kStateRunning;
    else
    {
        // A step past the bounds jumps to the leg's end.
        Sint64& at = mbAlongX ? mX : mZ;
        const Sint64 legEnd = mbAlongX ? mLegEndX : mLegEndZ;
        if (mStep > 0)
            at = at + 1 > (mbAlongX ? mXMax : mZMax) ? legEnd : at + 1;
        else
            at = at - 1 < (mbAlongX ? mXMin : mZMin) ? legEnd : at - 1;
        if (at == legEnd)
            _Turn();
    }
    if (mSidesOut == kSidesAllOut)
    {
        mState = kStateDone;
        return false;
    }
    x = static_cast<Sint32>(mX);
    z = static_cast<Sint32>(mZ);
    return true;
}

void cVYRCellSpiralIterator::_Turn()
{
    while (mSidesOut != kSidesAllOut)
    {
        Uint8 side = 0;
        if (mbAlongX)
            side =
                mStep > 0 ? (mX <= mXMax ? 0 : kSideOutPlusX) : (mXMin <= mX ? 0 : kSideOutMinusX);
        else
            side =
                mStep > 0 ? (mZ <= mZMax ? 0 : kSideOutPlusZ) : (mZMin <= mZ ? 0 : kSideOutMinusZ);
        if (side == 0)
        {
            // The new leg starts at the bounds when it comes from outside them. Clamped by the
            // new leg's own direction, which serves both turning senses.
            _NextLeg();
            if (mbAlongX)
                mX = mStep > 0 ? std::max(mX, mXMin) : std::min(mX, mXMax);
            else
                mZ = mStep > 0 ? std::max(mZ, mZMin) : std::min(mZ, mZMax);
            return;
        }
        // The finished leg ended beyond this side, so the leg at right angles to it runs wholly
        // outside. It is skipped by jumping to its end: with mXMax 5 and a leg ending at x 6, the
        // z leg at x 6 yields no cell.
        mSidesOut |= side;
        _NextLeg();
        mX = mLegEndX;
        mZ = mLegEndZ;
    }
}

void cVYRCellSpiralIterator::_NextLeg()
{
    if (mbAlongX)
    {
        if ((mbPositiveFirst && mStep > 0) || (!mbPositiveFirst && mStep < 0))
            ++mRings;
        mbAlongX = false;
        mLegEndX = mX;
        if (!mbPositiveFirst)
            mStep = -mStep;
        mLegEndZ = mZ + mStep;
    }
    else
    {
        mbAlongX = true;
        if (mbPositiveFirst)
            mStep = -mStep;
        // Growing here, on the turn from z to x, gives two legs per length: the steps run 1, 1,
        // -2, -2, 3, 3 with mbPositiveFirst set.
        mStep = mStep > 0 ? mStep + 1 : mStep - 1;
        mLegEndX = mX + mStep;
        mLegEndZ = mZ;
    }
}
