/*
 * Turns an object's position and bounds, given relative to its lot, into world coordinates for one
 * of four facings. The lot's point is first snapped for textures, then one branch per facing
 * mirrors or swaps the axes against the lot's world extent.
 */
#include "simulation/lots/VYRLotObjectPlacement.h"

#include "city/cVYRLotObject.h"

#include <cmath>

namespace
{
constexpr Float32 kPlacementCellSize = 16.0f;
}

sVYRLotObjectPlacement VYRPlaceLotObject(const Float32 (&extent)[4], Uint32 facing,
                                         const cVYRLotObject& object)
{
    const Float32 X0 = extent[0];
    const Float32 Z0 = extent[1];
    const Float32 X1 = extent[2];
    const Float32 Z1 = extent[3];
    Float32 ox = object.x;
    Float32 oz = object.z;
    if (object.type == kVYRLotObjectLotTexture)
    {
        // Textures lie on whole cells.
        ox = (std::trunc(ox / kPlacementCellSize) + 0.5f) * kPlacementCellSize;
        oz = (std::trunc(oz / kPlacementCellSize) + 0.5f) * kPlacementCellSize;
    }
    const Float32 f0 = object.minX;
    const Float32 f1 = object.minZ;
    const Float32 f2 = object.maxX;
    const Float32 f3 = object.maxZ;
    sVYRLotObjectPlacement out;
    const auto set = [&out](Float32 px, Float32 pz, Float32 ax, Float32 az, Float32 bx, Float32 bz)
    {
        out.x = px;
        out.z = pz;
        out.cornerA[0] = ax;
        out.cornerA[1] = az;
        out.cornerB[0] = bx;
        out.cornerB[1] = bz;
    };
    // Facing 2 adds the offsets unturned. With ordered bounds, corner A comes out as the high
    // corner in x and z and corner B as the low one, whatever the facing.
    if (facing == 0)
        set(X1 - ox, Z1 - oz, X1 - f0, Z1 - f1, X1 - f2, Z1 - f3);
    else if (facing == 1)
        set(X0 + oz, Z1 - ox, X0 + f3, Z1 - f0, X0 + f1, Z1 - f2);
    else if (facing == 2)
        set(X0 + ox, Z0 + oz, X0 + f2, Z0 + f3, X0 + f0, Z0 + f1);
    else if (facing == 3)
        set(X1 - oz, Z0 + ox, X1 - f1, Z0 + f2, X1 - f3, Z0 + f0);
    return out;
}
