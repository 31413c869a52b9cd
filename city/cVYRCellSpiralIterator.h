#pragma once

#include "util/PXTypes.h"

#include <algorithm>

// Visits the cells of a bounding rectangle in a square spiral outward from a start cell, the
// legs growing 1, 1, 2, 2, 3, 3 and so on. Legs wholly outside the bounds are jumped over, and
// the walk ends once all four sides of the spiral lie outside. A plain value without heap memory.
class cVYRCellSpiralIterator
{
public:
    // The bounds that cover the whole plane.
    static constexpr Sint32 kPlaneMin = static_cast<Sint32>(0x80000000);
    static constexpr Sint32 kPlaneMax = 0x7FFFFFFF;

    // Inclusive at both ends; cells outside are never produced.
    void SetBounds(Sint32 xMin, Sint32 zMin, Sint32 xMax, Sint32 zMax);
    // With true the first leg goes toward +x.
    void SetPositiveFirst(bool positiveFirst) { mbPositiveFirst = positiveFirst; }

    // A start outside the bounds yields no cell at all.
    void Start(Sint32 x, Sint32 z);
    // The start cell first, then the spiral; false once it is done. The cells of a leg that lie
    // inside the bounds before its end are counted ahead and taken here; the rest in _NextSlow.
    bool Next(Sint32& x, Sint32& z)
    {
        if (mRun <= 0)
            return _NextSlow(x, z);
        --mRun;
        mX += mDX;
        mZ += mDZ;
        x = static_cast<Sint32>(mX);
        z = static_cast<Sint32>(mZ);
        return true;
    }

    // The length of the current leg.
    Sint32 GetLegLength() const { return mStep < 0 ? -mStep : mStep; }
    // The legs along x in the first direction that have ended: one per ring of the spiral.
    Sint32 GetRings() const { return mRings; }

private:
    static constexpr Uint8 kStateStart = 0;
    static constexpr Uint8 kStateRunning = 1;
    static constexpr Uint8 kStateDone = 2;
    static constexpr Uint8 kSideOutPlusX = 1;
    static constexpr Uint8 kSideOutMinusX = 2;
    static constexpr Uint8 kSideOutPlusZ = 4;
    static constexpr Uint8 kSideOutMinusZ = 8;
    static constexpr Uint8 kSidesAllOut = 0x0F;

    bool _NextSlow(Sint32& x, Sint32& z);
    // One cell along the leg, or its end when the step leaves the bounds.
    Sint64 _Stepped(Sint64 at, Sint64 low, Sint64 high, Sint64 legEnd) const
    {
        if (mStep > 0)
            return at + 1 > high ? legEnd : at + 1;
        return at - 1 < low ? legEnd : at - 1;
    }
    // Counts the cells of the current leg after the current one that lie inside the bounds and
    // before the leg's end.
    void _PrepareRun();
    void _Turn();
    void _NextLeg();

    // Wider than a cell coordinate: a leg may end beyond the edge of the plane.
    Sint64 mX = 0;
    Sint64 mZ = 0;
    Sint64 mLegEndX = 0;
    Sint64 mLegEndZ = 0;
    Sint64 mXMin = kPlaneMin;
    Sint64 mZMin = kPlaneMin;
    Sint64 mXMax = kPlaneMax;
    Sint64 mZMax = kPlaneMax;
    bool mbPositiveFirst = true;
    Sint32 mStep = 1;
    Uint8 mState = kStateDone;
    bool mbAlongX = true;
    Uint8 mSidesOut = kSidesAllOut;
    Sint32 mRings = 0;
    Sint64 mRun = 0;
    Sint32 mDX = 0;
    Sint32 mDZ = 0;
};

// Inline throughout: a walk keeps its state in registers only when no call takes its address.
inline void cVYRCellSpiralIterator::SetBounds(Sint32 xMin, Sint32 zMin, Sint32 xMax, Sint32 zMax)
{
    mXMin = xMin;
    mZMin = zMin;
    mXMax = xMax;
    mZMax = zMax;
}

inline void cVYRCellSpiralIterator::Start(Sint32 x, Sint32 z)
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
    mRun = 0;
    if (x < mXMin || x > mXMax || z < mZMin || z > mZMax)
    {
        mState = kStateDone;
        mSidesOut = kSidesAllOut;
    }
}

inline bool cVYRCellSpiralIterator::_NextSlow(Sint32& x, Sint32& z)
{
    if (mState == kStateDone)
        return false;
    if (mState == kStateStart)
        mState = kStateRunning;
    else
    {
        // No reference to the coordinate, so that a walk may keep its state in registers.
        bool legEnded = false;
        if (mbAlongX)
        {
            mX = _Stepped(mX, mXMin, mXMax, mLegEndX);
            legEnded = mX == mLegEndX;
        }
        else
        {
            mZ = _Stepped(mZ, mZMin, mZMax, mLegEndZ);
            legEnded = mZ == mLegEndZ;
        }
        if (legEnded)
            _Turn();
    }
    if (mSidesOut == kSidesAllOut)
    {
        mState = kStateDone;
        return false;
    }
    _PrepareRun();
    x = static_cast<Sint32>(mX);
    z = static_cast<Sint32>(mZ);
    return true;
}

inline void cVYRCellSpiralIterator::_PrepareRun()
{
    const Sint32 unit = mStep > 0 ? 1 : -1;
    mDX = mbAlongX ? unit : 0;
    mDZ = mbAlongX ? 0 : unit;
    const Sint64 at = mbAlongX ? mX : mZ;
    const Sint64 legEnd = mbAlongX ? mLegEndX : mLegEndZ;
    const Sint64 edge = unit > 0 ? (mbAlongX ? mXMax : mZMax) : (mbAlongX ? mXMin : mZMin);
    mRun = unit > 0 ? std::min(legEnd - 1, edge) - at : at - std::max(legEnd + 1, edge);
}

inline void cVYRCellSpiralIterator::_Turn()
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
        mSidesOut |= side;
        _NextLeg();
        mX = mLegEndX;
        mZ = mLegEndZ;
    }
}

inline void cVYRCellSpiralIterator::_NextLeg()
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
        mStep = mStep > 0 ? mStep + 1 : mStep - 1;
        mLegEndX = mX + mStep;
        mLegEndZ = mZ;
    }
}
