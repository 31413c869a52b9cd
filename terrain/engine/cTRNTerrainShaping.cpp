// Whole-terrain shaping: levelled plateaus and raised rocky outcrops along the shores.
#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/engine/cTRNTerrain.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

namespace
{
constexpr Uint32 kShapingPlateauRimIterations = 3;
constexpr Uint32 kShapingShoreRimIterations = 20;
constexpr Sint32 kShapingShoreRimRadius = 8;
// An outcrop site is one wet vertex, the shore vertex and these five inland ones, so site indices
// run from 0 to 6. Raising this number needs a larger tTRNOutcropSite.
constexpr Uint32 kShapingInlandSteps = 5;
} // namespace

void cTRNTerrain::LevelPlateaus(bool notify)
{
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    // The band below depends on the highest altitude, so the range must be current.
    _RecomputeMinMax();
    // With a low share of 0.2, a highest altitude of 1000 and the sea at 250, the band starts at
    // 450.
    const Float32 low = tunables.plateauBandLow * mMaxAltitude + mSeaLevel;
    const Float32 high = tunables.plateauBandHigh * mMaxAltitude + mSeaLevel;
    const Float32 tolerance = tunables.plateauTolerance * tunables.maxAltitude;
    bool levelled = false;
    // Only seeds have to lie inside the band; the flood itself can spread beyond it. Vertices of a
    // levelled plateau keep their mark and are skipped, while those of a rejected one are unmarked
    // and may be tried again from another seed.
    for (Uint32 v = 0; v < mVertexCount; ++v)
        if (!(mVertices[v].flags & kTRNVertexVisited) && mVertices[v].altitude > low &&
            mVertices[v].altitude < high)
            levelled |= FloodPlateau(v, tolerance, kTRNVertexVisited);
    if (levelled)
    {
        // The rim is a square around each plateau vertex: a width beyond the tile reaches no
        // further than the tile does.
        const Uint32 tileSize = std::max(mCellsX, mCellsZ);
        const Sint32 rim = static_cast<Sint32>(std::min(tunables.plateauRimWidth, tileSize));
        // The zone leaves out the plateau vertices themselves and all ground at or below sea
        // level, so the smoothing is confined to the rim.
        MarkNear(
            rim, [this](Uint32 v) { return (mVertices[v].flags & kTRNVertexVisited) != 0; },
            [this](Uint32 v)
            { return !(mVertices[v].flags & kTRNVertexVisited) && mVertices[v].altitude > mSeaLevel; },
            kTRNVertexSmoothZone);
        MaskedThermalSmooth(GetFlagBounds(kTRNVertexSmoothZone), kShapingPlateauRimIterations,
                            kTRNVertexSmoothZone);
    }
    // These marks are working state within the vertex flags. Left in place, they would be saved
    // with the terrain and make the next run skip the marked vertices.
    ClearAllFlags(kTRNVertexVisited | kTRNVertexSmoothZone);
    if (levelled && notify)
        NotifyChanged(true, true, &mWholeRect, 0);
}

// Levels the connected patch around the seed to the seed's altitude and returns true, or leaves
// the ground alone and returns false if the patch is too small. The list serves as both the queue
// and the result; it is walked by index because push_back can move its storage.
bool cTRNTerrain::FloodPlateau(Uint32 seed, Float32 tolerance, Uint16 mark)
{
    if (seed >= mVertexCount)
        return false;
    const Float32 s = mVertices[seed].altitude;
    std::vector<Uint32> listed{seed};
    // Vertices are marked when they are listed, not when they are visited, so none is listed
    // twice.
    mVertices[seed].flags |= mark;
    for (size_t next = 0; next < listed.size(); ++next)
    {
        Uint32 ux = 0, uz = 0;
        GetVertexXZ(listed[next], ux, uz);
        // Signed 64-bit values let a step left of column 0 become -1 and fail the range test
        // instead of wrapping.
        const Sint64 x = ux, z = uz;
        const std::array<std::array<Sint64, 2>, 4> around = {
            {{x - 1, z}, {x, z - 1}, {x + 1, z}, {x, z + 1}}};
        for (const auto& [nx, nz] : around)
        {
            if (nx < 0 || nz < 0 || nx >= mVertexCountX || nz >= mVertexCountZ)
                continue;
            const Uint32 n = GetVertexIndex(static_cast<Uint32>(nx), static_cast<Uint32>(nz));
            sTRNVertex& vertex = mVertices[n];
            // The comparison is with the seed and not with the previous vertex, so the patch
            // cannot creep up a long gentle slope. A seed at 300 with a tolerance of 10 accepts
            // heights strictly between 290 and 310.
            if ((vertex.flags & mark) || !(vertex.altitude > mSeaLevel) ||
                !(std::fabs(vertex.altitude - s) < tolerance))
                continue;
            vertex.flags |= mark;
            listed.push_back(n);
        }
    }
    // The patch has to be larger than the minimum; a patch of exactly that size is rejected and
    // its marks are taken back.
    if (listed.size() <= TRNGetTerrainTunables().plateauMinSize)
    {
        for (Uint32 v : listed)
            mVertices[v].flags &= static_cast<Uint16>(~mark);
        return false;
    }
    // A locked vertex keeps its height here but stays marked as part of the plateau.
    for (Uint32 v : listed)
        SetVertexAltitudeByIndex(v, s);
    return true;
}

bool cTRNTerrain::ShapeShores(bool notify)
{
    // Has to run first, because the scan below starts its traces from the shore flag.
    MarkShoreVertices();
    bool any = false;
    for (Uint32 v = 0; v < mVertexCount; ++v)
        if ((mVertices[v].flags & kTRNVertexShore) && !(mVertices[v].flags & kTRNVertexVisited))
            any |= FindOutcropRuns(TraceShoreLine(v));
    if (any)
    {
        MarkNear(
            kShapingShoreRimRadius,
            [this](Uint32 v) { return (mVertices[v].flags & kTRNVertexOutcrop) != 0; },
            [this](Uint32 v)
            { return !(mVertices[v].flags & kTRNVertexOutcrop) && mVertices[v].altitude > mSeaLevel; },
            kTRNVertexSmoothZone);
        MaskedThermalSmooth(GetFlagBounds(kTRNVertexSmoothZone), kShapingShoreRimIterations,
                            kTRNVertexSmoothZone);
        if (notify)
            NotifyChanged(true, true, &mWholeRect, 0);
    }
    // The shore flag is not in this list, so the marks from MarkShoreVertices outlast the call.
    ClearAllFlags(kTRNVertexVisited | kTRNVertexSmoothZone | kTRNVertexOutcrop);
    return any;
}

// Walks a shore line, collects unbroken runs of suitable sites and raises each run that is long
// enough. A vertex is suitable if it has a neighbour below the sea and the ground straight inland
// stays at or above sea level and is high enough in total.
bool cTRNTerrain::FindOutcropRuns(const std::deque<Uint32>& line)
{
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    if (line.size() < tunables.outcropMinRun)
        return false;
    std::vector<tTRNOutcropSite> run;
    bool raised = false;
    const auto endRun = [&]()
    {
        // With a minimum of 10, a run of ten sites raises nothing and a run of eleven does.
        if (run.size() > tunables.outcropMinRun)
        {
            RaiseOutcrops(run);
            raised = true;
        }
        run.clear();
    };
    for (Uint32 v : line)
    {
        const Sint32 wet = FindNeighbourBelowSea(v);
        bool onLand = wet >= 0;
        tTRNOutcropSite site;
        Float32 sum = 0.0f;
        if (onLand)
        {
            site[0] = static_cast<Uint32>(wet);
            site[1] = v;
            Uint32 vx = 0, vz = 0, nx = 0, nz = 0;
            GetVertexXZ(v, vx, vz);
            GetVertexXZ(site[0], nx, nz);
            // Straight inland, on the grid: a step past a row's end does not wrap to the next.
            const Sint64 dx = static_cast<Sint64>(vx) - nx, dz = static_cast<Sint64>(vz) - nz;
            // Adds up the heights above the sea of the shore vertex and the five inland ones; the
            // total, not each height, is compared with outcropMinRise.
            sum = mVertices[v].altitude - mSeaLevel;
            for (Uint32 k = 1; k <= kShapingInlandSteps && onLand; ++k)
            {
                const Sint64 ux = vx + k * dx, uz = vz + k * dz;
                if (ux < 0 || uz < 0 || ux >= mVertexCountX || uz >= mVertexCountZ)
                {
                    onLand = false;
                    break;
                }
                const Uint32 u = GetVertexIndex(static_cast<Uint32>(ux), static_cast<Uint32>(uz));
                if (mVertices[u].altitude < mSeaLevel)
                    onLand = false;
                else
                {
                    sum += mVertices[u].altitude - mSeaLevel;
                    site[1 + k] = u;
                }
            }
        }
        // A site that left the grid or met ground below the sea is only partly filled, but then
        // onLand is false and it is not stored.
        if (onLand && sum > tunables.outcropMinRise)
            run.push_back(site);
        else
            endRun();
    }
    // A run that reaches the end of the line has no unsuitable vertex after it to close it.
    endRun();
    return raised;
}

// Gives the whole run one base height and scatters its vertices around it. Sites beyond
// outcropMaxCount are left as they are.
void cTRNTerrain::RaiseOutcrops(const std::vector<tTRNOutcropSite>& run)
{
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    cPXRandom& random = TRNGetTerrainRandom();
    const Float32 h = mSeaLevel + static_cast<Float32>(random.RangeDouble(
                                      tunables.outcropMinHeight, tunables.outcropMaxHeight));
    const size_t count = std::min<size_t>(run.size(), tunables.outcropMaxCount);
    for (size_t i = 0; i < count; ++i)
    {
        const tTRNOutcropSite& site = run[i];
        // The wet vertex is only marked and keeps its altitude. ShapeShores uses the marks as
        // centres for smoothing and keeps marked vertices out of it; the inland vertices are not
        // marked, so they can be smoothed.
        mVertices[site[0]].flags |= kTRNVertexOutcrop;
        mVertices[site[1]].flags |= kTRNVertexOutcrop;
        const Float32 r = static_cast<Float32>(random.BellRangeDouble(0.0, 2.0));
        // The shore vertex stays on its own side of the base height. With h at 300 and r at 1.5, a
        // vertex at 320 goes to 301.5 and one at 260 to 298.5.
        SetVertexAltitudeByIndex(site[1], mVertices[site[1]].altitude > h ? h + r : h - r);
        // Each site takes one draw for the shore and five for the inland vertices, so changing the
        // number of steps shifts the later draws from the same generator.
        for (Uint32 k = 1; k <= kShapingInlandSteps; ++k)
            SetVertexAltitudeByIndex(site[1 + k],
                                     h + static_cast<Float32>(random.RangeDouble(-8.0, 8.0)));
    }
}

void cTRNTerrain::PlaceShoreObjects()
{
    // The view holds no shore objects to place.
}
