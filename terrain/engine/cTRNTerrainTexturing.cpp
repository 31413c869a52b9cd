/*
 * Gives each terrain vertex up to three weighted ground textures, chosen from water depth, cliff
 * flag, shore distance, altitude and moisture. A retexture pass updates the shore distances,
 * clears the layers of a grown rectangle, lets the vertices in reach spread their textures over
 * it, adds the fading ground marks and scales the weights. Scaling comes last because a layer
 * keeps the largest raw weight offered to it. Cliff flags are set in a separate step that may also
 * turn a cell's diagonal, and the pass relies on them being current. Ageing a ground mark repeats
 * the pass over its rectangle.
 */
#include "city/VYRCityGlobals.h"
#include "render/cIVYRTextureManager.h"
#include "simulation/cIVYRWeatherSimulator.h"
#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/engine/TRNTextureSplats.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/view/TRNViewData.h"
#include "terrain/view/cTRNTerrainView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>

namespace
{

constexpr Uint32 kTextureDeepWater = 19;
constexpr Uint32 kTextureShallowWater = 20;
constexpr Uint32 kTextureGroundMark = 224;
constexpr Uint32 kShoreRebuildCells = 99;
// Stored as 50 * 255 + 1 = 12751 against 256 for a weight of 1, so a cliff keeps 245 of the 250
// parts beside one such neighbour.
constexpr Float32 kLowCliffWeight = 50.0f;

// The callers pass 256 for y, so the length is never zero.
void _TextureNormal(Float32 x, Float32 y, Float32 z, Float32 (&out)[3])
{
    const Float32 length = std::sqrt(x * x + y * y + z * z);
    out[0] = x / length;
    out[1] = y / length;
    out[2] = z / length;
}

} // namespace

// ---- Normals and cliffs

void cTRNTerrain::_RecomputeCliffs(const KWRect& rect)
{
    _ForEachVertex(rect, [this](Uint32 i) { mVertices[i].flags &= ~kTRNVertexCliff; });
    // A vertex is also a corner of the cells to its left and above, so the range starts one cell
    // earlier. It stops at the last cell because cell x reads vertex x + 1.
    const KWRect cells = {std::max(rect.left - 1, 0), std::max(rect.top - 1, 0),
                          std::min(rect.right, static_cast<Sint32>(mCellsX) - 1),
                          std::min(rect.bottom, static_cast<Sint32>(mCellsZ) - 1)};
    // Turn back the diagonals that an earlier run turned, so the tests below start from the
    // default one. A split without the cliff split flag is left alone.
    for (Sint32 z = cells.top; z <= cells.bottom; ++z)
        for (Sint32 x = cells.left; x <= cells.right; ++x)
            if (mVertices[GetVertexIndex(x, z)].flags & kTRNVertexCliffSplit)
            {
                SetVertexSplitA(x, z, false);
                mVertices[GetVertexIndex(x, z)].flags &= ~kTRNVertexCliffSplit;
            }
    const Float32 threshold = TRNGetTerrainTunables().cliffSlopeThreshold;
    // The upright part of a unit normal is 1 on flat ground and shrinks as the slope steepens.
    const auto isCliff = [threshold](const Float32(&n)[3]) { return std::fabs(n[1]) < threshold; };
    for (Sint32 z = cells.top; z <= cells.bottom; ++z)
        for (Sint32 x = cells.left; x <= cells.right; ++x)
        {
            const Uint32 i = GetVertexIndex(x, z);
            const Float32 h00 = mVertices[i].altitude;
            const Float32 h10 = mVertices[i + 1].altitude;
            const Float32 h01 = mVertices[i + mVertexCountX].altitude;
            const Float32 h11 = mVertices[i + mVertexCountX + 1].altitude;
            Float32 first[3], second[3];
            // Cells are 16 units wide, so the cross product of two edges has the upright part 16 *
            // 16 = 256. The triangles are h00, h01, h11 and h00, h11, h10. With h11 at 64 and the
            // other corners at 0, both normals have y of about 0.24.
            _TextureNormal(16.0f * (h01 - h11), 256.0f, 16.0f * (h00 - h01), first);
            _TextureNormal(16.0f * (h00 - h10), 256.0f, 16.0f * (h10 - h11), second);
            const bool firstCliff = isCliff(first), secondCliff = isCliff(second);
            if (!firstCliff && !secondCliff)
                continue;
            const Uint32 c00 = i, c10 = i + 1, c01 = i + mVertexCountX, c11 = i + mVertexCountX + 1;
            const auto mark = [this](std::initializer_list<Uint32> corners)
            {
                for (Uint32 corner : corners)
                    mVertices[corner].flags |= kTRNVertexCliff;
            };
            if (firstCliff && secondCliff)
            {
                // The other diagonal may give a gentler surface.
                Float32 otherA[3], otherB[3];
                // In the same example the triangle at h00 is now flat and the one at h11 has y of
                // about 0.17. With a threshold of 0.2 the cell keeps its default diagonal, as
                // neither first triangle is steep; with 0.5 it is turned and h00 gets no mark from
                // it.
                _TextureNormal(16.0f * (h00 - h10), 256.0f, 16.0f * (h00 - h01), otherA);
                _TextureNormal(16.0f * (h01 - h11), 256.0f, 16.0f * (h10 - h11), otherB);
                const bool cliffA = isCliff(otherA), cliffB = isCliff(otherB);
                // When all four candidate triangles are steep, turning gains nothing: the default
                // diagonal stays and the code below marks all four corners.
                if (!cliffA || !cliffB)
                {
                    SetVertexSplitA(x, z, true);
                    mVertices[i].flags |= kTRNVertexCliffSplit;
                    if (cliffA)
                        mark({c00, c10, c01});
                    if (cliffB)
                        mark({c10, c01, c11});
                    continue;
                }
            }
            if (firstCliff)
                mark({c00, c01, c11});
            if (secondCliff)
                mark({c00, c11, c10});
        }
}

// ---- Shore distance

void cTRNTerrain::UpdateShoreDistance(const KWRect& rect)
{
    // Small changes collect here until their united rectangle is large enough, so the distances
    // can lag behind the terrain. A 9 by 11 extent gives 99 and waits; 10 by 10 gives 100 and
    // rebuilds.
    VYRUnionRect(mPendingShoreRect, rect);
    const Sint64 cells = static_cast<Sint64>(mPendingShoreRect.bottom - mPendingShoreRect.top) *
                         (mPendingShoreRect.right - mPendingShoreRect.left);
    if (TRNIsEmptyRect(mPendingShoreRect) || cells <= static_cast<Sint64>(kShoreRebuildCells))
        return;
    _RebuildShoreDistance();
}

// Spreads outward from the wet vertices over the whole map, one step per pass. Distances count
// steps along the grid axes, so a diagonal neighbour of a wet vertex is 2 away.
void cTRNTerrain::_RebuildShoreDistance()
{
    mShoreTimer = 0;
    mPendingShoreRect = TRNEmptyRect();
    const Uint8 beachWidth = TRNGetTerrainTunables().beachWidth;
    // One more than the largest distance the passes write. With a beach width of 2 they write 1, 2
    // and 3, and 4 stays for everything farther.
    const Uint8 far = static_cast<Uint8>(std::min(beachWidth + 2, 255));
    mWetVertexCount = 0;
    for (Uint32 z = 0; z < mVertexCountZ; ++z)
        for (Uint32 x = 0; x < mVertexCountX; ++x)
        {
            const bool wet = IsWetVertex(GetVertexIndex(x, z));
            mShoreDistance[z][x] = wet ? 0 : far;
            mWetVertexCount += wet ? 1 : 0;
        }
    // On a dry map every vertex keeps the far value.
    if (mWetVertexCount == 0)
        return;
    // Pass d spreads from the vertices at exactly d and writes d + 1, so a value written in this
    // pass does not spread until the next. The second condition keeps d + 1 within a byte.
    for (Uint32 d = 0; d <= beachWidth && d + 1 < 255; ++d)
    {
        bool changed = false;
        for (Uint32 z = 0; z < mVertexCountZ; ++z)
            for (Uint32 x = 0; x < mVertexCountX; ++x)
            {
                if (mShoreDistance[z][x] != d)
                    continue;
                // At the map's border a neighbour falls back to the vertex itself, whose distance
                // d is never above d + 1, so nothing is written.
                const Uint32 xs[4] = {x > 0 ? x - 1 : x, std::min(x + 1, mCellsX), x, x};
                const Uint32 zs[4] = {z, z, z > 0 ? z - 1 : z, std::min(z + 1, mCellsZ)};
                for (Uint32 k = 0; k < 4; ++k)
                    if (mShoreDistance[zs[k]][xs[k]] > d + 1)
                    {
                        mShoreDistance[zs[k]][xs[k]] = static_cast<Uint8>(d + 1);
                        changed = true;
                    }
            }
        if (!changed)
            break;
    }
}

// Off the grid, or before the table has that row, the result is 0, the same as for a wet vertex.
Uint8 cTRNTerrain::GetShoreDistance(Uint32 ix, Uint32 iz) const
{
    return _IsVertex(ix, iz) && iz < mShoreDistance.size() ? mShoreDistance[iz][ix] : 0;
}

// ---- Texture weights

void cTRNTerrain::AddTextureWeight(Uint32 index, Uint16 textureId, Float32 weight)
{
    // The comparison with itself fails for NaN, which must not reach the integer conversion below.
    if (index >= mVertexCount || !(weight == weight))
        return;
    // A weight of 1 becomes 256. The added 1 keeps a tiny positive weight from rounding to 0.
    const Float32 scaled = std::clamp(std::nearbyint(weight * 255.0f + 1.0f), 0.0f, 65535.0f);
    const Uint16 w = static_cast<Uint16>(scaled);
    auto& layers = mVertices[index].textureLayers;
    for (auto& layer : layers)
    {
        // Id 0 marks a free layer. Layers fill from the front, so the texture cannot already sit
        // behind a free one.
        if (layer.textureId == 0)
        {
            layer = {textureId, w};
            return;
        }
        if (layer.textureId == textureId)
        {
            // Overlapping splats of one texture keep the strongest weight instead of adding up.
            layer.weight = std::max(layer.weight, w);
            return;
        }
    }
    // All three layers hold other textures: the weakest gives way to a strictly larger weight.
    // Among equal ones the earliest layer counts as the weakest.
    Uint32 weakest = layers[1].weight < layers[0].weight ? 1 : 0;
    if (layers[2].weight < layers[weakest].weight)
        weakest = 2;
    if (w > layers[weakest].weight)
        layers[weakest] = {textureId, w};
}

// Scales the raw weights down to a sum of at most 250. Run it after the last AddTextureWeight,
// whose comparisons need raw values.
void cTRNTerrain::NormaliseTextureWeights(const KWRect& rect)
{
    _ForEachVertex(rect,
                   [this](Uint32 i)
                   {
                       auto& layers = mVertices[i].textureLayers;
                       Uint32 used = 0, sum = 0;
                       while (used < 3 && layers[used].textureId != 0)
                           sum += layers[used++].weight;
                       // Smaller sums are not scaled up; this also covers a vertex without layers.
                       if (sum <= 250)
                           return;
                       // Weights 256 and 128 sum to 384 and become 166 and 83; the division
                       // truncates, so the new sum may fall short of 250.
                       for (Uint32 k = 0; k < used; ++k)
                           layers[k].weight = static_cast<Uint16>(layers[k].weight * 250u / sum);
                   });
}

// Needed before weights are assigned again: AddTextureWeight never lowers a weight, so old
// textures would otherwise persist.
void cTRNTerrain::ClearTextureLayers(const KWRect& rect)
{
    _ForEachVertex(rect,
                   [this](Uint32 i)
                   {
                       for (auto& layer : mVertices[i].textureLayers)
                           layer = {0, 0};
                   });
}

// ---- Texturing pass

void cTRNTerrain::_Retexture(const KWRect& rect)
{
    if (mVertexCount == 0 || TRNIsEmptyRect(rect))
        return;
    // This comes first because the beach tests of this pass read the shore distances.
    UpdateShoreDistance(rect);
    const sTRNTextureSplats& splats = TRNGetTextureSplats();
    const Uint32 zoom = std::min(mZoomLevel, kTRNSplatZoomLevels - 1);
    KWRect grown = rect;
    if (!KWIntersectRects(grown, mWholeRect))
        return;
    // A changed vertex alters the ground as far as its splat reaches, so the area to redo is
    // larger than the change.
    GrowRect(grown, splats.margin[zoom]);
    if (cIVYRWeatherSimulator* weather =
            VYRGetCachedCitySubsystemAs<cIVYRWeatherSimulator>(kVYRSubsystemWeatherSimulator))
        weather->RecomputeMoisture(16 * grown.left, 16 * grown.top, 16 * grown.right,
                                   16 * grown.bottom);
    ClearTextureLayers(grown);
    // The row of cells before the first vertex row uses its vertices too, hence top - 1.
    if (mbViewReady && mpView && mCellsZ > 0)
        mpView->MarkTextureRowsDirty(static_cast<Uint32>(std::max(grown.top - 1, 0)),
                                     static_cast<Uint32>(std::min<Sint32>(
                                         grown.bottom + 1, static_cast<Sint32>(mCellsZ) - 1)));
    _AssignTextures(grown);
    _ApplyGroundMarks(grown);
    NormaliseTextureWeights(grown);
}

// Beach needs a dry vertex that is both near the water and low. _Splat skips these vertices, so
// they show the texture _AssignTextures gives them directly.
bool cTRNTerrain::_IsBeachVertex(Uint32 ix, Uint32 iz) const
{
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    const Uint32 i = GetVertexIndex(ix, iz);
    return IsDryVertex(i) && mShoreDistance[iz][ix] <= tunables.beachWidth &&
           mVertices[i].altitude <= mSeaLevel + tunables.beachHeight;
}

// Packs the variant into the top four bits and the texture index into the low twelve. Two variants
// of one texture therefore count as different layers.
Uint16 cTRNTerrain::_TextureVariant(Uint32 texture, Uint32 ix, Uint32 iz) const
{
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    const Uint32 zoom = std::min(mZoomLevel, sTRNTerrainTunables::kZoomLevels - 1);
    // The images of the texture at this zoom are its variants; one without the texture.
    const std::vector<cVYRTexture*>& table = TRNGetViewData().groundTextures[std::min(zoom, 4u)];
    const Uint32 index = texture & 0x0FFF;
    const cVYRTexture* images = index < table.size() ? table[index] : nullptr;
    // The id keeps four bits for the variant.
    const Uint32 variants = images ? std::clamp(images->nameCount, 1u, 16u) : 1;
    Uint32 value = 0;
    const auto& noise = tunables.noiseTables[zoom];
    if (zoom < tunables.noisePeriods.size() && tunables.noisePeriods[zoom] > 0 && !noise.empty())
    {
        // Each block of period by period vertices shares one noise value. With a period of 4 a row
        // has 257 / 4 + 1 = 65 entries, and vertex (10, 9) reads entry 2 * 65 + 2 = 132.
        const Uint32 period = tunables.noisePeriods[zoom];
        const Uint32 width = 257 / period + 1;
        const size_t at = static_cast<size_t>(iz / period) * width + ix / period;
        value = at < noise.size() ? noise[at] : 0;
    }
    // Noise 7 with 3 variants picks variant 1, so texture 20 becomes 4096 + 20 = 4116.
    return static_cast<Uint16>((value % variants) * 4096 + (texture & 0x0FFF));
}

// Spreads one texture around (x, z), within the area alone. A positive wetness limits it to wet
// vertices, a negative one to dry vertices, and 0 allows both.
void cTRNTerrain::_Splat(const KWRect& area, Sint32 x, Sint32 z, const sTRNTextureSplat& splat,
                         Uint16 id, Float32 factor, int wetness)
{
    const Uint32 zoom = std::min(mZoomLevel, kTRNSplatZoomLevels - 1);
    const Sint32 radius = splat.radius[zoom];
    // The reach is in world units and becomes cells here: 40 gives 2.5 cells, which takes in the
    // offset (2, 1) but not (2, 2). The falloff is evaluated in world units again.
    const Float32 reach = splat.reach[zoom] / 16.0f;
    KWRect square = {x - radius, z - radius, x + radius, z + radius};
    if (!KWIntersectRects(square, area))
        return;
    for (Sint32 sz = square.top; sz <= square.bottom; ++sz)
        for (Sint32 sx = square.left; sx <= square.right; ++sx)
        {
            const Uint32 i = GetVertexIndex(sx, sz);
            if (_IsBeachVertex(sx, sz) || (wetness > 0 && !IsWetVertex(i)) ||
                (wetness < 0 && !IsDryVertex(i)))
                continue;
            const Float32 dx = static_cast<Float32>(sx - x), dz = static_cast<Float32>(sz - z);
            const Float32 d2 = dx * dx + dz * dz;
            if (!(d2 < reach * reach))
                continue;
            const Float32 weight = splat.falloff[zoom].Evaluate(std::sqrt(d2) * 16.0f) * factor;
            if (weight > 0.0f)
                AddTextureWeight(i, id, weight);
        }
}

void cTRNTerrain::_AssignTextures(const KWRect& area)
{
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    const sTRNTextureSplats& splats = TRNGetTextureSplats();
    const Uint32 zoom = std::min(mZoomLevel, kTRNSplatZoomLevels - 1);
    const Float32 beachTop = mSeaLevel + tunables.beachHeight;
    const Float32 bandRange = (tunables.maxAltitude - beachTop) * tunables.textureBandScale;
    // The variants come from the textures of this terrain type and zoom, loaded first.
    if (mpView)
    {
        mpView->SetTextureSet(GetTerrainType());
        mpView->LoadZoomTextures(std::min(mZoomLevel, 4u));
    }
    const cIVYRWeatherSimulator* weather =
        VYRGetCachedCitySubsystemAs<cIVYRWeatherSimulator>(kVYRSubsystemWeatherSimulator);
    // Vertices outside the area can still spread into it, so they are visited as sources. inArea
    // keeps the direct weights below from being written outside the cleared area.
    KWRect sources = area;
    GrowRect(sources, splats.margin[zoom]);
    const auto inArea = [&area](Sint32 x, Sint32 z)
    { return x >= area.left && x <= area.right && z >= area.top && z <= area.bottom; };
    for (Sint32 z = sources.top; z <= sources.bottom; ++z)
        for (Sint32 x = sources.left; x <= sources.right; ++x)
        {
            const Uint32 i = GetVertexIndex(x, z);
            const sTRNVertex& vertex = mVertices[i];
            const Float32 depth = _Depth(i);
            if (depth > tunables.maxTexturedDepth)
                continue;
            // A cliff does not spread its texture, but neighbours may still spread onto it.
            if (vertex.flags & kTRNVertexCliff)
            {
                if (inArea(x, z))
                    AddTextureWeight(i, static_cast<Uint16>(tunables.lowCliffTexture),
                                     kLowCliffWeight);
                continue;
            }
            Uint32 texture = 0;
            int wetness = 0;
            if (depth > 0.0f)
            {
                texture =
                    depth >= tunables.deepWaterDepth ? kTextureDeepWater : kTextureShallowWater;
                wetness = 1;
            }
            else if (mShoreDistance[z][x] <= tunables.beachWidth && vertex.altitude <= beachTop)
            {
                texture = tunables.beachTexture;
                // Set directly because _Splat passes over beach vertices. The splat below carries
                // the beach texture only onto the ground and water around it.
                if (inArea(x, z))
                    AddTextureWeight(i, _TextureVariant(texture, x, z), 1.0f);
            }
            else
            {
                // Band 31 is the lowest ground and 0 the highest. With a band range of 1000,
                // ground 500 above the sea gives 31 - 15 = 16.
                Float32 band = 31.0f;
                if (vertex.altitude > beachTop)
                    band =
                        31.0f - std::nearbyint((vertex.altitude - mSeaLevel) / bandRange * 30.0f);
                // A band scale of 0 puts all high ground in the top band.
                if (!(band >= 0.0f))
                    band = 0.0f;
                band = std::min(band, 31.0f);
                Sint32 column = weather ? weather->GetMoistureLevelAt(16.0f * x, 16.0f * z) : 0;
                column = std::clamp(column, 0, 15);
                texture = tunables.textureMap[0][static_cast<Uint32>(band)][column];
                wetness = -1;
            }
            // A texture without a splat adds nothing here.
            if (const sTRNTextureSplat* splat = splats.Find(texture))
                _Splat(area, x, z, *splat, _TextureVariant(texture, x, z), splat->weight, wetness);
        }
}

// ---- Ground marks

void cTRNTerrain::QueueGroundMark(const KWRect& rect)
{
    // Joins the marks that overlap the new rectangle into one and restarts its age at 0. The test
    // uses the new rectangle, not the growing union, so a mark that touches just the union stays
    // separate.
    KWRect united = rect;
    for (auto it = mGroundMarks.begin(); it != mGroundMarks.end();)
    {
        // KWIntersectRects changes its first argument, so it works on a copy.
        KWRect overlap = it->rect;
        if (KWIntersectRects(overlap, rect))
        {
            VYRUnionRect(united, it->rect);
            it = mGroundMarks.erase(it);
        }
        else
            ++it;
    }
    mGroundMarks.push_back({united, 0});
}

void cTRNTerrain::_ApplyGroundMarks(const KWRect& area)
{
    const sTRNTextureSplat* splat = TRNGetTextureSplats().Find(kTextureGroundMark);
    const Uint32 duration = TRNGetTerrainTunables().groundMarkDuration;
    // A duration of 0 would otherwise divide by zero below.
    if (!splat || duration == 0)
        return;
    const Uint32 zoom = std::min(mZoomLevel, kTRNSplatZoomLevels - 1);
    for (const sTRNGroundMark& mark : mGroundMarks)
    {
        KWRect reach = mark.rect;
        reach.left -= splat->radius[zoom];
        reach.top -= splat->radius[zoom];
        reach.right += splat->radius[zoom];
        reach.bottom += splat->radius[zoom];
        KWRect overlap = area;
        if (!KWIntersectRects(overlap, reach))
            continue;
        // The mark fades evenly: at a quarter of the duration 0.75 of the splat's weight is left,
        // and at the full duration nothing, as _Splat drops weights that are not positive.
        const Float32 factor =
            (1.0f - static_cast<Float32>(mark.age) / static_cast<Float32>(duration)) *
            splat->weight;
        for (Sint32 z = overlap.top; z <= overlap.bottom; ++z)
            for (Sint32 x = overlap.left; x <= overlap.right; ++x)
                if (mVertices[GetVertexIndex(x, z)].flags & kTRNVertexGroundMark)
                    _Splat(area, x, z, *splat, kTextureGroundMark, factor, 0);
    }
}

void cTRNTerrain::_AgeGroundMarks(Uint32 milliseconds)
{
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    for (size_t k = 0; k < mGroundMarks.size();)
    {
        sTRNGroundMark& mark = mGroundMarks[k];
        const Uint32 before = mark.age;
        // The age stops at the largest value; wrapping round would make an old mark look new.
        mark.age = milliseconds > 0xFFFFFFFFu - mark.age ? 0xFFFFFFFFu : mark.age + milliseconds;
        // Copied because erasing the mark invalidates the reference.
        const KWRect rect = mark.rect;
        if (mark.age > tunables.groundMarkDuration)
        {
            // The mark and its vertex flags go before the retexture, which would otherwise read
            // them again. The next mark moves into position k, so k stays.
            mGroundMarks.erase(mGroundMarks.begin() + static_cast<std::ptrdiff_t>(k));
            ClearFlags(rect, kTRNVertexGroundMark);
            _Retexture(rect);
            continue;
        }
        const Uint32 step = tunables.groundMarkStep;
        // Retexture when the age enters a new step. With a step of 1000, going from 900 to 1100
        // does so and from 1100 to 1900 does not. A step of 0 leaves the change to the expiry.
        if (step > 0 && mark.age / step != before / step)
            _Retexture(rect);
        ++k;
    }
}
