/*
 * Builds the triangles of a raised network piece: bands along the deck's outline, embankment faces
 * down to the terrain, or a support column under the middle. VYRAddRaisedDeckGeometry drives it,
 * turning the piece's outline corners into cell corners by rotation and mirroring, and then into
 * world points. The bands and faces are drawn from both sides, while the column's prism is
 * one-sided and depends on the order of its corners. Corners 0 to 3 run around the cell, and 4 is
 * its centre.
 */
#include "networks/occupants/VYRRaisedDeckGeometry.h"

#include "networks/cIVYRNetworkOccupant.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <limits>

namespace
{

// [mirrored][rotation][piece corner]
constexpr Uint8 kRaisedCornerMap[2][4][5] = {
    {{0, 1, 2, 3, 4}, {3, 0, 1, 2, 4}, {2, 3, 0, 1, 4}, {1, 2, 3, 0, 4}},
    {{3, 2, 1, 0, 4}, {0, 3, 2, 1, 4}, {1, 0, 3, 2, 4}, {2, 1, 0, 3, 4}},
};
constexpr Uint32 kRaisedCentre = 4;
constexpr Float32 kRaisedAboveGround = 0.01f;
constexpr Float32 kRaisedDeckTop = 1.5f;
constexpr Float32 kRaisedDeckBottom = 3.0f;
// Equal to kRaisedDeckBottom, so an embankment face begins just where the edge band above it ends.
constexpr Float32 kRaisedEdgeDepth = 3.0f;
// Used where no band is drawn: the face then starts almost at the deck height, or a gap of 3 units
// would show.
constexpr Float32 kRaisedJoinedDepth = 0.01f;
constexpr Float32 kRaisedColumnDrop = 1.3f;
constexpr Float32 kRaisedTexturePerUnit = 0.0625f;
// Four rotations of four column corners, each an x and z offset: 4 * 4 * 2.
constexpr size_t kRaisedColumnFloats = 32;
// The last two triangles repeat the first two with the winding reversed, which makes the quad
// visible from both sides.
constexpr Uint32 kRaisedQuad[4][3] = {{0, 2, 1}, {1, 2, 3}, {0, 1, 2}, {1, 3, 2}};

struct sRaisedCorner
{
    Float32 terrain = 0;
    Float32 point[3] = {0, 0, 0};
};

// Without a terrain the ground counts as altitude 0.
Float32 _RaisedTerrainAt(const cITRNTerrain* terrain, Uint32 vertex)
{
    return terrain ? terrain->GetVertexAltitudeByIndex(vertex) : 0.0f;
}

// Vertex indices run row by row. With 257 vertices across and a cell size of 16, vertex 520 is
// column 6 of row 2, so it lies at x 96 and z 32. The centre takes the average of the four heights
// and altitudes, and the midpoint of the opposite corners 0 and 2.
sRaisedCorner _RaisedCellCorner(const sVYRRaisedCell& cell, Uint32 corner,
                                const cITRNTerrain* terrain)
{
    sRaisedCorner out;
    if (corner < kRaisedCentre)
    {
        const Uint32 v = cell.vertexIndex[corner];
        // A cell record with no vertex count would otherwise divide by zero.
        const Uint32 across = std::max<Uint32>(cell.verticesX, 1);
        out.terrain = _RaisedTerrainAt(terrain, v);
        out.point[0] = static_cast<Float32>(v % across) * cell.cellSize;
        out.point[1] = cell.cornerHeight[corner];
        out.point[2] = static_cast<Float32>(v / across) * cell.cellSize;
        return out;
    }
    const sRaisedCorner low = _RaisedCellCorner(cell, 0, terrain);
    const sRaisedCorner high = _RaisedCellCorner(cell, 2, terrain);
    for (Uint32 c = 0; c < kRaisedCentre; ++c)
    {
        out.terrain += _RaisedTerrainAt(terrain, cell.vertexIndex[c]) / 4;
        out.point[1] += cell.cornerHeight[c] / 4;
    }
    out.point[0] = (low.point[0] + high.point[0]) / 2;
    out.point[2] = (low.point[2] + high.point[2]) / 2;
    return out;
}

// The side of the cell that two adjacent corners bound, or -1.
Sint32 _RaisedSideOf(Uint32 a, Uint32 b)
{
    // The centre bounds no side, and neither do opposite corners such as 0 and 2. The order of the
    // pair does not matter: (1, 2) and (2, 1) both give side 3.
    if (a >= kRaisedCentre || b >= kRaisedCentre || (b != (a + 1) % 4 && a != (b + 1) % 4))
        return -1;
    constexpr Sint32 kSideAfter[4] = {0, 3, 2, 1};
    return kSideAfter[(b == (a + 1) % 4) ? a : b];
}

// One texture repeat per 16 units along the edge: along z when the edge runs along z.
Float32 _RaisedAlongEdge(const Float32 (&a)[3], const Float32 (&b)[3], const Float32 (&p)[3])
{
    // The exact comparison works for cell corners, since two in the same vertex column compute the
    // same x. A diagonal edge is measured along x.
    return (a[0] == b[0] ? p[2] : p[0]) * kRaisedTexturePerUnit;
}

void _RaisedAddQuad(cIVYRNetworkOccupant& occupant, const Float32 (&points)[4][3],
                    const Float32 (&uvs)[4][2], Uint32 texture)
{
    for (const auto& index : kRaisedQuad)
        occupant.AddTriangle(points, uvs, index, texture);
}

// Only x and z are taken from a and b; the heights come from the other arguments. Points 0 and 1
// are the upper ones, so v runs from 0 at the top to 1 at the bottom unless it follows the height.
void _RaisedAddBand(cIVYRNetworkOccupant& occupant, const Float32 (&a)[3], const Float32 (&b)[3],
                    Float32 highA, Float32 highB, Float32 lowA, Float32 lowB, bool vFromHeight,
                    Uint32 texture)
{
    const Float32 points[4][3] = {
        {a[0], highA, a[2]}, {b[0], highB, b[2]}, {a[0], lowA, a[2]}, {b[0], lowB, b[2]}};
    Float32 uvs[4][2];
    for (Uint32 k = 0; k < 4; ++k)
    {
        uvs[k][0] = _RaisedAlongEdge(a, b, points[k]);
        uvs[k][1] = vFromHeight ? points[k][1] * kRaisedTexturePerUnit : (k < 2 ? 0.0f : 1.0f);
    }
    _RaisedAddQuad(occupant, points, uvs, texture);
}

void _RaisedAddTriangle(cIVYRNetworkOccupant& occupant, const Float32 (&a)[3],
                        const Float32 (&b)[3], const Float32 (&c)[3], const Float32 (&uvs)[3][2],
                        const Uint32 (&order)[3], Uint32 texture)
{
    const Float32 points[3][3] = {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}};
    occupant.AddTriangle(points, uvs, order, texture);
}

} // namespace

// Without mirroring the result is (corner - rotation) mod 4, so corner 0 at rotation 1 gives 3.
// Mirrored it is (3 - corner + rotation) mod 4, so the same corner gives 0. The centre stays the
// centre, and larger values are treated as the centre too.
Uint32 VYRRaisedCornerOf(Uint32 pieceCorner, Uint32 rotation, bool mirrored)
{
    return pieceCorner > kRaisedCentre
               ? kRaisedCentre
               : kRaisedCornerMap[mirrored ? 1 : 0][rotation & 3][pieceCorner];
}

// A corner at height 20 gets a band from 21.5 down to 17.
void VYRAddDeckEdge(cIVYRNetworkOccupant& occupant, const Float32 (&a)[3], const Float32 (&b)[3])
{
    _RaisedAddBand(occupant, a, b, a[1] + kRaisedDeckTop, b[1] + kRaisedDeckTop,
                   a[1] - kRaisedDeckBottom, b[1] - kRaisedDeckBottom, false,
                   kVYRRaisedDeckEdgeTexture);
}

// The texture follows the height here, so it keeps its scale where the ground falls away, instead
// of stretching over a taller face.
void VYRAddEmbankmentFace(cIVYRNetworkOccupant& occupant, Float32 terrainA, Float32 terrainB,
                          const Float32 (&a)[3], const Float32 (&b)[3], Float32 depth)
{
    _RaisedAddBand(occupant, a, b, a[1] - depth, b[1] - depth, terrainA, terrainB, true,
                   kVYRRaisedEmbankmentTexture);
}

// Expects both rings in the same order, with bottom[i] belonging to top[i]. It adds two triangles
// for each of the four sides and two for the top, and leaves the underside open.
void VYRAddPrism(cIVYRNetworkOccupant& occupant, const Float32 (&top)[4][3],
                 const Float32 (&bottom)[4][3], bool mirrored)
{
    static constexpr Uint32 kPlain[3] = {0, 1, 2};
    static constexpr Uint32 kMirrored[3] = {0, 2, 1};
    // Mirroring the positions reverses the ring, so the winding is reversed as well to keep the
    // faces turned outward.
    const Uint32(&order)[3] = mirrored ? kMirrored : kPlain;
    constexpr Float32 t = kRaisedTexturePerUnit;
    for (Uint32 i = 0; i < 4; ++i)
    {
        const Uint32 j = (i + 1) % 4;
        const Float32 lower[3][2] = {
            {0, top[i][1] * t}, {0, bottom[i][1] * t}, {1, bottom[j][1] * t}};
        _RaisedAddTriangle(occupant, top[i], bottom[i], bottom[j], lower, order,
                           kVYRRaisedPrismSideTexture);
        const Float32 upper[3][2] = {{0, top[i][1] * t}, {1, bottom[j][1] * t}, {1, top[j][1] * t}};
        _RaisedAddTriangle(occupant, top[i], bottom[j], top[j], upper, order,
                           kVYRRaisedPrismSideTexture);
    }
    const Float32 first[3][2] = {{0, 0}, {0, 1}, {1, 1}};
    _RaisedAddTriangle(occupant, top[0], top[1], top[2], first, order, kVYRRaisedPrismTopTexture);
    const Float32 second[3][2] = {{0, 0}, {1, 1}, {1, 0}};
    _RaisedAddTriangle(occupant, top[0], top[2], top[3], second, order, kVYRRaisedPrismTopTexture);
}

void VYRAddSupportColumn(cIVYRNetworkOccupant& occupant, const std::vector<Float32>& columnPoints,
                         const sVYRRaisedCell& cell, const cITRNTerrain* terrain)
{
    // A short list would be read past its end.
    if (columnPoints.size() < kRaisedColumnFloats)
        return;
    const Float32 cx = (static_cast<Float32>(cell.x) + 0.5f) * cell.cellSize;
    const Float32 cz = (static_cast<Float32>(cell.z) + 0.5f) * cell.cellSize;
    // The foot goes down to the lowest corner of the cell, so that on a slope no part of the
    // column ends above the ground.
    Float32 lowest = std::numeric_limits<Float32>::max();
    for (const Uint32 vertex : cell.vertexIndex)
        lowest = std::min(lowest, _RaisedTerrainAt(terrain, vertex));
    const Uint32 r = occupant.GetRotation() & 3;
    const bool mirrored = occupant.IsMirrored();
    Float32 top[4][3], bottom[4][3];
    for (Uint32 i = 0; i < 4; ++i)
    {
        // Each rotation has its own run of 8 floats: rotation 2, corner 1 reads elements 18 and
        // 19. Mirroring flips only the x offset.
        const Float32 dx = columnPoints[2 * (4 * r + i)];
        const Float32 dz = columnPoints[2 * (4 * r + i) + 1];
        const Float32 x = mirrored ? cx - dx : cx + dx;
        const Float32 z = cz + dz;
        top[i][0] = bottom[i][0] = x;
        top[i][2] = bottom[i][2] = z;
        // The deck height is asked for at each corner, so the column's top follows a sloping deck
        // and stays 1.3 below it.
        top[i][1] = occupant.GetHeightAt(x, z) - kRaisedColumnDrop;
        bottom[i][1] = lowest;
    }
    VYRAddPrism(occupant, top, bottom, mirrored);
}

void VYRAddRaisedDeckGeometry(cIVYRNetworkOccupant& occupant, const sVYRRaisedCell& cell,
                              const std::vector<Uint32>& outlineCorners,
                              const std::vector<Float32>& columnPoints, Uint32 elevationClass,
                              const cITRNTerrain* terrain)
{
    const Uint32 r = occupant.GetRotation() & 3;
    const bool mirrored = occupant.IsMirrored();
    // The outline is a list of corner pairs, one per edge; an odd last corner is ignored.
    for (size_t i = 0; i + 1 < outlineCorners.size(); i += 2)
    {
        Uint32 first = outlineCorners[i], second = outlineCorners[i + 1];
        // The corner map knows five corners only.
        if (first > kRaisedCentre || second > kRaisedCentre)
            continue;
        // The mirrored map runs around the cell the other way, and the swap restores the
        // direction. At rotation 0 the pair (0, 1) becomes corners 0 and 1 plain, and 2 and 3
        // mirrored.
        if (mirrored)
            std::swap(first, second);
        const Uint32 a = VYRRaisedCornerOf(first, r, mirrored);
        const Uint32 b = VYRRaisedCornerOf(second, r, mirrored);
        const sRaisedCorner cornerA = _RaisedCellCorner(cell, a, terrain);
        const sRaisedCorner cornerB = _RaisedCellCorner(cell, b, terrain);
        // An edge is skipped only when neither end is more than 0.01 above the ground, so a ramp
        // that starts at ground level still gets its sides.
        if (!(cornerA.point[1] - cornerA.terrain > kRaisedAboveGround) &&
            !(cornerB.point[1] - cornerB.terrain > kRaisedAboveGround))
            continue;
        const Sint32 side = _RaisedSideOf(a, b);
        // A side through which the piece joins its neighbour gets no band.
        const bool drawEdge = side < 0 || !SideHasConnection(cell.edgeWord, side);
        if (drawEdge)
            VYRAddDeckEdge(occupant, cornerA.point, cornerB.point);
        // The face is added on joined sides too, where it starts higher because no band covers its
        // top.
        if (elevationClass == 1)
            VYRAddEmbankmentFace(occupant, cornerA.terrain, cornerB.terrain, cornerA.point,
                                 cornerB.point, drawEdge ? kRaisedEdgeDepth : kRaisedJoinedDepth);
    }
    // Class 2 stands on one column for the whole piece, whatever edges were skipped above; classes
    // other than 1 and 2 get the edge bands alone.
    if (elevationClass == 2)
        VYRAddSupportColumn(occupant, columnPoints, cell, terrain);
}
