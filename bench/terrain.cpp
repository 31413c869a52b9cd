// A raise brush dragged over a 256 x 256 tile: 1,000 applications of a kind 0 brush with a 64 x
// 64 shape image, its size at zoom 0, at points moving across the tile, against a plain pass of
// the same brush over a plain height field: the same footprint and shape sampling, the same
// raise per vertex, clamp and sea-rule depth, without notification. A second case puts a brush
// twice the tile's side at its corner, 100 times. Both sides run in the same loop and the ratio
// is reported; before the timing both fields must hold the same heights after one pass.
#include "bench/support/PairedTimes.h"
#include "bench/support/ThreadClock.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "terrain/TRNBrushOperation.h"
#include "terrain/engine/TRNBrushTable.h"
#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/water/cTRNSurfaceWater.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using cClock = cThreadClock;
constexpr Uint32 kCells = 256;
constexpr Uint32 kVertices = kCells + 1;
constexpr Uint32 kShapeSide = 64;
constexpr Uint32 kBrushId = 0x51;
constexpr Float32 kStrength = 0.02f;
constexpr Uint8 kNeutral = 0;

// A round bump, brightest in the middle.
sTRNGreyImage _Bump()
{
    sTRNGreyImage shape;
    shape.width = shape.height = kShapeSide;
    shape.pixels.resize(kShapeSide * kShapeSide);
    for (Uint32 z = 0; z < kShapeSide; ++z)
        for (Uint32 x = 0; x < kShapeSide; ++x)
        {
            const Float32 dx = (static_cast<Float32>(x) - 31.5f) / 32.0f;
            const Float32 dz = (static_cast<Float32>(z) - 31.5f) / 32.0f;
            const Float32 fall = std::max(0.0f, 1.0f - (dx * dx + dz * dz));
            shape.pixels[z * kShapeSide + x] = static_cast<Uint8>(255.0f * fall);
        }
    return shape;
}

// The application points, sweeping the tile row by row, or wandering inside its corner cell.
Float32 _PointX(Uint32 n, bool corner)
{
    return corner ? static_cast<Float32>(n % 16) : 40.0f + static_cast<Float32>((n * 37) % 4000);
}

Float32 _PointZ(Uint32 n, bool corner)
{
    return corner ? static_cast<Float32>(n / 16 % 16)
                  : 40.0f + static_cast<Float32>((n * 37 / 4000 * 211) % 4000);
}

// The brush over a plain height field: the unturned square of the footprint, each vertex
// mapped into the shape, raised, clamped, and its depth set by the sea rule.
void _PlainRaise(std::vector<Float32>& heights, std::vector<Float32>& depths,
                 const sTRNGreyImage& shape, Float32 size, Float32 x, Float32 z, Float32 ceiling,
                 Float32 sea)
{
    const Sint32 cx = static_cast<Sint32>(x / 16.0f), cz = static_cast<Sint32>(z / 16.0f);
    const Float32 centreX = 16.0f * static_cast<Float32>(cx);
    const Float32 centreZ = 16.0f * static_cast<Float32>(cz);
    const Float32 half = size / 2;
    const Sint32 z0 = std::max(0, static_cast<Sint32>(std::ceil((centreZ - half) / 16.0f)));
    const Sint32 z1 =
        std::min<Sint32>(kCells, static_cast<Sint32>(std::floor((centreZ + half) / 16.0f)));
    const Sint32 x0 = std::max(0, static_cast<Sint32>(std::lround((centreX - half) / 16.0f)));
    const Sint32 x1 =
        std::min<Sint32>(kCells, static_cast<Sint32>(std::lround((centreX + half) / 16.0f)));
    const Float32 perMetre = static_cast<Float32>(shape.width) / size;
    for (Sint32 vz = z0; vz <= z1; ++vz)
        for (Sint32 vx = x0; vx <= x1; ++vx)
        {
            const Float32 u = 16.0f * static_cast<Float32>(vx) - centreX;
            const Float32 v = 16.0f * static_cast<Float32>(vz) - centreZ;
            const Float32 px = std::floor(u * perMetre + static_cast<Float32>(shape.width) / 2);
            const Float32 pz = std::floor(v * perMetre + static_cast<Float32>(shape.height) / 2);
            if (!(px >= 0.0f && px < static_cast<Float32>(shape.width) && pz >= 0.0f &&
                  pz < static_cast<Float32>(shape.height)))
                continue;
            const Uint8 sample = shape.At(static_cast<Uint32>(px), static_cast<Uint32>(pz));
            if (sample <= kNeutral)
                continue;
            const size_t i = static_cast<size_t>(vz) * kVertices + static_cast<size_t>(vx);
            heights[i] =
                std::min(heights[i] + static_cast<Float32>(sample - kNeutral) * kStrength, ceiling);
            depths[i] = sea - heights[i];
        }
}

void BM_RaiseBrushDrag(benchmark::State& state)
{
    const bool corner = state.range(0) != 0;
    const Float32 size = corner ? 2.0f * 16.0f * kCells : 160.0f;
    const Uint32 applications = corner ? 100 : 1000;
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    city->SetCitySize(kCells * 16.0f, kCells * 16.0f);
    cKWRefPtr<cTRNTerrain> terrain(new cTRNTerrain());
    cKWRefPtr<cTRNSurfaceWater> water(new cTRNSurfaceWater());
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = static_cast<cITRNTerrain*>(terrain.get());
    gVYRCachedCitySubsystems[kVYRSubsystemSurfaceWater] =
        static_cast<cITRNSurfaceWater*>(water.get());
    terrain->Init();
    const sTRNGreyImage shape = _Bump();
    TRNSetBrushShape(0x77, shape);
    sTRNBrush brush;
    brush.rotates = false;
    sTRNBrushEntry entry;
    entry.kind = kTRNBrushRaiseLower;
    std::fill(std::begin(entry.size), std::end(entry.size), size);
    std::fill(std::begin(entry.strength), std::end(entry.strength), kStrength);
    entry.shapeId = 0x77;
    entry.neutral = kNeutral;
    brush.operations.push_back(entry);
    TRNGetBrushTable()[kBrushId] = brush;
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    std::vector<Float32> heights(kVertices * kVertices, terrain->GetVertexAltitudeByIndex(0));
    std::vector<Float32> depths(heights.size(), 0.0f);
    const auto ours = [&]
    {
        for (Uint32 n = 0; n < applications; ++n)
        {
            sTRNBrushOperation record;
            record.level = 0;
            record.notify = false;
            record.point[0] = record.previousPoint[0] = _PointX(n, corner);
            record.point[1] = record.previousPoint[1] = _PointZ(n, corner);
            terrain->ApplyBrush(kBrushId, record);
            benchmark::DoNotOptimize(record.changed);
        }
    };
    const auto reference = [&]
    {
        for (Uint32 n = 0; n < applications; ++n)
        {
            _PlainRaise(heights, depths, shape, size, _PointX(n, corner), _PointZ(n, corner),
                        tunables.maxAltitude, terrain->GetSeaLevel());
            benchmark::DoNotOptimize(heights.data());
        }
    };
    ours();
    reference();
    for (Uint32 i = 0; i < heights.size(); ++i)
        if (terrain->GetVertexAltitudeByIndex(i) != heights[i])
        {
            state.SkipWithError("the brush's heights differ from the plain pass's");
            return;
        }
    sPairedTimes times;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        ours();
        const cClock::time_point middle = cClock::now();
        reference();
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
    }
    times.Report(state);
    terrain->Shutdown();
    water->Shutdown();
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
    gVYRCachedCitySubsystems[kVYRSubsystemSurfaceWater] = nullptr;
    TRNReleaseBrushTable();
}
BENCHMARK(BM_RaiseBrushDrag)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
