#pragma once

#include "util/PXTypes.h"

#include <algorithm>

// A cursor over the integer cells of a rectangle, inclusive at both corners: either every cell,
// row by row, or only the cells of its border. Many neighbourhood scans share it, so it stays a
// plain record that owns nothing.
struct VYRCellArea
{
    static constexpr Uint8 kNotStarted = 0;
    static constexpr Uint8 kWalking = 1;
    static constexpr Uint8 kFinished = 2;

    Uint8 state = kNotStarted;
    // Border walks only: while set, a step repeats the current cell.
    Uint8 hold = 0;
    Sint32 x = 0;
    Sint32 z = 0;
    Sint32 step = 1;
    Sint32 xMin = static_cast<Sint32>(0x80000000u);
    Sint32 zMin = static_cast<Sint32>(0x80000000u);
    Sint32 xMax = 0x7FFFFFFF;
    Sint32 zMax = 0x7FFFFFFF;
};

// For records allocated on the heap: the constructed values, leaving `hold` as it is.
inline void VYRInitCellBounds(VYRCellArea& area)
{
    const Uint8 hold = area.hold;
    area = VYRCellArea();
    area.hold = hold;
    if (area.x < area.xMin || area.x > area.xMax || area.z < area.zMin || area.z > area.zMax)
        area.state = VYRCellArea::kFinished;
}

// A maximum below its minimum is raised to it; the cursor itself is left alone.
inline void VYRAreaSetBounds(VYRCellArea& area, Sint32 xMin, Sint32 zMin, Sint32 xMax, Sint32 zMax)
{
    area.xMin = xMin;
    area.zMin = zMin;
    area.xMax = std::max(xMax, xMin);
    area.zMax = std::max(zMax, zMin);
}

// rect = {xMin, zMin, xMax, zMax}.
inline void VYRAreaSetBoundsFromRect(VYRCellArea& area, const Sint32 (&rect)[4])
{
    VYRAreaSetBounds(area, rect[0], rect[1], rect[2], rect[3]);
}

// A cell outside the bounds finishes the walk before its first step.
inline void VYRAreaSetCell(VYRCellArea& area, Sint32 x, Sint32 z)
{
    area.x = x;
    area.z = z;
    const bool inside = x >= area.xMin && x <= area.xMax && z >= area.zMin && z <= area.zMax;
    area.state = inside ? VYRCellArea::kNotStarted : VYRCellArea::kFinished;
}

// Rows z outer, cells x inner, `step` apart in both.
inline bool VYRAreaNextCell(VYRCellArea& area, Sint32& outX, Sint32& outZ)
{
    if (area.state == VYRCellArea::kFinished)
        return false;
    if (area.state == VYRCellArea::kNotStarted)
        area.state = VYRCellArea::kWalking;
    else
    {
        // Sums in 64 bits: a walk that reaches the largest coordinate must not overflow.
        const Sint64 nextX = static_cast<Sint64>(area.x) + area.step;
        if (nextX > area.xMax)
        {
            const Sint64 nextZ = static_cast<Sint64>(area.z) + area.step;
            area.x = area.xMin;
            area.z = static_cast<Sint32>(std::min<Sint64>(nextZ, 0x7FFFFFFF));
            if (nextZ > area.zMax)
            {
                area.state = VYRCellArea::kFinished;
                return false;
            }
        }
        else
            area.x = static_cast<Sint32>(nextX);
    }
    outX = area.x;
    outZ = area.z;
    return true;
}

// The whole first and last rows, and the first and last cell of each row between.
inline bool VYRAreaNextBorderCell(VYRCellArea& area, Sint32& outX, Sint32& outZ)
{
    if (area.state == VYRCellArea::kFinished)
        return false;
    if (area.state == VYRCellArea::kNotStarted)
        area.state = VYRCellArea::kWalking;
    else if (area.hold == 0)
    {
        const Sint64 nextX = static_cast<Sint64>(area.x) + area.step;
        if (nextX > area.xMax)
        {
            if (area.z >= area.zMax)
            {
                area.x = static_cast<Sint32>(std::min<Sint64>(nextX, 0x7FFFFFFF));
                area.state = VYRCellArea::kFinished;
                return false;
            }
            area.x = area.xMin;
            area.z += 1;
            const Sint64 width = static_cast<Sint64>(area.xMax) - area.xMin;
            area.step = area.z >= area.zMax
                            ? 1
                            : static_cast<Sint32>(std::clamp<Sint64>(width, 1, 0x7FFFFFFF));
        }
        else
            area.x = static_cast<Sint32>(nextX);
    }
    outX = area.x;
    outZ = area.z;
    return true;
}
