#pragma once

#include "util/PXTypes.h"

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
    // The start cell first, then the spiral; false once it is done.
    bool Next(Sint32& x, Sint32& z);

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
};
