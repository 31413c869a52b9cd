/*
 * Shapes the cables of a laid-out bridge, cuts cable lines into per-cell parts and draws tiled
 * panels. The cable functions take the direction of the bridge from the step between pieces[0] and
 * pieces[width], so they depend on the pieces being ordered run by run. Their results go into the
 * pieces, as corner factors and line lists. The panel function uses no pieces and adds its
 * triangles straight to the occupant.
 */
#include "networks/placement/VYRBridgeLayout.h"

#include "networks/cIVYRNetworkOccupant.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// 1 / (2 cosh 1 - 2): the catenary is 1 at t = +-1.
constexpr Float32 kBridgeLayoutCatenaryScale = 0.9206735942077923f;
constexpr Float32 kBridgeLayoutCell = 16.0f;
// Corner k of a cell lies at these offsets; cable[k] follows the same order around the cell.
constexpr Sint32 kBridgeLayoutCornerX[4] = {0, 0, 1, 1};
constexpr Sint32 kBridgeLayoutCornerZ[4] = {0, 1, 1, 0};

// Both faces of the quad a-b-c-d.
void BridgeLayoutQuad(cIVYRNetworkOccupant& occupant, const Float32 (&corners)[4][3],
                      const Float32 (&uvs)[4][2], Uint32 texture)
{
    // The last two triangles repeat the first two with reversed winding, which makes the quad
    // visible from both sides.
    static constexpr Uint32 kFaces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}};
    for (const Uint32(&face)[3] : kFaces)
        occupant.AddTriangle(corners, uvs, face, texture);
}
} // namespace

void VYRShapeCableSection(VYRBridgePiece* pieces, Uint32 count, Uint32 width, Float32 sag,
                          Uint32 kind)
{
    // With a single run there is no second one to take a direction from.
    if (width == 0 || count <= width)
        return;
    const VYRBridgePiece& first = pieces[0];
    const VYRBridgePiece& second = pieces[width];
    // The first piece of the last run: with count 6 and width 2, 5 / 2 * 2 gives index 4.
    const VYRBridgePiece& last = pieces[(count - 1) / width * width];
    const Sint32 dx = second.x - first.x, dz = second.z - first.z;
    Float32 start[2] = {Float32(first.x), Float32(first.z)};
    Float32 end[2] = {Float32(last.x), Float32(last.z)};
    const Sint32 step[2] = {dx, dz};
    // Piece coordinates name a cell's low corner, so the outer edge is one further on at whichever
    // end is higher. Cells 3 to 5 span 3 to 6; walked backwards, they span 6 to 3.
    for (Uint32 axis = 0; axis < 2; ++axis)
    {
        if (step[axis] > 0)
            end[axis] += 1.0f;
        else if (step[axis] < 0)
            start[axis] += 1.0f;
    }
    auto project = [dx, dz](Float32 x, Float32 z) { return x * Float32(dx) + z * Float32(dz); };
    // The curve is lowest at a and reaches 1 at b. For cells 3 to 5 along x, kind 0 gives a = 3
    // and b = 5.5, kind 1 gives 4.5 and 5.5, and kind 2 gives 6 and 3.5.
    Float32 a = project(start[0], start[1]), b = project(end[0], end[1]) - 0.5f;
    if (kind == 1)
        a = (project(start[0], start[1]) + project(end[0], end[1])) * 0.5f;
    else if (kind == 2)
    {
        a = project(end[0], end[1]);
        b = project(start[0], start[1]) + 0.5f;
    }
    // An empty span has no shape.
    if (b == a)
        return;
    for (Uint32 i = 0; i < count; ++i)
        for (Uint32 k = 0; k < 4; ++k)
        {
            const Float32 t = (project(Float32(pieces[i].x + kBridgeLayoutCornerX[k]),
                                       Float32(pieces[i].z + kBridgeLayoutCornerZ[k])) -
                               a) /
                              (b - a);
            // At t = 0 this is sag and at t = 1 or -1 it is 1. With sag 0.2, t = 0.5 gives about
            // 0.39.
            const Float32 y =
                (std::exp(t) + std::exp(-t) - 2.0f) * kBridgeLayoutCatenaryScale * (1.0f - sag) +
                sag;
            // Past t = 1 the curve rises above 1 when sag is below 1; taking the minimum means a
            // corner is only ever lowered.
            pieces[i].cable[k] = std::min(pieces[i].cable[k], y);
        }
}

void VYRAddCableLines(VYRBridgePiece* pieces, Uint32 count, Uint32 width, const Float32 (&p1)[3],
                      const Float32 (&p2)[3], const Float32 (&p3)[3], const Float32 (&p4)[3],
                      Uint32 lines, Uint32 texture, Float32 lineWidth)
{
    for (Uint32 i = 0; i < lines; ++i)
    {
        // One line is drawn from the pair's first points.
        const Float32 f = lines > 1 ? Float32(i) / Float32(lines - 1) : 0.0f;
        Float32 from[3], to[3];
        for (Uint32 c = 0; c < 3; ++c)
        {
            // Both ends move by the same fraction, so three lines start at p1, the midpoint and
            // p2, and end at p3, the midpoint and p4.
            from[c] = p1[c] + (p2[c] - p1[c]) * f;
            to[c] = p3[c] + (p4[c] - p3[c]) * f;
        }
        VYRAddCableLine(pieces, count, width, from, to, texture, lineWidth);
    }
}

void VYRAddCableLine(VYRBridgePiece* pieces, Uint32 count, Uint32 width, const Float32 (&from)[3],
                     const Float32 (&to)[3], Uint32 texture, Float32 lineWidth)
{
    if (width == 0 || count <= width)
        return;
    // A line with no horizontal extent is dropped, whatever its height.
    if (std::fabs(from[0] - to[0]) < 0.01f && std::fabs(from[2] - to[2]) < 0.01f)
        return;
    const VYRBridgePiece& first = pieces[0];
    const Sint32 dx = pieces[width].x - first.x, dz = pieces[width].z - first.z;
    // The origin is the corner of the first cell from which positive frame coordinates lead along
    // and across the bridge. For a first piece at (2, 3) with step (0, 1) it is (48, 48), and
    // frame point (20, 5, 4) lands at x 44, z 68, in cell (2, 4).
    const Float32 ox = kBridgeLayoutCell * Float32(first.x) + (dx < 0 || dz > 0 ? 16.0f : 0.0f);
    const Float32 oz = kBridgeLayoutCell * Float32(first.z) + (dx < 0 || dz < 0 ? 16.0f : 0.0f);
    auto toWorld = [&](const Float32(&p)[3], Float32(&out)[3])
    {
        out[0] = Float32(dx) * p[0] - Float32(dz) * p[2] + ox;
        out[1] = p[1];
        out[2] = Float32(dz) * p[0] + Float32(dx) * p[2] + oz;
    };
    Float32 a[3], b[3];
    toWorld(from, a);
    toWorld(to, b);
    // Cut positions as fractions of the line, starting with its two ends.
    std::vector<Float32> params = {0.0f, 1.0f};
    for (Uint32 axis = 0; axis < 3; axis += 2)
    {
        const Float32 lo = std::min(a[axis], b[axis]), hi = std::max(a[axis], b[axis]);
        // A line from 10 to 40 is cut at 16 and 32, fractions 0.2 and about 0.73. When both ends
        // share a coordinate, m is never below hi, so the division by zero isn't reached.
        for (Float32 m = std::ceil(lo / kBridgeLayoutCell) * kBridgeLayoutCell; m < hi;
             m += kBridgeLayoutCell)
            params.push_back((m - a[axis]) / (b[axis] - a[axis]));
    }
    // The x and z cuts were appended separately, and a line running towards lower coordinates
    // gives them in descending order.
    std::sort(params.begin(), params.end());
    const Float32 ddx = b[0] - a[0], ddy = b[1] - a[1], ddz = b[2] - a[2];
    const Float32 horizontal = std::sqrt(ddx * ddx + ddz * ddz);
    const Float32 length = std::sqrt(ddx * ddx + ddy * ddy + ddz * ddz);
    // Steeper lines get wider by length over horizontal run, up to four times: a run of 16 with a
    // rise of 12 has length 20 and factor 1.25.
    Float32 w = lineWidth;
    if (length > 4.0f * horizontal)
        w = lineWidth * 4.0f;
    else if (horizontal > 0.01f)
        w = lineWidth * length / horizontal;
    for (size_t i = 0; i + 1 < params.size(); ++i)
    {
        VYRBridgeLine line;
        for (Uint32 c = 0; c < 3; ++c)
        {
            const Float32 d = b[c] - a[c];
            line.from[c] = a[c] + d * params[i];
            line.to[c] = a[c] + d * params[i + 1];
        }
        line.width = w;
        line.texture = texture;
        // The midpoint decides the cell because the cut ends lie on cell edges; floor keeps
        // negative coordinates in the right cell.
        const Sint32 cx =
            Sint32(std::floor((line.from[0] + line.to[0]) * 0.5f / kBridgeLayoutCell));
        const Sint32 cz =
            Sint32(std::floor((line.from[2] + line.to[2]) * 0.5f / kBridgeLayoutCell));
        // A part over a cell that holds no piece is dropped.
        for (Uint32 p = 0; p < count; ++p)
            if (pieces[p].x == cx && pieces[p].z == cz)
                pieces[p].lines.push_back(line);
    }
}

void VYRAddTiledPanel(cIVYRNetworkOccupant& occupant, const Float32 (&a)[2], const Float32 (&b)[2],
                      Float32 tileSize, const Float32 (&base)[2], const Float32 (&height)[2],
                      const Float32 (&u)[2], Uint32 texture1, Uint32 texture2)
{
    // Tops and bottoms of the strip at both ends.
    auto strip = [&](const Float32(&top)[2], const Float32(&size)[2], Uint32 texture)
    {
        const Float32 corners[4][3] = {{a[0], top[0], a[1]},
                                       {a[0], top[0] - size[0], a[1]},
                                       {b[0], top[1] - size[1], b[1]},
                                       {b[0], top[1], b[1]}};
        // One tile of height covers 1 in v; the fallback avoids dividing by a tile size of 0.
        const Float32 t = tileSize > 0.0f ? tileSize : 1.0f;
        const Float32 uvs[4][2] = {
            {u[0], 0.0f}, {u[0], size[0] / t}, {u[1], size[1] / t}, {u[1], 0.0f}};
        BridgeLayoutQuad(occupant, corners, uvs, texture);
    };
    Float32 h[2] = {height[0], height[1]};
    Float32 top[2] = {base[0] + h[0], base[1] + h[1]};
    // A tile size of 0 or less would never end the strips.
    if ((h[0] < tileSize && h[1] < tileSize) || tileSize <= 0.0f)
    {
        strip(top, h, texture1);
        return;
    }
    // The top strip has equal height at both ends, so any slope is left to the strips below.
    // Heights 10 and 40 with tile size 16 give a top strip of 10.
    const Float32 m = std::min({h[0], h[1], tileSize});
    const Float32 first[2] = {m, m};
    strip(top, first, texture1);
    for (Uint32 e = 0; e < 2; ++e)
    {
        h[e] -= m;
        top[e] -= m;
    }
    while (h[0] > 0.0f || h[1] > 0.0f)
    {
        // An end that has run out gets size 0, narrowing the strip to a point there. In that
        // example the remaining 0 and 30 are drawn as strips of 0 and 16, then 0 and 14.
        const Float32 size[2] = {std::max(0.0f, std::min(h[0], tileSize)),
                                 std::max(0.0f, std::min(h[1], tileSize))};
        strip(top, size, texture2);
        for (Uint32 e = 0; e < 2; ++e)
        {
            h[e] -= size[e];
            top[e] -= size[e];
        }
    }
}
