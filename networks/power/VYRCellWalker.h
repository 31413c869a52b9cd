#pragma once

#include "util/PXTypes.h"

// Walks the cells of a straight line from one point to another in cell units: one step a cell
// along the longer axis, so that every cell the line enters on that axis is met once.
struct VYRCellWalker
{
    Uint32 count = 0;
    Uint32 index = 0;
    Float32 x = 0.0f;
    Float32 z = 0.0f;
    Float32 stepX = 0.0f;
    Float32 stepZ = 0.0f;

    void Init(Float32 x0, Float32 z0, Float32 x1, Float32 z1);
    // The next cell, truncated toward zero; false once all are walked.
    bool Next(Sint32& cellX, Sint32& cellZ);
};

// The direction of the step from one cell to another: 0 for equal cells or equal z, 2 for equal
// x, 1 for a diagonal whose x and z change with the same sign, 3 for opposite signs.
Uint8 VYRGetCellDirection(Uint32 x1, Uint32 z1, Uint32 x2, Uint32 z2);
