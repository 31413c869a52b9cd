/*
 * Raises water in terrain basins, tells whether a cell is navigable, numbers the connected bodies
 * of navigable water and keeps the water connections along the map edge. AddWater walks down to a
 * sink, floods the basin around it and writes depths into mVertices, which the navigation and edge
 * code read. RebuildWaterBodies drives the two whole-map passes, and both ask IsCellNavigable with
 * radius 0. AddWater starts neither pass, so labels and edge connections stay as they were until
 * RebuildWaterBodies runs.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRCellSpiralIterator.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/TRNGrid.h"
#include "terrain/cITRNTerrain.h"
#include "terrain/water/cTRNSurfaceWater.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <deque>
#include <set>
#include <utility>

namespace
{

constexpr Uint32 kBodiesBridgePieceFlag = 0x40000;
constexpr Uint32 kBodiesBridgeSearchTypes = 0x1f4f;
constexpr Float32 kBridgeClearance = 20.0f;
constexpr Uint32 kEdgeWaterKind = 9;
constexpr Float32 kEdgeSpotDepth = 30.0f;
constexpr Sint32 kEdgeRunMinimum = 3;
// Water runs are also closed at multiples of this index, so a long stretch of edge water can get
// several connections.
constexpr Sint32 kEdgeRunCut = 64;

} // namespace

// ---- Filling basins

Uint32 cTRNSurfaceWater::FindSink(Uint32 vertex) const
{
    // The walk moves to the lowest neighbour and stops at the first wet vertex or where no
    // neighbour is lower, so a flat stretch ends it too. An index past the array comes back
    // unchanged.
    const Uint32 cellsX = mpTerrain->GetCellCountX(), cellsZ = mpTerrain->GetCellCountZ();
    Sint32 offsets[kTRNNeighbourCount];
    TRNFillNeighbourOffsets(offsets, cellsX + 1);
    // Each step goes strictly down, so the walk ends.
    while (vertex < mVertices.size() && !(mVertices[vertex].depth > 0.0f))
    {
        const Uint8 mask =
            TRNNeighbourMask(vertex % (cellsX + 1), vertex / (cellsX + 1), cellsX, cellsZ);
        Uint32 best = vertex;
        Float32 lowest = mpTerrain->GetVertexAltitudeByIndex(vertex);
        for (Uint32 k = 0; k < kTRNNeighbourCount; ++k)
        {
            if (!(mask & (1u << k)))
                continue;
            const Uint32 n = static_cast<Uint32>(static_cast<Sint32>(vertex) + offsets[k]);
            const Float32 altitude = mpTerrain->GetVertexAltitudeByIndex(n);
            if (altitude < lowest)
            {
                best = n;
                lowest = altitude;
            }
        }
        if (best == vertex)
            break;
        vertex = best;
    }
    return vertex;
}

// Spreads from the seed over neighbouring vertices. flooded is both work queue and result: a
// vertex above level is listed when reached but not expanded, so the list includes the rim and
// callers must compare heights themselves. A seed above level leaves both lists empty.
void cTRNSurfaceWater::FloodBasin(Uint32 seed, Float32 level, std::vector<Uint32>& flooded,
                                  std::vector<Uint32>& ridges) const
{
    flooded.clear();
    ridges.clear();
    if (seed >= mVertices.size())
        return;
    const Uint32 cellsX = mpTerrain->GetCellCountX(), cellsZ = mpTerrain->GetCellCountZ();
    const Uint32 row = cellsX + 1;
    Sint32 offsets[kTRNNeighbourCount];
    TRNFillNeighbourOffsets(offsets, row);
    const auto altitude = [this](Uint32 v) { return mpTerrain->GetVertexAltitudeByIndex(v); };
    std::set<Uint32> queued;
    if (altitude(seed) <= level)
    {
        flooded.push_back(seed);
        queued.insert(seed);
    }
    for (size_t at = 0; at < flooded.size(); ++at)
    {
        const Uint32 c = flooded[at];
        const Float32 h = altitude(c);
        if (h > level)
            continue;
        const Uint8 mask = TRNNeighbourMask(c % row, c / row, cellsX, cellsZ);
        for (Uint32 k = 0; k < kTRNNeighbourCount; ++k)
        {
            if (!(mask & (1u << k)))
                continue;
            const Uint32 n = static_cast<Uint32>(static_cast<Sint32>(c) + offsets[k]);
            const Float32 hn = altitude(n);
            const Uint8 beyond = TRNNeighbourMask(n % row, n / row, cellsX, cellsZ);
            // A higher neighbour whose next vertex in the same direction is lower again is a
            // crest: from 10, a neighbour at 12 with 11 behind it goes to ridges, and the flood
            // does not enter it from this side. It stays out of queued, so another direction can
            // still reach it.
            if (h < hn && (beyond & (1u << k)) &&
                altitude(static_cast<Uint32>(static_cast<Sint32>(n) + offsets[k])) < hn)
            {
                if (std::find(ridges.begin(), ridges.end(), n) == ridges.end())
                    ridges.push_back(n);
                continue;
            }
            if (queued.insert(n).second)
                flooded.push_back(n);
        }
    }
}

// Raises the water of the basin below vertexIndex by amount, provided covered accepts the sink.
// For a sink at 100 with depth 5 and amount 2, the level goes from 105 to 107 and a vertex at 104
// ends with depth 3. changed receives the rectangle of vertices written and stays empty when there
// are none.
void cTRNSurfaceWater::AddWater(Uint32 vertexIndex, const std::function<bool(Uint32)>& covered,
                                KWRect& changed, Float32 amount)
{
    changed = TRNEmptyRect();
    if (!mpTerrain || vertexIndex >= mVertices.size())
        return;
    const Uint32 sink = FindSink(vertexIndex);
    if (!covered(sink))
        return;
    // Dry vertices may hold a negative depth, as the default of -1 does; without the max a dry
    // sink would start below its own ground.
    const Float32 level0 =
        mpTerrain->GetVertexAltitudeByIndex(sink) + std::max(mVertices[sink].depth, 0.0f);
    const Float32 level1 = level0 + amount;
    std::vector<Uint32> flooded, ridges;
    FloodBasin(sink, level1, flooded, ridges);
    Float32 fill = level1;
    // Water that would spill over a ridge the brush does not reach keeps its level.
    if (std::any_of(ridges.begin(), ridges.end(), [&covered](Uint32 v) { return !covered(v); }))
    {
        // FloodBasin clears both lists first, so the vertices found for the higher level are gone.
        // At level0 the loop below can still lift basin vertices that lie under the sink's present
        // surface.
        FloodBasin(sink, level0, flooded, ridges);
        fill = level0;
    }
    const Float32 ceiling = mpTerrain->GetAltitudeCeiling();
    const Uint32 row = mpTerrain->GetCellCountX() + 1;
    for (Uint32 v : flooded)
    {
        const Float32 altitude = mpTerrain->GetVertexAltitudeByIndex(v);
        // The rim of the basin stays dry.
        if (!(altitude < fill) || !(altitude + mVertices[v].depth < fill))
            continue;
        // Vertices whose surface already reaches fill were skipped above. The ceiling limits the
        // depth itself, not the altitude of the surface.
        mVertices[v].depth = std::min(fill - altitude, ceiling);
        const Sint32 x = static_cast<Sint32>(v % row), z = static_cast<Sint32>(v / row);
        VYRUnionRect(changed, {x, z, x, z});
    }
}

// ---- Navigation

bool cTRNSurfaceWater::IsCellNavigable(Sint32 cx, Sint32 cz, Sint32 radius, cIVYRLot* lot)
{
    if (!mpTerrain)
        return false;
    const Sint32 cellsX = static_cast<Sint32>(mpTerrain->GetCellCountX());
    const Sint32 cellsZ = static_cast<Sint32>(mpTerrain->GetCellCountZ());
    // Radius r spans a square of 2r + 1 cells a side, so 0 tests the one cell; a negative radius
    // counts as 0.
    radius = std::clamp(radius, 0, 256);
    cVYRCellSpiralIterator spiral;
    spiral.SetBounds(cx - radius, cz - radius, cx + radius, cz + radius);
    spiral.Start(cx, cz);
    // The lot interface of the zone developer has a slot of its own; the developer's slot holds
    // its control interface.
    auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    const auto* map =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    Sint32 qx = 0, qz = 0;
    while (spiral.Next(qx, qz))
    {
        if (qx < 0 || qz < 0 || qx >= cellsX || qz >= cellsZ || !IsDeepWaterCell(qx, qz))
            return false;
        if (lot && zones)
        {
            const cIVYRLot* there = zones->GetLot(qx, qz, false);
            if (there && there != lot)
                return false;
        }
        if (cIVYRNetworkOccupant* piece =
                map ? map->FindOccupantAt(qx, qz, kBodiesBridgeSearchTypes, true) : nullptr;
            piece && piece->HasAllFlags(kBodiesBridgePieceFlag))
        {
            // The piece's height property.
            Float32 height = 0.0f;
            if (!piece->GetFloatTag(height))
                return false;
            const Uint32 v = _Index(static_cast<Uint32>(qx), static_cast<Uint32>(qz));
            return height - (mpTerrain->GetVertexAltitudeByIndex(v) + mVertices[v].depth) >=
                   kBridgeClearance;
        }
        if (occupants)
        {
            cVYROccupantRefList poles;
            const Sint32 cell[2] = {qx, qz};
            // A count of 0 would list nothing: every pole in the cell is wanted.
            occupants->GetOccupantsInCellRectOfType(poles, cell, cell, kVYROccupantTypePowerPole,
                                                    0xffffffffu);
            for (const auto& found : poles)
            {
                cKWRefPtr<cIVYRPowerPoleOccupant> pole;
                Sint32 px = -1, pz = -1;
                // The pole must report this very cell; one listed here but standing in another
                // cell does not block. px and pz start at -1, which matches no cell on the map.
                if (found && found->QueryInterface(kVYRPowerPoleOccupantIID, pole.AsPPVoid()) &&
                    pole && (pole->GetCell(px, pz), px == qx && pz == qz))
                    return false;
            }
        }
    }
    return true;
}

// ---- Water bodies

void cTRNSurfaceWater::LabelWaterBodies()
{
    if (!mpWaterBodies || !mpTerrain)
        return;
    // 0 means no body. Cells that are not navigable keep it, and the fill below also reads it as
    // not yet visited, so old labels must be wiped first.
    mpWaterBodies->Fill(0);
    const Sint32 width = mpWaterBodies->GetWidth(), height = mpWaterBodies->GetHeight();
    Uint16 label = 0;
    for (Sint32 x = 0; x < width; ++x)
        for (Sint32 z = 0; z < height; ++z)
        {
            if (mpWaterBodies->GetValue(x, z) != 0 || !IsCellNavigable(x, z, 0, nullptr))
                continue;
            ++label;
            std::deque<std::pair<Sint32, Sint32>> queue{{x, z}};
            while (!queue.empty())
            {
                const auto [qx, qz] = queue.front();
                queue.pop_front();
                if (mpWaterBodies->GetValue(qx, qz) != 0 || !IsCellNavigable(qx, qz, 0, nullptr))
                    continue;
                mpWaterBodies->SetCellValue(qx, qz, label);
                // Four neighbours, so bodies that touch at a corner alone get different labels.
                const std::pair<Sint32, Sint32> next[4] = {
                    {qx - 1, qz}, {qx + 1, qz}, {qx, qz - 1}, {qx, qz + 1}};
                for (const auto& [nx, nz] : next)
                    if (nx >= 0 && nz >= 0 && nx < width && nz < height)
                        queue.emplace_back(nx, nz);
            }
        }
}

// Walks the four map borders, splits each into wet and dry runs and adds a connection for a wet
// run that is long enough and has none found. Connections are addressed by the cell just outside
// the map, such as z = -1 on the first edge.
void cTRNSurfaceWater::UpdateEdgeWaterConnections()
{
    auto* neighbours =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    if (!neighbours || !mpTerrain)
        return;
    const Sint32 cellsX = static_cast<Sint32>(mpTerrain->GetCellCountX());
    const Sint32 cellsZ = static_cast<Sint32>(mpTerrain->GetCellCountZ());
    const Sint32 count = cellsX + 1;
    struct sEdge
    {
        Sint32 startX, startZ, stepX, stepZ, outX, outZ;
    };
    const sEdge edges[4] = {{0, 0, 1, 0, 0, -1},
                            {cellsX - 1, 0, 0, 1, 1, 0},
                            {0, cellsZ - 1, 1, 0, 0, 1},
                            {0, 0, 0, 1, -1, 0}};
    for (const sEdge& edge : edges)
    {
        const auto index = [&](Sint32 i) -> Sint64
        {
            const Sint32 x = edge.startX + i * edge.stepX, z = edge.startZ + i * edge.stepZ;
            if (x < 0 || z < 0 || x > cellsX || z > cellsZ)
                return -1;
            return static_cast<Sint64>(_Index(static_cast<Uint32>(x), static_cast<Uint32>(z)));
        };
        const auto depth = [&](Sint32 i)
        {
            const Sint64 v = index(i);
            return v < 0 ? 0.0f : mVertices[static_cast<size_t>(v)].depth;
        };
        const auto water = [&](Sint32 i)
        {
            const Sint64 v = index(i);
            if (v < 0)
                return false;
            const cTRNWaterVertex& record = mVertices[static_cast<size_t>(v)];
            // A vertex is left out when its three flow components are all nonzero; {1, 0, 2} still
            // counts as water.
            return record.depth > 0.0f &&
                   !(record.flow[0] != 0.0f && record.flow[1] != 0.0f && record.flow[2] != 0.0f);
        };
        bool inWater = water(0), prevRunWater = inWater, runLinked = false;
        Sint32 runStart = 0, best = 0;
        Float32 bestDepth = 0.0f;
        for (Sint32 i = 1; i < count && index(i) >= 0; ++i)
        {
            const Sint32 px = edge.startX + i * edge.stepX, pz = edge.startZ + i * edge.stepZ;
            const bool w = water(i);
            if (w == inWater)
            {
                if (w && px < cellsX && pz < cellsZ)
                {
                    if (depth(i) > bestDepth)
                    {
                        best = i;
                        bestDepth = depth(i);
                    }
                    const Sint32 ox = px + edge.outX, oz = pz + edge.outZ;
                    if (!IsCellNavigable(px, pz, 0, nullptr))
                        neighbours->RemoveConnection(kEdgeWaterKind, ox, oz);
                    else if (!runLinked)
                        runLinked = neighbours->HasConnection(kEdgeWaterKind, ox, oz);
                }
                // Inside a run the loop goes on, except at multiples of 64. On a square map of 256
                // cells a side the last step, i = 256, is such a cut and closes a run still open
                // at the corner.
                if (i % kEdgeRunCut != 0)
                    continue;
            }
            if (inWater && !runLinked && i - runStart >= kEdgeRunMinimum)
            {
                // Starts from the deepest vertex found. For a run cut at 64 and 128 with deep
                // water throughout, a spot at 64 moves on to 67 and one at 127 moves back to 125,
                // which keeps neighbouring stretches from placing connections side by side. The
                // midpoint, 96, bounds both moves.
                Sint32 spot = best;
                const Sint32 mid = (i + runStart) / 2;
                // A run cut at either end keeps its spot off the cut, over deep water.
                if (prevRunWater)
                    while (spot - runStart <= 2 && spot < mid &&
                           !(depth(spot + 1) < kEdgeSpotDepth))
                        ++spot;
                // w is still true here when a cut closed the run rather than a change to dry.
                if (w)
                    while (i - spot <= 2 && spot > mid && !(depth(spot - 1) < kEdgeSpotDepth))
                        --spot;
                neighbours->AddConnection(kEdgeWaterKind,
                                          edge.startX + spot * edge.stepX + edge.outX,
                                          edge.startZ + spot * edge.stepZ + edge.outZ, false);
            }
            prevRunWater = inWater;
            inWater = w;
            runStart = best = i;
            bestDepth = 0.0f;
            runLinked = false;
        }
    }
}

// Both arguments are ignored: the whole map is redone, and nothing happens before the city is
// established.
void cTRNSurfaceWater::RebuildWaterBodies(Uint32, Uint32)
{
    const cIVYRCity* city = VYRGetCity();
    if (!city || !city->IsEstablished())
        return;
    UpdateEdgeWaterConnections();
    LabelWaterBodies();
}
