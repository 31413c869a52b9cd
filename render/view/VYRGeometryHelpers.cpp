#include "render/view/VYRGeometryHelpers.h"

#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cIVYRModelGeometry.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

Float32 VYRMin4(Float32 a, Float32 b, Float32 c, Float32 d)
{
    Float32 result = FLT_MAX;
    for (const Float32 value : {a, b, c, d})
        if (value < result)
            result = value;
    return result;
}

Float32 VYRMax4(Float32 a, Float32 b, Float32 c, Float32 d)
{
    Float32 result = -FLT_MAX;
    for (const Float32 value : {a, b, c, d})
        if (value > result)
            result = value;
    return result;
}

Float32 VYRRotationToAngle(Sint32 rotation)
{
    return -(static_cast<Float32>(rotation) * 1.5707964f);
}

void VYRRotateQuarterTurns(Float32 (&v)[3], Sint32 rotation)
{
    const Float32 x = v[0];
    const Float32 z = v[2];
    switch (rotation % 4)
    {
        case 1:
            v[0] = -z;
            v[2] = x;
            break;
        case 2:
            v[0] = -x;
            v[2] = -z;
            break;
        case 3:
            v[0] = z;
            v[2] = -x;
            break;
        default:
            break;
    }
}

void VYRRotationToDirection(Float32 (&out)[3], Sint32 rotation)
{
    static constexpr Float32 kDirections[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    out[1] = 0.0f;
    const Sint32 turn = rotation % 4;
    if (turn < 0)
        return;
    out[0] = kDirections[turn][0];
    out[2] = kDirections[turn][1];
}

Float32 VYRHeadingAngle(Float32 a, Float32 b)
{
    return std::atan2(-a, -b);
}

void TransformBoundingBox(const cVYRModelTransform& m, Float32 (&box)[6])
{
    Float32 a[3];
    Float32 b[3];
    for (int j = 0; j < 3; ++j)
    {
        a[j] = m.scale * box[j];
        b[j] = m.scale * box[j + 3];
    }
    for (int i = 0; i < 3; ++i)
    {
        Float32 low = m.translation[i];
        Float32 high = m.translation[i];
        for (int j = 0; j < 3; ++j)
        {
            const Float32 e = m.rotation[i][j] * a[j];
            const Float32 f = m.rotation[i][j] * b[j];
            low += e < f ? e : f;
            high += e < f ? f : e;
        }
        box[i] = low;
        box[i + 3] = high;
    }
}

bool VYRRayHitModel(cVYRRayHitQuery&, const cIVYRModelDrawable&, const cIVYRModelGeometry&)
{
    // Waits for city/: VYRIntersectRayTriangle on each part's triangles under the drawable's
    // transform, keeping the hit nearer than the query's best distance.
    return false;
}

bool VYRStepAnimationFrame(cVYRAnimCursor& c)
{
    const Uint32 first = c.firstFrames[c.sequence];
    const Uint32 end = first + c.frameCount;
    if (end <= first + 1)
        return true;
    if (c.direction > 0)
    {
        if (c.frame + 1u < end)
            ++c.frame;
        else if (c.playMode == cVYRAnimCursor::kLoop)
            c.frame = static_cast<Uint16>(first);
        else if (c.playMode == cVYRAnimCursor::kPingPong)
        {
            --c.frame;
            c.direction = -1;
        }
        else
            c.direction = 0;
    }
    else if (c.direction < 0)
    {
        if (c.frame > first)
            --c.frame;
        else if (c.playMode == cVYRAnimCursor::kLoop)
            c.frame = static_cast<Uint16>(end - 1);
        else if (c.playMode == cVYRAnimCursor::kPingPong)
        {
            ++c.frame;
            c.direction = 1;
        }
        else
            c.direction = 0;
    }
    return true;
}
