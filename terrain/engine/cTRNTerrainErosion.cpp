/*
 * Wears the ground down in two ways: wind moves material from a vertex to neighbours lying too far
 * below it, and water runs rain downhill, cutting ground and dropping sediment. DoErosion chooses
 * between them and ends a water run with wind sweeps. WaterErosion and the test water both take
 * their direction from FindSteepestDescent and move at most half the difference between two water
 * surfaces. The test water is temporary: AddTestWater saves the depths and floods a square, each
 * _WaterFlowTick call advances it one step, and the last call puts the saved depths back.
 */
#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/water/cTRNSurfaceWater.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{

constexpr Float32 kErosionSqrt2 = 1.41421356f;
// The counter starts at 0 and the test is "greater than", so 501 calls move water and the next one
// restores the saved depths. Relaxation runs for counter values 351 to 500, which is 150 calls.
constexpr Uint32 kTestWaterTicks = 500;
constexpr Uint32 kTestWaterRelaxTicks = 350;

} // namespace

sTRNAlternativeErosion& TRNGetAlternativeErosion()
{
    // One instance lives for the whole program and is handed out by reference, so a change made
    // through it applies to the next DoErosion call that asks for the alternative settings.
    static sTRNAlternativeErosion settings;
    return settings;
}

void cTRNTerrain::DoErosion(Uint32 kind, bool useAlternativeSettings)
{
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    // Kind 1 runs wind alone and leaves at the next test, kind 0 runs water followed by wind, and
    // other kinds do nothing.
    if (kind == 1)
        WindErosion(tunables.windIterationsPerClick);
    if (kind != 0)
        return;
    Sint32 passes = tunables.waterErosionIterationsPerClick;
    Sint32 steps = tunables.flowStepsForGlobalWaterErosion;
    // The tunable is unsigned. Without the cap a value above 0x7FFFFFFF would turn negative in the
    // cast, and WindErosion would then run no sweeps at all.
    Sint32 followUp =
        static_cast<Sint32>(std::min<Uint32>(tunables.windIterationsAfterWaterErosion, 0x7FFFFFFF));
    if (useAlternativeSettings)
    {
        const sTRNAlternativeErosion& settings = TRNGetAlternativeErosion();
        passes = settings.passes;
        steps = settings.steps;
        followUp = settings.windIterations;
    }
    for (Sint32 pass = 0; pass < passes; ++pass)
        WaterErosion(mWholeRect, steps);
    WindErosion(followUp);
}

// Moves part of the excess slope from one vertex to each lower neighbour and tells whether any
// height changed. With a limit of 30 and a scale of 0.5, a vertex at 100 beside one at 60 has an
// excess of 10 and gives 5, leaving 95 and 65. The index is not checked, so it must be on the
// grid.
bool cTRNTerrain::_ThermalStep(Uint32 index, Float32 scale)
{
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    Uint32 ix = 0, iz = 0;
    GetVertexXZ(index, ix, iz);
    const Uint8 mask = GetNeighbourMask(ix, iz);
    bool changed = false;
    for (Uint32 k = 0; k < kTRNNeighbourCount; ++k)
    {
        // The offsets are plain index differences; without the mask, a vertex at the end of a row
        // would reach into the next row.
        if (!(mask & (1u << k)))
            continue;
        const Uint32 n = static_cast<Uint32>(static_cast<Sint32>(index) + mNeighbourOffsets[k]);
        const Float32 limit = (k % 2 == 0) ? tunables.talusHeight : tunables.talusHeightDiagonal;
        // The height is read again for each neighbour, so what was given to earlier ones already
        // counts. The order of the neighbours therefore affects the result.
        const Float32 excess = mVertices[index].altitude - mVertices[n].altitude - limit;
        const Float32 amount = excess * scale;
        // Written as negated comparisons so that a NaN height also moves nothing.
        if (!(excess > 0.0f) || !(amount > 0.0f))
            continue;
        // The result is judged by the heights before and after, because a lock or an altitude
        // limit can leave either vertex where it was.
        const Float32 oldHere = mVertices[index].altitude, oldThere = mVertices[n].altitude;
        // A locked or floored vertex still hands its neighbour the full amount.
        LowerVertex(index, amount);
        RaiseVertex(n, amount);
        changed =
            changed || mVertices[index].altitude != oldHere || mVertices[n].altitude != oldThere;
    }
    return changed;
}

bool cTRNTerrain::_ErodeVertex(Uint32 index, Float32 scale)
{
    return _ThermalStep(index, scale);
}

void cTRNTerrain::WindErosion(Sint32 iterations)
{
    const Float32 factor = TRNGetTerrainTunables().erosionFactor;
    // Sweeps work in place in index order: a vertex already sees the material that lower indices
    // moved in the same sweep.
    for (Sint32 iteration = 0; iteration < iterations; ++iteration)
        for (Uint32 i = 0; i < mVertexCount; ++i)
            _ThermalStep(i, factor);
}

// Returns a direction number for mNeighbourOffsets, not a vertex index, or -1 when no neighbour's
// water surface is lower or the index is off the grid. On equal drops the first direction tried
// wins.
Sint32 cTRNTerrain::FindSteepestDescent(Uint32 index) const
{
    if (index >= mVertexCount)
        return -1;
    const auto surface = [this](Uint32 v) { return mVertices[v].altitude + _Depth(v); };
    Uint32 ix = 0, iz = 0;
    GetVertexXZ(index, ix, iz);
    const Uint8 mask = GetNeighbourMask(ix, iz);
    const Float32 here = surface(index);
    Sint32 best = -1;
    // Orthogonal neighbours first; a diagonal must drop sqrt(2) times more to win.
    Float32 threshold = 0.0f;
    for (Uint32 first : {0u, 1u})
    {
        for (Uint32 k = first; k < kTRNNeighbourCount; k += 2)
        {
            if (!(mask & (1u << k)))
                continue;
            const Uint32 n = static_cast<Uint32>(static_cast<Sint32>(index) + mNeighbourOffsets[k]);
            const Float32 drop = here - surface(n);
            if (drop > threshold)
            {
                best = static_cast<Sint32>(k);
                threshold = drop;
            }
        }
        // If the best orthogonal drop is 10, a diagonal must exceed about 14.14. If no orthogonal
        // neighbour is lower the threshold stays 0, and any diagonal drop is enough.
        if (first == 0)
            threshold *= kErosionSqrt2;
    }
    return best;
}

void cTRNTerrain::WaterErosion(const KWRect& area, Sint32 steps)
{
    KWRect rect = area;
    if (!mpWaterRecords || TRNIsEmptyRect(area) || !KWIntersectRects(rect, mWholeRect))
        return;
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    // Ground below this level is treated as a standing lake whose surface stays here. With the sea
    // at 250 the level is 235, and ground at 200 starts with 35 of water.
    const Float32 deep = mSeaLevel - 15.0f;
    const auto record = [this](Uint32 i) -> cTRNWaterVertex&
    { return *mpWaterRecords->GetRecord(i); };
    // The simulation uses the terrain's own water records, so depths already in the area are
    // overwritten. The sediment is cleared so that nothing carries over from an earlier pass.
    _ForEachVertex(rect,
                   [&](Uint32 i)
                   {
                       const Float32 altitude = mVertices[i].altitude;
                       record(i).depth = altitude < deep ? deep - altitude : 0.0f;
                       record(i).sediment = 0.0f;
                   });
    const Float32 rampSpan = tunables.erosionRampEnd - tunables.erosionRampBegin;
    for (Sint32 step = 0; step < steps; ++step)
    {
        // Rain is proportional to altitude, so high ground gets more water. Lakes get none, as
        // their depth follows from their surface.
        _ForEachVertex(rect,
                       [&](Uint32 i)
                       {
                           if (mVertices[i].altitude > deep)
                               record(i).depth += tunables.rainFallFactor * mVertices[i].altitude;
                       });
        // Water moves in place during the sweep: what a vertex passes to a later one can flow on
        // within the same step.
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
            for (Sint32 x = rect.left; x <= rect.right; ++x)
            {
                const Uint32 v = GetVertexIndex(x, z);
                cTRNWaterVertex& here = record(v);
                if (!(here.depth > 0.0f))
                    continue;
                Float32& altitude = mVertices[v].altitude;
                if (altitude < deep)
                {
                    // Ground that erosion has cut below the lake level joins the lake here, and
                    // any inflow is dropped by setting the depth afresh.
                    here.depth = deep - altitude;
                    continue;
                }
                // Vertices on the edge of the area drain completely and their water leaves the
                // simulation. Only inner vertices pass water on, so no flow reaches a vertex
                // outside the area.
                const bool border =
                    x == rect.left || x == rect.right || z == rect.top || z == rect.bottom;
                Sint32 k = -1;
                Uint32 n = 0;
                Float32 flow = here.depth;
                if (!border)
                {
                    k = FindSteepestDescent(v);
                    if (k < 0)
                        continue;
                    n = static_cast<Uint32>(static_cast<Sint32>(v) + mNeighbourOffsets[k]);
                    // Half the difference brings both surfaces level: 120 against 100 moves 10 and
                    // leaves both at 110. The flow cannot exceed the water that is there.
                    flow = std::min(
                        (altitude + here.depth - mVertices[n].altitude - record(n).depth) * 0.5f,
                        here.depth);
                }
                if (!(flow > 0.0f))
                    continue;
                const Float32 capacity = tunables.maxSedimentPerUnitWater * flow;
                Float32 carried = 0.0f;
                const bool locked = (mVertices[v].flags & kTRNVertexLocked) != 0;
                // The water holds more sediment than this flow can carry. It takes its full
                // capacity along, and the rest stays to be partly deposited below.
                if (capacity < here.sediment)
                {
                    carried = capacity;
                    here.sediment -= capacity;
                }
                else
                {
                    // The slope compares the ground, not the water surfaces, so it can be negative
                    // where deep water flows over a rise; the rate then stays at the minimum. A
                    // border vertex has no target and counts as flat.
                    Float32 slope = k < 0 ? 0.0f : altitude - mVertices[n].altitude;
                    // A diagonal neighbour is sqrt(2) times farther away, so the same drop makes a
                    // gentler slope.
                    if (k >= 0 && k % 2 == 1)
                        slope *= 1.0f / kErosionSqrt2;
                    Float32 rate = tunables.minErosionRate;
                    // The rate rises linearly between the two ramp ends. With a ramp from 1 to 3
                    // and rates from 0.1 to 0.5, a slope of 2 gives 0.3. The division is reached
                    // only for a slope strictly between the ends, so rampSpan is positive there.
                    if (slope >= tunables.erosionRampEnd)
                        rate = tunables.maxErosionRate;
                    else if (slope > tunables.erosionRampBegin)
                        rate = tunables.minErosionRate +
                               (slope - tunables.erosionRampBegin) *
                                   (tunables.maxErosionRate - tunables.minErosionRate) / rampSpan;
                    // A locked vertex gives up no ground and passes on no sediment in this branch.
                    if (!locked)
                    {
                        // Only the unused capacity cuts ground: with a capacity of 8, a sediment
                        // of 2 and a rate of 0.5, the ground loses 3 and the flow carries 5.
                        const Float32 eroded = rate * (capacity - here.sediment);
                        altitude -= eroded;
                        carried = eroded + here.sediment;
                        here.sediment = 0.0f;
                    }
                }
                here.depth -= flow;
                // Flow into the lake or over the area's border ends here, together with its
                // sediment.
                if (k >= 0 && mVertices[n].altitude > deep)
                {
                    record(n).depth += flow;
                    record(n).sediment += carried;
                }
                if (!(here.depth > 0.0f))
                    here.sediment = 0.0f;
                else if (here.sediment > 0.0f && !locked)
                {
                    // A share of the sediment left behind settles as ground; the remainder stays
                    // in the water for the next step.
                    const Float32 deposit = tunables.depositRate * here.sediment;
                    altitude += deposit;
                    here.sediment -= deposit;
                }
            }
    }
    KWRect grown = rect;
    mpWaterRecords->ResetWater(GrowRect(grown, 1));
}

void cTRNTerrain::ErodeAround(const Float32 (&point)[2], Sint32 size, KWRect& out, Sint32 passes,
                              Sint32 steps)
{
    // Grid vertices lie 16 units apart, and in the default rounding mode halves go to the even
    // vertex: 24 gives 1.5 and becomes vertex 2, while 40 gives 2.5 and also becomes 2.
    const Float32 fx = std::nearbyint(point[0] / 16.0f);
    const Float32 fz = std::nearbyint(point[1] / 16.0f);
    // The caller reads the treated area from out, so it is set to empty before the range test.
    // That test is written so that a NaN coordinate fails it as well.
    out = TRNEmptyRect();
    if (!(fx >= 0.0f && fz >= 0.0f && fx < static_cast<Float32>(mVertexCountX) &&
          fz < static_cast<Float32>(mVertexCountZ)))
        return;
    GetSquareRect(out, static_cast<Sint32>(fx), static_cast<Sint32>(fz), std::max(size, 0) / 2);
    for (Sint32 pass = 0; pass < passes; ++pass)
        WaterErosion(out, steps);
}

void cTRNTerrain::AddTestWater()
{
    if (!mpWaterRecords || mVertexCount == 0)
        return;
    // The save must come before the flooding, because these depths are the relaxation target and
    // the final state.
    SaveWaterDepths(mWholeRect);
    // This rectangle excludes its far edges, while _ForEachVertex is given inclusive ones: 20 to
    // 40 here is the same square as 20 to 39 below.
    mTestWaterRect = {20, 20, 40, 40};
    mTestWaterTicks = 0;
    _ForEachVertex({20, 20, 39, 39}, [this](Uint32 i) { _SetDepth(i, _Depth(i) + 500.0f); });
    mbWaterPending = true;
    _WaterFlowTick();
}

void cTRNTerrain::_WaterFlowTick()
{
    KWRect shown = mTestWaterRect;
    KWIntersectRects(shown, mWholeRect);
    if (mTestWaterTicks > kTestWaterTicks)
    {
        mbWaterPending = false;
        RestoreWaterDepths(mWholeRect);
        NotifyChanged(false, true, &shown, 0);
        return;
    }
    const KWRect inner = {mTestWaterRect.left, mTestWaterRect.top, mTestWaterRect.right - 1,
                          mTestWaterRect.bottom - 1};
    _ForEachVertex(
        inner,
        [this](Uint32 v)
        {
            if (mTestWaterTicks > kTestWaterRelaxTicks)
            {
                Float32 saved = 0.0f;
                std::memcpy(&saved, &mSavedDepths[v], sizeof saved);
                // Closes one hundredth of the gap to the saved depth on each call, so 500 over a
                // saved 0 becomes 495. This softens the jump when the saved depths are finally
                // restored.
                _SetDepth(v, _Depth(v) - (_Depth(v) - saved) * 0.01f);
            }
            Uint32 ix = 0, iz = 0;
            GetVertexXZ(v, ix, iz);
            // The border here is the edge of the terrain, unlike in WaterErosion, where it is the
            // edge of the treated area. Water on it drains away.
            const bool border = ix == 0 || iz == 0 || ix == mCellsX || iz == mCellsZ;
            Sint32 k = -1;
            Float32 flow = _Depth(v);
            if (!border)
            {
                k = FindSteepestDescent(v);
                if (k < 0)
                    return;
                const Uint32 n = static_cast<Uint32>(static_cast<Sint32>(v) + mNeighbourOffsets[k]);
                flow = std::min(
                    (GetWaterSurfaceAltitudeByIndex(v) - GetWaterSurfaceAltitudeByIndex(n)) * 0.5f,
                    _Depth(v));
            }
            if (!(flow > 0.0f))
                return;
            if (k >= 0)
            {
                const Uint32 n = static_cast<Uint32>(static_cast<Sint32>(v) + mNeighbourOffsets[k]);
                // Water running onto ground at or below sea level is not added there; it
                // disappears into the sea.
                if (mVertices[n].altitude > mSeaLevel)
                    _SetDepth(n, _Depth(n) + flow);
            }
            _SetDepth(v, _Depth(v) - flow);
        });
    // Only vertices inside the rectangle pass water on, so it spreads at most one vertex beyond it
    // per call. Growing by one keeps that new rim in the next step.
    GrowRect(mTestWaterRect, 1);
    ++mTestWaterTicks;
    shown = mTestWaterRect;
    NotifyChanged(false, true, &shown, 0);
}
