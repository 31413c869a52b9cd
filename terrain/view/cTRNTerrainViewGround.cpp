/*
 * Works out which terrain textures cover the visible ground and fills in the ground vertices'
 * colour and alpha for drawing. Texture tables are filled one zoom level at a time in the shared
 * view data and released when the texture set changes. Each row of cells caches column spans per
 * texture id; a changed row is only flagged, then rescanned once it is visible and draws are
 * collected. PrepareGroundPass runs ahead of the collecting, colour and alpha steps, which loop
 * over the ranges it refreshes. Vertex alpha is a single shared field, rewritten for whichever
 * texture or grid is drawn next.
 */
#include "terrain/view/cTRNTerrainView.h"

#include "render/cIVYRLightingManager.h"
#include "render/cIVYRTextureManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "terrain/engine/cTRNTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kTRNGroundTextureGroup = 0x891b0e1a;
constexpr Uint16 kTRNTextureIndexMask = 0x0FFF;

// The span, widened by a column on each side, merged with every stored span it shares a
// column with; spans that only adjoin stay apart.
void _AddTextureSpan(std::vector<sTRNTextureSpans>& row, Uint16 id, Sint32 s, Sint32 e,
                     Sint32 cellsX)
{
    // Entries in a row stay sorted by texture id, so one binary search finds either the existing
    // entry or the place to insert a new one.
    auto entry = std::lower_bound(row.begin(), row.end(), id,
                                  [](const sTRNTextureSpans& a, Uint16 b) { return a.textureId < b; });
    if (entry == row.end() || entry->textureId != id)
        entry = row.insert(entry, sTRNTextureSpans{id, {}});
    // Both ends are inclusive vertex columns. With 64 cells, columns 3 to 5 become 2 to 6, and the
    // clamps hold the result within 0 to 64.
    sTRNColumnSpan span{std::max(s - 1, 0), std::min(e + 1, cellsX)};
    std::vector<sTRNColumnSpan>& spans = entry->spans;
    // One pass is enough although the span grows: stored spans share no column with each other, so
    // absorbing one cannot make the span reach another that was already passed. A span of 2 to 6
    // absorbs a stored 6 to 9 and becomes 2 to 9, but leaves a stored 7 to 9 alone.
    for (auto it = spans.begin(); it != spans.end();)
    {
        if (it->x0 <= span.x1 && span.x0 <= it->x1)
        {
            span.x0 = std::min(span.x0, it->x0);
            span.x1 = std::max(span.x1, it->x1);
            it = spans.erase(it);
        }
        else
            ++it;
    }
    spans.insert(std::lower_bound(spans.begin(), spans.end(), span,
                                  [](const sTRNColumnSpan& a, const sTRNColumnSpan& b)
                                  { return a.x0 < b.x0; }),
                 span);
}

} // namespace

// ---- Texture tables

void cTRNTerrainView::LoadZoomTextures(Uint32 zoom)
{
    sTRNViewData& data = TRNGetViewData();
    // Each level is filled once; DropTextures clears the flag that lets it be filled again.
    if (zoom > 4 || data.texturesLoaded[zoom])
        return;
    std::vector<cVYRTexture*>& table = data.groundTextures[zoom];
    table.resize(data.textureMapSize, nullptr);
    const auto list = data.textureSetIndices.find(data.textureSet);
    if (data.textures && list != data.textureSetIndices.end())
        for (Uint32 i : list->second)
        {
            // An index from the texture map past the table's size has no entry to fill.
            if (i >= table.size())
                continue;
            // The zoom level is added above the low byte of the instance: index 5 at zoom 2 asks
            // for 0x205. If that gives no texture, the plain index 5 is tried, so one texture can
            // serve several zoom levels.
            const cKWPersistResourceKey zoomed(kVYRTextureResourceType, kTRNGroundTextureGroup,
                                               i + 0x100 * zoom);
            if (!data.textures->GetTextureByKey(&zoomed, &table[i]) || !table[i])
            {
                const cKWPersistResourceKey plain(kVYRTextureResourceType, kTRNGroundTextureGroup,
                                                  i);
                data.textures->GetTextureByKey(&plain, &table[i]);
            }
        }
    // Set even if some entries stayed null, so missing textures are not looked up again on later
    // calls.
    data.texturesLoaded[zoom] = true;
}

void cTRNTerrainView::DropTextures()
{
    sTRNViewData& data = TRNGetViewData();
    for (Uint32 zoom = 0; zoom < 5; ++zoom)
    {
        if (!data.texturesLoaded[zoom])
            continue;
        for (cVYRTexture*& texture : data.groundTextures[zoom])
        {
            // The table holds a reference for each non-null entry. Nulling the pointer after the
            // release prevents a second release and lets a later load start from an empty entry.
            if (texture)
                texture->Release();
            texture = nullptr;
        }
        data.texturesLoaded[zoom] = false;
    }
}

void cTRNTerrainView::SetTextureSet(Uint32 set)
{
    sTRNViewData& data = TRNGetViewData();
    if (set == data.textureSet)
        return;
    // The loaded flags must be cleared and the new set stored before loading, since
    // LoadZoomTextures returns early on a loaded level and picks its list by the stored set. Only
    // the current zoom is filled here; PrepareGroundPass fills others when the zoom changes.
    DropTextures();
    data.textureSet = set;
    LoadZoomTextures(data.zoom);
}

// ---- Texture span cache

void cTRNTerrainView::MarkTextureRowsDirty(Uint32 z0, Uint32 z1)
{
    sTRNViewData& data = TRNGetViewData();
    // The last row is included, and rows past the end of the table are ignored.
    for (Uint32 z = z0; z <= z1 && z < data.dirtyTextureRows.size(); ++z)
        data.dirtyTextureRows[z] = true;
}

// Scans the two vertex rows that bound cell row z, once per texture layer, and turns runs of equal
// ids into spans. If the terrain and the view disagree on the vertex count, the row keeps its old
// spans and its dirty flag, so a later collection tries again.
void cTRNTerrainView::RebuildTextureRow(Uint32 z)
{
    sTRNViewData& data = TRNGetViewData();
    if (!mpTerrain || z >= data.cellsZ || z >= data.textureRows.size() ||
        mpTerrain->GetVertexCount() != data.vertexCount)
        return;
    data.dirtyTextureRows[z] = false;
    std::vector<sTRNTextureSpans>& row = data.textureRows[z];
    row.clear();
    const sTRNVertex* vertices = mpTerrain->GetVertices();
    const Sint32 cellsX = static_cast<Sint32>(data.cellsX);
    for (Uint32 k = 0; k < 3; ++k)
    {
        Uint16 current = 0;
        Sint32 start = 0;
        // Vertices are visited in a zigzag, upper then lower in each column, so a texture present
        // in just one of the two rows still produces a span. Cell row z needs vertex row z + 1,
        // which exists because z is below cellsZ.
        for (Sint32 x = 0; x <= cellsX; ++x)
            for (Uint32 below = 0; below < 2; ++below)
            {
                const Uint32 index = data.vertexCountX * (z + below) + static_cast<Uint32>(x);
                const Uint16 id = vertices[index].textureLayers[k].textureId;
                if (id == current)
                    continue;
                // Id 0 means no texture and gets no span. A change seen at the lower vertex ends
                // the old run in column x, because the upper vertex there still had it; a change
                // at the upper vertex ends it in x - 1.
                if (current != 0)
                    _AddTextureSpan(row, current, start, below ? x : x - 1, cellsX);
                current = id;
                start = x;
            }
        // A run that reaches the last column sees no change of id, so it is closed here.
        if (current != 0)
            _AddTextureSpan(row, current, start, cellsX, cellsX);
    }
}

void cTRNTerrainView::CollectTextureDraws(std::vector<sTRNTextureDraw>& out)
{
    out.clear();
    sTRNViewData& data = TRNGetViewData();
    const sTRNVolumeRows& rows = mRows[0];
    const sTRNVolumeColumns& columns = data.volumes[0];
    const Sint32 last = std::min(rows.groundRowEnd, static_cast<Sint32>(data.cellsZ));
    // Visible dirty rows are brought up to date before any spans are read below; rows out of view
    // stay dirty until they are needed.
    for (Sint32 z = rows.groundRowFirst; z < last; ++z)
        if (data.dirtyTextureRows[z])
            RebuildTextureRow(static_cast<Uint32>(z));
    const auto clip = [&](Sint32 z, const sTRNColumnSpan& span, sTRNColumnSpan& out)
    {
        // The visible range excludes its end column while spans include theirs, hence the - 1.
        // With visible columns 4 to 9 (end 10), a span of 2 to 6 becomes 4 to 6, and one of 10 to
        // 12 becomes 10 to 9, which is rejected as empty.
        out = {std::max(span.x0, columns.colFirst[z]), std::min(span.x1, columns.colEnd[z] - 1)};
        return out.x0 <= out.x1;
    };
    const std::vector<cVYRTexture*>& table = data.groundTextures[std::min<Uint32>(data.zoom, 4)];
    std::vector<Uint16> order;
    for (Sint32 z = rows.groundRowFirst; z < last; ++z)
        for (const sTRNTextureSpans& entry : data.textureRows[z])
        {
            sTRNColumnSpan clipped;
            // Ids are listed in the order they first appear in view, top row first and ascending
            // within a row. The second pass then emits all draws of one texture together.
            if (std::find(order.begin(), order.end(), entry.textureId) != order.end() ||
                std::none_of(entry.spans.begin(), entry.spans.end(),
                             [&](const sTRNColumnSpan& span) { return clip(z, span, clipped); }))
                continue;
            order.push_back(entry.textureId);
        }
    for (Uint16 id : order)
    {
        // A texture-map index at or past the table's size draws nothing.
        if ((id & kTRNTextureIndexMask) >= table.size())
            continue;
        for (Sint32 z = rows.groundRowFirst; z < last; ++z)
            for (const sTRNTextureSpans& entry : data.textureRows[z])
            {
                if (entry.textureId != id)
                    continue;
                for (const sTRNColumnSpan& span : entry.spans)
                {
                    sTRNColumnSpan clipped;
                    if (clip(z, span, clipped))
                        out.push_back({id, z, clipped.x0, clipped.x1});
                }
            }
    }
}

// Loads one texture's blend weight into the shared ground alpha for both vertex rows of the draw.
// Another draw may overwrite the same vertices, so the result has to be used before the next call.
void cTRNTerrainView::ApplyTextureAlpha(const sTRNTextureDraw& draw)
{
    sTRNViewData& data = TRNGetViewData();
    if (!mpTerrain || mpTerrain->GetVertexCount() != data.vertexCount)
        return;
    const sTRNVertex* vertices = mpTerrain->GetVertices();
    for (Sint32 below = 0; below < 2; ++below)
        for (Sint32 x = draw.x0; x <= draw.x1; ++x)
        {
            const Uint32 index = data.vertexCountX * static_cast<Uint32>(draw.z + below) +
                                 static_cast<Uint32>(x);
            if (index >= data.vertexCount)
                continue;
            Uint8 alpha = 0;
            for (const auto& layer : vertices[index].textureLayers)
            {
                // Layers are filled from the front, so an id of 0 ends the search. A vertex
                // without the texture gets alpha 0, which lets the texture fade out across the
                // extra columns added to its span.
                if (layer.textureId == 0)
                    break;
                if (layer.textureId == draw.textureId)
                {
                    alpha = static_cast<Uint8>(layer.weight & 0xFF);
                    break;
                }
            }
            data.ground[index].alpha = alpha;
        }
}

// ---- The ground pass

Uint8 TRNGridAlpha(Float32 groundY, Float32 waterY)
{
    // The grid is invisible until the ground is 2 units above the water, then fades in over the
    // next 2. Ground at 13 over water at 10 gives d = 1 and alpha 128.
    const Float32 d = groundY - waterY - 2.0f;
    if (d < 0.0f)
        return 0;
    // Just below d = 2 the rounding can reach 256, which would wrap to 0 in a byte without the
    // cap.
    if (d < 2.0f)
        return static_cast<Uint8>(std::min(std::round(128.0f * d), 255.0f));
    return 255;
}

void cTRNTerrainView::PrepareGroundPass(const sTRNViewVolume& primary,
                                        const sTRNViewVolume& secondary, Uint32 zoom,
                                        Uint32 rotation, Uint32 edgeP, Uint32 edgeQ)
{
    sTRNViewData& data = TRNGetViewData();
    ComputeVolumeRows(primary, 0);
    ComputeFacingSides(edgeP, edgeQ);
    if (mbVolumesDirty)
    {
        mbVolumesDirty = false;
        ComputeVolumeRows(secondary, 1);
    }
    if (mpTerrain)
        SetTextureSet(mpTerrain->GetTerrainType());
    const KWRect whole = _WholeMap();
    if (zoom != data.zoom)
    {
        data.zoom = zoom;
        LoadZoomTextures(zoom);
        InvalidateLighting(nullptr);
        _AddRect(mbWaterColourRectEmpty, mWaterColourRect, whole);
        UpdateTextureCoordinates(data.zoom, data.rotation);
    }
    if (rotation != data.rotation)
    {
        data.rotation = rotation;
        InvalidateLighting(nullptr);
        _AddRect(mbWaterColourRectEmpty, mWaterColourRect, whole);
        UpdateTextureCoordinates(data.zoom, data.rotation);
    }
    // Checked after the zoom and rotation steps, because both of them invalidate the lighting.
    if (!mbLightingRectEmpty)
    {
        if (mpTerrain)
            mpTerrain->UpdateVertexLighting(mLightingRect);
        if (const cIVYRLightingManager* lighting = VYRGetSceneLighting())
        {
            // The outward normals follow the side numbers used in OnHeightsChanged: 0 at the
            // greatest z, 1 at the greatest x, 2 at z = 0 and 3 at x = 0.
            static constexpr Float32 kOutward[4][3] = {
                {0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
            Float32 light[4][3];
            for (Uint32 side = 0; side < 4; ++side)
                lighting->ShadeNormal(light[side], kOutward[side]);
            UpdateEdgeShading(light);
        }
        mbLightingRectEmpty = true;
    }
}

// Copies either the lit or the base colour into the visible vertices. Alpha is left untouched, as
// it belongs to the texture and grid steps.
void cTRNTerrainView::CopyGroundColours(bool lit)
{
    sTRNViewData& data = TRNGetViewData();
    if (!mpTerrain || mpTerrain->GetVertexCount() != data.vertexCount)
        return;
    const sTRNVertex* vertices = mpTerrain->GetVertices();
    const sTRNVolumeRows& rows = mRows[0];
    for (Sint32 z = rows.groundRowFirst; z < rows.groundRowEnd; ++z)
        for (Sint32 x = rows.colMin; x < rows.colMax; ++x)
        {
            const Uint32 index = data.vertexCountX * static_cast<Uint32>(z) + static_cast<Uint32>(x);
            const Uint8(&colour)[3] = lit ? vertices[index].lightColour : vertices[index].baseColour;
            data.ground[index].red = colour[0];
            data.ground[index].green = colour[1];
            data.ground[index].blue = colour[2];
        }
}

void cTRNTerrainView::ApplyGridAlpha()
{
    sTRNViewData& data = TRNGetViewData();
    const sTRNVolumeRows& rows = mRows[0];
    for (Sint32 z = rows.groundRowFirst; z < rows.groundRowEnd; ++z)
        for (Sint32 x = rows.colMin; x < rows.colMax; ++x)
        {
            const Uint32 index = data.vertexCountX * static_cast<Uint32>(z) + static_cast<Uint32>(x);
            // Compares the two meshes at the same index, so both heights must be current before
            // this runs.
            data.ground[index].alpha = TRNGridAlpha(data.ground[index].y, data.water[index].y);
        }
}
