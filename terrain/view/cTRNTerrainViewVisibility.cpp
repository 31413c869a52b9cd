/*
 * Works out which part of the terrain grid a view volume covers, and answers questions about cells
 * and map sides from that result. ComputeVolumeRows must run first: it writes the column limits
 * and visibility flags into the shared view data and the row limits into this view, and the span,
 * cell and drawing methods read both. Volume 0 is the primary one; it is also kept whole, because
 * GetVisiblePositions intersects its boundaries with the map sides. Picking stands apart from
 * this: it walks a ray over the terrain's own altitudes and uses no visibility result.
 */
#include "terrain/view/cTRNTerrainView.h"

#include "gfx/driver/cIKWGDriver.h"
#include "render/context/cVYRDrawContext.h"
#include "terrain/cITRNSurfaceWater.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/view/cTRNTerrainCellOverlay.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Float32 kTRNFloatMax = 3.4028235e38f;
// Upper limit on the cell columns one pick visits; a ray crossing more than this along its main
// axis finds nothing beyond them.
constexpr Uint32 kTRNPickSteps = 768;

// A world coordinate divided into cells, clamped so that it converts safely.
Sint32 _CellFloor(Float32 world)
{
    // A cell is 16 world units wide. 40 gives cell 2, and -1 gives -1, where plain truncation
    // would give 0 and put the point on the map.
    return TRNClampToInt(std::floor(world / 16.0f), -1000000, 1000000);
}

Sint32 _CellCeil(Float32 world)
{
    // 40 gives 3, while 32, which lies exactly on a grid line, gives 2.
    return TRNClampToInt(std::ceil(world / 16.0f), -1000000, 1000000);
}

// x where the edge through two (x, z) points meets the line at z.
Float32 _EdgeX(const Float32 (&edge)[2][2], Float32 z)
{
    // Each edge point is stored as x, then z. The line is extended past both points, so z need not
    // lie between them: an edge from (0, 0) to (32, 64) gives 8 at z = 16. An edge of constant z
    // has no single crossing, and its first point's x stands in for one.
    const Float32 dz = edge[1][1] - edge[0][1];
    if (dz == 0.0f)
        return edge[0][0];
    return edge[0][0] + (edge[1][0] - edge[0][0]) * (z - edge[0][1]) / dz;
}

// The ray's parameter at a triangle, or false; Moeller and Trumbore's test.
bool _RayTriangle(const Float32 (&origin)[3], const Float32 (&direction)[3],
                  const Float32 (&a)[3], const Float32 (&b)[3], const Float32 (&c)[3], Float32& t)
{
    // Both faces of the triangle count, since only the size of the determinant is tested. The
    // direction need not have unit length: t counts multiples of it, which is how the caller turns
    // t back into a point.
    const Float32 e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Float32 e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const Float32 p[3] = {direction[1] * e2[2] - direction[2] * e2[1],
                          direction[2] * e2[0] - direction[0] * e2[2],
                          direction[0] * e2[1] - direction[1] * e2[0]};
    const Float32 det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    // A determinant near zero means that the ray runs parallel to the triangle or that the
    // triangle has no area; dividing by it would give meaningless coordinates.
    if (std::fabs(det) < 1.0e-12f)
        return false;
    const Float32 inverse = 1.0f / det;
    const Float32 s[3] = {origin[0] - a[0], origin[1] - a[1], origin[2] - a[2]};
    const Float32 u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inverse;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Float32 q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                          s[0] * e1[1] - s[1] * e1[0]};
    const Float32 v = (direction[0] * q[0] + direction[1] * q[1] + direction[2] * q[2]) * inverse;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inverse;
    // A hit behind the origin is refused, although t has been written by then, so callers may use
    // t only after true.
    return t >= 0.0f;
}

// The part [tEnter, tLeave] of the ray inside the box; false when it misses.
bool _ClipRayToBox(const Float32 (&origin)[3], const Float32 (&direction)[3],
                   const Float32 (&low)[3], const Float32 (&high)[3], Float32& tEnter)
{
    // Starting at 0 leaves out everything behind the origin, and a ray that begins inside the box
    // gets 0 as its entry.
    Float32 enter = 0.0f, leave = kTRNFloatMax;
    for (Uint32 k = 0; k < 3; ++k)
    {
        // A ray that does not move along this axis can't be divided by its direction. It either
        // stays between the two planes for its whole length or misses the box.
        if (direction[k] == 0.0f)
        {
            if (origin[k] < low[k] || origin[k] > high[k])
                return false;
            continue;
        }
        Float32 t0 = (low[k] - origin[k]) / direction[k];
        Float32 t1 = (high[k] - origin[k]) / direction[k];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        // The ray must be between all three pairs of planes at once. If it is inside one pair from
        // 2 to 5 and inside another from 6 to 9, enter becomes 6 and leave 5, which is a miss.
        if (enter > leave)
            return false;
    }
    tEnter = enter;
    return true;
}

} // namespace

// Works in three passes: the column limits from the two side boundaries, the flags from the
// heights in each row, then row ranges narrowed to what the flags left. The ground and water
// heights must already be in the view data, because a later change to them does not update the
// flags.
void cTRNTerrainView::ComputeVolumeRows(const sTRNViewVolume& volume, Uint32 which)
{
    sTRNViewData& data = TRNGetViewData();
    sTRNVolumeColumns& columns = data.volumes[which & 1];
    sTRNVolumeRows& rows = mRows[which & 1];
    if ((which & 1) == 0)
        mPrimaryVolume = volume;
    const Sint32 countX = static_cast<Sint32>(data.vertexCountX);
    const Sint32 countZ = static_cast<Sint32>(data.vertexCountZ);
    // rowEnd is exclusive and is found first because it is the upper limit for clamping rowFirst.
    // zMin 40 and zMax 100 give rows 2 up to, but not including, 8.
    rows.rowEnd = std::clamp(_CellCeil(volume.zMax) + 1, 0, countZ);
    rows.rowFirst = std::clamp(_CellFloor(volume.zMin), 0, rows.rowEnd);
    // These start out inverted, so that the first row replaces both and a volume without rows
    // leaves an empty column range.
    rows.colMin = countX;
    rows.colMax = 0;
    for (Sint32 z = rows.rowFirst; z < rows.rowEnd; ++z)
    {
        const Float32 xa = _EdgeX(volume.edges[0], 16.0f * static_cast<Float32>(z));
        const Float32 xb = _EdgeX(volume.edges[1], 16.0f * static_cast<Float32>(z));
        // The two boundaries may come in either order, hence the minimum and maximum of their
        // crossings.
        columns.colFirst[z] = std::clamp(_CellFloor(std::min(xa, xb)), 0, countX);
        columns.colEnd[z] = std::clamp(_CellCeil(std::max(xa, xb)) + 1, 0, countX);
        rows.colMin = std::min(rows.colMin, columns.colFirst[z]);
        rows.colMax = std::max(rows.colMax, columns.colEnd[z]);
    }
    // A row of cells covers both of its vertex rows.
    for (Sint32 z = rows.rowFirst + 1; z < rows.rowEnd; ++z)
    {
        // Going upwards, row z is read before it is widened itself, so each row takes in just its
        // next neighbour; going downwards would carry the widening through every row. If row 4
        // covers 10 to 20 and row 5 covers 8 to 18, row 4 becomes 8 to 20. colMin and colMax stay
        // right, as no new extreme arises.
        columns.colFirst[z - 1] = std::min(columns.colFirst[z - 1], columns.colFirst[z]);
        columns.colEnd[z - 1] = std::max(columns.colEnd[z - 1], columns.colEnd[z]);
    }

    const Float32(&plane)[4] = volume.plane;
    // Solves the plane equation for y at a grid vertex, which requires the plane's y component to
    // be other than zero.
    const auto height = [&plane](Sint32 cx, Sint32 cz)
    {
        const Float32 x = 16.0f * static_cast<Float32>(cx), z = 16.0f * static_cast<Float32>(cz);
        return -(plane[0] * x + plane[2] * z + plane[3]) / plane[1];
    };
    // Kept because rows.rowEnd is overwritten below, while the empty ranges still have to be
    // placed at the old end.
    const Sint32 oldEnd = rows.rowEnd;
    Sint32 firstAny = -1, lastAnyBelow = -1, firstGround = -1, lastGround = -1, firstWater = -1,
           lastWater = -1;
    const Sint32 rowLast = rows.rowEnd - 1;
    for (Sint32 z = rows.rowFirst; z < rows.rowEnd; ++z)
    {
        // Only rows inside the range are written. Flags elsewhere keep the values of an earlier
        // call, so they have a meaning only together with the row limits.
        columns.groundVisible[z] = columns.waterVisible[z] = 0;
        const Sint32 first = columns.colFirst[z], end = columns.colEnd[z];
        if (first >= end)
            continue;
        // Along one row the plane's height changes linearly, so its lowest value is at one of the
        // two ends. Comparing that with the row's highest vertex may keep a row that is not really
        // seen, but does not drop one that reaches the plane.
        const Float32 threshold = std::min(height(first, z), height(end - 1, z));
        Float32 groundHigh = -kTRNFloatMax, groundLow = kTRNFloatMax, waterHigh = -kTRNFloatMax;
        for (Sint32 x = first; x < end; ++x)
        {
            const size_t index = static_cast<size_t>(countX) * z + x;
            groundHigh = std::max(groundHigh, data.ground[index].y);
            groundLow = std::min(groundLow, data.ground[index].y);
            waterHigh = std::max(waterHigh, data.water[index].y);
        }
        const bool ground = threshold <= groundHigh;
        // Water has to reach the plane and must not lie wholly under the row's ground. With ground
        // from 250 to 300 and water at 240 throughout, the row has no visible water.
        const bool water = !(waterHigh < threshold || waterHigh < groundLow);
        columns.groundVisible[z] = ground ? 1 : 0;
        columns.waterVisible[z] = water ? 1 : 0;
        if (ground || water)
        {
            if (firstAny < 0)
                firstAny = z;
            // The last row is left out because one row is added to this value below; if it is the
            // only visible row, the fallback to rowLast covers it.
            if (z < rowLast)
                lastAnyBelow = z;
        }
        if (ground)
        {
            if (firstGround < 0)
                firstGround = z;
            lastGround = z;
        }
        if (water)
        {
            if (firstWater < 0)
                firstWater = z;
            lastWater = z;
        }
    }
    if (firstAny < 0)
    {
        // Nothing is seen, so the range is made empty at the old end: first equals end and rowLast
        // is one less, which leaves the loops over it without a step.
        rows.rowFirst = oldEnd;
        rows.rowEnd = oldEnd;
        rows.rowLast = oldEnd - 1;
    }
    else
    {
        // One vertex row is kept on each side, since a cell row needs both of its vertex rows.
        // With rows 2 to 11 examined and 5 to 8 visible, rowFirst becomes 4, rowLast 9 and rowEnd
        // 10.
        rows.rowFirst = std::max(rows.rowFirst, std::max(0, firstAny - 1));
        rows.rowLast = std::min(rowLast, lastAnyBelow >= 0 ? lastAnyBelow + 1 : rowLast);
        rows.rowEnd = rows.rowLast + 1;
    }
    // Narrows ground and water separately inside the common range, with the same margin of one
    // row. It reads the final rowFirst and rowEnd, so it must be called after they are set. Ground
    // in rows 6 to 7 within the range 4 to 10 gives first 5, end 9 and last 8.
    const auto narrow = [&](Sint32 firstFlag, Sint32 lastFlag, Sint32& first, Sint32& end,
                            Sint32& last)
    {
        if (firstFlag < 0)
        {
            first = end = oldEnd;
        }
        else
        {
            first = std::max(rows.rowFirst, std::max(0, firstFlag - 1));
            end = std::min(lastFlag + 2, rows.rowEnd);
        }
        last = end - 1;
    };
    narrow(firstGround, lastGround, rows.groundRowFirst, rows.groundRowEnd, rows.groundRowLast);
    narrow(firstWater, lastWater, rows.waterRowFirst, rows.waterRowEnd, rows.waterRowLast);
}

// Gives the first and last visible positions along a map side, both inclusive and counted in the
// direction in which the side is walked. The result is clamped to the side, so true can also come
// with a single position at one end when the volume passes beside it.
bool cTRNTerrainView::GetVisiblePositions(Uint32 side, Uint32& from, Uint32& to) const
{
    const sTRNViewData& data = TRNGetViewData();
    const sTRNEdgeSide& edge = data.sides[side & 3];
    // With no positions, top would be -1 below and the clamp would have no valid range.
    if (edge.count == 0)
        return false;
    // Coordinate a runs along the side, b across it.
    const Uint32 a = side % 2 == 0 ? 0 : 1;
    const Uint32 b = 1 - a;
    const Float32 across = side % 2 == 0 ? edge.startZ : edge.startX;
    const auto& edges = mPrimaryVolume.edges;
    Float32 along[2];
    if (edges[0][0][b] == edges[0][1][b] && edges[1][0][b] == edges[1][1][b])
    {
        // Both boundaries run along the side and never cross it: the side is seen between them
        // over the whole reach of the volume, or not at all.
        const Float32 lower = std::min(edges[0][0][b], edges[1][0][b]);
        const Float32 upper = std::max(edges[0][0][b], edges[1][0][b]);
        // One cell of margin is allowed on either side. Written as a negated test, it also rejects
        // values that are not numbers.
        if (!(across >= lower - 16.0f && across <= upper + 16.0f))
            return false;
        if (a == 1)
        {
            along[0] = mPrimaryVolume.zMin;
            along[1] = mPrimaryVolume.zMax;
        }
        else
        {
            along[0] = std::min({edges[0][0][0], edges[0][1][0], edges[1][0][0], edges[1][1][0]});
            along[1] = std::max({edges[0][0][0], edges[0][1][0], edges[1][0][0], edges[1][1][0]});
        }
    }
    else
        for (Uint32 k = 0; k < 2; ++k)
        {
            // Each boundary is cut with the line of the map side; the two crossings bound the
            // visible stretch in whichever order they come.
            const Float32(&line)[2][2] = edges[k];
            if (side % 2 == 0)
                along[k] = _EdgeX(line, edge.startZ);
            else
            {
                // The boundary edge with x and z exchanged gives z as a function of x.
                const Float32 swapped[2][2] = {{line[0][1], line[0][0]},
                                               {line[1][1], line[1][0]}};
                along[k] = _EdgeX(swapped, edge.startX);
            }
        }
    Sint32 first = _CellFloor(std::min(along[0], along[1]));
    Sint32 last = _CellCeil(std::max(along[0], along[1]));
    // Sides 1 and 2 are walked from the high coordinate down, so a position is the cell count
    // minus the coordinate and the two ends change places. On 64 cells, coordinates 10 to 20
    // become positions 44 to 54. The old first is used before it is overwritten.
    if (side == 1 || side == 2)
    {
        const Sint32 cells = static_cast<Sint32>(side == 1 ? data.cellsZ : data.cellsX);
        const Sint32 backwards = cells - first;
        first = cells - last;
        last = backwards;
    }
    const Sint32 top = static_cast<Sint32>(edge.count) - 1;
    from = static_cast<Uint32>(std::clamp(first, 0, top));
    to = static_cast<Uint32>(std::clamp(last, 0, top));
    return true;
}

void cTRNTerrainView::ComputeFacingSides(Uint32 edgeP, Uint32 edgeQ)
{
    // Exchanges 0 and 2 and leaves 1 and 3 as they are. Subtracting from 6 rather than 2 keeps the
    // unsigned difference from wrapping.
    mFacingSideA = (6 - edgeP % 4) % 4;
    mFacingSideB = (6 - edgeQ % 4) % 4;
}

void cTRNTerrainView::CollectRectSpans(Uint32 which, bool water, const KWRect& cells,
                                       std::vector<sTRNRowSpan>& out) const
{
    // Earlier contents are dropped first, so the caller can reuse one vector and gets an empty
    // list when nothing is visible.
    out.clear();
    const sTRNViewData& data = TRNGetViewData();
    const sTRNVolumeColumns& columns = data.volumes[which & 1];
    const sTRNVolumeRows& rows = mRows[which & 1];
    const std::vector<Uint8>& visible = water ? columns.waterVisible : columns.groundVisible;
    const Sint32 countZ = static_cast<Sint32>(data.vertexCountZ);
    // Starting from the narrowed range of the chosen surface keeps the loop on rows whose flags
    // the last computation wrote.
    const Sint32 z0 = std::max({cells.top, 0, water ? rows.waterRowFirst : rows.groundRowFirst});
    const Sint32 z1 = std::min({cells.bottom, countZ, water ? rows.waterRowEnd : rows.groundRowEnd});
    const Sint32 x0 = std::max(cells.left, 0);
    const Sint32 x1 = std::min(cells.right, static_cast<Sint32>(data.vertexCountX));
    for (Sint32 z = z0; z < z1 && z < static_cast<Sint32>(data.cellsZ); ++z)
    {
        if (!visible[z] && !(z + 1 < countZ && visible[z + 1]))
            continue;
        const Sint32 first = std::max(x0, columns.colFirst[z]);
        // The exclusive vertex limit becomes an exclusive cell limit by taking one off: colEnd 10
        // and x1 12 give end 9, so the last cell is 8. A range of a single vertex holds no cell
        // and yields no span.
        const Sint32 end = std::min(x1, columns.colEnd[z]) - 1;
        if (first < end)
            out.push_back({z, first, end});
    }
}

// The arrays are indexed by absolute row, not from rowFirst. They point into the shared view data,
// so the next computation for volume 0 changes what the caller sees, and resizing the vectors ends
// their use.
void cTRNTerrainView::GetPrimaryRows(Sint32& rowFirst, Sint32& rowEnd, const Sint32*& colFirst,
                                     const Sint32*& colEnd) const
{
    const sTRNVolumeColumns& columns = TRNGetViewData().volumes[0];
    rowFirst = mRows[0].rowFirst;
    rowEnd = mRows[0].rowEnd;
    colFirst = columns.colFirst.data();
    colEnd = columns.colEnd.data();
}

bool cTRNTerrainView::IsCellVisible(Uint32 x, Uint32 z) const
{
    const sTRNViewData& data = TRNGetViewData();
    const sTRNVolumeColumns& columns = data.volumes[0];
    const Sint32 sz = static_cast<Sint32>(z), sx = static_cast<Sint32>(x);
    // Coordinates are unsigned, so a negative number converted by a caller becomes huge and fails
    // here. These tests must come before the arrays are read, as z + 1 is read too.
    if (x >= data.cellsX || z >= data.cellsZ || sz < mRows[0].rowFirst || sz >= mRows[0].rowEnd)
        return false;
    return columns.colFirst[z] <= sx && sx < columns.colEnd[z] &&
           (columns.groundVisible[z] || columns.groundVisible[z + 1]);
}

void cTRNTerrainView::DrawCell(cVYRDrawContext& context, Uint32 x, Uint32 z)
{
    const sTRNViewData& data = TRNGetViewData();
    if (!IsCellVisible(x, z) || !context.GetDriver() || !mpTerrain ||
        data.ground.size() != data.vertexCount)
        return;
    const std::vector<Uint16>& quads =
        mpTerrain->IsCellSplit(x, z) ? data.rowQuadsDiagonalB : data.rowQuadsDiagonalA;
    // The index lists describe one row of cells, so moving the start of the stream to vertex row z
    // lets every row share them. Each cell takes six indices: x = 3 starts at index 18.
    context.SetVertexStream(kTRNRenderVertexFormat, 0,
                            data.ground.data() + static_cast<size_t>(z) * data.vertexCountX);
    context.DrawIndexed(kKWGDriverPrimitive_Triangles, 6, &quads[6 * static_cast<size_t>(x)]);
}

void cTRNTerrainView::DrawCellWithCorners(cVYRDrawContext& context, Uint32 x, Uint32 z,
                                          const Float32 (&uv)[8], Float32 alpha, bool force)
{
    const sTRNViewData& data = TRNGetViewData();
    // force skips only the visibility test. The map limits are checked again because
    // IsCellVisible, which also holds them, is then not asked.
    if ((!force && !IsCellVisible(x, z)) || !context.GetDriver() || !mpTerrain ||
        x >= data.cellsX || z >= data.cellsZ || data.ground.size() != data.vertexCount)
        return;
    // Corners (x, z), (x + 1, z), (x, z + 1), (x + 1, z + 1) with the caller's coordinates.
    sTRNRenderVertex corners[4];
    // Rounded to the nearest byte and clamped: 0.5 gives 127.5 and so 128, and anything above 1
    // gives 255.
    const Uint8 opacity = static_cast<Uint8>(TRNClampToInt(std::round(alpha * 255.0f), 0, 255));
    for (Uint32 k = 0; k < 4; ++k)
    {
        // The corners are copies, so the caller's coordinates and opacity leave the shared ground
        // mesh alone. k / 2 picks the row and k % 2 the column; k = 2 is the vertex at (x, z + 1).
        corners[k] = data.ground[(z + k / 2) * data.vertexCountX + x + k % 2];
        corners[k].u = uv[2 * k];
        corners[k].v = uv[2 * k + 1];
        corners[k].alpha = opacity;
    }
    context.SetVertexStream(kTRNRenderVertexFormat, 0, corners);
    context.DrawIndexed(kKWGDriverPrimitive_Triangles, 6,
                        mpTerrain->IsCellSplit(x, z) ? kTRNCellDiagonalB : kTRNCellDiagonalA);
}

Float32 cTRNTerrainView::_PickAltitude(Uint32 ix, Uint32 iz, bool includeWater) const
{
    const Uint32 index = mpTerrain->GetVertexIndex(ix, iz);
    Float32 altitude = mpTerrain->GetVertexAltitudeByIndex(index);
    if (includeWater && mpWater)
    {
        const Float32 depth = mpWater->GetDepthByIndex(index);
        // The surface is the ground plus the depth. A depth of zero or less leaves the ground, so
        // dry vertices are picked at their own height.
        if (depth > 0.0f)
            altitude += depth;
    }
    return altitude;
}

bool cTRNTerrainView::_RayHitsCell(const Float32 (&origin)[3], const Float32 (&direction)[3],
                                   Sint32 x, Sint32 z, bool includeWater,
                                   Float32 (&outHit)[3]) const
{
    const Uint32 ux = static_cast<Uint32>(x), uz = static_cast<Uint32>(z);
    const Uint32 corner[4][2] = {{ux, uz}, {ux, uz + 1}, {ux + 1, uz + 1}, {ux + 1, uz}};
    Float32 points[4][3];
    for (Uint32 k = 0; k < 4; ++k)
    {
        points[k][0] = 16.0f * static_cast<Float32>(corner[k][0]);
        points[k][1] = _PickAltitude(corner[k][0], corner[k][1], includeWater);
        points[k][2] = 16.0f * static_cast<Float32>(corner[k][1]);
    }
    const bool split = mpTerrain->IsCellSplit(ux, uz);
    // Uses the same diagonal as the cell's split flag: corners 0 and 2 share the cut normally, 1
    // and 3 when split. With the other diagonal, a pick on a sloping cell could miss the surface
    // or land at the wrong height.
    const Uint32 triangles[2][3] = {{0, 1, split ? 3u : 2u}, {split ? 1u : 0u, 2, 3}};
    for (const auto& triangle : triangles)
    {
        Float32 t = 0.0f;
        if (_RayTriangle(origin, direction, points[triangle[0]], points[triangle[1]],
                         points[triangle[2]], t))
        {
            for (Uint32 k = 0; k < 3; ++k)
                outHit[k] = origin[k] + t * direction[k];
            return true;
        }
    }
    return false;
}

// Follows the ray's track over the ground one cell column at a time from where it enters the map,
// and tests three cells in each column. outHit is written only when the result is true. The
// unnamed argument has no effect.
bool cTRNTerrainView::Pick(const Float32 (&origin)[3], const Float32 (&direction)[3], Uint32,
                           Float32 (&outHit)[3], bool includeWater)
{
    const sTRNViewData& data = TRNGetViewData();
    // The walk takes its limits from the view data but its heights from the terrain, so the two
    // must agree in size.
    if (!mpTerrain || data.cellsX == 0 || data.cellsZ == 0 ||
        mpTerrain->GetCellCountX() != data.cellsX || mpTerrain->GetCellCountZ() != data.cellsZ)
        return false;
    const Float32 low[3] = {0.0f, -32768.0f, 0.0f};
    const Float32 high[3] = {data.worldSizeX, 32768.0f, data.worldSizeZ};
    Float32 enter = 0.0f;
    if (!_ClipRayToBox(origin, direction, low, high, enter))
        return false;
    Float32 startX = origin[0] + enter * direction[0];
    Float32 startZ = origin[2] + enter * direction[2];
    // Moves the start 4 units towards the middle of the map, so that an entry exactly on the
    // border falls in a real cell. On 64 cells, x = 1024 would be cell 64, outside; 1020 is cell
    // 63. Only the walk uses the moved point, while the hit test keeps the true origin.
    startX += startX >= data.worldSizeX / 2.0f ? -4.0f : 4.0f;
    startZ += startZ >= data.worldSizeZ / 2.0f ? -4.0f : 4.0f;
    // Walking along the axis of faster movement keeps the other coordinate from changing by more
    // than one cell per step.
    const bool alongX = std::fabs(direction[2]) <= std::fabs(direction[0]);
    const Float32 major = alongX ? direction[0] : direction[2];
    const Float32 minor = alongX ? direction[2] : direction[0];
    const Float32 startMajor = alongX ? startX : startZ;
    const Float32 startMinor = alongX ? startZ : startX;
    const Sint32 majorCells = static_cast<Sint32>(alongX ? data.cellsX : data.cellsZ);
    const Sint32 minorCells = static_cast<Sint32>(alongX ? data.cellsZ : data.cellsX);
    // Zero means a vertical ray: it gets a single column, and both the division by major and
    // further steps are skipped.
    const Sint32 step = major > 0.0f ? 1 : major < 0.0f ? -1 : 0;
    const Sint32 firstMajor = _CellFloor(startMajor);
    for (Uint32 n = 0; n < kTRNPickSteps; ++n)
    {
        const Sint32 cellMajor = firstMajor + static_cast<Sint32>(n) * step;
        if (cellMajor < 0 || cellMajor >= majorCells)
            break;
        // The minor coordinate where the ray's ground track crosses the middle of the column.
        Float32 minorAt = startMinor;
        // From startMajor 20, column 3 has its middle at 56; with a slope of 0.5 the minor
        // coordinate moves by 36 * 0.5 = 18.
        if (step != 0)
            minorAt += (16.0f * static_cast<Float32>(cellMajor) + 8.0f - startMajor) * minor / major;
        const Sint32 cellMinor = _CellFloor(minorAt);
        // One cell outside is still allowed, because its inner neighbour is on the map and gets
        // tested. Further out, a straight ray can't come back.
        if (cellMinor < -1 || cellMinor > minorCells)
            break;
        // The track was taken at the middle of the column, but the ray may cross into a
        // neighbouring cell before or after it, so both neighbours are tested too.
        for (Sint32 offset = -1; offset <= 1; ++offset)
        {
            const Sint32 across = cellMinor + offset;
            if (across < 0 || across >= minorCells)
                continue;
            const Sint32 x = alongX ? cellMajor : across;
            const Sint32 z = alongX ? across : cellMajor;
            if (!_RayHitsCell(origin, direction, x, z, includeWater, outHit))
                continue;
            if (mbPickHighlight && mpCellOverlay)
                mpCellOverlay->SetCellColour({x, z}, 2, true);
            return true;
        }
        if (step == 0)
            break;
    }
    return false;
}
