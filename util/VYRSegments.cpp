/*
 * Solves the two line equations with cross products, giving the crossing as a fraction of each
 * segment, after near-parallel pairs are turned away.
 */
#include "util/VYRSegments.h"

#include <cmath>

namespace
{
constexpr Float32 kParallelLimit = 0.01f;
}

bool VYRIntersectSegments2D(const Float32 (&a1)[2], const Float32 (&a2)[2], const Float32 (&b1)[2],
                            const Float32 (&b2)[2], Float32* out)
{
    const Float32 ax = a2[0] - a1[0];
    const Float32 az = a2[1] - a1[1];
    const Float32 bx = b2[0] - b1[0];
    const Float32 bz = b2[1] - b1[1];
    const Float32 cross = ax * bz - az * bx;
    if (std::fabs(cross) < kParallelLimit)
        return false;

    const Float32 dx = b1[0] - a1[0];
    const Float32 dz = b1[1] - a1[1];
    // For a from (0, 0) to (4, 0) and b from (1, -1) to (1, 1), cross is 8, t is 0.25 and u is
    // 0.5, so the point is (1, 0).
    const Float32 t = (dx * bz - dz * bx) / cross;
    const Float32 u = (dx * az - dz * ax) / cross;
    if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f)
        return false;

    if (out)
    {
        out[0] = a1[0] + t * ax;
        out[1] = a1[1] + t * az;
    }
    return true;
}
