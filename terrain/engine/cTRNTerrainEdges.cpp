/*
 * Fits a tile's border altitudes to its surroundings, and holds the flag, shore and tick code of
 * the terrain. Edge work passes along a map from vertex index to wanted altitude: ReconcileTargets
 * trims it, gathers the vertices around what is left, writes the targets and smooths the ground
 * between. Blending and shore tracing both use the visited flag, so marks left by one would
 * disturb the other. Tracing also follows the shore flag, which MarkShoreVertices has to set
 * beforehand. The animation tick posts one deferred reconcile request and drives the slow shore
 * rebuild.
 */
#include "app/VYRGameHelpers.h"
#include "app/VYRServiceCache.h"
#include "app/cVYRPreferences.h"
#include "city/cVYRLinearCurve.h"
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "terrain/engine/TRNEdgeDialogs.h"
#include "terrain/engine/TRNTerrainRecords.h"
#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/view/cTRNTerrainView.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

// About 2 hours 47 minutes of accumulated tick time.
constexpr Uint32 kShoreRebuildMilliseconds = 10000000;
// The eight directions go round in order, so d + 1 is the next one along the circle and (d + 4) %
// 8 the opposite. TraceShoreLine depends on both.
constexpr Sint32 kEdgeShoreDx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr Sint32 kEdgeShoreDz[8] = {0, -1, -1, -1, 0, 1, 1, 1};
constexpr Sint32 kRegionCellVertices = 64;

// One side of a tile as a line of region vertex coordinates: fixed is the column (even edges)
// or the row (odd edges), the others run along it.
struct sEdgeLine
{
    Sint64 fixed, start, end;
};

// Lines of different tiles share one coordinate system and can be compared directly. With originX
// 2 and width 4, edge 0 lies at column 128 and edge 2 at column 384.
sEdgeLine _EdgeLine(const sTRNRegionTile& tile, Uint32 edge)
{
    const Sint64 x0 = kRegionCellVertices * static_cast<Sint64>(tile.originX);
    const Sint64 z0 = kRegionCellVertices * static_cast<Sint64>(tile.originZ);
    const Sint64 x1 = x0 + kRegionCellVertices * static_cast<Sint64>(tile.width);
    const Sint64 z1 = z0 + kRegionCellVertices * static_cast<Sint64>(tile.height);
    switch (edge)
    {
        case 0:
            return {x0, z0, z1};
        case 1:
            return {z0, x0, x1};
        case 2:
            return {x1, z0, z1};
        default:
            return {z1, x0, x1};
    }
}

void _KeepLarger(tTRNEdgeTargets& targets, Uint32 vertex, Float32 altitude)
{
    // emplace leaves an existing entry alone, so a vertex reached twice, such as a corner, ends
    // with the higher altitude whatever the order of the calls.
    const auto [at, added] = targets.emplace(vertex, altitude);
    if (!added)
        at->second = std::max(at->second, altitude);
}

} // namespace

// ---- Edge targets

void cTRNTerrain::AddRegionGroundTargets(Uint32 edge, Sint32 cellX, Sint32 cellZ,
                                         const sTRNRegionTile& tile, Float32 ground,
                                         tTRNEdgeTargets& targets) const
{
    // Odd edges run along a row, where the index grows by 1; even edges run down a column, where
    // it grows by a whole row of vertices. With 257 vertices per row, 256 cells in z and a region
    // cell one to the right of the origin, edge 3 starts at 64 + 257 * 256 = 65856.
    Sint64 first = 0, step = 1;
    if (edge % 2 == 1)
    {
        first = static_cast<Sint64>(cellX - tile.originX) * kRegionCellVertices;
        if (edge == 3)
            first += static_cast<Sint64>(mVertexCountX) * mCellsZ;
    }
    else
    {
        first = static_cast<Sint64>(cellZ - tile.originZ) * kRegionCellVertices * mVertexCountX;
        step = mVertexCountX;
        if (edge == 2)
            first += mCellsX;
    }
    // The end is included, giving 65 vertices; the last is also the first of the next region cell,
    // and _KeepLarger settles which ground wins there.
    for (Sint64 k = 0; k <= kRegionCellVertices; ++k)
    {
        const Sint64 vertex = first + k * step;
        if (vertex >= 0 && vertex < static_cast<Sint64>(mVertexCount))
            _KeepLarger(targets, static_cast<Uint32>(vertex), ground);
    }
}

bool cTRNTerrain::AddNeighbourEdgeTargets(Uint32 edge, const sTRNRegionTile& tile,
                                          const sTRNRegionTile& neighbour, cIKWDBSegment* save,
                                          tTRNEdgeTargets& targets) const
{
    // The neighbour touches this tile with its opposite side: edge 0 meets its edge 2, edge 3 its
    // edge 1.
    const Uint32 facing = (edge + 2) % 4;
    const Sint64 span = facing % 2 == 0 ? neighbour.height : neighbour.width;
    // The cap holds the point count below to 64 * 65536 + 1 = 4194305, well within Uint32.
    if (span <= 0 || span > 0x10000)
        return false;
    std::vector<Float32> altitudes;
    if (!TRNReadEdgeRecord(save, facing, static_cast<Uint32>(kRegionCellVertices * span + 1),
                           altitudes))
        return false;
    const sEdgeLine mine = _EdgeLine(tile, edge), theirs = _EdgeLine(neighbour, facing);
    // Tiles that don't meet on this line are refused. As with the earlier refusals, targets has
    // not been touched yet.
    if (mine.fixed != theirs.fixed)
        return false;
    const Sint64 x0 = kRegionCellVertices * static_cast<Sint64>(tile.originX);
    const Sint64 z0 = kRegionCellVertices * static_cast<Sint64>(tile.originZ);
    // Walks just the stretch both sides share. If mine is 0 to 256 and theirs 128 to 384, p runs
    // from 128 to 256 and reads their record from index 0. Without an overlap nothing is added,
    // yet the result is still true.
    for (Sint64 p = std::max(mine.start, theirs.start); p <= std::min(mine.end, theirs.end); ++p)
    {
        // Back from region coordinates to this terrain's own grid.
        const Sint64 x = (edge % 2 == 0 ? mine.fixed : p) - x0;
        const Sint64 z = (edge % 2 == 0 ? p : mine.fixed) - z0;
        const Sint64 at = p - theirs.start;
        if (x < 0 || z < 0 || x >= mVertexCountX || z >= mVertexCountZ || at < 0 ||
            at >= static_cast<Sint64>(altitudes.size()))
            continue;
        _KeepLarger(targets, GetVertexIndex(static_cast<Uint32>(x), static_cast<Uint32>(z)),
                    altitudes[static_cast<size_t>(at)]);
    }
    return true;
}

void cTRNTerrain::MatchEdgeTargets(tTRNEdgeTargets& targets) const
{
    // The tolerance decides for the set as a whole: if every vertex is within it, all targets go.
    // One vertex outside keeps the others too, except exact matches. With tolerance 1 and gaps of
    // 0, 0.5 and 3, the targets with gaps 0.5 and 3 remain.
    const Float32 tolerance = TRNGetTerrainTunables().edgeMatchTolerance;
    bool allWithin = true;
    for (const auto& [vertex, target] : targets)
    {
        const Float32 altitude = GetVertexAltitudeByIndex(vertex);
        // Written as a negation so that a NaN gap counts as a mismatch.
        if (!(std::fabs(altitude - target) <= tolerance))
            allWithin = false;
    }
    if (allWithin)
    {
        targets.clear();
        return;
    }
    for (auto it = targets.begin(); it != targets.end();)
        it = GetVertexAltitudeByIndex(it->first) == it->second ? targets.erase(it) : std::next(it);
}

void cTRNTerrain::_CollectEdgeTargets(tTRNEdgeTargets&, bool)
{
    // The application gives no region for the edges, so no region or neighbour targets are added.
}

sTRNEdgeDialogs& TRNEdgeDialogs()
{
    // One instance shared by all callers, returned by reference so that they can install the
    // callbacks. ReconcileTargets tests each callback before calling it, so unset ones are
    // allowed.
    static sTRNEdgeDialogs dialogs;
    return dialogs;
}

void cTRNTerrain::Reconcile(bool requested, bool interactive, bool useRegionMap)
{
    // With modal dialogs disabled the call ends here, before even the reconciliation message is
    // sent.
    if (!IsPopupModalDialogsEnabled())
        return;
    tTRNEdgeTargets targets;
    _CollectEdgeTargets(targets, useRegionMap);
    ReconcileTargets(targets, requested, interactive);
}

bool cTRNTerrain::ReconcileTargets(tTRNEdgeTargets& targets, bool requested, bool interactive)
{
    // Trims the caller's map in place. The return value is true when the targets were applied;
    // false covers both nothing to do and a refusal.
    MatchEdgeTargets(targets);
    const bool mismatch = !targets.empty();
    bool go = mismatch;
    const sTRNEdgeDialogs& dialogs = TRNEdgeDialogs();
    if (mismatch)
    {
        // The question is for interactive runs nobody requested. Other runs, and those without an
        // ask callback, go ahead.
        if (!requested && interactive && dialogs.ask)
            go = dialogs.ask();
        std::unordered_set<Uint32> vertices, cells;
        if (go)
        {
            CollectBlendRegion(targets, vertices, cells);
            if (interactive)
            {
                if (mpView)
                {
                    // Turns cell indices back into columns and rows: with 256 cells per row, cell
                    // 515 is column 3, row 2.
                    std::vector<KWPoint> highlighted;
                    for (Uint32 cell : cells)
                        highlighted.push_back({static_cast<Sint32>(cell % mCellsX),
                                               static_cast<Sint32>(cell / mCellsX)});
                    mpView->SetCellsColour(highlighted, 0, true);
                }
                if (dialogs.confirm)
                    go = dialogs.confirm();
                // Runs after the answer, whether yes or no, so the highlight is dealt with on both
                // paths.
                if (mpView)
                    mpView->RefreshOverlayStates();
            }
        }
        // Tested again because confirm may have refused. The vertices are the ones gathered for
        // the highlight, so the blend covers the area that was shown.
        if (go)
            ApplyEdgeTargets(targets, vertices);
    }
    else if (requested && dialogs.notice)
        dialogs.notice();
    // Sent on every path through this method, with the request, the mismatch and the outcome as 0
    // or 1.
    SendGameMessage(kVYRMessageTerrainReconcilation, requested ? 1 : 0, mismatch ? 1 : 0,
                    go ? 1 : 0, 0);
    return go;
}

void cTRNTerrain::CollectBlendRegion(const tTRNEdgeTargets& targets,
                                     std::unordered_set<Uint32>& vertices,
                                     std::unordered_set<Uint32>& cells) const
{
    vertices.reserve(100);
    cells.reserve(100);
    const std::vector<Float32>& points = TRNGetTerrainTunables().edgeBlendCurve;
    cVYRPiecewiseLinearCurve curve;
    std::vector<cVYRPiecewiseLinearCurve::cPoint> pairs;
    // The tunable is a flat list of pairs, altitude gap then reach in vertices. An odd value at
    // the end is ignored, and k + 1 avoids the wrap that size() - 1 would give on an empty list.
    for (size_t k = 0; k + 1 < points.size(); k += 2)
        pairs.emplace_back(points[k], points[k + 1]);
    // A curve of fewer than two points blends nothing.
    const bool blends = pairs.size() >= 2 && curve.SetPoints(pairs);
    const Sint32 lastX = static_cast<Sint32>(mCellsX), lastZ = static_cast<Sint32>(mCellsZ);
    for (const auto& [vertex, target] : targets)
    {
        Uint32 ux = 0, uz = 0;
        GetVertexXZ(vertex, ux, uz);
        const Sint32 x = static_cast<Sint32>(ux), z = static_cast<Sint32>(uz);
        // A larger gap can be spread over a wider area. If the curve gives 3.6 for a gap, the
        // reach is 4 and the square around the target is 9 by 9 vertices, less what falls off the
        // grid.
        Float32 reach = blends ? std::nearbyint(curve.Evaluate(
                                     std::fabs(target - GetVertexAltitudeByIndex(vertex))))
                               : 0.0f;
        // Catches NaN as well as negative values; with reach 0 the target vertex itself is still
        // collected.
        if (!(reach >= 0.0f))
            reach = 0.0f;
        // Capped before the cast, so a huge curve value can't overflow Sint32.
        const Sint32 r = static_cast<Sint32>(std::min(reach, 256.0f));
        const Sint32 vx0 = std::max(0, x - r), vx1 = std::min(lastX, x + r);
        const Sint32 vz0 = std::max(0, z - r), vz1 = std::min(lastZ, z + r);
        for (Sint32 vz = vz0; vz <= vz1; ++vz)
            for (Sint32 vx = vx0; vx <= vx1; ++vx)
                vertices.insert(GetVertexIndex(vx, vz));
        // A vertex borders the cells on both sides of it, so the cells start one before the first
        // vertex. For x = 5 and r = 2 the vertices are 3 to 7 and the cells 2 to 7. The last cell
        // is one less than the last vertex.
        const Sint32 cx1 = std::min(vx1, lastX - 1), cz1 = std::min(vz1, lastZ - 1);
        for (Sint32 cz = std::max(vz0 - 1, 0); cz <= cz1; ++cz)
            for (Sint32 cx = std::max(vx0 - 1, 0); cx <= cx1; ++cx)
                cells.insert(mCellsX * static_cast<Uint32>(cz) + static_cast<Uint32>(cx));
    }
}

void cTRNTerrain::ApplyEdgeTargets(const tTRNEdgeTargets& targets,
                                   const std::unordered_set<Uint32>& vertices)
{
    // Targets are written before smoothing, so the ground around them is drawn towards the final
    // heights.
    for (const auto& [vertex, target] : targets)
        SetVertexAltitudeByIndex(vertex, target);
    KWRect bounds = TRNEmptyRect();
    for (Uint32 vertex : vertices)
    {
        Uint32 ux = 0, uz = 0;
        GetVertexXZ(vertex, ux, uz);
        const Sint32 x = static_cast<Sint32>(ux), z = static_cast<Sint32>(uz);
        VYRUnionRect(bounds, {x, z, x, z});
        // Marks what smoothing may move. Targets must keep the altitude just written, and vertices
        // on the terrain's border stay put so that blending doesn't open new gaps there.
        if (!targets.count(vertex) && ux != 0 && uz != 0 && ux != mCellsX && uz != mCellsZ)
            mVertices[vertex].flags |= kTRNVertexVisited;
    }
    if (TRNIsEmptyRect(bounds))
        return;
    // The flag has to be set before this call and cleared after it: left behind, it would let a
    // later masked pass move these vertices and make TraceShoreLine skip them. The bounds enclose
    // all vertices marked above.
    MaskedThermalSmooth(bounds, TRNGetTerrainTunables().edgeBlendIterations, kTRNVertexVisited);
    ClearFlags(bounds, kTRNVertexVisited);
    NotifyChanged(true, true, &bounds, 1);
}

// ---- Flag tools

void cTRNTerrain::MaskedThermalSmooth(const KWRect& area, Uint32 iterations, Uint16 mask)
{
    KWRect rect = area;
    if (TRNIsEmptyRect(area) || !KWIntersectRects(rect, mWholeRect))
        return;
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    const Float32 factor = tunables.erosionFactor;
    const Float32 floor = tunables.minAltitude, ceiling = tunables.maxAltitude;
    const auto movable = [this, mask](Uint32 v)
    { return (mVertices[v].flags & mask) && !(mVertices[v].flags & kTRNVertexLocked); };
    // Each single move is clamped to the altitude range and followed by the sea rule, so later
    // comparisons see the adjusted height.
    const auto move = [this, floor, ceiling](Uint32 v, Float32 by)
    {
        mVertices[v].altitude = std::clamp(mVertices[v].altitude + by, floor, ceiling);
        _SeaRule(v);
    };
    // Works in place: a vertex sees changes made earlier in the same pass, so the scan order
    // affects the result.
    for (Uint32 iteration = 0; iteration < iterations; ++iteration)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
            for (Sint32 x = rect.left; x <= rect.right; ++x)
            {
                const Uint32 i = GetVertexIndex(x, z);
                const Uint8 neighbours = GetNeighbourMask(x, z);
                for (Uint32 d = 0; d < kTRNNeighbourCount; ++d)
                {
                    // The offset is applied only where the neighbour mask has the bit, since it is
                    // a plain index step that knows nothing of row ends.
                    if (!(neighbours & (1u << d)))
                        continue;
                    const Uint32 n =
                        static_cast<Uint32>(static_cast<Sint32>(i) + mNeighbourOffsets[d]);
                    // One masked vertex is enough. The other still counts as a slope to settle
                    // against, but doesn't move itself.
                    if (!((mVertices[i].flags | mVertices[n].flags) & mask))
                        continue;
                    const Float32 diff = mVertices[i].altitude - mVertices[n].altitude;
                    // Even directions are straight and odd ones diagonal; diagonal neighbours lie
                    // further apart and have their own limit.
                    const Float32 limit =
                        d % 2 == 0 ? tunables.talusHeight : tunables.talusHeightDiagonal;
                    // The slope beyond the limit is moved in part. With a gap of 10, limit 4 and
                    // factor 0.25, amount is 1.5: i sinks and n rises by that much, leaving a gap
                    // of 7. A gap of -10 gives -1.5 and the reverse.
                    Float32 amount = 0.0f;
                    if (diff > limit)
                        amount = (diff - limit) * factor;
                    else if (diff < -limit)
                        amount = -(-diff - limit) * factor;
                    if (amount == 0.0f)
                        continue;
                    // Material goes from the higher vertex to the lower one.
                    if (movable(i))
                        move(i, -amount);
                    if (movable(n))
                        move(n, amount);
                }
            }
}

void cTRNTerrain::MarkNear(Sint32 radius, const tTRNVertexTest& testA, const tTRNVertexTest& testB,
                           Uint16 flag)
{
    // The area is a square, so a radius of 1 covers up to 9 vertices and 0 just the vertex itself.
    // Flags are written during the scan, so a test that reads the same flag also sees marks made
    // moments before.
    radius = std::clamp(radius, 0, 256);
    const Sint32 lastX = static_cast<Sint32>(mCellsX), lastZ = static_cast<Sint32>(mCellsZ);
    for (Sint32 z = 0; z <= lastZ; ++z)
        for (Sint32 x = 0; x <= lastX; ++x)
        {
            if (!testA(GetVertexIndex(x, z)))
                continue;
            for (Sint32 jz = std::max(0, z - radius); jz <= std::min(lastZ, z + radius); ++jz)
                for (Sint32 jx = std::max(0, x - radius); jx <= std::min(lastX, x + radius); ++jx)
                {
                    const Uint32 j = GetVertexIndex(jx, jz);
                    if (testB(j))
                        mVertices[j].flags |= flag;
                }
        }
}

KWRect cTRNTerrain::GetFlagBounds(Uint16 mask) const
{
    // Any one bit of the mask is enough for a vertex to count. The bounds include their last row
    // and column, and stay the empty rectangle when nothing matches.
    KWRect bounds = TRNEmptyRect();
    for (Uint32 z = 0; z < mVertexCountZ; ++z)
        for (Uint32 x = 0; x < mVertexCountX; ++x)
            if (mVertices[GetVertexIndex(x, z)].flags & mask)
            {
                const Sint32 sx = static_cast<Sint32>(x), sz = static_cast<Sint32>(z);
                VYRUnionRect(bounds, {sx, sz, sx, sz});
            }
    return bounds;
}

void cTRNTerrain::ClearFlags(const KWRect& rect, Uint16 mask)
{
    _ForEachVertex(rect, [this, mask](Uint32 i) { mVertices[i].flags &= ~mask; });
}

void cTRNTerrain::ClearAllFlags(Uint16 mask)
{
    for (sTRNVertex& vertex : mVertices)
        vertex.flags &= ~mask;
}

bool cTRNTerrain::IsShoreVertex(Uint32 index) const
{
    // Both comparisons are strict: a vertex exactly at sea level is neither shore nor water.
    if (index >= mVertexCount || !(mVertices[index].altitude > mSeaLevel))
        return false;
    return FindNeighbourBelowSea(index) >= 0;
}

void cTRNTerrain::MarkShoreVertices()
{
    // Old marks go first, or vertices that stopped being shore would keep theirs.
    ClearFlags(mWholeRect, kTRNVertexShore);
    for (Uint32 i = 0; i < mVertexCount; ++i)
        if (IsShoreVertex(i))
            mVertices[i].flags |= kTRNVertexShore;
}

Sint32 cTRNTerrain::FindNeighbourBelowSea(Uint32 index) const
{
    if (index >= mVertexCount)
        return -1;
    Uint32 x = 0, z = 0;
    GetVertexXZ(index, x, z);
    // Signed 64-bit values let x - 1 become -1 at column 0 instead of wrapping. Diagonals are left
    // out, and the first neighbour below the sea in this order is returned.
    const Sint64 candidates[4][2] = {{static_cast<Sint64>(x) - 1, z},
                                     {x, static_cast<Sint64>(z) - 1},
                                     {static_cast<Sint64>(x) + 1, z},
                                     {x, static_cast<Sint64>(z) + 1}};
    for (const auto& [nx, nz] : candidates)
        if (nx >= 0 && nz >= 0 && nx < mVertexCountX && nz < mVertexCountZ)
        {
            const Uint32 n = GetVertexIndex(static_cast<Uint32>(nx), static_cast<Uint32>(nz));
            if (mVertices[n].altitude < mSeaLevel)
                return static_cast<Sint32>(n);
        }
    return -1;
}

std::deque<Uint32> cTRNTerrain::TraceShoreLine(Uint32 start)
{
    std::deque<Uint32> line;
    if (start >= mVertexCount)
        return line;
    // The start is taken without testing that it is shore. Visited marks remain set on return, so
    // further calls don't collect the same vertices until someone clears the flag.
    line.push_back(start);
    mVertices[start].flags |= kTRNVertexVisited;
    // The neighbour of the vertex in direction d, or -1 off the grid.
    const auto neighbour = [this](Uint32 v, Uint32 d) -> Sint64
    {
        Uint32 x = 0, z = 0;
        GetVertexXZ(v, x, z);
        const Sint64 nx = static_cast<Sint64>(x) + kEdgeShoreDx[d];
        const Sint64 nz = static_cast<Sint64>(z) + kEdgeShoreDz[d];
        if (nx < 0 || nz < 0 || nx >= mVertexCountX || nz >= mVertexCountZ)
            return -1;
        return GetVertexIndex(static_cast<Uint32>(nx), static_cast<Uint32>(nz));
    };
    // The first pass appends to the line, the second turns the other way and prepends, so the
    // result runs from one end to the other with the start in between.
    for (const bool forward : {true, false})
    {
        Uint32 current = start;
        Sint32 k = -1;
        // Looks for water next to the start as the direction to sweep from; without any, this pass
        // adds nothing.
        for (Uint32 j = 0; j < 8 && k < 0; ++j)
        {
            const Uint32 d = forward ? j : 7 - j;
            const Sint64 n = neighbour(current, d);
            if (n >= 0 && mVertices[static_cast<size_t>(n)].altitude < mSeaLevel)
                k = static_cast<Sint32>(d);
        }
        // Ends for certain, since each further round marks a vertex not visited before.
        while (k >= 0)
        {
            Sint32 next = -1;
            for (Uint32 j = 1; j <= 8; ++j)
            {
                // Turns one step per j away from k and reaches k itself last. From k = 2, forward
                // gives 3, 4, 5 and backward 1, 0, 7.
                const Uint32 d = forward ? (static_cast<Uint32>(k) + j) % 8
                                         : (static_cast<Uint32>(k) + 8 - j % 8) % 8;
                const Sint64 n = neighbour(current, d);
                if (n < 0)
                    continue;
                const sTRNVertex& vertex = mVertices[static_cast<size_t>(n)];
                if ((vertex.flags & kTRNVertexShore) && !(vertex.flags & kTRNVertexVisited))
                {
                    next = static_cast<Sint32>(d);
                    current = static_cast<Uint32>(n);
                    mVertices[current].flags |= kTRNVertexVisited;
                    forward ? line.push_back(current) : line.push_front(current);
                    break;
                }
                // Land that can't be taken ends the sweep, so the line doesn't jump across it to
                // another shore. Water and places off the grid are passed over.
                if (vertex.altitude > mSeaLevel)
                    break;
            }
            // Seen from the new vertex, this points back to the one just left: a step in direction
            // 3 gives 7. The next sweep starts beside it.
            k = next < 0 ? -1 : (next + 4) % 8;
        }
    }
    return line;
}

// ---- Animation tick

void cTRNTerrain::_OnAnimationTick(Uint32 milliseconds)
{
    // The short circuit stops the count at 2, so this block runs on the second tick that has a
    // view, and ticks without one don't count.
    if (mpView && mReconcileTickCount < 2 && ++mReconcileTickCount == 2)
    {
        // A player who turned the region-edge question off hears only that nothing was asked.
        const cVYRPreferences* preferences = VYRGetCachedPreferences();
        if (preferences && !preferences->GetOption3())
            SendGameMessage(kVYRMessageTerrainReconcilation);
        else
        {
            cIKWMessageServer* server = KWGetCachedMessageServer();
            // Posted to this object instead of reconciling inside the tick. If there is no server
            // or message, nothing is sent, and the count already stands at 2.
            cKWRefPtr<cKWMessage> message =
                server ? KWCreateMessage(kTRNMessageDeferredReconcile) : nullptr;
            if (message)
                server->PostToTarget(message.get(), static_cast<cIKWMessageTarget*>(this));
        }
    }
    if (mbWaterPending)
        _WaterFlowTick();
    _AgeGroundMarks(milliseconds);
    // Sticks at the maximum instead of wrapping: at 4294967290, adding 10 gives 4294967295, where
    // a wrap would start the long wait again.
    mShoreTimer =
        milliseconds > 0xFFFFFFFFu - mShoreTimer ? 0xFFFFFFFFu : mShoreTimer + milliseconds;
    // With nothing pending the timer keeps growing, so a change that arrives after the wait is
    // rebuilt on the next tick.
    if (mShoreTimer >= kShoreRebuildMilliseconds && !TRNIsEmptyRect(mPendingShoreRect))
        _RebuildShoreDistance();
}
