/*
 * Gathers the renderer's stateless maths: quarter turns, boxes under a transform, ray tests and
 * animation stepping. A model test runs down through its parts, their triangles and a single
 * ray-triangle test, with the query passed along by reference. Its maxDistance shrinks at each
 * accepted hit, so later triangles must be nearer to count. The rotation helpers share one
 * convention, in which rotation 0 faces negative z and each turn takes (x, z) to (-z, x).
 */
#include "render/view/VYRGeometryHelpers.h"

#include "render/cVYRRayHitQuery.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cIVYRModelGeometry.h"
#include "render/models/cVYRModelData.h"
#include "render/textures/cVYRTriangleWalker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <vector>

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
    // A NaN fails the comparison and is skipped, so four NaNs give -FLT_MAX.
    for (const Float32 value : {a, b, c, d})
        if (value > result)
            result = value;
    return result;
}

// The angle is not reduced to one turn: 5 gives about -7.854, not -1.571.
Float32 VYRRotationToAngle(Sint32 rotation)
{
    return -(static_cast<Float32>(rotation) * 1.5707964f);
}

void VYRRotateQuarterTurns(Float32 (&v)[3], Sint32 rotation)
{
    // Both values are saved first because each case overwrites one before reading the other.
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
    // Row n is (0, -1) after n steps of VYRRotateQuarterTurns, so the two must change together.
    static constexpr Float32 kDirections[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    out[1] = 0.0f;
    const Sint32 turn = rotation % 4;
    if (turn < 0)
        return;
    out[0] = kDirections[turn][0];
    out[2] = kDirections[turn][1];
}

// Given the x and z of a direction, this agrees with VYRRotationToAngle up to whole turns: (1, 0)
// gives -pi/2, as rotation 1 does, while (-1, 0) gives pi/2 where rotation 3 gives -3pi/2.
Float32 VYRHeadingAngle(Float32 a, Float32 b)
{
    return std::atan2(-a, -b);
}

// Works per axis instead of turning eight corners. The scaled corners are copied before box is
// overwritten, so the update can be done in place. The result encloses the turned box and can be
// larger than the shape inside it.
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
            // A negative factor swaps which end is the low one. With scale 2, a side from 1 to 3
            // and a rotation entry of -1, e is -2 and f is -6, so low takes -6 and high takes -2.
            low += e < f ? e : f;
            high += e < f ? f : e;
        }
        box[i] = low;
        box[i + 3] = high;
    }
}

namespace
{

// Möller and Trumbore's test; only hits in front of the origin count, as a pick looks into the
// scene.
bool GeometryRayHitsTriangle(const Float32 (&origin)[3], const Float32 (&direction)[3],
                             const Float32* a, const Float32* b, const Float32* c,
                             Float32 (&hit)[3])
{
    const Float32 e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Float32 e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const Float32 p[3] = {direction[1] * e2[2] - direction[2] * e2[1],
                          direction[2] * e2[0] - direction[0] * e2[2],
                          direction[0] * e2[1] - direction[1] * e2[0]};
    const Float32 det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    // The absolute value accepts triangles of either winding. The degenerate triangles made from
    // points and lines have a zero determinant and drop out here, before the division. Written as
    // a negation, the test also refuses NaN, as do the ones below.
    if (!(std::fabs(det) > 1e-8f))
        return false;
    const Float32 inverse = 1.0f / det;
    const Float32 s[3] = {origin[0] - a[0], origin[1] - a[1], origin[2] - a[2]};
    // u and v are the weights of corners b and c; the hit is inside when neither is negative and
    // their sum is at most 1.
    const Float32 u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inverse;
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    const Float32 q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                          s[0] * e1[1] - s[1] * e1[0]};
    const Float32 v = (direction[0] * q[0] + direction[1] * q[1] + direction[2] * q[2]) * inverse;
    if (!(v >= 0.0f && u + v <= 1.0f))
        return false;
    // t counts lengths of direction, which need not be a unit vector.
    const Float32 t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inverse;
    if (!(t >= 0.0f))
        return false;
    for (int i = 0; i < 3; ++i)
        hit[i] = origin[i] + direction[i] * t;
    return true;
}

// A corner of a mesh under the transform by its kind bits: translation, scale or rotation
// alone or rotation then translation as they stand, and every other mix in full, s * R * p + t.
void GeometryTransformCorner(const cVYRModelTransform& m, const Float32* in, Float32* out)
{
    Float32 p[3] = {in[0], in[1], in[2]};
    const Uint8 kind = m.kind;
    if (kind >= 4)
    {
        // Each row needs the unrotated point, so the result is collected apart and copied back
        // afterwards.
        Float32 r[3];
        for (int i = 0; i < 3; ++i)
            r[i] = m.rotation[i][0] * p[0] + m.rotation[i][1] * p[1] + m.rotation[i][2] * p[2];
        std::copy(r, r + 3, p);
    }
    // The order is rotate, scale, translate. Kind 5 skips the scale, while 6 takes all three
    // steps, so its translation must hold a usable value although the translation bit is not set.
    if (kind == 2 || kind == 3 || kind > 5)
        for (Float32& value : p)
            value *= m.scale;
    if (kind == 1 || kind == 3 || kind >= 5)
        for (int i = 0; i < 3; ++i)
            p[i] += m.translation[i];
    std::copy(p, p + 3, out);
}

} // namespace

bool VYRRayHitTriangleCloser(cVYRRayHitQuery& query, const Float32* a, const Float32* b,
                             const Float32* c)
{
    Float32 hit[3];
    if (!GeometryRayHitsTriangle(query.origin, query.direction, a, b, c, hit))
        return false;
    const Float32 d[3] = {hit[0] - query.origin[0], hit[1] - query.origin[1],
                          hit[2] - query.origin[2]};
    // The distance is measured in world units, not taken from t, so it compares correctly for a
    // direction of any length. On a tie the earlier hit stays.
    const Float32 distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(distance < query.maxDistance))
        return false;
    query.maxDistance = distance;
    return true;
}

bool VYRRayHitMesh(cVYRRayHitQuery& query, const cVYRModelPart& part,
                   const cVYRModelTransform& transform)
{
    // The walker checks vertex numbers against the count but never sees the size of the data, so
    // the bytes are checked here: 4 vertices of stride 32 need 128. Widening to size_t first
    // avoids a 32-bit overflow.
    const cVYRVertexBuffer* vertices = part.vertices.get();
    // A vertex begins with its three position floats.
    if (!vertices || vertices->count == 0 || vertices->stride < 12 ||
        vertices->data.size() < std::size_t{vertices->count} * vertices->stride || !part.primitives)
        return false;
    // Flattened into the triples of type, first and count that Begin reads. The vector must be
    // complete before its data pointer is taken, since growth can move the storage.
    std::vector<Uint32> groups;
    for (const cVYRPrimitive& primitive : part.primitives->primitives)
        groups.insert(groups.end(), {primitive.type, primitive.first, primitive.count});
    cVYRTriangleWalker::sMesh mesh;
    mesh.vertexFormat = vertices->format;
    mesh.vertexStride = vertices->stride;
    mesh.vertices = vertices->data.data();
    mesh.vertexCount = vertices->count;
    if (part.indices)
    {
        mesh.indices = part.indices->indices.data();
        mesh.indexCount = static_cast<Uint32>(part.indices->indices.size());
    }
    mesh.groups = groups.data();
    mesh.groupCount = static_cast<Uint32>(groups.size() / 3);
    cVYRTriangleWalker walker;
    for (Uint32 group = 0; group < mesh.groupCount; ++group)
    {
        walker.Begin(&mesh, group);
        Float32 corners[9];
        while (walker.NextTriangle(corners))
        {
            Float32 world[9];
            for (int k = 0; k < 3; ++k)
                GeometryTransformCorner(transform, corners + 3 * k, world + 3 * k);
            if (VYRRayHitTriangleCloser(query, world, world + 3, world + 6))
                return true;
        }
    }
    return false;
}

bool VYRRayHitModel(cVYRRayHitQuery& query, const cIVYRModelDrawable& drawable,
                    const cIVYRModelGeometry& geometry)
{
    bool hit = false;
    for (Uint32 i = 0; i < geometry.GetPartCount(); ++i)
    {
        const cVYRModelPart* part = geometry.GetPart(i);
        if (!part)
            continue;
        cVYRModelTransform transform;
        drawable.GetTransform(transform);
        // The call stands left of the || on purpose: with hit first, short-circuiting would skip
        // the remaining parts after one success.
        hit = VYRRayHitMesh(query, *part, transform) || hit;
    }
    return hit;
}

// The frame number is absolute, not relative to the sequence. The caller must supply a firstFrames
// table and a sequence within it, as neither is checked here.
bool VYRStepAnimationFrame(cVYRAnimCursor& c)
{
    const Uint32 first = c.firstFrames[c.sequence];
    const Uint32 end = first + c.frameCount;
    // A sequence of no or one frame stays put; this also keeps the ping-pong turns below inside
    // the range.
    if (end <= first + 1)
        return true;
    if (c.direction > 0)
    {
        // With first 10 and 4 frames, the last is 13. From there loop goes to 10, ping-pong goes
        // to 12 and turns back without repeating 13, and other modes stay on 13 with direction 0,
        // after which further calls change nothing.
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
