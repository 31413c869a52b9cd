// The simulation grids and the piecewise-linear curve against plain loops over the same data:
// a full pass and 8 x 8 rectangle averages over a Float32 grid of a 256 x 256 city against a
// std::vector<float>, and a million curve evaluations against a binary-search interpolation over
// the same points, and a spiral walk from the centre over every cell of a 256 x 256 city against
// a nested loop over the same cells. Each side is timed in the same run and the ratio reported.
#include "city/cVYRCellSpiralIterator.h"
#include "city/cVYRCity.h"
#include "city/cVYRLinearCurve.h"
#include "city/cVYRZurGrid.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace
{

using cClock = std::chrono::steady_clock;
constexpr Sint32 kCells = 256;

// Times both sides in alternation and reports their times per run and our time over theirs.
template <typename tOurs, typename tReference>
void _Race(benchmark::State& state, tOurs ours, tReference reference)
{
    cClock::duration oursTime{};
    cClock::duration referenceTime{};
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        benchmark::DoNotOptimize(ours());
        const cClock::time_point middle = cClock::now();
        benchmark::DoNotOptimize(reference());
        oursTime += middle - start;
        referenceTime += cClock::now() - middle;
    }
    if (ours() != reference())
        state.SkipWithError("the results differ");
    const double runs = static_cast<double>(state.iterations());
    const double oursNs = std::chrono::duration<double, std::nano>(oursTime).count() / runs;
    const double referenceNs =
        std::chrono::duration<double, std::nano>(referenceTime).count() / runs;
    state.counters["ours_ns"] = oursNs;
    state.counters["reference_ns"] = referenceNs;
    state.counters["ratio"] = oursNs / referenceNs;
}

// A 256 x 256 city with a Float32 grid of city cells, and the same values in a flat vector.
struct sGrids
{
    sGrids()
    {
        city = new cVYRCity();
        city->SetCitySize(kCells * 16.0f, kCells * 16.0f);
        grid = new cVYRZurGridFloat32(kVYRZurGridFamilyID);
        grid->SetCellSize(1);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> value(0, 1000);
        plain.resize(kCells * kCells);
        for (Sint32 x = 0; x < kCells; ++x)
            for (Sint32 z = 0; z < kCells; ++z)
                grid->SetCellValue(x, z, plain[x * kCells + z] = value(rng));
    }
    cKWRefPtr<cVYRCity> city;
    cKWRefPtr<cVYRZurGridFloat32> grid;
    std::vector<float> plain;
};

// The same average as a plain loop over rows of the vector, with the rectangle given at run time
// as the grid gets it, not folded into the loop: every sample truncated to a whole number, the
// sum divided by the cells.
__attribute__((noipa)) float _PlainAverage(const std::vector<float>& plain, Sint32 x, Sint32 z,
                                           Sint32 countX, Sint32 countZ)
{
    Sint64 sum = 0;
    for (Sint32 i = x; i < x + countX; ++i)
        for (Sint32 j = z; j < z + countZ; ++j)
            sum += static_cast<Sint64>(plain[i * kCells + j]);
    return static_cast<float>(static_cast<double>(sum) / (countX * countZ));
}

void _FullPass(benchmark::State& state)
{
    sGrids grids;
    const auto ours = [&]
    {
        double sum = 0;
        for (const auto& row : grids.grid->GetRows())
            for (float value : row)
                sum += value;
        return sum;
    };
    const auto reference = [&]
    {
        double sum = 0;
        for (Sint32 x = 0; x < kCells; ++x)
            for (Sint32 z = 0; z < kCells; ++z)
                sum += grids.plain[x * kCells + z];
        return sum;
    };
    _Race(state, ours, reference);
}

void _RectangleAverages(benchmark::State& state)
{
    sGrids grids;
    const auto ours = [&]
    {
        double sum = 0;
        for (Sint32 x = 0; x < kCells; x += 8)
            for (Sint32 z = 0; z < kCells; z += 8)
                sum += grids.grid->GetAverageValue(x, z, 8, 8);
        return sum;
    };
    const auto reference = [&]
    {
        double sum = 0;
        for (Sint32 x = 0; x < kCells; x += 8)
            for (Sint32 z = 0; z < kCells; z += 8)
                sum += _PlainAverage(grids.plain, x, z, 8, 8);
        return sum;
    };
    _Race(state, ours, reference);
}

void _CurveEvaluations(benchmark::State& state)
{
    constexpr int kEvaluations = 1000000;
    std::vector<cVYRPiecewiseLinearCurve::cPoint> points;
    std::vector<float> xs, ys;
    for (int i = 0; i < 16; ++i)
    {
        points.push_back({i * 10.0f, static_cast<float>((i * 37) % 23)});
        xs.push_back(points.back().first);
        ys.push_back(points.back().second);
    }
    cVYRPiecewiseLinearCurve curve;
    curve.SetPoints(points);
    std::vector<float> samples(kEvaluations);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> sample(-10, 170);
    for (float& x : samples)
        x = sample(rng);
    const auto ours = [&]
    {
        double sum = 0;
        for (float x : samples)
            sum += curve.Evaluate(x);
        return sum;
    };
    const auto reference = [&]
    {
        double sum = 0;
        for (float x : samples)
        {
            const size_t hi = std::upper_bound(xs.begin(), xs.end(), x) - xs.begin();
            if (hi == 0)
                sum += ys.front();
            else if (hi == xs.size())
                sum += ys.back();
            else
                sum +=
                    ys[hi - 1] + (x - xs[hi - 1]) * ((ys[hi] - ys[hi - 1]) / (xs[hi] - xs[hi - 1]));
        }
        return sum;
    };
    _Race(state, ours, reference);
}

// The work each side does per cell, kept out of line as a loader's query of a cell is and
// touching no memory, so that the walks are compared and neither a vectorised sum nor the cache
// misses of the spiral's order.
__attribute__((noipa)) Uint64 _VisitCell(Sint32 x, Sint32 z)
{
    return (static_cast<Uint64>(x) * 2654435761u) ^ static_cast<Uint64>(z);
}

void _SpiralWalk(benchmark::State& state)
{
    const auto ours = []
    {
        cVYRCellSpiralIterator spiral;
        spiral.SetBounds(0, 0, kCells - 1, kCells - 1);
        spiral.Start(kCells / 2, kCells / 2);
        Uint64 sum = 0;
        Sint32 x = 0, z = 0;
        while (spiral.Next(x, z))
            sum += _VisitCell(x, z);
        return sum;
    };
    const auto reference = []
    {
        Uint64 sum = 0;
        for (Sint32 x = 0; x < kCells; ++x)
            for (Sint32 z = 0; z < kCells; ++z)
                sum += _VisitCell(x, z);
        return sum;
    };
    _Race(state, ours, reference);
}

} // namespace

BENCHMARK(_FullPass);
BENCHMARK(_RectangleAverages);
BENCHMARK(_CurveEvaluations);
BENCHMARK(_SpiralWalk);
BENCHMARK_MAIN();
