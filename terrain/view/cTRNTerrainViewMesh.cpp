/*
 * Builds and maintains the terrain meshes: ground and water vertices, triangle indices for each
 * row of cells, and flat quads for levelled cells. TRNSetGridSize must size the shared buffers
 * first; the update methods then copy terrain and water heights into them and leave x and z as
 * they were laid out. Triangle shape comes from the terrain's vertex flags, so levelling a cell
 * changes its flags and then rebuilds its indices. Most updates return without effect when there
 * is no terrain or the buffers do not match its size.
 */
#include "terrain/view/cTRNTerrainView.h"

#include "render/cIVYRLightingManager.h"
#include "terrain/cITRNSurfaceWater.h"
#include "terrain/engine/cTRNTerrain.h"

#include <algorithm>

namespace
{

// Each zoom step doubles the texture coordinates, so a texture covers half the distance it did one
// step before.
constexpr Float32 kTRNZoomFactors[5] = {1.0f, 2.0f, 4.0f, 8.0f, 16.0f};

sTRNRenderVertex _MeshVertex(Uint32 index, Uint32 vertexCountX)
{
    sTRNRenderVertex vertex{};
    // Vertices lie 16 units apart, numbered row by row. With 65 columns, index 70 is column 5 of
    // row 1, so x = 80 and z = 16.
    vertex.x = 16.0f * static_cast<Float32>(index % vertexCountX);
    vertex.z = 16.0f * static_cast<Float32>(index / vertexCountX);
    return vertex;
}

} // namespace

void TRNSetGridSize(Uint32 cellsX, Uint32 cellsZ)
{
    sTRNViewData& data = TRNGetViewData();
    // The same size is skipped only while the buffers are filled, so existing heights and levelled
    // cells survive a repeated call. Any other call resets them.
    if (data.cellsX == cellsX && data.cellsZ == cellsZ && !data.ground.empty())
        return;
    data.cellsX = cellsX;
    data.cellsZ = cellsZ;
    data.vertexCountX = cellsX + 1;
    data.vertexCountZ = cellsZ + 1;
    data.vertexCount = data.vertexCountX * data.vertexCountZ;
    data.worldSizeX = 16.0f * static_cast<Float32>(cellsX);
    data.worldSizeZ = 16.0f * static_cast<Float32>(cellsZ);
    const Uint32 countX = data.vertexCountX;
    data.ground.resize(data.vertexCount);
    data.water.resize(data.vertexCount);
    for (Uint32 i = 0; i < data.vertexCount; ++i)
    {
        sTRNRenderVertex& ground = data.ground[i];
        ground = _MeshVertex(i, countX);
        ground.alpha = 255;
        sTRNRenderVertex& water = data.water[i];
        water = _MeshVertex(i, countX);
        water.blue = 255;
        water.u = 0.0125f * water.x;
        water.v = 0.0125f * water.z;
    }
    const Uint32 rowIndexCount = 6 * cellsX;
    // All zeros gives triangles without area, so a cell draws nothing until BuildCellTriangles
    // fills in its six indices.
    data.rowTriangles.assign(static_cast<size_t>(rowIndexCount) * cellsZ, 0);
    data.rowQuadsDiagonalA.resize(rowIndexCount);
    data.rowQuadsDiagonalB.resize(rowIndexCount);
    data.quadIndices.resize(rowIndexCount);
    for (Uint32 x = 0; x < cellsX; ++x)
    {
        // Indices count from the first vertex of the row, so 16 bits need to span only two vertex
        // rows, not the whole mesh. With 65 columns, cell 3 has corners a = 3, b = 68, c = 69 and
        // d = 4.
        const Uint16 a = static_cast<Uint16>(x), b = static_cast<Uint16>(x + countX),
                     c = static_cast<Uint16>(x + countX + 1), d = static_cast<Uint16>(x + 1);
        // Layout A cuts the cell from a to c, layout B from b to d.
        const Uint16 quadA[6] = {a, b, c, a, c, d};
        const Uint16 quadB[6] = {a, b, d, d, b, c};
        // Here each quad has four vertices of its own, in the corner order that LevelCell writes.
        const Uint16 q = static_cast<Uint16>(4 * x);
        const Uint16 quad[6] = {q, static_cast<Uint16>(q + 1), static_cast<Uint16>(q + 2),
                                static_cast<Uint16>(q + 2), static_cast<Uint16>(q + 3), q};
        std::copy(std::begin(quadA), std::end(quadA), data.rowQuadsDiagonalA.begin() + 6 * x);
        std::copy(std::begin(quadB), std::end(quadB), data.rowQuadsDiagonalB.begin() + 6 * x);
        std::copy(std::begin(quad), std::end(quad), data.quadIndices.begin() + 6 * x);
    }
    data.levelledQuads.assign(cellsZ, {});
    data.levelledEntries.assign(cellsZ, {});
    // Every row gets cellsX + 1 running counts. Entries start[x] up to start[x + 1] belong to cell
    // x, so equal neighbours mean that the cell is not levelled.
    data.levelledStart.assign(static_cast<size_t>(cellsZ) * countX, 0);
    for (sTRNVolumeColumns& volume : data.volumes)
    {
        volume.colFirst.assign(data.vertexCountZ, 0);
        volume.colEnd.assign(data.vertexCountZ, 0);
        volume.groundVisible.assign(data.vertexCountZ, 0);
        volume.waterVisible.assign(data.vertexCountZ, 0);
    }
    // Both values lie outside the normal ranges of 0 to 4 and 0 to 3, so the next
    // UpdateTextureCoordinates does not mistake the fresh vertices for finished ones.
    data.textureZoom = 5;
    data.textureRotation = 4;
    const size_t rowSlots = std::max<size_t>(256, cellsZ);
    data.textureRows.assign(rowSlots, {});
    // Every row starts dirty, so its spans are built the first time it comes into view.
    data.dirtyTextureRows.assign(rowSlots, true);
    TRNSetEdgeGrid();
    data.waterShading = TRNLoadImage(0x7ab50e44, 0x891b0e1a, 0x69efb7da);
}

void TRNFreeMeshBuffers()
{
    sTRNViewData& data = TRNGetViewData();
    data.ground = {};
    data.water = {};
    data.rowTriangles = {};
    data.rowQuadsDiagonalA = {};
    data.rowQuadsDiagonalB = {};
    data.quadIndices = {};
    data.levelledQuads = {};
    data.levelledEntries = {};
    data.levelledStart = {};
    for (sTRNVolumeColumns& volume : data.volumes)
        volume = {};
    data.textureRows = {};
    data.dirtyTextureRows = {};
    // With zero cells, the range checks in BuildCellTriangles, LevelCell and UnlevelCell turn away
    // every cell, so none of them index the emptied buffers.
    data.cellsX = data.cellsZ = data.vertexCountX = data.vertexCountZ = data.vertexCount = 0;
    data.worldSizeX = data.worldSizeZ = 0.0f;
}

// Rewrites the six indices of one cell from the flags of its upper-left vertex. It has to be
// called again whenever those flags change, as the indices are not derived at draw time.
void cTRNTerrainView::BuildCellTriangles(Uint32 z, Uint32 x)
{
    sTRNViewData& data = TRNGetViewData();
    if (!mpTerrain || x >= data.cellsX || z >= data.cellsZ)
        return;
    const Uint16 flags = mpTerrain->GetVertexFlags(mpTerrain->GetVertexIndex(x, z));
    const Uint32 countX = data.vertexCountX;
    const Uint16 a = static_cast<Uint16>(x), b = static_cast<Uint16>(x + countX),
                 c = static_cast<Uint16>(x + countX + 1), d = static_cast<Uint16>(x + 1);
    const bool split = (flags & (kTRNVertexSplitA | kTRNVertexSplitB)) != 0;
    const bool reverse = (flags & kTRNVertexReverseWinding) != 0;
    // Either split flag selects the b to d cut, giving a, b, d and d, b, c; otherwise the cut runs
    // from a to c, giving a, b, c and a, c, d.
    Uint16 first[3] = {a, b, split ? d : c};
    Uint16 second[3] = {split ? d : a, split ? b : c, split ? c : d};
    if (reverse)
    {
        // Swapping the first and last corner turns the triangle to face the other way without
        // moving it.
        std::swap(first[0], first[2]);
        std::swap(second[0], second[2]);
    }
    // A hidden triangle becomes one repeated vertex. It covers no area but still fills its three
    // slots, so every cell keeps six indices at a fixed offset.
    if (flags & kTRNVertexHideFirstTriangle)
        first[0] = first[1] = first[2] = a;
    if (flags & kTRNVertexHideSecondTriangle)
        second[0] = second[1] = second[2] = a;
    // With 64 cells per row, cell 3 of row 2 starts at 2 * 384 + 18 = 786.
    Uint16* out = &data.rowTriangles[static_cast<size_t>(z) * 6 * data.cellsX + 6 * x];
    std::copy(std::begin(first), std::end(first), out);
    std::copy(std::begin(second), std::end(second), out + 3);
}

// Copies altitudes into the ground mesh and passes border vertices on to the edge columns. Water
// heights are not touched here; OnWaterChanged computes them.
void cTRNTerrainView::OnHeightsChanged(const KWRect& changed)
{
    sTRNViewData& data = TRNGetViewData();
    if (!mpTerrain || data.ground.size() != mpTerrain->GetVertexCount())
        return;
    const sTRNVertex* vertices = mpTerrain->GetVertices();
    const Float32 seaLevel = mpTerrain->GetSeaLevel();
    KWRect rect;
    _ForEachMapVertex(changed, rect,
                      [&](Uint32 x, Uint32 z, Uint32 index)
                      {
                          const Float32 altitude = vertices[index].altitude;
                          data.ground[index].y = altitude;
                          // These are separate tests because a corner belongs to two sides. The
                          // columns run on around the map: on a 64 by 64 grid, the vertex at 64,
                          // 64 is the last column of side 0 and column 0 of side 1.
                          if (z == data.cellsZ)
                              SetEdgeColumn(0, x, altitude, seaLevel);
                          if (x == data.cellsX)
                              SetEdgeColumn(1, data.cellsZ - z, altitude, seaLevel);
                          if (z == 0)
                              SetEdgeColumn(2, data.cellsX - x, altitude, seaLevel);
                          if (x == 0)
                              SetEdgeColumn(3, z, altitude, seaLevel);
                      });
}

void cTRNTerrainView::OnWaterChanged(const KWRect& changed)
{
    sTRNViewData& data = TRNGetViewData();
    if (!mpTerrain || data.water.size() != mpTerrain->GetVertexCount())
        return;
    const sTRNVertex* vertices = mpTerrain->GetVertices();
    const Float32 seaLevel = mpTerrain->GetSeaLevel();
    KWRect rect;
    if (!_ForEachMapVertex(changed, rect,
                           [&](Uint32, Uint32, Uint32 index)
                           {
                               // Without a water object every vertex counts as dry. Dry vertices
                               // sit at sea level, while a depth of 3 over ground at 250 puts the
                               // surface at 253.
                               const Float32 depth = mpWater ? mpWater->GetDepthByIndex(index) : 0.0f;
                               data.water[index].y =
                                   depth > 0.0f ? vertices[index].altitude + depth : seaLevel;
                           }))
        return;
    // The walls are updated only after the loop has stored the new water heights.
    UpdateWaterWalls();
    _AddRect(mbWaterColourRectEmpty, mWaterColourRect, rect);
}

void cTRNTerrainView::UpdateTextureCoordinates(Uint32 zoom, Uint32 rotation)
{
    sTRNViewData& data = TRNGetViewData();
    // Skips the pass over both meshes when neither zoom nor rotation has changed since the last
    // one.
    if (zoom == data.textureZoom && rotation == data.textureRotation)
        return;
    data.textureZoom = zoom;
    data.textureRotation = rotation;
    const Float32 s = data.tuning.textureScale * kTRNZoomFactors[std::min<Uint32>(zoom, 4)];
    auto place = [&](sTRNRenderVertex& vertex)
    {
        const Float32 x = vertex.x, z = vertex.z;
        // Each step turns the texture axes a quarter turn. On a map 1024 units wide, the vertex at
        // x = 16, z = 48 gets u = 48s and v = 1008s under rotation 1. Measuring from the far edge
        // keeps the coordinates from going negative.
        switch (rotation & 3)
        {
            case 0:
                vertex.u = s * x;
                vertex.v = s * z;
                break;
            case 1:
                vertex.u = s * z;
                vertex.v = s * (data.worldSizeX - x);
                break;
            case 2:
                vertex.u = s * (data.worldSizeX - x);
                vertex.v = s * (data.worldSizeZ - z);
                break;
            default:
                vertex.u = s * (data.worldSizeZ - z);
                vertex.v = s * x;
                break;
        }
    };
    std::for_each(data.ground.begin(), data.ground.end(), place);
    std::for_each(data.water.begin(), data.water.end(), place);
}

// Covers a cell with a flat quad at the given altitude and hides its two sloping triangles.
// Calling it again for a levelled cell updates the existing quad instead of adding another.
void cTRNTerrainView::LevelCell(Sint32 x, Sint32 z, Float32 altitude)
{
    sTRNViewData& data = TRNGetViewData();
    if (!mpTerrain || x < 0 || z < 0 || static_cast<Uint32>(x) >= data.cellsX ||
        static_cast<Uint32>(z) >= data.cellsZ || data.ground.size() != mpTerrain->GetVertexCount())
        return;
    const Uint32 ux = static_cast<Uint32>(x), uz = static_cast<Uint32>(z);
    Uint16* start = &data.levelledStart[static_cast<size_t>(uz) * data.vertexCountX];
    std::vector<sTRNLevelledQuad>& quads = data.levelledQuads[uz];
    std::vector<sTRNLevelledEntry>& entries = data.levelledEntries[uz];
    const Uint32 i = start[ux];
    // Quads and entries are parallel lists sorted by column, and start[x] is where cell x belongs
    // in both. With cells 2 and 5 levelled, cell 3 has start 1, so it goes between them, and the
    // counts from cell 4 onwards rise by one.
    if (start[ux] == start[ux + 1])
    {
        for (Uint32 k = ux + 1; k <= data.cellsX; ++k)
            ++start[k];
        quads.insert(quads.begin() + i, sTRNLevelledQuad{});
        entries.insert(entries.begin() + i, sTRNLevelledEntry{x, 0.0f});
    }
    entries[i].altitude = altitude;
    const Uint32 countX = data.vertexCountX;
    const Uint32 corners[4] = {countX * uz + ux, countX * (uz + 1) + ux,
                               countX * (uz + 1) + ux + 1, countX * uz + ux + 1};
    sTRNLevelledQuad& quad = quads[i];
    for (Uint32 k = 0; k < 4; ++k)
    {
        // Position, texture coordinates and colour come from the ground vertex. Height is then
        // replaced, and alpha is forced opaque because the ground's own alpha changes with each
        // texture drawn.
        quad.corners[k] = data.ground[corners[k]];
        quad.corners[k].y = altitude;
        quad.corners[k].alpha = 255;
    }
    if (const cIVYRLightingManager* lighting = VYRGetSceneLighting())
    {
        // Corners 0 and 2 are diagonal opposites, so their average is the cell's centre. One
        // colour is used for all four corners; without a lighting manager they keep the copied
        // ground colours.
        const Float32 centre[3] = {(quad.corners[0].x + quad.corners[2].x) * 0.5f, altitude,
                                   (quad.corners[0].z + quad.corners[2].z) * 0.5f};
        static constexpr Float32 kUp[3] = {0.0f, 1.0f, 0.0f};
        Uint8 rgb[3];
        lighting->GetShadedColourBytes(rgb, kUp, centre);
        for (sTRNRenderVertex& corner : quad.corners)
        {
            corner.red = rgb[0];
            corner.green = rgb[1];
            corner.blue = rgb[2];
        }
    }
    const Uint32 index = mpTerrain->GetVertexIndex(ux, uz);
    // The flags must be set before the rebuild, since BuildCellTriangles reads them back from the
    // terrain.
    mpTerrain->SetVertexFlags(index, mpTerrain->GetVertexFlags(index) | kTRNVertexHideFirstTriangle |
                                         kTRNVertexHideSecondTriangle);
    BuildCellTriangles(uz, ux);
}

void cTRNTerrainView::UnlevelCell(Sint32 x, Sint32 z)
{
    sTRNViewData& data = TRNGetViewData();
    if (!mpTerrain || x < 0 || z < 0 || static_cast<Uint32>(x) >= data.cellsX ||
        static_cast<Uint32>(z) >= data.cellsZ)
        return;
    const Uint32 ux = static_cast<Uint32>(x), uz = static_cast<Uint32>(z);
    Uint16* start = &data.levelledStart[static_cast<size_t>(uz) * data.vertexCountX];
    std::vector<sTRNLevelledEntry>& entries = data.levelledEntries[uz];
    const Uint32 i = start[ux];
    // A cell that is not levelled is left alone, flags included.
    if (start[ux] == start[ux + 1] || i >= entries.size())
        return;
    // Undoes the shift made by LevelCell, so cells further along the row still find their own
    // entries after the erase.
    for (Uint32 k = ux + 1; k <= data.cellsX; ++k)
        --start[k];
    // Both lists lose the same position, which keeps them parallel.
    data.levelledQuads[uz].erase(data.levelledQuads[uz].begin() + i);
    entries.erase(entries.begin() + i);
    const Uint32 index = mpTerrain->GetVertexIndex(ux, uz);
    mpTerrain->SetVertexFlags(index, mpTerrain->GetVertexFlags(index) &
                                         ~(kTRNVertexHideFirstTriangle | kTRNVertexHideSecondTriangle));
    // Rebuilding after the flags are cleared brings the cell's sloping triangles back.
    BuildCellTriangles(uz, ux);
}
