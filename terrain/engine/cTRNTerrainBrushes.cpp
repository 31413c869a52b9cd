/*
 * Applies terrain brushes to the vertex grid and answers queries about them. A stroke runs from
 * BeginBrushStroke through calls of ApplyBrush to EndBrushStroke, and the per-cell counts in
 * mStrokeCellCounts last for that span. ApplyBrush looks the brush up in the shared table, turns
 * each of its operations into a rotated footprint around a grid vertex, scans the covered vertices
 * and gathers the changed ones in one rectangle for a single notification. Rotation, stroke angle
 * and loaded shapes are kept in the table entry, so they carry over between calls. TestFootprint
 * reuses the same quadrilateral scan to judge a site without changing the terrain.
 */
#include "audio/cISndEventService.h"
#include "city/VYRCityGlobals.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWSystemServices.h"
#include "render/decals/cIVYRDecalShadowList.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "terrain/TRNBrushOperation.h"
#include "terrain/cITRNFootprintPlacer.h"
#include "terrain/engine/TRNBrushFootprint.h"
#include "terrain/engine/TRNBrushTable.h"
#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/water/cTRNSurfaceWater.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{

constexpr Float32 kBrushPi = 3.14159265f;
constexpr Float32 kBrushFullTurn = 6.2831855f;

// A position along one axis in vertices, bounded so that a huge or far footprint stays a
// finite span just past the grid.
Sint32 _BrushVertexBound(Float32 metres, Sint32 last, bool up)
{
    // Clamping comes before the cast because converting an out-of-range float to an integer is
    // undefined. With vertices 16 m apart, 40 m is 2.5, which gives 3 when rounding up and 2 when
    // rounding down. The margin of two keeps a span that lies wholly off the grid off it, so that
    // it later comes out empty.
    const Float32 at = std::clamp(metres / 16.0f, -2.0f, static_cast<Float32>(last) + 2.0f);
    return static_cast<Sint32>(up ? std::ceil(at) : std::floor(at));
}

// Visits the span of every row of vertices that the quadrilateral covers, as the row and its
// first and last vertex: the corners are intersected with each row at z x 16 and the span's ends
// are rounded to vertices.
template <typename tVisitRow>
void _BrushScanQuad(const Float32 (&px)[4], const Float32 (&pz)[4], Sint32 lastX, Sint32 lastZ,
                    tVisitRow visitRow)
{
    Float32 minZ = pz[0], maxZ = pz[0];
    for (Uint32 k = 1; k < 4; ++k)
    {
        minZ = std::min(minZ, pz[k]);
        maxZ = std::max(maxZ, pz[k]);
    }
    // A corner that is not finite would give no usable row range, so nothing is visited.
    if (!std::isfinite(minZ) || !std::isfinite(maxZ))
        return;
    // Rows are taken strictly inside the quadrilateral: the lower end rounds up and the upper end
    // down. From 20 m to 50 m the ratios are 1.25 and 3.125, so rows 2 and 3 are visited, at 32 m
    // and 48 m.
    const Sint32 z0 = std::max(0, _BrushVertexBound(minZ, lastZ, true));
    const Sint32 z1 = std::min(lastZ, _BrushVertexBound(maxZ, lastZ, false));
    for (Sint32 z = z0; z <= z1; ++z)
    {
        const Float32 wz = 16.0f * static_cast<Float32>(z);
        // Starts as an inverted interval, so the first crossing sets both ends and a row without
        // one is recognised below.
        Float32 lo = INFINITY, hi = -INFINITY;
        for (Uint32 a = 0; a < 4; ++a)
        {
            const Uint32 b = (a + 1) % 4;
            // The edge may run either way in z, and both ends count, so a row that passes exactly
            // through a corner still finds its crossing.
            if (!((pz[a] <= wz && wz <= pz[b]) || (pz[b] <= wz && wz <= pz[a])))
                continue;
            const Float32 span = pz[b] - pz[a];
            // An edge lying along the row has no single crossing and would divide by zero. Its t
            // is 0 and both of its ends enter the span instead.
            const Float32 t = span == 0.0f ? 0.0f : (wz - pz[a]) / span;
            const Float32 x = px[a] + t * (px[b] - px[a]);
            lo = std::min({lo, x, span == 0.0f ? px[b] : x});
            hi = std::max({hi, x, span == 0.0f ? px[b] : x});
        }
        if (!(lo <= hi))
            continue;
        // Unlike the rows, the ends in x go to the nearest vertex, so a vertex up to half a cell
        // outside the edge is included. A span from 23 m to 70 m is 1.44 to 4.38 and covers
        // vertices 1 to 4, although vertex 1 stands at 16 m.
        const Float32 left = std::clamp(lo / 16.0f, -2.0f, static_cast<Float32>(lastX) + 2.0f);
        const Float32 right = std::clamp(hi / 16.0f, -2.0f, static_cast<Float32>(lastX) + 2.0f);
        const Sint32 x0 = std::max(0, static_cast<Sint32>(std::lround(left)));
        const Sint32 x1 = std::min(lastX, static_cast<Sint32>(std::lround(right)));
        if (x0 <= x1)
            visitRow(z, x0, x1);
    }
}

} // namespace

// Writes an altitude within the tunable limits and then applies the sea rule, which has to see the
// new altitude. A locked vertex is left as it is. The result tells whether the stored altitude
// differs after clamping, so a vertex already at the limit and pushed further reports no change.
bool cTRNTerrain::_BrushWrite(Uint32 index, Float32 altitude)
{
    sTRNVertex& vertex = mVertices[index];
    if (vertex.flags & kTRNVertexLocked)
        return false;
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    const Float32 old = vertex.altitude;
    vertex.altitude = std::clamp(altitude, tunables.minAltitude, tunables.maxAltitude);
    _SeaRule(index);
    return vertex.altitude != old;
}

// Moves the vertex towards the target by at most step, reaching it exactly.
bool cTRNTerrain::_BrushMoveTowards(Uint32 index, Float32 target, Float32 step, bool keepSurface)
{
    const Float32 height = mVertices[index].altitude;
    if (height == target)
        return false;
    // The target is the default, and the step cuts the move short only when the distance is
    // larger. From 100 to 110 with a step of 4 the calls give 104, 108 and then exactly 110.
    Float32 next = target;
    if (height - target > step)
        next = height - step;
    else if (target - height > step)
        next = height + step;
    if (keepSurface)
    {
        // The altitude is read back after the setter, so the result reflects what was stored and
        // not what was asked for.
        SetVertexAltitudeByIndex(index, next);
        return mVertices[index].altitude != height;
    }
    return _BrushWrite(index, next);
}

// Returns false only for a brush id that is not in the table; a point off the grid and an
// operation that changes nothing both return true. The caller finds the extent of the change in
// record.changed, which is reset first and so is valid on every path.
bool cTRNTerrain::ApplyBrush(Uint32 brushId, sTRNBrushOperation& record)
{
    record.changed = TRNEmptyRect();
    std::map<Uint32, sTRNBrush>& table = TRNGetBrushTable();
    const auto found = table.find(brushId);
    if (found == table.end())
        return false;
    sTRNBrush& brush = found->second;
    // The brush snaps to a vertex: a point at 47 m gives 2, so the footprint is centred at 32 m.
    // The range test is done on the floats, before the conversion to unsigned.
    const Float32 fcx = std::trunc(record.point[0] / 16.0f);
    const Float32 fcz = std::trunc(record.point[1] / 16.0f);
    // Off the grid (or not a number) nothing happens.
    if (!(fcx >= 0.0f && fcz >= 0.0f && fcx < static_cast<Float32>(mVertexCountX) &&
          fcz < static_cast<Float32>(mVertexCountZ)))
        return true;
    const Uint32 cx = static_cast<Uint32>(fcx), cz = static_cast<Uint32>(fcz);
    // A negative level means the terrain's current zoom. The cap matters because the level indexes
    // the strength and size arrays of each operation.
    Uint32 level = record.level < 0 ? mZoomLevel : static_cast<Uint32>(record.level);
    level = std::min(level, kTRNBrushZoomLevels - 1);
    if (brush.rotates)
    {
        // The brush turns one step per application, backwards for one draw in five and forwards
        // otherwise, which keeps repeated stamps from lining up. One wrap is enough to stay within
        // a full turn as long as the step is no larger than that.
        if (mRandom.Uniform(5) == 0)
        {
            brush.rotation -= brush.rotationStep;
            if (brush.rotation < 0.0f)
                brush.rotation += kBrushFullTurn;
        }
        else
        {
            brush.rotation += brush.rotationStep;
            if (brush.rotation >= kBrushFullTurn)
                brush.rotation -= kBrushFullTurn;
        }
    }
    else
        brush.rotation = 0.0f;
    // The angle is at right angles to the movement: a move along +x gives atan2 of 0 and so a
    // quarter turn. Without movement there is no direction, so the last angle is kept.
    if (record.point[0] != record.previousPoint[0] || record.point[1] != record.previousPoint[1])
        brush.strokeAngle = std::atan2(record.point[1] - record.previousPoint[1],
                                       record.point[0] - record.previousPoint[0]) +
                            kBrushPi / 2;
    const Uint32 centre = GetVertexIndex(cx, cz);
    for (sTRNBrushEntry& entry : brush.operations)
    {
        // Shapes are loaded on first use and stay in the table entry, so later applications skip
        // the load.
        if (entry.HasShapeFlag() && entry.shapeId != 0 && !entry.shape)
        {
            entry.shape = TRNLoadBrushShape(entry.shapeId);
            // The operations before it stay applied and are notified.
            if (!entry.shape)
                break;
        }
        const Float32 angle = entry.followStroke ? brush.strokeAngle : brush.rotation;
        Float32 s = entry.strength[level] * record.strengthFactor;
        const Float32 size = entry.size[level] * record.sizeFactor;
        // With the strength capped at 1, the factor passed to the erosion, sample x s / 256, is at
        // most 255 / 256 and stays below one.
        if (entry.kind == kTRNBrushThermalErosion)
            s = std::min(s, 1.0f);
        // A plug-in's strength or size that is not a number would spread into the altitudes.
        if (!std::isfinite(s) || !std::isfinite(size) || (entry.HasShapeFlag() && size <= 0.0f))
            continue;
        // Holds the inclusive vertex range that this one operation changed. It has to start empty
        // in the inverted sense, so that the first call of grow sets all four sides.
        KWRect working = TRNEmptyRect();
        const auto grow = [&working](Sint32 x, Sint32 z)
        {
            working.left = std::min(working.left, x);
            working.top = std::min(working.top, z);
            working.right = std::max(working.right, x);
            working.bottom = std::max(working.bottom, z);
        };
        const sTRNGreyImage* shape = entry.HasShapeFlag() ? entry.shape.get() : nullptr;
        // A shape keeps its image's proportions: a size of 160 m with an image 64 wide and 32 high
        // gives a height of 80 m. Without a shape the footprint is square.
        const Float32 height =
            shape ? size * static_cast<Float32>(shape->height) / static_cast<Float32>(shape->width)
                  : size;
        const sTRNBrushFootprint footprint{16.0f * static_cast<Float32>(cx),
                                           16.0f * static_cast<Float32>(cz),
                                           size,
                                           height,
                                           std::cos(angle),
                                           std::sin(angle),
                                           shape};
        // Every vertex of the footprint that the shape covers gets the effect; those it changes
        // grow the working rectangle.
        const auto scan = [&](auto effect)
        {
            Float32 px[4], pz[4];
            footprint.Corners(px, pz);
            // The cell counts serve as the last vertex indices, as a row of n cells has vertices 0
            // to n. An effect that returns false leaves the rectangle alone, which is how flora,
            // decals and effects are placed without reporting a terrain change.
            _BrushScanQuad(px, pz, static_cast<Sint32>(mCellsX), static_cast<Sint32>(mCellsZ),
                           [&](Sint32 z, Sint32 x0, Sint32 x1)
                           {
                               footprint.SampleRow(z, x0, x1,
                                                   [&](Sint32 x, Uint8 sample)
                                                   {
                                                       if (effect(GetVertexIndex(x, z), sample))
                                                           grow(x, z);
                                                   });
                           });
        };
        switch (entry.kind)
        {
            case kTRNBrushRaiseLower:
            {
                // RaiseVertex and LowerVertex, with the limits looked up once for the footprint.
                const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
                const Float32 ceiling = tunables.maxAltitude;
                const Float32 ground = tunables.minAltitude;
                const Uint8 neutral = entry.neutral;
                // The sea rule of every vertex, without a call through the terrain's own per
                // vertex: its water record takes the depth below the sea level.
                cTRNSurfaceWater* const water = mpWaterRecords;
                const Float32 seaLevel = mSeaLevel;
                scan(
                    [this, neutral, s, ceiling, ground, water, seaLevel](Uint32 i, Uint8 sample)
                    {
                        sTRNVertex& vertex = mVertices[i];
                        const Float32 old = vertex.altitude;
                        if (sample == neutral || (vertex.flags & kTRNVertexLocked))
                            return false;
                        // The distance of the sample from neutral sets the amount and its side the
                        // direction. With neutral 128 and s 0.05, a sample of 168 raises by 2 and
                        // one of 108 lowers by 1.
                        vertex.altitude =
                            sample > neutral
                                ? std::min(old + static_cast<Float32>(sample - neutral) * s,
                                           ceiling)
                                : std::max(old - static_cast<Float32>(neutral - sample) * s,
                                           ground);
                        // The new altitude must be stored first, since the depth is derived from
                        // it: sea level 250 over ground at 240 gives 10, and ground above the sea
                        // gives a negative depth. Vertices without a record are passed over.
                        if (cTRNWaterVertex* record = water ? water->GetRecord(i) : nullptr)
                            record->depth = seaLevel - vertex.altitude;
                        return vertex.altitude != old;
                    });
                break;
            }
            case kTRNBrushThermalErosion:
                scan([this, s](Uint32 i, Uint8 sample)
                     { return _ErodeVertex(i, static_cast<Float32>(sample) * s / 256.0f); });
                break;
            case kTRNBrushLevel:
                scan(
                    [this, s, &record](Uint32 i, Uint8 sample)
                    {
                        // The sample scales the largest move: with s 4, a sample of 128 moves the
                        // vertex by at most 2 towards the target altitude.
                        const Float32 step = static_cast<Float32>(sample) * s / 256.0f;
                        return sample != 0 &&
                               _BrushMoveTowards(i, record.targetAltitude, step, false);
                    });
                break;
            case kTRNBrushGroundMark:
                scan(
                    [this](Uint32 i, Uint8 sample)
                    {
                        if (sample == 0)
                            return false;
                        // Reports true even where the flag was already set, so the rectangle
                        // queued after the switch spans the whole marked area and not just the
                        // newly marked vertices.
                        mVertices[i].flags |= kTRNVertexGroundMark;
                        return true;
                    });
                break;
            case kTRNBrushProfile:
                scan(
                    [this, &entry, &record, level](Uint32 i, Uint8 sample)
                    {
                        // The shape describes a relief around the target altitude. It uses the raw
                        // strength, so strengthFactor does not alter the height. With neutral 128,
                        // strength 0.5 and a sample of 160 the rise is 16, approached by at most 1
                        // per application. A neutral sample has a step of zero and leaves the
                        // vertex where it is.
                        const Float32 rise =
                            static_cast<Float32>(sample - entry.neutral) * entry.strength[level];
                        return _BrushMoveTowards(i, record.targetAltitude + rise,
                                                 std::fabs(rise) / 16.0f, true);
                    });
                break;
            case kTRNBrushNone:
                scan([](Uint32, Uint8) { return false; });
                break;
            case kTRNBrushPlantFlora:
            {
                cIVYRFloraSimulator* flora =
                    mpFlora ? mpFlora.get()
                            : VYRGetCachedCitySubsystemAs<cIVYRFloraSimulator>(
                                  kVYRSubsystemFloraSimulator);
                // The type list is fetched once and kept in the member. While it is empty the
                // operation ends here, because the random pick below needs at least one entry.
                if (flora && mFloraTypes.empty())
                    flora->GetFloraTypeIDs(mFloraTypes);
                if (!flora || mFloraTypes.empty())
                    break;
                scan(
                    [this, flora](Uint32 i, Uint8 sample)
                    {
                        if (sample <= 9)
                            return false;
                        // A wet vertex grows nothing; no sound is named for its splash.
                        if (mRandom.Uniform(100) >= 31 || IsWetVertex(i))
                            return false;
                        Uint32 ix = 0, iz = 0;
                        GetVertexXZ(i, ix, iz);
                        // Vertices on the far edges have no cell of their own and fall back to the
                        // last one: with 256 cells, vertex 256 uses cell 255. The random offset
                        // then stays inside the world.
                        const Float32 cellX = static_cast<Float32>(std::min(ix, mCellsX - 1));
                        const Float32 cellZ = static_cast<Float32>(std::min(iz, mCellsZ - 1));
                        Float32 position[3] = {
                            16.0f * (cellX + static_cast<Float32>(mRandom.NextDouble())), 0.0f,
                            16.0f * (cellZ + static_cast<Float32>(mRandom.NextDouble()))};
                        const Uint32 type =
                            mFloraTypes[mRandom.Uniform(static_cast<Uint32>(mFloraTypes.size()))];
                        // The aura simulator takes no notice of new flora.
                        flora->PlaceFlora(type, position, false);
                        return false;
                    });
                break;
            }
            case kTRNBrushScatterObjects:
                if (!mpDecals)
                    break;
                scan(
                    [this, &entry, s](Uint32 i, Uint8)
                    {
                        Uint32 ix = 0, iz = 0;
                        GetVertexXZ(i, ix, iz);
                        const Uint32 cellX = std::min(ix, mCellsX - 1);
                        const Uint32 cellZ = std::min(iz, mCellsZ - 1);
                        // The count belongs to the cell and lasts for the stroke, so passing over
                        // the same cell again adds nothing once maxPerCell is reached. Scatter and
                        // effect operations share these counts.
                        Uint32& placed = mStrokeCellCounts[cellZ * mCellsX + cellX];
                        if (placed >= entry.maxPerCell)
                            return false;
                        ++placed;
                        // A random point of the cell, kept inside the world.
                        const Float32 world[2] = {16.0f * static_cast<Float32>(mCellsX),
                                                  16.0f * static_cast<Float32>(mCellsZ)};
                        Float32 at[2] = {16.0f * (static_cast<Float32>(cellX) +
                                                  static_cast<Float32>(mRandom.NextDouble())),
                                         16.0f * (static_cast<Float32>(cellZ) +
                                                  static_cast<Float32>(mRandom.NextDouble()))};
                        for (Uint32 k = 0; k < 2; ++k)
                            at[k] = std::clamp(at[k], 0.0f, world[k]);
                        const Float32 turn =
                            static_cast<Float32>(mRandom.NextDouble()) * entry.spin;
                        mpDecals->AddDecalById(entry.objectId, at, s, turn);
                        return false;
                    });
                break;
            case kTRNBrushEffects:
            {
                cIVYREffectsManager* effects =
                    mpEffects ? mpEffects.get()
                              : VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(
                                    kVYRSubsystemEffectsManager);
                if (!effects)
                    break;
                scan(
                    [this, &entry, effects](Uint32 i, Uint8 sample)
                    {
                        if (sample == entry.neutral)
                            return false;
                        Uint32 ix = 0, iz = 0;
                        GetVertexXZ(i, ix, iz);
                        const Uint32 cellX = std::min(ix, mCellsX - 1);
                        const Uint32 cellZ = std::min(iz, mCellsZ - 1);
                        Uint32& placed = mStrokeCellCounts[cellZ * mCellsX + cellX];
                        if (placed >= entry.maxPerCell)
                            return false;
                        // The slot is used up before the effect is created, so a failed creation
                        // still counts and is not retried without end during the stroke.
                        ++placed;
                        cIVYREffect* made = nullptr;
                        if (!effects->CreateEffect(entry.effectKey[0], entry.effectKey[1],
                                                   &made) ||
                            !made)
                            return false;
                        // The reference is local to this vertex's visit; the terrain keeps no
                        // handle to the effect it starts.
                        cKWRefPtr<cIVYREffect> effect;
                        effect.Attach(made);
                        cVYRModelTransform at;
                        at.translation[0] =
                            16.0f * (static_cast<Float32>(cellX) +
                                     static_cast<Float32>(mRandom.NextDouble()));
                        at.translation[2] =
                            16.0f * (static_cast<Float32>(cellZ) +
                                     static_cast<Float32>(mRandom.NextDouble()));
                        // The higher of ground and sea level puts an effect over the sea on its
                        // surface: ground at 240 with the sea at 250 gives 250.
                        at.translation[1] = std::max(GetAltitude(at.translation[0], at.translation[2]),
                                                     mSeaLevel);
                        at.kind = cVYRModelTransform::kTranslationSet;
                        // The effect is placed before it starts, so that it does not begin at a
                        // default position.
                        effect->Place(at);
                        effect->Start(0);
                        return false;
                    });
                break;
            }
            case kTRNBrushWaterErosion:
            {
                const auto& steps = TRNGetTerrainTunables().brushErosionSteps;
                // Strength means a number of passes here, bounded before rounding so that the
                // conversion stays in range. The size becomes a distance in vertices, 80 m giving
                // 5, and the erosion starts from the exact point, not the snapped vertex. A level
                // beyond the tunable list gets 0 steps.
                const Sint32 passes = static_cast<Sint32>(std::lround(std::clamp(s, 0.0f, 1e6f)));
                ErodeAround(record.point, static_cast<Sint32>(std::lround(size / 16.0f)), working,
                            passes, level < steps.size() ? static_cast<Sint32>(steps[level]) : 0);
                break;
            }
            case kTRNBrushAddWater:
                // The water code walks the grid itself from the centre vertex, so it gets a test
                // for single vertices in place of the scan. A vertex qualifies when it lies in the
                // footprint and its sample differs from neutral.
                if (mpWaterRecords)
                    mpWaterRecords->AddWater(
                        centre,
                        [this, &footprint, &entry](Uint32 i)
                        {
                            Uint32 ix = 0, iz = 0;
                            GetVertexXZ(i, ix, iz);
                            Uint8 sample = 0;
                            return footprint.Sample(static_cast<Sint32>(ix),
                                                    static_cast<Sint32>(iz), sample) &&
                                   sample != entry.neutral;
                        },
                        working, s);
                break;
            case kTRNBrushWaterSource:
                if (mpWaterRecords)
                    mpWaterRecords->AddWaterSource(centre);
                // The centre is reported as changed whether or not there are water records to take
                // the source.
                grow(static_cast<Sint32>(cx), static_cast<Sint32>(cz));
                break;
            default:
                break;
        }
        // The scan notes only the vertices it eroded directly; the margin of one takes in their
        // neighbours. An empty rectangle must stay empty, or an operation without effect would be
        // reported.
        if (entry.kind == kTRNBrushThermalErosion && !TRNIsEmptyRect(working))
            GrowRect(working, 1);
        if (entry.kind == kTRNBrushGroundMark && !TRNIsEmptyRect(working))
            QueueGroundMark(working);
        VYRUnionRect(record.changed, working);
    }
    // Listeners hear once about all operations together. Without the notify flag the rectangle is
    // still left in the record, so the caller can notify later.
    if (record.notify && !TRNIsEmptyRect(record.changed))
        NotifyChanged(true, true, &record.changed, record.source);
    return true;
}

namespace
{

constexpr Uint32 kTRNBrushSoundStart = 0xea451903;
constexpr Uint32 kTRNBrushSoundStop = 0x6a451908;

// Read-only lookup that gives null for an unknown id. The pointer refers into the shared table and
// is good only while the entry stays there.
const sTRNBrush* TRNFindStrokeBrush(Uint32 brushId)
{
    const auto& table = TRNGetBrushTable();
    const auto found = table.find(brushId);
    return found == table.end() ? nullptr : &found->second;
}

} // namespace

// The stroke's sound is kept under the brush id, so the end of the stroke can stop it; the end
// sound belongs to no stroke.
void cTRNTerrain::BeginBrushStroke(Uint32 brushId, Uint32)
{
    // Each stroke starts with the full allowance of objects and effects per cell.
    mStrokeCellCounts.clear();
    const sTRNBrush* brush = TRNFindStrokeBrush(brushId);
    cISndEventService* sounds = KWGetCachedService23CECBA0();
    if (brush && sounds && brush->startSound != 0)
        sounds->PostEventData(kTRNBrushSoundStart, brush->startSound, brushId, 0, 0);
    // Posted even when the brush is unknown or there is no sound service, so each call needs its
    // EndBrushStroke to post the matching end.
    PostLongOperationBegin();
}

void cTRNTerrain::EndBrushStroke(Uint32 brushId, Uint32 a, Uint32 b)
{
    mStrokeCellCounts.clear();
    const sTRNBrush* brush = TRNFindStrokeBrush(brushId);
    if (cISndEventService* sounds = KWGetCachedService23CECBA0(); brush && sounds)
    {
        // The stop event names the brush id under which the start sound was posted, and is sent
        // only if the brush has such a sound.
        if (brush->startSound != 0)
            sounds->PostEventData(kTRNBrushSoundStop, brushId, 0, 0, 0);
        if (brush->endSound != 0)
            sounds->PostEventData(kTRNBrushSoundStart, brush->endSound, 0, 0, 0);
    }
    // ApplyBrush does not ask for this rebuild itself; it is done once per stroke, before the end
    // of the long operation is announced.
    if (mpWaterRecords)
        mpWaterRecords->RebuildWaterBodies(a, b);
    PostLongOperationEnd();
}

// Gives the brush's largest size at the current zoom, capped to the last level in the table, or 32
// for an unknown brush.
Float32 cTRNTerrain::GetBrushSize(Uint32 brushId) const
{
    const auto& table = TRNGetBrushTable();
    const auto found = table.find(brushId);
    return found == table.end()
               ? 32.0f
               : found->second.maxSize[std::min(mZoomLevel, kTRNBrushZoomLevels - 1)];
}

Sint32 cTRNTerrain::GetBrushCursorSize(Uint32 brushId) const
{
    const auto& table = TRNGetBrushTable();
    const auto found = table.find(brushId);
    if (found == table.end())
        return 32;
    const Float32 size = found->second.cursorSize[std::min(mZoomLevel, kTRNBrushZoomLevels - 1)];
    // The upper bound is the largest float below 2^31; the integer maximum itself would round up
    // to 2^31 and overflow the cast. The fraction is dropped, so 47.9 gives 47.
    return static_cast<Sint32>(std::clamp(size, -2147483648.0f, 2147483520.0f));
}

// Fills eight values with four key pairs in order, followed by the two cursor ids. For an unknown
// brush the array is left untouched.
bool cTRNTerrain::GetBrushCursor(Uint32 brushId, Uint32 (&out)[10]) const
{
    const auto& table = TRNGetBrushTable();
    const auto found = table.find(brushId);
    if (found == table.end())
        return false;
    for (Uint32 k = 0; k < 4; ++k)
    {
        out[2 * k] = found->second.cursorKeys[k][0];
        out[2 * k + 1] = found->second.cursorKeys[k][1];
    }
    out[8] = found->second.cursorIds[0];
    out[9] = found->second.cursorIds[1];
    return true;
}

bool cTRNTerrain::GetBrushDescription(Uint32 brushId, sTRNBrushDescription& out) const
{
    const sTRNBrush* brush = TRNFindStrokeBrush(brushId);
    if (!brush)
        return false;
    // Resetting the whole structure first keeps stale values out of the fields that are not set
    // here.
    out = sTRNBrushDescription{};
    out.activeCursorId = brush->cursorIds[0];
    out.idleCursorId = brush->cursorIds[1];
    return true;
}

// An unknown brush costs 0, so the result alone does not tell it from a free one.
Sint64 cTRNTerrain::GetBrushCost(Uint32 brushId) const
{
    const sTRNBrush* brush = TRNFindStrokeBrush(brushId);
    return brush ? brush->cost : 0;
}

namespace
{

// The half sides of the footprint's two squares, from a base of 320 m.
constexpr Float32 kFootprintBase = 320.0f;
// The halves are 330 m and 224 m, which makes squares with sides of 660 m and 448 m.
constexpr Float32 kFootprintHalfSides[2] = {kFootprintBase + 10.0f, kFootprintBase * 0.7f};

} // namespace

// Accepts a site when both squares, turned by the angle, lie inside the terrain and enough of
// their vertices satisfy the placer. A missing placer, one without the needed interface, or a
// terrain without vertices gives false.
bool cTRNTerrain::TestFootprint(Float32 x, Float32 z, Float32 angle, cIKWUnknown* placer)
{
    cKWRefPtr<cITRNFootprintPlacer> test;
    if (!placer || mVertices.empty() ||
        !placer->QueryInterface(kTRNFootprintPlacerIID, test.AsPPVoid()) || !test)
        return false;
    const Float32 cosine = std::cos(angle);
    const Float32 sine = std::sin(angle);
    for (Uint32 rectangle = 0; rectangle < 2; ++rectangle)
    {
        const Float32 side = 2.0f * kFootprintHalfSides[rectangle];
        const sTRNBrushFootprint footprint{x, z, side, side, cosine, sine, nullptr};
        Float32 px[4], pz[4];
        footprint.Corners(px, pz);
        // This has to precede the scan, which clips to the grid and would otherwise judge only the
        // part of the square that lies on it.
        for (Uint32 k = 0; k < 4; ++k)
            if (!IsInside(px[k], pz[k]))
                return false;
        Uint32 total = 0;
        Uint32 passed = 0;
        _BrushScanQuad(px, pz, static_cast<Sint32>(mCellsX), static_cast<Sint32>(mCellsZ),
                       [&](Sint32 iz, Sint32 x0, Sint32 x1)
                       {
                           for (Sint32 ix = x0; ix <= x1; ++ix)
                           {
                               ++total;
                               if (test->IsFootprintVertexFit(rectangle, GetVertexIndex(ix, iz)))
                                   ++passed;
                           }
                       });
        const Float32 fraction = std::clamp(test->GetFootprintFraction(rectangle), 0.0f, 1.0f);
        // The required count is rounded down: with 25 vertices and a fraction of 0.9, 22.5 becomes
        // 22, so 22 fitting vertices are enough. The clamp above keeps the product between zero
        // and the total.
        if (static_cast<Uint32>(fraction * static_cast<Float32>(total)) > passed)
            return false;
    }
    return true;
}
