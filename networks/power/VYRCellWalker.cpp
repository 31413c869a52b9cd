/*
 * Steps a point along a line: Init fixes the number of cells and a step of one cell on the longer
 * axis, and Next hands out cells until that number is used up.
 */
#include "networks/power/VYRCellWalker.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Float32 kCellWalkerLongestLine = 1048576.0f;

} // namespace

void VYRCellWalker::Init(Float32 x0, Float32 z0, Float32 x1, Float32 z1)
{
    const Float32 dx = x1 - x0;
    const Float32 dz = z1 - z0;
    const Float32 longer = std::max(std::fabs(dx), std::fabs(dz));
    index = 0;
    // A line no city holds (or no number at all) has no cells to walk.
    count = longer < kCellWalkerLongestLine ? static_cast<Uint32>(longer) + 1 : 0;
    x = x0;
    z = z0;
    if (std::fabs(dx) > std::fabs(dz))
    {
        stepX = 1.0f;
        // From (0.5, 0.5) to (3.5, 1.5) this gives a third, and the walk meets (0,0), (1,0),
        // (2,1), (3,1).
        stepZ = std::fabs(dz) / std::fabs(dx);
    }
    else
    {
        stepZ = 1.0f;
        // A zero dz here means dx is zero too.
        stepX = dz == 0.0f ? 0.0f : std::fabs(dx) / std::fabs(dz);
    }
    if (dx < 0.0f)
        stepX = -stepX;
    if (dz < 0.0f)
        stepZ = -stepZ;
}

bool VYRCellWalker::Next(Sint32& cellX, Sint32& cellZ)
{
    if (index >= count)
        return false;
    cellX = static_cast<Sint32>(x);
    cellZ = static_cast<Sint32>(z);
    x += stepX;
    z += stepZ;
    ++index;
    return true;
}

Uint8 VYRGetCellDirection(Uint32 x1, Uint32 z1, Uint32 x2, Uint32 z2)
{
    if (z1 == z2)
        return 0;
    if (x1 == x2)
        return 2;
    return (x1 < x2) == (z1 < z2) ? 1 : 3;
}
