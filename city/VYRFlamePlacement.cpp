/*
 * Picks the points where flames burn, either on the drawn triangles of an occupant's models or on
 * a plain box. For models, VYRSampleSurface gathers triangles and placements, and
 * VYRSampleTriangles then draws a face by weight and a point within it. The gathered triangles are
 * bare pointers into buffers local to VYRSampleSurface, so they must not outlive that call. The
 * box path needs no model data and draws from the generator its caller passes in.
 */
#include "city/VYRFlamePlacement.h"

#include "city/VYRGeometry.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantAttachment.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cIVYRModelGeometry.h"
#include "render/models/cVYRModelData.h"
#include "resdb/cVYROccupantTransform.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// One triangle while sampling.
struct sFlameFace
{
    // Sum of the weights up to and including this face; the list is therefore ascending and can be
    // searched by bisection.
    Float32 cumulativeWeight;
    const sVYRFlameTriangle* triangle;
    sVYRPoint3 normal;
    bool wallFlame;
    Uint32 facing;
};

sVYRPoint3 _FlameCorner(const Float32* corner)
{
    return {corner[0], corner[1], corner[2]};
}

// Appends the triangle's face unless it has no area.
void _AddFlameFace(const sVYRFlameTriangle& triangle, std::vector<sFlameFace>& faces)
{
    const sVYRPoint3 a = _FlameCorner(triangle.a);
    const sVYRPoint3 b = _FlameCorner(triangle.b);
    const sVYRPoint3 c = _FlameCorner(triangle.c);
    // The same length as that of the cross product below, so dividing by it gives a unit normal
    // without a second square root. It is twice the area for every face, which leaves their
    // proportions unchanged.
    const Float32 weight = VYRTwiceTriangleArea3(b, a, c);
    // A degenerate face has no normal: drawing it would put the flame at NaN.
    if (!(weight > 0))
        return;
    sVYRPoint3 n;
    VYRCrossProduct3({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z}, n);
    n = {n.x / weight, n.y / weight, n.z / weight};
    // Bit 0 is set when z outweighs x, bit 1 when x is less than z: (0, 0, 1) gives 1 + 2 = 3,
    // (-1, 0, 0) gives 0 + 2 = 2.
    const Uint32 facing = (std::fabs(n.z) > std::fabs(n.x) ? 1u : 0u) + (n.x < n.z ? 2u : 0u);
    const Float32 before = faces.empty() ? 0.0f : faces.back().cumulativeWeight;
    faces.push_back({before + weight, &triangle, n, n.z > kVYRFlameWallNormalZ, facing});
}

void _SampleFlameFace(const sFlameFace& face, cPXRandom& random, sVYRFlameSample& sample)
{
    // v is drawn from what u leaves and w is the remainder, so the weights sum to 1 and the point
    // stays in the triangle: u = 0.5 and v = 0.2 leave w = 0.3.
    const Float64 u = random.NextDouble();
    const Float64 v = random.RangeDouble(0.0, 1.0 - u);
    const Float64 w = 1.0 - u - v;
    const sVYRFlameTriangle& t = *face.triangle;
    const Float32 normal[3] = {face.normal.x, face.normal.y, face.normal.z};
    Float32 p[3];
    for (int axis = 0; axis < 3; ++axis)
        p[axis] =
            static_cast<Float32>(u * t.a[axis] + v * t.b[axis] + w * t.c[axis]) + normal[axis];
    // The normal was added in model coordinates, so the scale stretches that offset too: at scale
    // 2 the flame stands two units off. The translation is added last, unscaled.
    const cVYROccupantTransform& placement = *t.placement;
    for (int row = 0; row < 3; ++row)
    {
        const Float32(&r)[3] = placement.rotation[row];
        sample.position[row] = (r[0] * p[0] + r[1] * p[1] + r[2] * p[2]) * placement.scale +
                               placement.translation[row];
    }
    sample.wallFlame = face.wallFlame;
    sample.facing = face.facing;
}

// Every primitive's indices of every part, three at a time, as triangles over the positions of
// the part's vertices, which are copied into corners. Indices past the data are left out.
void _AddModelTriangles(const cIVYRModelGeometry& geometry, const cVYROccupantTransform& placement,
                        std::vector<std::vector<Float32>>& corners,
                        std::vector<sVYRFlameTriangle>& triangles)
{
    for (Uint32 p = 0; p < geometry.GetPartCount(); ++p)
    {
        const cVYRModelPart& part = *geometry.GetPart(p);
        if (!part.vertices || !part.indices || !part.primitives)
            continue;
        const cVYRVertexBuffer& vertices = *part.vertices;
        const std::vector<Uint16>& indices = part.indices->indices;
        const size_t stride = vertices.stride;
        // The last vertex needs only its 12 position bytes, not a full stride: with stride 20 and
        // 52 bytes, (52 + 20 - 12) / 20 = 3 vertices fit. A stride below 12 cannot hold a position
        // and counts as no vertices, which also avoids dividing by 0.
        const size_t vertexCount =
            stride < 3 * sizeof(Float32)
                ? 0
                : std::min<size_t>(vertices.count,
                                   (vertices.data.size() + stride - 3 * sizeof(Float32)) / stride);
        // The outer vector may reallocate as parts are added, but that moves the inner vectors
        // with their buffers intact, so corner pointers taken earlier stay valid. An inner vector
        // must not be resized once filled.
        std::vector<Float32>& positions = corners.emplace_back(3 * vertexCount);
        for (size_t v = 0; v < vertexCount; ++v)
            std::memcpy(&positions[3 * v], vertices.data.data() + v * stride, 3 * sizeof(Float32));
        for (const cVYRPrimitive& primitive : part.primitives->primitives)
        {
            // Added in 64 bits so that a large first plus count cannot wrap. With first 3, count 7
            // and 20 indices, end is 10: triangles start at 3 and 6, and index 9 is left over.
            const size_t end =
                std::min<size_t>(Uint64(primitive.first) + primitive.count, indices.size());
            for (size_t i = primitive.first; i + 3 <= end; i += 3)
            {
                if (indices[i] >= vertexCount || indices[i + 1] >= vertexCount ||
                    indices[i + 2] >= vertexCount)
                    continue;
                triangles.push_back({&positions[3 * indices[i]], &positions[3 * indices[i + 1]],
                                     &positions[3 * indices[i + 2]], &placement});
            }
        }
    }
}

} // namespace

bool VYRSampleTriangles(Uint32 count, const std::vector<sVYRFlameTriangle>& triangles,
                        cPXRandom& random, std::vector<sVYRFlameSample>& samples)
{
    std::vector<sFlameFace> faces;
    faces.reserve(triangles.size());
    for (const sVYRFlameTriangle& triangle : triangles)
        _AddFlameFace(triangle, faces);
    if (faces.empty())
        return false;
    // Not touched until a face is known to exist, so a failure keeps the caller's samples.
    samples.assign(count, sVYRFlameSample());
    const Float32 total = faces.back().cumulativeWeight;
    for (sVYRFlameSample& sample : samples)
    {
        // Weights 2 and 6 accumulate to 2 and 8: a draw of 1.5 picks the first face, a draw of 5
        // the second.
        const Float64 r = random.RangeDouble(0.0, total);
        auto face = std::lower_bound(faces.begin(), faces.end(), r,
                                     [](const sFlameFace& f, Float64 value)
                                     { return f.cumulativeWeight < value; });
        if (face == faces.end())
            face = faces.end() - 1;
        _SampleFlameFace(*face, random, sample);
    }
    return true;
}

bool VYRSampleSurface(Uint32 count, cIVYROccupant* target, std::vector<sVYRFlameSample>& samples)
{
    cKWRefPtr<cIVYROccupantAttachment> attachment(target ? target->GetAttachment() : nullptr);
    if (!attachment || attachment->GetItemCount() <= 0)
        return false;
    Sint16 itemCount = attachment->GetItemCount();
    // Filled with null so that a slot GetItems leaves alone is skipped below.
    std::vector<cIKWUnknown*> items(static_cast<size_t>(itemCount), nullptr);
    attachment->GetItems(items.data(), itemCount);
    // The triangles point into these, so both are sized before the first triangle is made.
    std::vector<cVYROccupantTransform> placements(items.size());
    std::vector<std::vector<Float32>> corners;
    std::vector<sVYRFlameTriangle> triangles;
    for (size_t i = 0; i < items.size(); ++i)
    {
        cKWRefPtr<cIVYRModelDrawable> drawable;
        if (!items[i] || !items[i]->QueryInterface(kVYRModelDrawableIID, drawable.AsPPVoid()))
            continue;
        cVYRModelTransform transform;
        drawable->GetTransform(transform);
        cVYROccupantTransform& placement = placements[i];
        std::copy(&transform.rotation[0][0], &transform.rotation[0][0] + 9,
                  &placement.rotation[0][0]);
        std::copy(transform.translation, transform.translation + 3, placement.translation);
        placement.scale = transform.scale;
        cKWRefPtr<cIVYRModelGeometry> geometry;
        if (drawable->QueryInterface(kVYRModelGeometryIID, geometry.AsPPVoid()))
            _AddModelTriangles(*geometry, placement, corners, triangles);
    }
    cPXRandom random(cPXRandom::kSeedFromClock);
    return VYRSampleTriangles(count, triangles, random, samples);
}

void VYRPlaceFlamesOnBox(Uint32 roofCount, Uint32 wallCount, const Float32 (&minimum)[3],
                         const Float32 (&maximum)[3], bool plant, cPXRandom& random,
                         std::vector<sVYRFlameSample>& samples)
{
    samples.clear();
    // The loop includes last, and its extra point falls to the wall branch: 2 roof and 3 wall
    // flames give 2 roof points and 4 wall points. 64 bits keep the sum from wrapping.
    const Uint64 last = Uint64(roofCount) + wallCount;
    for (Uint64 k = 0; k <= last; ++k)
    {
        sVYRFlameSample sample;
        Float32(&p)[3] = sample.position;
        p[0] = (minimum[0] + maximum[0]) / 2;
        p[2] = (minimum[2] + maximum[2]) / 2;
        if (plant)
            p[1] = minimum[1];
        else if (k < roofCount)
        {
            // The lower limit serves boxes less than one unit high: from 0 to 0.5 the flame sits
            // at 0, not at -0.5.
            p[1] = std::max(maximum[1] - 1.0f, minimum[1]);
            if (roofCount > 1)
            {
                p[0] = static_cast<Float32>(random.BellRangeDouble(minimum[0], maximum[0]));
                p[2] = static_cast<Float32>(random.BellRangeDouble(minimum[2], maximum[2]));
            }
        }
        else
        {
            sample.wallFlame = true;
            sample.facing = random.Uniform(4);
            // Sides 0 and 2 stand at the x ends, 1 and 3 at the z ends.
            const int fixedAxis = sample.facing % 2 == 0 ? 0 : 2;
            // Axes 0 and 2 are the horizontal ones, so this is the other of the two. Facing 1
            // fixes z at its minimum, the -z side, and lets x vary.
            const int freeAxis = 2 - fixedAxis;
            const bool atMaximum = sample.facing == 0 || sample.facing == 3;
            p[fixedAxis] = atMaximum ? maximum[fixedAxis] : minimum[fixedAxis];
            p[freeAxis] =
                static_cast<Float32>(random.RangeDouble(minimum[freeAxis], maximum[freeAxis]));
            p[1] = static_cast<Float32>(random.RangeDouble(minimum[1], maximum[1]));
        }
        samples.push_back(sample);
    }
}

cPXRandom& VYRGetFlameBoxRandom()
{
    // Seeded on the first call only; later calls continue the same sequence, so each draw affects
    // what the next user gets.
    static cPXRandom random(PXGetCurrentTime() ^ kVYRFlameRandomSeedMask);
    return random;
}
